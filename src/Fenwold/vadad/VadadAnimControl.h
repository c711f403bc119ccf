#pragma once
// ===========================================================================================
// The animation control of the player machine: the legs and the torso channel, each run by
// an anim-state script (AnimScheduleManager), plus what the scripts do not express: the
// walker-to-plane and plane-to-walker sequences (a state chain driven by the request code),
// walk, run, strafe and idle cycles matched to the ground speed, paired torso and legs
// actions, the hold pose, footstep events, and the event callback into the motion object.
//
//   CVadadAnimControl control(&torso, &legs, legsScript, torsoScript);
//   control.setEventCallback(&CVadadMotion::animEventCallback, motion);
//   control.requestWalk(120.0f);
//   control.update();     // once per frame, before the instances animate
//
// Request codes: 0 idle, 1 walk, 2 run, 3 strafe, 4 action pair, 5 scripted, 6 to plane,
// 7 to walker, 8 hold (blocks idle, lets actions drive the legs), 9 hover pose.
// ===========================================================================================
#include "Fenwold/vadad/AnimScheduleManager.h"
#include "Fenwold/vadad/StateChain.h"

#include <cstdint>
#include <memory>

class CAnimAccess;
class CTransformationChain;

struct CAnimChannel {
  CAnimAccess* instance = nullptr;
  std::int32_t poseState = 2;
};

class CVadadAnimControl {
 public:
  enum Request : std::int32_t {
    REQUEST_IDLE = 0, REQUEST_WALK = 1, REQUEST_RUN = 2, REQUEST_STRAFE = 3, REQUEST_ACTION = 4,
    REQUEST_SCRIPTED = 5, REQUEST_TO_PLANE = 6, REQUEST_TO_WALKER = 7, REQUEST_HOLD = 8, REQUEST_HOVER = 9
  };
  enum Event : std::int32_t {
    EVENT_TO_PLANE = 0x80, EVENT_PREPARE = 0x81, EVENT_PLANE = 0x82, EVENT_WALKER = 0x83,
    EVENT_FOOTSTEP = 0x84, EVENT_TO_WALKER = 0x85, EVENT_STRAFE_STEP = 0x86
  };
  enum Channel : std::int32_t { CHANNEL_TORSO = 0, CHANNEL_LEGS = 1 };
  using EventCallback = void (*)(void* context, std::int32_t eventId);

  // Units per second one cycle of the walk, run and strafe animations covers, per second of
  // the run (or strafe) animation's duration.
  static constexpr float WALK_UNITS = 114.0f;
  static constexpr float RUN_UNITS = 298.0f;
  static constexpr float STRAFE_UNITS = 268.0f;
  static constexpr float ACTION_END = 0.95f;

  CVadadAnimControl(CAnimAccess* torso, CAnimAccess* legs, const char* legsScript, const char* torsoScript);
  ~CVadadAnimControl();
  CVadadAnimControl(const CVadadAnimControl&) = delete;
  CVadadAnimControl& operator=(const CVadadAnimControl&) = delete;

  std::int32_t update();

  void requestTransformToPlane() { requestCode = REQUEST_TO_PLANE; }
  void requestTransformToWalker() { requestCode = REQUEST_TO_WALKER; }
  void requestCode8() { requestCode = REQUEST_HOLD; }
  void requestHover() { requestCode = REQUEST_HOVER; }
  bool requestScriptedBoth();
  bool requestScriptedLegs();
  bool requestTorsoProgram(std::int32_t call);  // 6, 9 or 10
  bool requestProgramBoth();
  void requestSlowTorsoProgram(float verticalSpeed, float height);
  void playActionPair(std::int32_t kind, std::int32_t playTimeMs, bool keep);
  // An animation the machine asks for by its id (a blow of the hand weapon, the guard, the
  // legs' part of a blow or of the leap attack), started from its beginning on its channel
  // unless that channel plays it already. The torso holds it over the legs' idle and walk
  // until it nears its end; the legs hold it until the next request for them.
  void playTorsoAction(std::int32_t id);
  void playLegsAction(std::int32_t id);
  // The torso shows animation id as its action and has not yet neared its end.
  bool isTorsoActionPlaying(std::int32_t id);
  // The crouched stance plays the torso's crouched cycle (11).
  void requestWalk(float speed, bool crouchedStance = false);
  void requestStrafe(float speed, bool crouchedStance = false);
  void requestIdle(float turnRate, std::int32_t stance, bool crouched);
  void beginHoldPose(std::int32_t channel);
  bool pollHoldPose(std::int32_t channel);
  bool cycleHoldPose(std::int32_t channel);
  bool isPlaying(std::int32_t id, std::int32_t channel);
  void setEventCallback(EventCallback function, void* context) {
    callback = function;
    callbackContext = context;
  }
  void fireEvent(std::int32_t id);

  // --- for the transformation chain ---
  CAnimAccess* legs() const { return legsChannel.instance; }
  CAnimAccess* torso() const { return torsoChannel.instance; }

  CAnimChannel torsoChannel;
  CAnimChannel legsChannel;
  std::unique_ptr<CTransformationChain> chain;
  std::int32_t requestCode = REQUEST_IDLE;
  std::int32_t previousRequestCode = REQUEST_IDLE;
  std::int32_t torsoMode = 0;
  std::int32_t previousTorsoMode = 0;
  std::int32_t clearedWords[2] = {0, 0};
  CAnimScheduleRecord legsRecord;
  CAnimScheduleRecord torsoRecord;
  AnimScheduleManager legsManager;
  AnimScheduleManager torsoManager;
  std::int32_t legsActionAnim = 0;
  std::int32_t torsoActionAnim = 0;
  EventCallback callback = nullptr;
  void* callbackContext = nullptr;
  CStateChainRunner runner;
  CAnimMonitor footsteps[8];
  std::uint8_t torsoResync = 0;
  bool crouched = false;

 private:
  void torsoFollowWalk(float ratio);
  void torsoFollowStrafe(std::int32_t strafeAnim);
  // In torso mode 4: true while the action's torso animation has not passed ACTION_END; once it
  // has, the torso mode returns to 0.
  bool actionRunning();
  CAnimChannel& channel(std::int32_t which) { return which == CHANNEL_TORSO ? torsoChannel : legsChannel; }
};
