// The animation scheduler of one channel: reading the anim-state script, resolving the
// states, choosing the state of a program call and running the chain.
#include "Fenwold/vadad/AnimScheduleManager.h"

#include "Fenwold/vadad/AnimAccess.h"
#include "utility/Assert.h"
#include "utility/SimpleList.h"
#include "utility/blockFile.h"

#include <cstdio>

namespace {

// The state chain carries its context as an integer; here that is the address of the channel's
// record, which must therefore outlive the chain's use of it.
CAnimScheduleRecord* recordOf(std::intptr_t context) { return reinterpret_cast<CAnimScheduleRecord*>(context); }

// Frees the manager for the next call on entry and hands over to the requested state.
class CAnimIdleState : public CStateChain {
 public:
  void enter() override {
    // The busy pointer is filled in by AnimScheduleManager::update, so it can still be null when
    // the chain is first started.
    CAnimScheduleRecord* r = recordOf(m_context);
    if (r && r->busy) *r->busy = 0;
  }
  std::int32_t update(std::intptr_t, std::intptr_t context) override {
    CAnimScheduleRecord* r = recordOf(context);
    if (r && r->requestedState) {
      chainNext(r->requestedState);
      // Cleared once handed over, so one request starts the state once.
      r->requestedState = nullptr;
    }
    return 0;
  }
};

void readConditions(const CBlock* block, const char* prefix, std::vector<CAnimCondition>* out) {
  // Blocks are numbered from 1 and reading stops at the first gap: with numbers 1, 2 and 4
  // present, the fourth is never read.
  for (std::int32_t n = 1; n <= AnimScheduleManager::MAX_CONDITIONS; ++n) {
    char name[48];
    std::snprintf(name, sizeof name, "%s%d", prefix, n);
    CBlock* sub = nullptr;
    if (!block->findSubBlock(name, &sub) || !sub) break;
    CAnimCondition c;
    sub->parseInt("MonitorAnimId", &c.MonitorAnimId);
    sub->parseInt("Type", &c.Type);
    sub->parseInt("CallbackEvent", &c.CallbackEvent);
    sub->parseFloat("AnimTime", &c.AnimTime);
    sub->parseFloat("MinMonitorAnimSpeed", &c.MinMonitorAnimSpeed);
    out->push_back(c);
  }
}

void reportState(const char* script, const CAnimStateDescription& s, const char* what, std::int32_t id) {
  char message[512];
  std::snprintf(message, sizeof message, "Anim state %s of %s: %s %d is not an animation of its channel", s.StateName,
                script, what, id);
  assertFailedMsg(message, "false", __FILE__, __LINE__);
}

}  // namespace

// Sets speed and rewinds to the start before update asks for the animation to play.
void CAnimStateDescription::enter() {
  CAnimScheduleRecord* r = record();
  if (!r || !r->instance) return;
  r->instance->SetAnimSpeed(AnimId, AnimPlaySpeed);
  r->instance->SetAnimTimeMs(AnimId, 0.0f);
  // A state entered again watches for the next pass, not the one already seen.
  for (CAnimCondition& c : endConditions) c.fired = 0;
  std::int32_t event = -1;
  // The manager's own test of these conditions discards the event it finds, so the list is tested
  // again here to deliver the event to the owner.
  if (conditionsMet(startConditions, r->instance, &event)) r->pendingEvent = event;
}

std::int32_t CAnimStateDescription::update(std::intptr_t, std::intptr_t context) {
  CAnimScheduleRecord* r = recordOf(context);
  if (!r || !r->instance) return 0;
  // Asked on each update; CBonedAnimAccess::play ignores the repeats. The end conditions watch
  // this same AnimId, so they cannot be met until the channel has really switched to it.
  r->instance->play(AnimId);
  std::int32_t event = -1;
  if (conditionsMet(endConditions, r->instance, &event)) {
    chainNext(next);
    r->pendingEvent = event;
  }
  return 0;
}

AnimScheduleManager::AnimScheduleManager() : idle(std::make_unique<CAnimIdleState>()) {}

AnimScheduleManager::~AnimScheduleManager() = default;

// The order matters: init links and checks the states that load has read, and the chain starts in
// idle, with the record as its context.
void AnimScheduleManager::start(const char* scriptFile, CAnimScheduleRecord* record) {
  load(scriptFile);
  init(record);
  runner.start(idle.get(), reinterpret_cast<std::intptr_t>(record));
}

std::size_t AnimScheduleManager::load(const char* scriptFile) {
  std::snprintf(scriptName, sizeof scriptName, "%s", scriptFile ? scriptFile : "");
  SimpleList<CBlock*> blocks;
  if (scriptFile && loadBlockFile(scriptFile, blocks, 8)) {
    blocks.rewind();
    for (CBlock* b = nullptr; blocks.getCurrentListItem(&b); blocks.advanceListCursor()) {
      if (!b) continue;
      auto s = std::make_unique<CAnimStateDescription>();
      b->parseString("StateName", s->StateName, sizeof s->StateName);
      b->parseInt("AnimId", &s->AnimId);
      b->parseFloat("AnimPlaySpeed", &s->AnimPlaySpeed);
      b->parseInt("ProgramCall", &s->ProgramCall);
      b->parseInt("NextAnimId", &s->NextAnimId);
      std::int32_t fromWalk = 0;
      b->parseInt("AnimPlaySpeedFromWalk", &fromWalk);
      s->AnimPlaySpeedFromWalk = fromWalk != 0;
      readConditions(b, "StartCondition", &s->startConditions);
      readConditions(b, "EndCondition", &s->endConditions);
      // States are appended and earlier ones kept, so a second load adds to the set. File order is
      // preserved, and update relies on it when several states share a program call.
      states.push_back(std::move(s));
    }
  }
  blocks.deleteAllItems();
  return states.size();
}

void AnimScheduleManager::init(CAnimScheduleRecord* record) {
  if (states.empty()) {
    assertFailedMsg("Attempt to initialise an AnimScheduleManager that has no states", "false", __FILE__, __LINE__);
    return;
  }
  CAnimAccess* instance = record ? record->instance : nullptr;
  // A state naming an animation its channel lacks would stop the program when played.
  if (instance) {
    // This pass is finished before any linking, because findStateByAnimId skips unusable states
    // and the links below must not lead to one. After a first failure the state is no longer
    // usable, so it is reported only once.
    for (auto& s : states) {
      auto check = [&](const char* what, std::int32_t id) {
        if (s->usable && !instance->hasAnim(id)) {
          reportState(scriptName, *s, what, id);
          s->usable = false;
        }
      };
      check("AnimId", s->AnimId);
      if (s->NextAnimId != -1 && findStateByAnimId(s->NextAnimId) != nullptr) check("NextAnimId", s->NextAnimId);
      for (const CAnimCondition& c : s->startConditions)
        if (c.MonitorAnimId != -1) check("MonitorAnimId", c.MonitorAnimId);
    }
  }
  for (auto& s : states) {
    // A state with no follower, or whose follower has no usable state, returns to idle.
    CAnimStateDescription* next = s->NextAnimId == -1 ? nullptr : findStateByAnimId(s->NextAnimId);
    s->next = next ? static_cast<CStateChain*>(next) : idle.get();
    for (CAnimCondition& c : s->endConditions) {
      // End conditions follow the state's own animation, whatever id the script gave; start
      // conditions keep theirs, since they usually concern what plays before the state.
      c.MonitorAnimId = s->AnimId;
      if (c.Type == CAnimCondition::PASSED_TIME) c.monitor.set(instance, c.MonitorAnimId, c.AnimTime);
    }
    if (s->endConditions.empty()) assertFailedMsg("Anim state found with no end condition", "false", __FILE__, __LINE__);
    for (CAnimCondition& c : s->startConditions)
      if (c.Type == CAnimCondition::PASSED_TIME) c.monitor.set(instance, c.MonitorAnimId, c.AnimTime);
    if (s->startConditions.empty())
      assertFailedMsg("Anim state found with no start condition", "false", __FILE__, __LINE__);
  }
}

// Accepts one call at a time. The flag is released when idle is entered, or by update when no
// usable state answers the call.
bool AnimScheduleManager::requestProgramCall(std::int32_t id) {
  if (busy) return false;
  pendingCall = id;
  resetConditions();
  busy = 1;
  return true;
}

void AnimScheduleManager::resetConditions() {
  for (auto& s : states) {
    for (auto* list : {&s->startConditions, &s->endConditions}) {
      for (CAnimCondition& c : *list) {
        if (c.Type != CAnimCondition::PASSED_TIME) continue;
        // Brings the monitor up to the present position before the condition's flag is cleared.
        // The monitor's own latch stays: if the animation stands at 0.7 and the threshold is 0.5,
        // that pass is spent and the condition waits for the next cycle.
        c.monitor.update();
        c.fired = 0;
      }
    }
  }
}

CAnimStateDescription* AnimScheduleManager::findStateByAnimId(std::int32_t id) {
  CAnimStateDescription* found = nullptr;
  for (auto& s : states)
    if (s->usable && s->AnimId == id) found = s.get();
  return found;
}

void AnimScheduleManager::abort() {
  // Only the chain is redirected; the busy flag is released by idle's enter, and a pending call is
  // left in place.
  if (CStateChain* current = runner.getCurrent()) current->chainNext(idle.get());
}

void AnimScheduleManager::update(CAnimScheduleRecord* record) {
  record->busy = &busy;
  if (pendingCall != 0) {
    bool found = false;
    for (auto& s : states) {
      if (s->ProgramCall != pendingCall || !s->usable) continue;
      found = true;
      // The state's enter reaches the record through m_context, so it is set before the state can
      // be requested.
      s->m_context = reinterpret_cast<std::intptr_t>(record);
      std::int32_t event = -1;
      bool waitedFor = false;
      for (const CAnimCondition& c : s->startConditions)
        if (record->instance && c.MonitorAnimId == record->instance->currentAnimId()) waitedFor = true;
      // Waiting makes sense only if some start condition watches the animation now playing. If a
      // state waits on animation 5 while 7 plays, its conditions cannot come true, so it is taken
      // at once. The first state in file order that qualifies wins.
      if (conditionsMet(s->startConditions, record->instance, &event) || !waitedFor) {
        record->requestedState = s.get();
        pendingCall = 0;
        break;
      }
      // Not ready yet: the call stays pending and is tried again on the next update, after any
      // other states with the same number.
      record->requestedState = nullptr;
    }
    if (!found) {
      char message[96];
      std::snprintf(message, sizeof message, "Failed to find state description for program Anim Call %d\n", pendingCall);
      assertFailedMsg(message, "FoundStateDescription", __FILE__, __LINE__);
      // Dropped: no state will ever take it, and the manager must not stay busy for it.
      pendingCall = 0;
      busy = 0;
    }
  } else {
    record->requestedState = nullptr;
  }
  // Runs after the choice above, so idle can pick up a new request within the same update.
  runner.update(pendingCall);
}
