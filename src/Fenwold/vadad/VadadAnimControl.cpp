// The player machine's animation control: construction, the per-frame update, the program
// calls, action pairs, events and the hold pose. Locomotion is in VadadAnimLocomotion.cpp.
#include "Fenwold/vadad/VadadAnimControl.h"

#include "Fenwold/vadad/AnimAccess.h"
#include "Fenwold/vadad/VadadTransformationChain.h"

namespace {

// The footstep monitors on the legs: animation and position; the first four are the walk and
// run steps (event 0x84), the last four the strafe steps (0x86).
struct FootstepMark {
  std::int32_t animId;
  float position;
};
// The order matters: update() tells walk and run steps from strafe steps by whether the index is
// below 4, so a new mark cannot simply be added at the end or moved between the halves.
constexpr FootstepMark kFootsteps[8] = {{1, 0.85f}, {1, 0.37f}, {2, 0.85f}, {2, 0.37f},
                                        {5, 0.37f}, {5, 0.85f}, {6, 0.37f}, {6, 0.85f}};

// (torso, legs) animations of the action kinds 1 to 8.
struct ActionPair {
  std::int32_t torso, legs;
};
// The action kind indexes the table directly, so row 0 is only a filler. Kind 3, for example,
// gives torso 18 and legs 16.
constexpr ActionPair kActionPairs[9] = {{0, 0},   {3, 4},   {17, 15}, {18, 16}, {38, 27},
                                        {39, 28}, {40, 29}, {41, 30}, {42, 31}};

}  // namespace

// The records and channels get their instances before the two managers start, because each manager
// is started on its record. The chain receives this object as an integer context, so the control
// must stay at one address, in keeping with the deleted copy operations.
CVadadAnimControl::CVadadAnimControl(CAnimAccess* torso, CAnimAccess* legs, const char* legsScript,
                                     const char* torsoScript)
    : chain(std::make_unique<CTransformationChain>()) {
  torsoChannel.instance = torso;
  legsChannel.instance = legs;
  legsRecord.instance = legs;
  torsoRecord.instance = torso;
  runner.start(chain->base(), reinterpret_cast<std::intptr_t>(this));
  for (int i = 0; i < 8; ++i) footsteps[i].set(legs, kFootsteps[i].animId, kFootsteps[i].position);
  legsManager.start(legsScript, &legsRecord);
  torsoManager.start(torsoScript, &torsoRecord);
}

CVadadAnimControl::~CVadadAnimControl() = default;

// The state chain sees the current request code first, then both scripts advance, and only then
// are events fired. The result is the chain's; the scripts and footsteps do not affect it.
std::int32_t CVadadAnimControl::update() {
  const std::int32_t result = runner.update(requestCode);
  legsManager.update(&legsRecord);
  torsoManager.update(&torsoRecord);
  for (CAnimScheduleRecord* r : {&legsRecord, &torsoRecord}) {
    if (r->pendingEvent == -1) continue;
    const std::int32_t event = r->pendingEvent;
    // Cleared before the event goes out, so that an event recorded while the callback runs is not
    // wiped afterwards.
    r->pendingEvent = -1;
    fireEvent(event);
  }
  bool step = false, strafeStep = false;
  for (int i = 0; i < 8; ++i) {
    footsteps[i].update();
    // Marks are gathered into two flags, so several walk or run marks passed in one update still
    // give a single footstep event.
    if (footsteps[i].justFired) (i < 4 ? step : strafeStep) = true;
  }
  if (step) fireEvent(EVENT_FOOTSTEP);
  if (strafeStep) fireEvent(EVENT_STRAFE_STEP);
  return result;
}

// The request code changes even if the legs refuse the call. The answer is the legs' alone; the
// torso's is dropped.
bool CVadadAnimControl::requestScriptedBoth() {
  requestCode = REQUEST_SCRIPTED;
  const bool legsTaken = legsManager.requestProgramCall(3);
  torsoManager.requestProgramCall(3);
  return legsTaken;
}

bool CVadadAnimControl::requestScriptedLegs() {
  requestCode = REQUEST_SCRIPTED;
  return legsManager.requestProgramCall(4);
}

// Mode 6 keeps the walk and strafe followers off the torso while its script program runs. It is
// set whether or not the manager accepts the call.
bool CVadadAnimControl::requestTorsoProgram(std::int32_t call) {
  torsoMode = 6;
  return torsoManager.requestProgramCall(call);
}

bool CVadadAnimControl::requestProgramBoth() {
  const bool legsTaken = legsManager.requestProgramCall(11);
  torsoManager.requestProgramCall(11);
  return legsTaken;
}

void CVadadAnimControl::requestSlowTorsoProgram(float /*verticalSpeed*/, float /*height*/) {
  requestCode = torsoMode = previousTorsoMode = REQUEST_SCRIPTED;
  legsManager.requestProgramCall(2);
  torso()->SetAnimSpeed(23, 0.3f);
  torso()->play(23);
}

// A kind outside 0 to 8 leaves the previously chosen pair in place and plays that again. With keep
// set nothing is started or rewound and no mode changes: only the torso animation's play time is
// adjusted.
void CVadadAnimControl::playActionPair(std::int32_t kind, std::int32_t playTimeMs, bool keep) {
  if (kind == 0) return;
  if (kind >= 1 && kind <= 8) {
    torsoActionAnim = kActionPairs[kind].torso;
    legsActionAnim = kActionPairs[kind].legs;
  }
  const float playTime = static_cast<float>(playTimeMs);
  if (!keep) {
    torso()->SetAnimTimeMs(torsoActionAnim, 0.0f);
    torso()->play(torsoActionAnim);
  }
  torso()->SetAnimPlayTime(torsoActionAnim, playTime);
  // The legs join in only from idle or hold. During a walk, run or strafe they carry on with their
  // cycle and the torso acts alone.
  if ((requestCode == REQUEST_IDLE || requestCode == REQUEST_HOLD) && !keep) {
    legs()->SetAnimPlayTime(legsActionAnim, playTime);
    legs()->play(legsActionAnim);
    requestCode = REQUEST_ACTION;
    torsoMode = 4;
  } else if (!keep) {
    torsoMode = 4;
  }
}

// Asking has a side effect: the first call that finds the torso past 0.95 of its action sets mode
// 4 back to 0, which lets the locomotion take the torso again. The followers and requestIdle rely
// on this, so the call must stay even where its answer is ignored.
bool CVadadAnimControl::actionRunning() {
  if (torsoMode != 4) return false;
  if (torso()->GetAnimPosition(torsoActionAnim) > ACTION_END) {
    torsoMode = 0;
    return false;
  }
  return true;
}

void CVadadAnimControl::playTorsoAction(std::int32_t id) {
  CAnimAccess* t = torso();
  if (!t) return;
  // All three conditions are needed to leave the animation running. Once actionRunning() has
  // dropped mode 4, asking for the same id starts it again from time 0.
  if (!(torsoMode == 4 && torsoActionAnim == id && t->currentAnimId() == id)) {
    t->SetAnimTimeMs(id, 0.0f);
    t->play(id);
  }
  torsoActionAnim = id;
  torsoMode = 4;
}

void CVadadAnimControl::playLegsAction(std::int32_t id) {
  CAnimAccess* l = legs();
  if (!l) return;
  if (!(requestCode == REQUEST_ACTION && legsActionAnim == id && l->currentAnimId() == id)) {
    l->SetAnimTimeMs(id, 0.0f);
    l->play(id);
  }
  legsActionAnim = id;
  requestCode = REQUEST_ACTION;
}

bool CVadadAnimControl::isTorsoActionPlaying(std::int32_t id) {
  // actionRunning() comes last so that a query about another animation cannot end the current
  // action's mode.
  return torsoActionAnim == id && isPlaying(id, CHANNEL_TORSO) && actionRunning();
}

bool CVadadAnimControl::isPlaying(std::int32_t id, std::int32_t which) {
  CAnimAccess* instance = channel(which).instance;
  return instance && instance->currentAnimId() == id;
}

// The callback runs first. Event 7 then frees the torso from an action or script mode, and the
// resync flag makes the next walk request copy the legs' time even if the torso mode has not
// changed.
void CVadadAnimControl::fireEvent(std::int32_t id) {
  if (callback) callback(callbackContext, id);
  if (id == 7) {
    torsoResync = 1;
    torsoMode = 0;
  }
}

void CVadadAnimControl::beginHoldPose(std::int32_t which) {
  CAnimChannel& c = channel(which);
  // State 2 means ready and state 1 means a pose is under way, so repeated calls do not restart
  // it.
  if (c.poseState != 2 || !c.instance) return;
  c.instance->SetAnimDirection(14, 0);
  c.instance->play(14);
  c.poseState = 1;
}

// True just once per pose: the call that finds animation 14 settled moves the state back to 2, and
// later calls fail the first test.
bool CVadadAnimControl::pollHoldPose(std::int32_t which) {
  CAnimChannel& c = channel(which);
  if (c.poseState != 1 || !c.instance) return false;
  if (c.instance->currentAnimId() != 14 || !c.instance->isSettled()) return false;
  c.poseState = 2;
  c.instance->resume();
  return true;
}

bool CVadadAnimControl::cycleHoldPose(std::int32_t which) {
  CAnimChannel& c = channel(which);
  if (!c.instance) return false;
  if (c.poseState == 1) {
    if (c.instance->currentAnimId() != 13 || !c.instance->isSettled()) return false;
    c.poseState = 2;
    c.instance->resume();
    return true;
  }
  if (c.poseState == 2 && c.instance->currentAnimId() == 14) {
    crouched = false;
    c.instance->SetAnimDirection(14, 1);
    c.instance->play(14);
    c.poseState = 1;
  }
  return false;
}
