// Stop, bonus and message objects (see the header).
#include "GameObjects/ScriptMissionObjects.h"

#include "ai/WorldMgr.h"
#include "Fenwold/hud/ComsManager.h"
#include "global/ProjectData.h"
#include "utility/blockFile.h"

#include <cstring>

namespace {

// Carries out mission commands on a default event: stopping damage, ending the level, setting a
// bonus flag or playing a radio message. Bonus objects act at once through the world manager. A
// stop object may instead enter a waiting state, which its poll checks against the number of
// enemies while it repeats a reminder. A message object spreads its work over three steps: the
// default handler requests the wav, the completion callback sets d_finished on the object, and a
// later poll reports that the recipients can be told.
void reminderEnded(std::uintptr_t) {}

// The argument is the message object that asked.
void messageEnded(std::uintptr_t argument) {
  // The integer is the object pointer stored by requestScriptedMessage. This callback may be
  // paired only with a CScriptMssg, since the cast below is unchecked, and that object must still
  // exist when the message ends.
  CGameObject* source = reinterpret_cast<CGameObject*>(argument);
  ASSERT(source);
  // Only a flag is set here; sending the event is left to the poll in handleShouldITrigger.
  if (source) static_cast<CScriptMssg*>(source)->d_finished = 1;
}

// A scripted radio message from a script object; the other fields keep their fixed values.
void requestScriptedMessage(std::int32_t wavId, ComsCallback completion, CGameObject* source,
                            std::uint8_t interrupt) {
  ComsRequest request;
  request.type = ComsRequest::TYPE_SCRIPTED;
  request.scriptWavId = wavId;
  request.callback = completion;
  request.callbackArgument = reinterpret_cast<std::uintptr_t>(source);
  request.interrupt = interrupt;
  RequestMessage(&request);
}

}  // namespace

// --- stop ---

bool CScriptStop::readParameters(CBlock* block, std::uint32_t value) {
  if (!CGameObject::readParameters(block, value)) return false;
  std::int32_t youLost = 0, stopDamage = 0, waitForUnits = 0, repeatTime = 0;
  // The extra byte leaves room for the terminating zero after a value of maximum length.
  char wavFile[MAX_PARAMETER_VALUE_LENGTH + 1] = "";
  if (!readInt(block, "You_lost", &youLost) || !readInt(block, "Just_stop_all_damage", &stopDamage) ||
      !readInt(block, "Just_wait_for_no_more_units", &waitForUnits) ||
      !readInt(block, "Reminder_repeat_time", &repeatTime) ||
      !block->parseString("Waiting_reminder_wav_file", wavFile, sizeof wavFile))
    return false;
  // As with the stop-go settings, only the exact value 1 switches these modes on.
  d_youLost = youLost == 1;
  d_justStopAllDamage = stopDamage == 1;
  d_justWaitForNoMoreUnits = waitForUnits == 1;
  d_reminderRepeatTime = static_cast<std::uint32_t>(repeatTime);
  // An empty name or "SYS_NONE" means no reminder and skips the lookup, leaving d_reminderWavId
  // unchanged. Any other name must be found, or the object fails to load.
  if (wavFile[0] && std::strcmp(wavFile, "SYS_NONE") != 0 && !FindScriptWavId(wavFile, &d_reminderWavId))
    return false;

  std::int32_t onOn = 0, onOff = 0, onDefault = 0, count = 0;
  CBlock* noEnemies = nullptr;
  if (!readInt(block, "Input_OnOn", &onOn) || !readInt(block, "Input_OnOff", &onOff) ||
      !readInt(block, "Input_Default", &onDefault) || !readOutput(block, "OnNoEnemies", &noEnemies, &count))
    return false;
  // Recipients alone do not wire a stop object: only its inputs start anything.
  if (!d_pEvents && onOn <= 0 && onOff <= 0 && onDefault <= 0) return true;
  if (!takeEvents()) return false;
  using S = CScriptStop;
  if (onOn > 0) d_pEvents->addInProcess(CEvents::ON_ON, &inProcess<S, &S::handleOnOn>);
  if (onOff > 0) d_pEvents->addInProcess(CEvents::ON_OFF, &inProcess<S, &S::handleOnOff>);
  if (onDefault > 0) d_pEvents->addInProcess(CEvents::ON_DEFAULT, &inProcess<S, &S::handleOnDefault>);
  if (count > 0) {
    // The block is called "OnNoEnemies", but its recipients are registered under ON_FINISHED; both
    // calls must use that same id.
    d_pEvents->addTimedOutProcess(CEvents::ON_FINISHED, &polled<S, &S::handleShouldITrigger>, POLL_PERIOD_MS,
                                  nullptr, false);
    if (!addRecipients(noEnemies, "OnNoEnemies", CEvents::ON_FINISHED, count, true)) return false;
  }
  d_active = 1;
  return true;
}

// The modes are tested in a fixed order: stopping damage wins over waiting, and d_youLost matters
// only when neither of them is set. Waiting merely raises a flag, after which handleShouldITrigger
// does the work.
void CScriptStop::handleOnDefault(void*) {
  if (!d_active) return;
  CWorldMgr* world = getWorldMgr();
  if (d_justStopAllDamage)
    world->setDamageEnabled(false);
  else if (d_justWaitForNoMoreUnits)
    d_waiting = 1;
  else
    world->requestLevelEnd(d_youLost != 0);
}

// Nothing is polled for until a default event has set d_waiting, so a level that has no enemies
// yet does not trigger this early.
bool CScriptStop::handleShouldITrigger() {
  if (!d_active || !d_waiting) return false;
  if (getWorldMgr()->getNumEnemies() <= 0) {
    // Switching itself off makes the success a single one: the next poll fails the d_active test.
    d_active = 0;
    return true;
  }
  const std::uint32_t now = getProjData()->getTime();
  // Zero means that no reminder is scheduled yet, so the first waiting poll only sets the time.
  // With a repeat time of 30000 and a first poll at 100000, the reminder is due after 130000.
  if (d_nextReminderTime == 0) {
    d_nextReminderTime = now + d_reminderRepeatTime;
    return false;
  }
  if (now > d_nextReminderTime) {
    // The next time is counted from now, not from the missed due time. A poll at 130400 moves it
    // to 160400, so late polls do not pile up reminders.
    d_nextReminderTime = now + d_reminderRepeatTime;
    // The id -1 stands for no reminder wav; the schedule still advances without it.
    if (d_reminderWavId != -1) requestScriptedMessage(d_reminderWavId, &reminderEnded, this, 0);
  }
  return false;
}

// --- bonus ---

bool CScriptBonus::readParameters(CBlock* block, std::uint32_t value) {
  if (!CGameObject::readParameters(block, value)) return false;
  std::int32_t isWon = 0, bonusId = 0, onOn = 0, onOff = 0, onDefault = 0;
  if (!readInt(block, "Is_Won", &isWon) || !readInt(block, "Bonus_id", &bonusId) ||
      !readInt(block, "Input_OnOn", &onOn) || !readInt(block, "Input_OnOff", &onOff) ||
      !readInt(block, "Input_Default", &onDefault))
    return false;
  d_isWon = isWon == 1;
  // A negative id turns into a very large unsigned number, so the single upper bound check in
  // handleOnDefault catches it as well: -1 becomes 4294967295.
  d_bonusId = static_cast<std::uint32_t>(bonusId);
  // A bonus object has no recipients to count, so its inputs alone decide whether it needs events.
  if (!d_pEvents && onOn <= 0 && onOff <= 0 && onDefault <= 0) return true;
  if (!takeEvents()) return false;
  using B = CScriptBonus;
  if (onOn > 0) d_pEvents->addInProcess(CEvents::ON_ON, &inProcess<B, &B::handleOnOn>);
  if (onOff > 0) d_pEvents->addInProcess(CEvents::ON_OFF, &inProcess<B, &B::handleOnOff>);
  if (onDefault > 0) d_pEvents->addInProcess(CEvents::ON_DEFAULT, &inProcess<B, &B::handleOnDefault>);
  d_active = 1;
  return true;
}

void CScriptBonus::handleOnDefault(void*) {
  if (!d_active) return;
  // The world manager holds exactly five flags: a larger id is reported and writes nothing.
  if (d_bonusId >= CWorldMgr::MAX_BONUSES) {
    ASSERT_TEXT(false, "bonusId<MAX_BONUSES");
    return;
  }
  // The flag is written either way: an object with d_isWon 0 sets the bonus to false.
  getWorldMgr()->setBonus(d_bonusId, d_isWon != 0);
}

// --- message ---

bool CScriptMssg::readParameters(CBlock* block, std::uint32_t value) {
  if (!CGameObject::readParameters(block, value)) return false;
  char wavFile[MAX_PARAMETER_VALUE_LENGTH + 1] = "";
  // Unlike the stop object's reminder, the wav is mandatory here: "SYS_NONE" gets no special
  // treatment, and a failed lookup rejects the object.
  if (!block->parseString("Wav_file", wavFile, sizeof wavFile) || !FindScriptWavId(wavFile, &d_wavId))
    return false;
  std::int32_t interrupt = 0;
  // This is the one optional setting: if the read fails, d_interrupt keeps its default and loading
  // goes on.
  if (readInt(block, "Interrupt&delete_all", &interrupt)) d_interrupt = interrupt == 1;
  std::int32_t onOn = 0, onOff = 0, onDefault = 0, count = 0;
  CBlock* finished = nullptr;
  if (!readInt(block, "Input_OnOn", &onOn) || !readInt(block, "Input_OnOff", &onOff) ||
      !readInt(block, "Input_Default", &onDefault) || !readOutput(block, "OnFinished", &finished, &count))
    return false;
  if (!d_pEvents && count <= 0 && onOn <= 0 && onOff <= 0 && onDefault <= 0) return true;
  if (!takeEvents()) return false;
  using M = CScriptMssg;
  if (onOn > 0) d_pEvents->addInProcess(CEvents::ON_ON, &inProcess<M, &M::handleOnOn>);
  if (onOff > 0) d_pEvents->addInProcess(CEvents::ON_OFF, &inProcess<M, &M::handleOnOff>);
  if (onDefault > 0) d_pEvents->addInProcess(CEvents::ON_DEFAULT, &inProcess<M, &M::handleOnDefault>);
  if (count > 0) {
    d_pEvents->addTimedOutProcess(CEvents::ON_FINISHED, &polled<M, &M::handleShouldITrigger>, POLL_PERIOD_MS,
                                  nullptr, true);
    if (!addRecipients(finished, "OnFinished", CEvents::ON_FINISHED, count, true)) return false;
  }
  d_active = 1;
  return true;
}

// There is no test for being on already, so a repeated ON_ON also clears d_played and allows the
// wav to be requested again.
void CScriptMssg::handleOnOn(void*) {
  trace("CScriptMssg::handleOnOn : turning on at time %i\n", worldStep());
  d_active = 1;
  d_played = 0;
}

void CScriptMssg::handleOnOff(void*) {
  trace("CScriptMssg::handleOnOff : turning off at time %i\n", worldStep());
  d_active = 0;
  d_played = 0;
}

// d_played lets through one request per activation; further default events are ignored until ON_ON
// or ON_OFF clears it.
void CScriptMssg::handleOnDefault(void*) {
  if (!d_active || d_played) return;
  trace("CScriptMssg::handleOnDefault : playing wav at time %i\n", worldStep());
  requestScriptedMessage(d_wavId, &messageEnded, this, d_interrupt);
  d_played = 1;
}

// All three flags are needed: the object is on, it has asked for its wav, and the callback has
// reported the end. If ON_OFF comes while the wav is playing, its end sends nothing, because
// d_active and d_played are both 0 by then.
bool CScriptMssg::handleShouldITrigger() {
  if (!d_active || !d_played || !d_finished) return false;
  trace("CScriptMssg::handleShouldITrigger : returning true at time %i\n", worldStep());
  return true;
}
