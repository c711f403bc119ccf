// The parameter block every kind reads first: common keys, then the object's
// script outputs and inputs.
#include "GameObjects/GameObjectBase.h"

#include "GameObjects/GameObjectInputs.h"
#include "ai/Events.h"
#include "utility/blockFile.h"

#include <cstdio>
#include <new>

namespace {

// Missing keys leave the value as it is.
void readFloat(CBlock* block, const char* key, float& value) { block->parseFloat(key, &value); }

// Reads a flag that is set only by the value 1 and never cleared here.
void readSetFlag(CBlock* block, const char* key, bool& flag) {
  std::int32_t value = 0;
  if (block->parseInt(key, &value) && value == 1) flag = true;
}

// One script input: a number above zero under key registers handler for eventId.
struct TInputKey {
  const char* key;
  std::uint32_t eventId;
  EventInHandler handler;
};

// In the order the inputs are registered.
constexpr TInputKey kInputs[] = {
    {"Input_OnDeath", CGameObject::EVENT_DEATH, &onDeathInput},
    {"Input_OnHidden", CGameObject::EVENT_HIDDEN, &onHiddenInput},
    {"Input_OnRevealed", CGameObject::EVENT_REVEALED, &onRevealedInput},
    {"Input_OnStop", CGameObject::EVENT_STOP, &onStopInput},
    {"Input_OnGo", CGameObject::EVENT_GO, &onGoInput},
    {"Input_OnWakeup", CGameObject::EVENT_WAKEUP, &onWakeupInput},
    {"Input_OnGotosleep", CGameObject::EVENT_GOTOSLEEP, &onGotosleepInput},
    {"Input_OnDefault", CGameObject::EVENT_DEFAULT, &onDefaultInput},
};
constexpr int kNumInputs = sizeof kInputs / sizeof kInputs[0];
constexpr int kOptionalInput = kNumInputs - 1;  // Input_OnDefault may be absent

// The block name serves twice, as the sub-block to find and as the prefix of the recipient keys
// inside it: OnDeath with two items is read from OnDeath0 and OnDeath1.
struct TOutput {
  const char* block;
  std::uint32_t eventId;
};

// Sub-blocks in the order they are looked up, and the plain outputs in the order
// they are registered; OnDamaged is the timed output.
enum { OUT_DEATH, OUT_DAMAGED, OUT_HIDDEN, OUT_REVEALED, NUM_OUTPUTS };
// Indexed by the enum above, so the rows must keep its order.
constexpr TOutput kOutputs[NUM_OUTPUTS] = {
    {"OnDeath", CGameObject::EVENT_DEATH},
    {"OnDamaged", CGameObject::EVENT_DAMAGED},
    {"OnHidden", CGameObject::EVENT_HIDDEN},
    {"OnRevealed", CGameObject::EVENT_REVEALED},
};
// OnDamaged is left out because it is registered separately, with a timer and a test.
constexpr int kPlainOutputOrder[] = {OUT_HIDDEN, OUT_REVEALED, OUT_DEATH};

// Adds the recipients "<block><i>" for i below count; false at the first missing key.
bool addRecipients(CEvents* events, CBlock* block, const TOutput& output, std::int32_t count, bool timed) {
  char key[MAX_PARAMETER_NAME_LENGTH + 1];
  char name[MAX_PARAMETER_VALUE_LENGTH + 1];
  for (std::int32_t i = 0; i < count; ++i) {
    std::snprintf(key, sizeof key, "%s%i", output.block, i);
    // Recipients added before the missing key stay registered; nothing is rolled back.
    if (!block->parseString(key, name, sizeof name)) return false;
    if (timed)
      events->addTimedOutRecipient(output.eventId, name);
    else
      events->addOutRecipient(output.eventId, name);
  }
  return true;
}

}  // namespace

// May run again on the same object: the old name is freed first, and most absent keys keep the
// value already held. The enabled and movable flags differ, as an absent key sets both to true.
bool CGameObject::readParameters(CBlock* block, std::uint32_t ownerHandle) {
  ASSERT(block);
  if (!block) return false;

  delete[] pInstanceName;
  pInstanceName = nullptr;
  // A size of zero leaves the name null, so users of pInstanceName must allow for that.
  if (const std::uint32_t length = block->parseStringGetSize("instancename")) {
    pInstanceName = new (std::nothrow) char[length + 1];
    ASSERT(pInstanceName);
    if (pInstanceName && !block->parseString("instancename", pInstanceName, length + 1)) {
      delete[] pInstanceName;
      pInstanceName = nullptr;
    }
  }

  std::int32_t value = 0;
  // Only an explicit 0 disables the object. The comparison runs only after a successful parse, so
  // the 0 that value starts with does not count as one.
  d_enabled = !(block->parseInt("initialstate", &value) && value == 0);
  if (block->parseInt("showenergybar", &value)) showEnergyBar = value != 0;

  readFloat(block, "maxKnockbackVelocity", maxKnockbackVelocity);
  readFloat(block, "mass", mass);
  readFloat(block, "energyToDamage", energyToDamage);
  readFloat(block, "energyToDamageStationary", energyToDamageStationary);
  readFloat(block, "damageThreshold", damageThreshold);
  readFloat(block, "maxVelocity", maxVelocity);

  block->parseInt("passThru", &passThru);
  // The unsigned comparison catches both ends of the range: -1 turns into 0xFFFFFFFF and, like 3,
  // exceeds PENETRABLE_NO, so both become PENETRABLE_YES, while 0 to 2 are kept.
  if (static_cast<std::uint32_t>(passThru) > static_cast<std::uint32_t>(PENETRABLE_NO)) passThru = PENETRABLE_YES;

  // Set again because value may still hold a number from an earlier key; 1 makes an absent key
  // mean movable.
  value = 1;
  block->parseInt("movable", &value);
  movable = value != 0;

  readSetFlag(block, "flash_radar", d_flashRadar);
  readSetFlag(block, "Always_wreck", d_alwaysWreck);

  d_ownerHandle = ownerHandle;
  readScriptConnections(block);  // a missing key only leaves the object unconnected
  return true;
}

// Works in two phases. All required keys are read into local arrays first, so a missing one
// returns false before any event entry is allocated or process added. Only the damage trigger is
// stored on the way.
bool CGameObject::readScriptConnections(CBlock* pParamBlock) {
  ASSERT(pParamBlock);
  if (!pParamBlock) return false;

  std::int32_t triggerPercent = 0;
  if (!pParamBlock->parseInt("OnDamaged_trgr_%", &triggerPercent)) return false;
  // Percent to fraction: 25 gives 0.25, so after a message at health 200 checkHealth fires again
  // at 150 or less.
  d_damageTrigger = static_cast<float>(triggerPercent * 0.01);

  CBlock* blocks[NUM_OUTPUTS] = {};
  for (int i = 0; i < NUM_OUTPUTS; ++i)
    if (!pParamBlock->findSubBlock(kOutputs[i].block, &blocks[i])) return false;

  std::int32_t inputs[kNumInputs] = {};
  for (int i = 0; i < kNumInputs; ++i)
    if (!pParamBlock->parseInt(kInputs[i].key, &inputs[i]) && i != kOptionalInput) return false;

  std::int32_t counts[NUM_OUTPUTS] = {};
  for (int i = 0; i < NUM_OUTPUTS; ++i)
    if (!blocks[i]->parseInt("num_array_items", &counts[i])) return false;

  // An entry from an earlier read is reused. Otherwise one is allocated only if some input or
  // count is positive; an object with nothing connected succeeds and keeps d_pEvents null.
  if (!d_pEvents) {
    bool anything = false;
    for (std::int32_t count : counts) anything = anything || count > 0;
    for (std::int32_t input : inputs) anything = anything || input > 0;
    if (!anything) return true;
    // The entry is requested with the object's handle, so the handle must be assigned before the
    // parameters are read.
    CEvents* pM = CEvents::allocate(getResourceHandle());
    ASSERT(pM);
    if (!pM) return false;
    d_pEvents = pM;
  }

  for (int i = 0; i < kNumInputs; ++i)
    if (inputs[i] > 0) d_pEvents->addInProcess(kInputs[i].eventId, kInputs[i].handler);

  for (int which : kPlainOutputOrder) {
    if (counts[which] <= 0) continue;
    // The process is added first, then the recipients that go with its event id.
    d_pEvents->addOutProcess(kOutputs[which].eventId, nullptr, false);
    if (!addRecipients(d_pEvents, blocks[which], kOutputs[which], counts[which], false)) return false;
  }

  if (counts[OUT_DAMAGED] > 0) {
    // Unlike the plain outputs, this one passes a test and a period: damageTrigger asks
    // checkHealth whether enough health was lost.
    d_pEvents->addTimedOutProcess(EVENT_DAMAGED, &damageTrigger, DAMAGE_CHECK_PERIOD_MS, nullptr, false);
    if (!addRecipients(d_pEvents, blocks[OUT_DAMAGED], kOutputs[OUT_DAMAGED], counts[OUT_DAMAGED], true))
      return false;
  }
  return true;
}
