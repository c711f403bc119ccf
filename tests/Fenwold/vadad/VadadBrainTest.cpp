// The player machine's brain: its behaviour states and defaults, the collision cylinder
// through a transform, mouse look and the turn ramp (against a numpy model), the inverted
// vertical axis per mode and the auto-aim toggle.
#include "VadadMotionFixture.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/VadadStates.h"
#include "ai/WalkDirectly.h"
#include "R3Adudez/SceneCore.h"
#include "support/ComsRecorder.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"

#include <cstdio>
#include <random>
#include <string>

namespace vadad_brain_test {

namespace {

class VadadBrainTest : public VadadMotionTest {
 protected:
  void SetUp() override {
    VadadMotionTest::SetUp();
    if (!pElementMem) initListElementPool();  // the state machines' lists
    resetFELink();
    brain.d_inputMap = &map;
    brain.d_pActuator = &actuator;
    actuator.motion = motion;
  }
  void TearDown() override {
    brain.d_pActuator = nullptr;
    VadadMotionTest::TearDown();
  }

  CInputMap map;
  CVadadMotionActuator actuator;
};

TEST_F(VadadBrainTest, StatesRegisterInOrderWithFlyingAndAimIdleTheDefaults) {
  brain.registerStates();
  ASSERT_EQ(brain.getNumStates(), 16u);
  ASSERT_EQ(brain.aimMachine.getNumStates(), 2u);
  // The idle state was registered as default first; the later flying state replaced it.
  ASSERT_NE(brain.d_pDefaultState, nullptr);
  EXPECT_EQ(brain.d_pDefaultState->getId(), CVadadState::FLYING);
  EXPECT_EQ(brain.aimMachine.d_pDefaultState->getId(), CVadadState::AIM_IDLE);
  EXPECT_EQ(brain.d_pStateData, &brain.mainStep);
  EXPECT_EQ(brain.aimMachine.d_pStateData, &brain.aimStep);

  // A walker with nothing to do idles through its test; a plane without input flies; a dead
  // machine ends in the death state.
  brain.updateAI();
  EXPECT_EQ(brain.d_pCurrent->getId(), CVadadState::IDLE);
  brain.d_dead = 1;
  brain.updateAI();
  EXPECT_EQ(brain.d_pCurrent->getId(), CVadadState::DEATH);
}

TEST_F(VadadBrainTest, TheVerticalAxisIsInvertedOnACopyByModeAndSetting) {
  struct Row {
    std::int32_t invert, mode;
    bool inverted;
  };
  const Row rows[] = {{0, 0, false}, {0, 3, false}, {1, 0, true},  {1, 1, true}, {1, 2, true},
                      {1, 3, false}, {2, 0, false}, {2, 3, true},  {3, 0, true}, {3, 3, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "invert " << row.invert << ", mode " << row.mode);
    brain.d_invertAim = row.invert;
    brain.setMoveMode(row.mode);
    map.m_y = 120.0f;
    // Two steps on the same sample: the player's own record is never flipped, so a step
    // without fresh input cannot turn it back.
    for (int step = 0; step < 2; ++step) {
      brain.updateAI();
      EXPECT_EQ(brain.stepInputMap().m_y, row.inverted ? -120.0f : 120.0f);
      EXPECT_EQ(map.m_y, 120.0f);
    }
  }
}

TEST_F(VadadBrainTest, AutoAimTogglesOnceASecondInTwinStickWalkersOnly) {
  constexpr std::uint32_t TOGGLE = 0x40;
  brain.d_controls.mask[VC_AUTO_AIM_TOGGLE] = TOGGLE;
  auto step = [&](bool press) {
    map.m_pressed0 = press ? TOGGLE : 0;
    brain.updateAI();
  };
  // Each toggle is announced.
  coms_recorder::reset();
  // 33 ms steps: the timer starts at 0 and must pass 1000 ms.
  for (int i = 0; i < 30; ++i) step(false);  // 990 ms
  step(true);                                // 1023 ms: toggles
  EXPECT_EQ(brain.d_autoAimEnabled, 0);
  EXPECT_EQ(feLink().AutoAim, 0);
  EXPECT_EQ(brain.autoAimToggleAllowed, 1);
  EXPECT_EQ(coms_recorder::requests().size(), 1u);
  for (int i = 0; i < 10; ++i) step(true);   // pressed again within the second: nothing
  EXPECT_EQ(brain.d_autoAimEnabled, 0);
  for (int i = 0; i < 25; ++i) step(false);  // 1155 ms since the toggle
  step(true);
  EXPECT_EQ(brain.d_autoAimEnabled, 1);
  EXPECT_EQ(coms_recorder::requests().size(), 2u);

  // Never in jet mode or while changing to the jet, and never in other styles.
  struct Blocked {
    const char* what;
    std::int32_t style, mode, phase;
  };
  const Blocked blocked[] = {{"jet", VADAD_STYLE_TWIN_STICK, 3, 0},
                             {"changing to jet", VADAD_STYLE_TWIN_STICK, 1, 1},
                             {"single stick", VADAD_STYLE_SINGLE_STICK, 0, 0},
                             {"keyboard and mouse", VADAD_STYLE_KEYBOARD_MOUSE, 0, 0}};
  for (const Blocked& b : blocked) {
    SCOPED_TRACE(b.what);
    brain.d_controlStyle = b.style;
    brain.setMoveMode(b.mode);
    brain.transformPhase = b.phase;
    for (int i = 0; i < 40; ++i) step(i % 2 == 0);
    EXPECT_EQ(brain.d_autoAimEnabled, 1);
    EXPECT_EQ(brain.autoAimToggleAllowed, b.style == VADAD_STYLE_TWIN_STICK ? 1 : 0);
  }
  EXPECT_EQ(coms_recorder::requests().size(), 2u);
  coms_recorder::reset();
}

#if defined(QUARNEL_PYTHON3) && defined(QUARNEL_BRAIN_ORACLE)
TEST_F(VadadBrainTest, BlendMouseLookAndTurnRampMatchTheNumpyModel) {
  testing_support::ScratchDir dir;
  const std::string path = dir.path() + "/cases.txt";
  std::FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  auto put = [out](float v) { std::fprintf(out, " %.9g", static_cast<double>(v)); };
  CMechData& r = motion->record;
  r.WalkingCollisionCylinderHeight = 9.0f;
  r.WalkingCollisionCylinderRadius = 2.5f;
  r.PlaneCollisionCylinderHeight = 14.0f;
  r.PlaneCollisionCylinderRadius = 1.5f;
  r.PlaneCollisionCylinderOffsetX = 30.0f;
  r.PlaneCollisionCylinderOffsetY = -4.0f;
  r.PlaneCollisionCylinderOffsetZ = 12.0f;
  r.WorldUnitsPerMeter = 8.0f;
  motion->modelOffset = Vector3(3.0f, 1.0f, -40.0f);

  // Idle, a whole transform to the jet and past its end, the jet, back to the walker, and a
  // second transform that must start again from 0; steps of 33 and 50 ms.
  const struct {
    std::int32_t phase, mode, steps;
    std::uint32_t ms;
  } runs[] = {{0, 0, 3, 33}, {1, 1, 50, 33}, {0, 3, 3, 33}, {2, 2, 20, 50}, {0, 2, 1, 33},
              {1, 1, 10, 33}, {2, 2, 40, 33}, {0, 0, 2, 33}};
  for (const auto& run : runs) {
    getProjData()->setFrameTime(run.ms);
    for (std::int32_t i = 0; i < run.steps; ++i) {
      brain.transformPhase = run.phase;
      brain.setMoveMode(run.mode);
      const CVadadBrain::TCylinder c = brain.stepCylinderBlend(run.ms);
      std::fprintf(out, "blend %d %d %u", run.phase, run.mode, run.ms);
      for (float v : {r.WalkingCollisionCylinderHeight, r.WalkingCollisionCylinderRadius,
                      r.PlaneCollisionCylinderHeight, r.PlaneCollisionCylinderRadius, motion->modelOffset.x,
                      motion->modelOffset.y, motion->modelOffset.z, r.PlaneCollisionCylinderOffsetX,
                      r.PlaneCollisionCylinderOffsetY, r.PlaneCollisionCylinderOffsetZ, r.WorldUnitsPerMeter})
        put(v);
      for (float v : {c.height, c.radius, c.offset.x, c.offset.y, c.offset.z}) put(v);
      std::fputc('\n', out);
    }
  }

  // Mouse look: offsets across the dead zone, the band and beyond, both modes, both styles.
  r.MousePitchTurnThreshold = 0.3f;
  r.MouseYawTurnThreshold = 0.25f;
  r.PlaneMousePitchTurnThreshold = 0.35f;
  r.PlaneMouseYawTurnThreshold = 0.2f;
  r.MechMouseMaxPitchTurnThreshold = 0;
  r.MechMouseMaxYawTurnThreshold = 0;
  r.PlaneMouseMaxPitchTurnThreshold = 0;
  r.PlaneMouseMaxYawTurnThreshold = 0;
  std::mt19937 rng(121);
  // The cursor in halves of the screen, a little past its edges too.
  std::uniform_real_distribution<float> offset(-1.25f, 1.25f);
  for (std::int32_t style : {VADAD_STYLE_KEYBOARD_MOUSE, VADAD_STYLE_TWIN_STICK}) {
    brain.d_controlStyle = style;
    for (std::int32_t mode : {0, 3}) {
      brain.setMoveMode(mode);
      const bool plane = mode == 3;
      for (int i = 0; i < 60; ++i) {
        map.m_mouseX = offset(rng);
        map.m_mouseY = offset(rng);
        const float pitch = brain.mousePitchInput(0.75f), yaw = brain.mouseYawInput(-0.5f);
        if (style != VADAD_STYLE_KEYBOARD_MOUSE) {
          EXPECT_EQ(pitch, 0.75f);
          EXPECT_EQ(yaw, -0.5f);
        }
        std::fprintf(out, "mouse pitch %d", style);
        for (float v : {map.m_mouseY, plane ? r.PlaneMousePitchTurnThreshold : r.MousePitchTurnThreshold, 0.0f, pitch})
          put(v);
        std::fprintf(out, "\nmouse yaw %d", style);
        for (float v : {map.m_mouseX, plane ? r.PlaneMouseYawTurnThreshold : r.MouseYawTurnThreshold, 0.0f, yaw})
          put(v);
        std::fputc('\n', out);
      }
    }
  }

  // The turn ramp: up one way, reversed, and reset, in both the twin-stick and the keyboard style.
  r.TwinStickYawAcceleration = 3.0f;
  r.TwinStickYawMaxSpeed = 2.0f;
  getProjData()->setFrameTime(33);
  for (std::int32_t style : {VADAD_STYLE_TWIN_STICK, VADAD_STYLE_KEYBOARD_MOUSE}) {
    brain.d_controlStyle = style;
    brain.resetTwinStickYaw();
    std::fprintf(out, "rampreset\n");
    for (int i = 0; i < 45; ++i) {
      const float rate = i < 25 ? 0.8f : (i < 40 ? -0.6f : 0.0f);
      const float value = brain.accumulateTwinStickYaw(rate);
      std::fprintf(out, "ramp %d", style);
      for (float v : {rate, r.TwinStickYawAcceleration, r.TwinStickYawMaxSpeed, 33.0f, value}) put(v);
      std::fputc('\n', out);
    }
  }
  std::fclose(out);

  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_BRAIN_ORACLE + " " + path;
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string report;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) report += line;
  EXPECT_EQ(pclose(pipe), 0) << report;
  EXPECT_NE(report.find(" 0 off"), std::string::npos) << report;
}
#endif

// The blend's end points without the model: the target exactly at 1500 ms and held there.
TEST_F(VadadBrainTest, ATransformReachesItsCylinderAt1500MsAndHoldsIt) {
  CMechData& r = motion->record;
  r.WalkingCollisionCylinderHeight = 10.0f;
  r.PlaneCollisionCylinderHeight = 4.0f;
  r.WorldUnitsPerMeter = 2.0f;
  brain.transformPhase = 1;
  CVadadBrain::TCylinder c;
  for (int i = 0; i < 30; ++i) c = brain.stepCylinderBlend(50);  // 1500 ms
  EXPECT_FLOAT_EQ(c.height, 8.0f);
  c = brain.stepCylinderBlend(50);
  EXPECT_FLOAT_EQ(c.height, 8.0f);
  brain.transformPhase = 0;
  brain.stepCylinderBlend(50);
  brain.transformPhase = 2;
  c = brain.stepCylinderBlend(50);  // restarted: one step into the way back
  EXPECT_NEAR(c.height, (4.0f + 6.0f * 50.0f / 1500.0f) * 2.0f, 1e-4f);
}

// The rim warden on a land 12000 units square (margin 1000, centre (6000, 6000)): outside the
// margin the input the states read becomes the walk back towards the middle, on foot with the
// walker's turns and in the air with the plane's; the player's own record is never touched.
TEST_F(VadadBrainTest, TheRimWardenWalksAMachineOutsideTheMarginBackTowardsTheMiddle) {
  enum : std::uint32_t { FWD = 0x1, BACK = 0x2, LEFT = 0x4, RIGHT = 0x8, PLANE_LEFT = 0x10, PLANE_RIGHT = 0x20, FIRE = 0x40 };
  tree.land.minX = tree.land.minY = 0;
  tree.land.maxX = tree.land.maxY = 12000;
  tree.land.mapLength = 12000;
  // The walk reads the machine through the brain's motion controller, as createParts hands it
  // over; the fixture keeps the motion object, so it is taken back before the brain goes.
  brain.CAIBase::d_pMotion = motion;
  struct GiveBack {
    CVadadBrain& brain;
    ~GiveBack() { brain.CAIBase::d_pMotion = nullptr; }
  } giveBack{brain};
  brain.createRimWarden();
  ASSERT_NE(brain.d_pRimWarden, nullptr);
  const std::uint32_t masks[6] = {FWD, BACK, LEFT, RIGHT, PLANE_LEFT, PLANE_RIGHT};
  brain.startDirectWalk(masks);

  struct Row {
    const char* what;
    Vector3 position, facing;
    std::int32_t mode;
    float pitch;
    bool walks;              // the warden drives this step
    std::uint32_t pressed;   // the actions it presses with 500 (forward and a turn)
  };
  const Row rows[] = {
      {"well inside", {6000, 6000, 0}, {1, 0, 0}, 0, 0.0f, false, 0},
      {"just inside the margin", {1001, 11000, 0}, {-1, 0, 0}, 0, 0.0f, false, 0},
      {"west rim facing the middle: straight on", {500, 6000, 0}, {1, 0, 0}, 0, 0.0f, true, FWD},
      {"west rim facing north: turn right", {500, 6000, 0}, {0, 1, 0}, 0, 0.0f, true, FWD | RIGHT},
      {"west rim facing south: turn left", {500, 6000, 0}, {0, -1, 0}, 0, 0.0f, true, FWD | LEFT},
      {"north rim facing east: turn right", {6000, 11500, 0}, {1, 0, 0}, 0, 0.0f, true, FWD | RIGHT},
      {"a jet on the west rim facing north: the plane's turn", {500, 6000, 900}, {0, 1, 0}, 3, 0.0f, true, FWD | PLANE_RIGHT},
      {"upside down on the rim: it rights itself first", {500, 6000, 0}, {0, 1, 0}, 3, 2.0f, false, 0},
      {"beyond the land's edge", {-300, 12400, 0}, {1, 0, 0}, 0, 0.0f, true, FWD | RIGHT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row is a fresh stray: a walk already under way keeps its target and turn.
    brain.startDirectWalk(masks);
    brain.setMoveMode(row.mode);
    motion->inertiaMovement.setPitch(row.pitch);
    motion->worldPos() = row.position;
    motion->d_physical.forward = row.facing;
    map.reset();
    map.setActionValue(500.0f, FIRE);
    brain.updateAI();
    const CInputMap& in = brain.stepInputMap();
    EXPECT_EQ(brain.rimFlag, row.walks ? 1 : 0);
    EXPECT_EQ(brain.directWalkFlag, row.walks ? 1 : 0);
    EXPECT_EQ(map.m_held0, FIRE);  // the player's own record
    if (!row.walks) {
      EXPECT_EQ(in.m_held0, FIRE);
      continue;
    }
    EXPECT_FALSE(in.isActionHeld(FIRE));
    for (std::uint32_t action : {FWD, BACK, LEFT, RIGHT, PLANE_LEFT, PLANE_RIGHT}) {
      SCOPED_TRACE(action);
      EXPECT_EQ(in.getActionValue(action), (row.pressed & action) ? 500.0f : 0.0f);
    }
  }
  motion->inertiaMovement.setPitch(0.0f);

  // Back inside the margin the player has the machine again at once.
  brain.setMoveMode(0);
  motion->worldPos() = Vector3(500.0f, 6000.0f, 0.0f);
  brain.updateAI();
  ASSERT_EQ(brain.rimFlag, 1);
  motion->worldPos() = Vector3(1200.0f, 6000.0f, 0.0f);
  brain.updateAI();
  EXPECT_EQ(brain.rimFlag, 0);
  EXPECT_EQ(brain.directWalkFlag, 0);
  EXPECT_EQ(brain.stepInputMap().m_held0, FIRE);
  EXPECT_EQ(brain.d_pRimWarden->d_state, CWalkDirectly::IDLE);
}

// Without a landscape extent there is no warden and no rim: the input passes untouched.
TEST_F(VadadBrainTest, NoLandNoRimWarden) {
  brain.createRimWarden();
  EXPECT_EQ(brain.d_pRimWarden, nullptr);
  EXPECT_TRUE(brain.isInsideRim(Vector3(-1e6f, -1e6f, 0.0f)));
  map.setActionValue(500.0f, 0x40);
  motion->worldPos() = Vector3(-5000.0f, 0.0f, 0.0f);
  brain.updateAI();
  EXPECT_EQ(brain.rimFlag, 0);
  EXPECT_EQ(brain.stepInputMap().m_held0, 0x40u);
}

}  // namespace

}  // namespace vadad_brain_test
