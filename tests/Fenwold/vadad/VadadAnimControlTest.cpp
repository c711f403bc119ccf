// The player machine's animation control over two scripted channels: the transformation
// sequences and their events, walk, run, strafe and idle, action pairs, the hold pose,
// footsteps and the scripted program calls.
#include "AnimScriptFixture.h"

#include "Fenwold/vadad/VadadAnimControl.h"
#include "Fenwold/vadad/VadadTransformationChain.h"

#include <memory>
#include <vector>

namespace vadad_anim_control_test {

namespace {

using C = CVadadAnimControl;

// Drives the control through the two scripted channels: a case sets what a channel shows or has
// finished, calls the control, then reads the logged calls and the raised events. No time passes
// by itself, so an animation ends only when the case says so.
class VadadAnimControlTest : public AnimScriptTest {
 protected:
  void SetUp() override {
    AnimScriptTest::SetUp();
    // A skip in the base SetUp returns only from that function, so this one has to stop by itself
    // before it uses the scripts.
    if (IsSkipped()) return;
    // Both channels need a current animation before the control is built; with id -1 they would
    // report none.
    legs.show(0);
    torso.show(0);
    control = std::make_unique<C>(&torso, &legs, script("legs.txt").c_str(), script("torso.txt").c_str());
    // The callback is a plain function with a context pointer, so record is static and gets the
    // event list through that pointer.
    control->setEventCallback(&VadadAnimControlTest::record, &events);
  }
  static void record(void* context, std::int32_t id) { static_cast<std::vector<std::int32_t>*>(context)->push_back(id); }
  CStateChain* chainState(CTransformationChain::StateId id) { return control->chain->state(id); }
  CStateChain* current() { return control->runner.getCurrent(); }
  void clearCalls() { legs.calls.clear(), torso.calls.clear(); }

  std::unique_ptr<C> control;
  std::vector<std::int32_t> events;
};

TEST_F(VadadAnimControlTest, ToPlaneAndBackToWalkerRaiseTheirEventsInOrder) {
  control->update();
  control->requestTransformToPlane();
  // Updates come in pairs here: in one, the current state notices the request or the finished
  // animation and hands over; in the next, the new state is entered and starts its animations.
  control->update();
  control->update();
  EXPECT_EQ(current(), chainState(CTransformationChain::PREPARATION));
  EXPECT_EQ(legs.ids("play"), (std::vector<std::int32_t>{20}));
  EXPECT_EQ(torso.ids("play"), (std::vector<std::int32_t>{26}));
  for (int i = 0; i < 3; ++i) control->update();
  EXPECT_EQ(current(), chainState(CTransformationChain::PREPARATION)) << "until legs animation 20 has finished";
  // Only the legs are marked finished. The sequence waits for them and not for torso animation 26.
  legs.finished.insert(20);
  control->update();
  control->update();
  EXPECT_EQ(current(), chainState(CTransformationChain::TO_PLANE));
  EXPECT_EQ(control->requestCode, C::REQUEST_TO_PLANE);
  legs.finished.insert(7);
  control->update();
  control->update();
  EXPECT_EQ(current(), control->chain->base());
  // Returning to base also puts the request code back to idle; a code left at TO_PLANE would ask
  // for the same sequence again.
  EXPECT_EQ(control->requestCode, C::REQUEST_IDLE);
  EXPECT_EQ(events, (std::vector<std::int32_t>{0x81, 0x83, 0x80, 0x82}));
  for (int i = 0; i < 3; ++i) control->update();
  EXPECT_EQ(current(), control->chain->base()) << "a finished sequence does not start over";

  // Events accumulate over the whole case, so the first sequence's are dropped before the second
  // is checked.
  events.clear();
  control->requestTransformToWalker();
  control->update();
  control->update();
  // The way back has no preparation step, and it ends in the hover pose instead of base, so
  // landing is a separate sequence.
  EXPECT_EQ(current(), chainState(CTransformationChain::TO_WALKER));
  legs.finished.insert(8);
  control->update();
  control->update();
  EXPECT_EQ(current(), chainState(CTransformationChain::HOVER_POSE));
  EXPECT_EQ(events, (std::vector<std::int32_t>{0x85, 0x83}));
}

TEST_F(VadadAnimControlTest, HoverPoseLandsOnAnyOtherCodeAndReturnsToBase) {
  control->requestHover();
  control->update();
  control->update();
  EXPECT_EQ(current(), chainState(CTransformationChain::HOVER_POSE));
  control->update();
  EXPECT_EQ(current(), chainState(CTransformationChain::HOVER_POSE)) << "code 9 holds the pose";
  // An idle request may replace the hover code, which releases the pose; codes 6 and 8 would
  // refuse it.
  control->requestIdle(0.0f, 0, false);
  EXPECT_EQ(control->requestCode, C::REQUEST_IDLE);
  control->update();
  control->update();
  EXPECT_EQ(current(), chainState(CTransformationChain::LANDING));
  // Landing plays its own pair, legs 21 and torso 27, and again only the legs' end is awaited.
  EXPECT_EQ(legs.ids("play").back(), 21);
  EXPECT_EQ(torso.ids("play").back(), 27);
  legs.finished.insert(21);
  control->update();
  control->update();
  EXPECT_EQ(current(), control->chain->base());
  EXPECT_EQ(control->requestCode, C::REQUEST_IDLE);
}

TEST_F(VadadAnimControlTest, WalkAndRunSpeedsFollowTheGroundSpeed) {
  legs.durations[2] = 1000.0f;
  struct Case {
    float speed;
    std::int32_t code, anim;
    float ratio;
  };
  // Walking is measured against 114 (57 / 114 = 0.5) and running against 298 (228 / 298 = about
  // 0.77). A negative speed keeps its sign in the ratio, so backward walking comes from the speed
  // while the direction stays 0.
  const Case cases[] = {
      {57.0f, C::REQUEST_WALK, 1, 0.5f},
      {228.0f, C::REQUEST_RUN, 2, 228.0f / 298.0f},
      {-57.0f, C::REQUEST_WALK, 1, -0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    // Going through idle first makes the next walk request a change of code; the repeated request
    // further down is then the unchanged case.
    control->requestIdle(0.0f, 0, false);
    clearCalls();
    control->requestWalk(c.speed);
    EXPECT_EQ(control->requestCode, c.code);
    EXPECT_FLOAT_EQ(legs.speeds[c.anim], c.ratio);
    EXPECT_TRUE(legs.called("direction " + std::to_string(c.anim) + " 0"));
    EXPECT_TRUE(legs.called("toend " + std::to_string(c.anim))) << "a changed code starts the cycle from its end";
    EXPECT_EQ(legs.ids("blend"), (std::vector<std::int32_t>{c.anim}));
    // The torso mode follows the ratio and not the legs' code: at 228 the legs run, but 0.77 is
    // below 1, so the torso stays in mode 1. In these modes the number is also the torso
    // animation's id.
    EXPECT_EQ(control->torsoMode, c.ratio < 1.0f ? 1 : 2);
    EXPECT_EQ(torso.ids("blend"), (std::vector<std::int32_t>{control->torsoMode}));
    EXPECT_FLOAT_EQ(torso.speeds[control->torsoMode], c.ratio);
    clearCalls();
    control->requestWalk(c.speed);
    EXPECT_FALSE(legs.called("toend " + std::to_string(c.anim))) << "the same code keeps the cycle";
  }
}

TEST_F(VadadAnimControlTest, WalkCapsTheWalkCycleAndKeepsTheTorsoInStep) {
  legs.durations[2] = 1000.0f;
  legs.show(1);
  // Only animation 2 has a time set, so the 420 expected on the torso must come from the requested
  // run cycle and not from the walk cycle being shown.
  legs.timesMs[2] = 420.0f;
  control->requestWalk(228.0f);
  EXPECT_FLOAT_EQ(legs.speeds[1], 228.0f / 298.0f) << "the walk cycle playing takes the ratio";
  // Run ratio 0.77: the legs run, the torso walks (its mode follows the ratio), at the legs' time.
  EXPECT_EQ(control->requestCode, C::REQUEST_RUN);
  EXPECT_EQ(control->torsoMode, 1);
  EXPECT_TRUE(torso.called("time 1 420")) << "a torso mode change takes the legs' time";
  clearCalls();
  // Crouching changes the torso animation to 11 but not the torso mode, so no time is copied.
  control->requestWalk(228.0f, true);
  EXPECT_EQ(torso.ids("blend"), (std::vector<std::int32_t>{11})) << "the crouched stance's torso cycle";
  EXPECT_FALSE(torso.called("time 11 420"));
  // Event 7 sets the torso mode to 0. The next request then counts as a mode change and copies the
  // legs' time once more.
  control->fireEvent(7);
  EXPECT_EQ(control->torsoMode, 0);
  control->requestWalk(228.0f, true);
  EXPECT_TRUE(torso.called("time 11 420")) << "event 7 resynchronises the torso";
}

TEST_F(VadadAnimControlTest, StrafeTable) {
  legs.durations[5] = 1000.0f;
  struct Case {
    float speed;
    bool crouched;
    std::int32_t legsAnim, torsoAnim;
    float ratio;
  };
  // The sign picks the legs' cycle, 6 for positive and 5 for negative, and the ratio is the size
  // of the speed over 268: 134 gives 0.5. Crouching replaces only the torso animation.
  const Case cases[] = {
      {134.0f, false, 6, 16, 0.5f},
      {-268.0f, false, 5, 15, 1.0f},
      {-134.0f, true, 5, 11, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    clearCalls();
    // The code depends on what the legs show. With animation 0 the request still has to enter the
    // cycle and reports WALK; once the strafe cycle is shown, the same request reports STRAFE and
    // no longer jumps to the end.
    legs.show(0);
    control->requestStrafe(c.speed, c.crouched);
    EXPECT_EQ(control->requestCode, C::REQUEST_WALK) << "entering the cycle";
    EXPECT_TRUE(legs.called("toend " + std::to_string(c.legsAnim)));
    EXPECT_FLOAT_EQ(legs.speeds[c.legsAnim], c.ratio);
    EXPECT_EQ(torso.ids("blend").back(), c.torsoAnim);
    EXPECT_EQ(control->torsoMode, 3);
    legs.show(c.legsAnim);
    clearCalls();
    control->requestStrafe(c.speed, c.crouched);
    EXPECT_EQ(control->requestCode, C::REQUEST_STRAFE) << "in the cycle";
    EXPECT_FALSE(legs.called("toend " + std::to_string(c.legsAnim)));
  }
}

TEST_F(VadadAnimControlTest, IdleTable) {
  struct Case {
    float turn;
    std::int32_t stance;
    bool crouched;
    std::vector<std::int32_t> legsBlend, torsoBlend, torsoPlay;
  };
  // A turn moves only the legs, 13 for positive and 14 for negative, and leaves the code at WALK.
  // Stance 1 blends the legs but plays the torso, and crouching changes only the torso.
  const Case cases[] = {
      {1.0f, 0, false, {13}, {}, {}},
      {-1.0f, 0, false, {14}, {}, {}},
      {0.0f, 0, false, {0}, {0}, {}},
      {0.0f, 1, false, {24}, {}, {35}},
      {0.0f, 0, true, {0}, {11}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.turn << " " << c.stance << " " << c.crouched);
    // Walking first gives the code and torso mode a value that idle has to change, so no case
    // passes on what the previous one left behind.
    control->requestWalk(57.0f);
    clearCalls();
    control->requestIdle(c.turn, c.stance, c.crouched);
    EXPECT_EQ(legs.ids("blend"), c.legsBlend);
    EXPECT_EQ(torso.ids("blend"), c.torsoBlend);
    EXPECT_EQ(torso.ids("play"), c.torsoPlay);
    EXPECT_EQ(control->requestCode, c.turn == 0.0f ? C::REQUEST_IDLE : C::REQUEST_WALK);
  }
  // Codes 6 and 8 and a running action keep everything as it is.
  for (std::int32_t code : {6, 8}) {
    control->requestCode = code;
    clearCalls();
    control->requestIdle(0.0f, 0, false);
    EXPECT_TRUE(legs.calls.empty());
    EXPECT_EQ(control->requestCode, code);
  }
  control->requestCode = C::REQUEST_IDLE;
  control->playActionPair(1, 500, false);
  // Torso animation 3 belongs to action kind 1. Halfway through, an idle request must not touch
  // the torso; at 0.96 it may take it back.
  torso.show(3, 0.5f);
  clearCalls();
  control->requestIdle(0.0f, 0, false);
  EXPECT_TRUE(torso.calls.empty());
  EXPECT_EQ(control->torsoMode, 4);
  torso.show(3, 0.96f);
  control->requestIdle(0.0f, 0, false);
  EXPECT_EQ(control->torsoMode, 0) << "past 0.95 the action has ended";
  EXPECT_EQ(torso.ids("blend"), (std::vector<std::int32_t>{0}));
}

TEST_F(VadadAnimControlTest, ActionPairsWithAndWithoutKeep) {
  // Each pair is torso, then legs. Entry 0 is a filler that lets the kind index the table
  // directly; the loop starts at 1.
  const std::int32_t pairs[9][2] = {{0, 0},   {3, 4},   {17, 15}, {18, 16}, {38, 27},
                                    {39, 28}, {40, 29}, {41, 30}, {42, 31}};
  for (std::int32_t kind = 1; kind <= 8; ++kind) {
    SCOPED_TRACE(kind);
    const std::string t = std::to_string(pairs[kind][0]), l = std::to_string(pairs[kind][1]);
    // The previous kind left the code at ACTION. It must be idle again for the legs to join in.
    control->requestCode = C::REQUEST_IDLE;
    control->torsoMode = 0;
    clearCalls();
    control->playActionPair(kind, 400, false);
    // The order matters, as the whole log is compared: the torso is rewound, started and then
    // given its length, while the legs get their length first and are not rewound.
    EXPECT_EQ(torso.calls, (std::vector<std::string>{"time " + t + " 0", "play " + t, "playtime " + t + " 400"}));
    EXPECT_EQ(legs.calls, (std::vector<std::string>{"playtime " + l + " 400", "play " + l}));
    EXPECT_EQ(control->requestCode, C::REQUEST_ACTION);
    EXPECT_EQ(control->torsoMode, 4);

    control->requestCode = C::REQUEST_IDLE;
    control->torsoMode = 0;
    clearCalls();
    control->playActionPair(kind, 300, true);
    // With keep set, the call only changes the length of the torso animation already chosen; the
    // legs, the code and the mode stay as they were.
    EXPECT_EQ(torso.calls, (std::vector<std::string>{"playtime " + t + " 300"}));
    EXPECT_TRUE(legs.calls.empty());
    EXPECT_EQ(control->requestCode, C::REQUEST_IDLE);
    EXPECT_EQ(control->torsoMode, 0);
  }
  // While walking only the torso acts; kind 0 does nothing; an unknown kind keeps the pair.
  control->requestCode = C::REQUEST_WALK;
  clearCalls();
  control->playActionPair(2, 400, false);
  EXPECT_TRUE(legs.calls.empty());
  EXPECT_EQ(control->torsoMode, 4);
  EXPECT_EQ(control->requestCode, C::REQUEST_WALK);
  clearCalls();
  control->playActionPair(0, 400, false);
  EXPECT_TRUE(torso.calls.empty());
  control->playActionPair(12, 250, true);
  // Kind 12 is unknown, so the pair of the last valid kind, 2, is used again with torso animation
  // 17. Kind 0 in between did not replace it.
  EXPECT_EQ(torso.calls, (std::vector<std::string>{"playtime 17 250"}));
}

TEST_F(VadadAnimControlTest, HoldPoseBeginsPollsAndCycles) {
  control->beginHoldPose(C::CHANNEL_LEGS);
  EXPECT_EQ(legs.calls, (std::vector<std::string>{"direction 14 0", "play 14"}));
  EXPECT_EQ(control->legsChannel.poseState, 1);
  EXPECT_FALSE(control->pollHoldPose(C::CHANNEL_LEGS)) << "14 is not current yet";
  legs.show(14);
  EXPECT_FALSE(control->pollHoldPose(C::CHANNEL_LEGS)) << "not settled";
  legs.settled = true;
  // The pose is reached only when 14 is current and the channel has settled; the successful poll
  // also resumes the channel and moves the state from 1 to 2.
  EXPECT_TRUE(control->pollHoldPose(C::CHANNEL_LEGS));
  EXPECT_EQ(control->legsChannel.poseState, 2);
  EXPECT_TRUE(legs.called("resume"));
  EXPECT_EQ(control->torsoChannel.poseState, 2) << "the other channel is untouched";

  clearCalls();
  // From state 2 the call starts the next half of the cycle, 14 with direction 1, and returns
  // false until the pose is reached again.
  EXPECT_FALSE(control->cycleHoldPose(C::CHANNEL_LEGS));
  EXPECT_EQ(legs.calls, (std::vector<std::string>{"direction 14 1", "play 14"}));
  EXPECT_EQ(control->legsChannel.poseState, 1);
  // The cycle also accepts 13 as the pose reached. The channel is still settled from before, so
  // one call completes it.
  legs.show(13);
  EXPECT_TRUE(control->cycleHoldPose(C::CHANNEL_LEGS));
  EXPECT_EQ(control->legsChannel.poseState, 2);
}

TEST_F(VadadAnimControlTest, FootstepsFireAtTheirMarksOfTheWalkRunAndStrafeCycles) {
  struct Case {
    std::int32_t anim, event;
  };
  for (const Case& c : {Case{1, 0x84}, Case{2, 0x84}, Case{5, 0x86}, Case{6, 0x86}}) {
    SCOPED_TRACE(c.anim);
    legs.show(c.anim, 0.0f);
    // One update at position 0 lets the control see the new animation before the marks are tested;
    // its events are discarded.
    control->update();
    events.clear();
    std::vector<float> firedAt;
    // No step is raised at 0.36 or 0.84, but one is at 0.4 and 0.9, and neither repeats at 0.6 or
    // 0.95. The drop to 0.1 begins a new cycle, so the first mark fires again at 0.38.
    for (float p : {0.2f, 0.36f, 0.4f, 0.6f, 0.84f, 0.9f, 0.95f, 0.1f, 0.38f}) {
      legs.current.position = p;
      events.clear();
      control->update();
      for (std::int32_t e : events) {
        EXPECT_EQ(e, c.event);
        firedAt.push_back(p);
      }
    }
    EXPECT_EQ(firedAt, (std::vector<float>{0.4f, 0.9f, 0.38f}));
  }
}

TEST_F(VadadAnimControlTest, ScriptedCallsReachTheManagersAndTheirEventsTheCallback) {
  EXPECT_TRUE(control->requestScriptedBoth());
  EXPECT_EQ(control->requestCode, C::REQUEST_SCRIPTED);
  EXPECT_FALSE(control->requestScriptedLegs()) << "the legs are busy with call 3";
  control->update();
  control->update();
  EXPECT_TRUE(legs.called("play 10"));
  EXPECT_TRUE(torso.called("play 10"));
  legs.show(10);
  torso.show(10);
  legs.finished.insert(10);
  torso.finished.insert(10);
  // Mode 6 is what a torso program request sets. It is put in by hand so that event 7 has
  // something to clear.
  control->torsoMode = 6;
  events.clear();
  control->update();
  EXPECT_EQ(events, (std::vector<std::int32_t>{7, 7})) << "legs first, then torso";
  EXPECT_EQ(control->torsoMode, 0);
  EXPECT_EQ(control->torsoResync, 1);

  // The managers need one more update after their programs end before they accept another call.
  control->update();
  EXPECT_TRUE(control->requestTorsoProgram(9)) << "back in idle, the torso takes a call";
  EXPECT_EQ(control->torsoMode, 6);
  testing_support::AssertCapture capture;
  control->update();
  // The request for call 9 was accepted without looking it up; that the script has no such program
  // is reported only when the update searches for it.
  EXPECT_TRUE(capture.sawMessage("Failed to find state description for program Anim Call 9\n"));
  EXPECT_TRUE(control->isPlaying(10, C::CHANNEL_LEGS));
  EXPECT_FALSE(control->isPlaying(10 + 1, C::CHANNEL_TORSO));
}

TEST_F(VadadAnimControlTest, SlowTorsoProgramPlaysTheTorsoSlowly) {
  clearCalls();
  control->requestSlowTorsoProgram(-3.0f, 12.0f);
  EXPECT_EQ(control->requestCode, 5);
  EXPECT_EQ(control->torsoMode, 5);
  EXPECT_EQ(control->previousTorsoMode, 5);
  // The speed is set before the animation starts. The log prints with %g, so 0.3f reads as 0.3.
  EXPECT_EQ(torso.calls, (std::vector<std::string>{"speed 23 0.3", "play 23"}));
  // The legs' manager is occupied as well, which the torso's log alone would not show.
  EXPECT_TRUE(control->legsManager.isBusy());
}

}  // namespace

}  // namespace vadad_anim_control_test
