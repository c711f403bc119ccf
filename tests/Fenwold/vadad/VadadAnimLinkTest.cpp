// The motion object's animation link over two scripted channels: how the machine's movement
// is classed, and what each animation request asks of the animation control.
#include "support/BrainBody.h"
#include "AnimScriptFixture.h"

#include "Fenwold/vadad/VadadAnimControl.h"
#include "Fenwold/vadad/VadadAnimLink.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "global/ProjectData.h"

#include <cstdio>
#include <memory>

namespace vadad_anim_link_test {

namespace {

// Fixture that joins a motion object, its brain and a link driving the two channels. Tests steer
// it by writing to the motion object, then read the control's state and the calls the channels
// recorded.
class VadadAnimLinkTest : public AnimScriptTest {
 protected:
  void SetUp() override {
    AnimScriptTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it is checked again here.
    // TearDown still runs afterwards; resetting the empty pointers does nothing.
    if (IsSkipped()) return;
    resetProjData();
    motion = std::make_unique<CVadadMotion>(nullptr, nullptr, nullptr, &brain);
    brain.motion = motion.get();
    CMechData& r = motion->record;
    r.WorldUnitsPerMeter = 8.0f;
    r.WalkingAboveGroundThreshold = 1.0f;
    std::snprintf(r.LegsAnimStateScript, sizeof r.LegsAnimStateScript, "%s", script("legs.txt").c_str());
    std::snprintf(r.TorsoAnimStateScript, sizeof r.TorsoAnimStateScript, "%s", script("torso.txt").c_str());
    legs.show(0);
    torso.show(0);
    legs.durations[2] = 1000.0f;
    legs.durations[5] = 1000.0f;
    fresh();
  }
  void TearDown() override {
    // The link was built on a raw pointer to the motion object, so it goes first.
    link.reset();
    motion.reset();
    resetProjData();
  }
  // Gives a test a new link with empty call lists, so only its own requests show up in them. The
  // motion object is not reset: speeds, flags and position set earlier carry over.
  void fresh() {
    link = std::make_unique<CVadadAnimLink>(motion.get(), static_cast<CAnimAccess*>(&torso),
                                            static_cast<CAnimAccess*>(&legs), &CVadadMotion::animEventCallback);
    link->update();  // both managers in idle
    legs.calls.clear();
    torso.calls.clear();
  }
  void move(float forward, float strafe) {
    motion->inertiaMovement.m_forwardSpeed = forward;
    motion->inertiaMovement.m_sideSpeed = strafe;
  }
  CVadadAnimControl& control() { return *link->control(); }

  // Declared before the brain, which takes its address: members are built in this order and
  // destroyed in reverse.
  CBrainBody brainBody;

  CVadadBrain brain{&brainBody};
  std::unique_ptr<CVadadMotion> motion;
  std::unique_ptr<CVadadAnimLink> link;
};

TEST_F(VadadAnimLinkTest, ClassifyMoveTable) {
  struct Case {
    float f, s;
    CVadadAnimLink::MoveClass expected;
  };
  // The larger axis does not simply win. At forward 10 a side speed of 4 is still forward but 6 is
  // a strafe, while at -10 a side speed of 9 still counts as backward. The sign of the side speed
  // picks between the two strafes.
  const Case cases[] = {
      {10.0f, 4.0f, CVadadAnimLink::MOVE_FORWARD},        {10.0f, 6.0f, CVadadAnimLink::MOVE_STRAFE_OTHER},
      {10.0f, -6.0f, CVadadAnimLink::MOVE_STRAFE_ONE},    {-10.0f, 9.0f, CVadadAnimLink::MOVE_BACKWARD},
      {-10.0f, -10.0f, CVadadAnimLink::MOVE_STRAFE_ONE},  {0.0f, 2.0f, CVadadAnimLink::MOVE_STRAFE_OTHER},
      {0.0f, 0.0f, CVadadAnimLink::MOVE_STILL},
  };
  for (const Case& c : cases) {
    move(c.f, c.s);
    EXPECT_EQ(link->classifyMove(), c.expected) << c.f << ", " << c.s;
  }
}

TEST_F(VadadAnimLinkTest, WalkSpeedFromTheMovementTimesUnitsAndGroundFactor) {
  // The damping differs per axis so that a mix-up shows: forward gives 10 * 8 * 0.5 / 114, about
  // 0.35, and the strafe below 67 * 8 * 0.25 / 268 = 0.5.
  motion->inertiaMovement.m_axisDamping = Vector3{0.5f, 0.25f, 1.0f};
  move(10.0f, 4.0f);
  link->request(1);
  EXPECT_EQ(control().requestCode, CVadadAnimControl::REQUEST_WALK);
  EXPECT_FLOAT_EQ(legs.speeds[1], 10.0f * 8.0f * 0.5f / 114.0f);

  move(0.0f, 67.0f);
  link->request(1);
  // The first walk's calls are still in the list, so only the last blend belongs to this request.
  EXPECT_EQ(legs.ids("blend").back(), 6);
  EXPECT_FLOAT_EQ(legs.speeds[6], 67.0f * 8.0f * 0.25f / 268.0f);

  fresh();
  move(0.0f, 0.0f);
  link->request(1);
  EXPECT_TRUE(legs.calls.empty()) << "standing still changes no walk speed";
  EXPECT_EQ(control().requestCode, CVadadAnimControl::REQUEST_IDLE);
}

TEST_F(VadadAnimLinkTest, RequestTable) {
  motion->actionKind = 2;
  motion->actionPlayTime = 400;
  // Request 1 needs movement to give a walk; standing still it would fall back to idle.
  move(10.0f, 0.0f);
  using C = CVadadAnimControl;
  struct Case {
    std::int32_t id;
    std::int32_t code, torsoMode;
    bool legsBusy, torsoBusy;
    std::vector<std::int32_t> legsPlays, torsoPlays;
  };
  const Case cases[] = {
      {0, C::REQUEST_IDLE, 0, false, false, {}, {}},
      {1, C::REQUEST_WALK, 1, false, false, {}, {}},
      {2, C::REQUEST_IDLE, 0, false, false, {}, {}},
      {3, C::REQUEST_TO_WALKER, 0, false, false, {}, {}},
      {4, C::REQUEST_ACTION, 4, false, false, {15}, {17}},
      {5, C::REQUEST_SCRIPTED, 5, true, false, {}, {23}},
      {6, C::REQUEST_TO_PLANE, 0, false, false, {}, {}},
      {7, C::REQUEST_HOLD, 0, false, false, {}, {}},
      {8, C::REQUEST_HOVER, 0, false, false, {}, {}},
      {9, C::REQUEST_SCRIPTED, 0, true, true, {}, {}},
      {10, C::REQUEST_SCRIPTED, 0, true, false, {}, {}},
      {11, C::REQUEST_IDLE, 6, false, true, {}, {}},
      {12, C::REQUEST_IDLE, 6, false, true, {}, {}},
      {13, C::REQUEST_IDLE, 6, false, true, {}, {}},
      {14, C::REQUEST_IDLE, 0, true, true, {}, {}},
      {15, C::REQUEST_IDLE, 0, false, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Without a new link, the busy managers that row 9 leaves behind would affect row 10.
    fresh();
    const bool answer = link->request(c.id);
    EXPECT_EQ(answer, c.id == 10) << "only 10 answers";
    EXPECT_EQ(control().requestCode, c.code);
    EXPECT_EQ(control().torsoMode, c.torsoMode);
    EXPECT_EQ(control().legsManager.isBusy(), c.legsBusy);
    EXPECT_EQ(control().torsoManager.isBusy(), c.torsoBusy);
    EXPECT_EQ(legs.ids("play"), c.legsPlays);
    EXPECT_EQ(torso.ids("play"), c.torsoPlays);
    // The play lists alone would miss a blend or a speed change, so these two rows check that no
    // call of any kind was made.
    if (c.id == 2 || c.id == 15) {
      EXPECT_TRUE(legs.calls.empty() && torso.calls.empty());
    }
  }
  // Identifier 10 answers the legs' acceptance: refused while the legs run call 3.
  fresh();
  link->request(9);
  EXPECT_FALSE(link->request(10));
  motion->animLink = nullptr;
}

TEST_F(VadadAnimLinkTest, IdleHonoursTheHoldFlagAndTheActionIsKeptInTheAir) {
  motion->stopFlag = 1;
  // Set by hand so that an idle request getting through would be seen to replace it.
  control().requestCode = CVadadAnimControl::REQUEST_WALK;
  link->request(0);
  EXPECT_EQ(control().requestCode, CVadadAnimControl::REQUEST_WALK) << "held: no idle";
  motion->stopFlag = 0;
  motion->inertiaMovement.m_yawRate = 0.5f;
  link->request(0);
  EXPECT_EQ(legs.ids("blend"), (std::vector<std::int32_t>{13})) << "turning";

  // Far above the ground the action pair keeps what plays.
  fresh();
  motion->worldPos().z = 500.0f;
  motion->actionKind = 1;
  motion->actionPlayTime = 300;
  link->request(4);
  EXPECT_TRUE(legs.calls.empty());
  // The whole list is compared, so starting or blending an animation would fail here; only the
  // play time of 300 is passed on.
  EXPECT_EQ(torso.calls, (std::vector<std::string>{"playtime 3 300"}));
}

TEST_F(VadadAnimLinkTest, TheControlsEventsReachTheMotionObject) {
  motion->animLink = link.get();  // the motion object's handler sets the flags of its own link
  // Event codes are not flag indices: 0x83 sets flag 3 and 1 sets flag 0.
  control().fireEvent(0x83);
  EXPECT_EQ(link->flags[3], 1);
  control().fireEvent(1);
  EXPECT_EQ(link->flags[0], 1);
  link->destroy();
  EXPECT_EQ(link->control(), nullptr);
  EXPECT_EQ(link->update(), 0);
  // Request 10 is the one that can answer true, so its false shows that nothing is accepted
  // without a control.
  EXPECT_FALSE(link->request(10));
  // TearDown destroys the link before the motion object, which would otherwise be left with a
  // dangling pointer.
  motion->animLink = nullptr;
}

}  // namespace

}  // namespace vadad_anim_link_test
