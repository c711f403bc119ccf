// The turret controller on a "GunTurret" model built in code: its definition, resting
// angles, turn rate and arcs, and its aim against a numpy reference.
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "ai/AIAngles.h"
#include "ai/TurretController.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"
#include "utility/blockFile.h"
#include "utility/iniManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace turret_test {

using testing_support::AssertCapture;

namespace {

constexpr float DEG = 3.14159265f / 180.0f;

// Fills in only the yaw fields, in degrees, and leaves the others at their defaults. With
// constrainYaw false the limits are stored but must have no effect.
CTurretDef definition(float defaultYaw = 0.0f, bool constrainYaw = false, float minYaw = 0.0f, float maxYaw = 0.0f) {
  CTurretDef def;
  def.d_defaultYaw = defaultYaw;
  def.d_constrainedYaw = constrainYaw ? 1 : 0;
  def.d_minYaw = minYaw;
  def.d_maxYaw = maxYaw;
  return def;
}

}  // namespace

// Starts each test with fresh model managers and a class file in a scratch directory, from which
// buildGun makes small models in code. No model files are needed, and the expected muzzle and
// pivot positions can be added up by hand.
class TurretTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pool is shared by the whole process and TearDown leaves it alone, so it is made only
    // when no earlier test has done so.
    if (!pElementMem) initListElementPool();
    resetModelManager();
    ASSERT_TRUE(ModelClassManager::Init());
    ASSERT_TRUE(ModelManager::Init());
    // The order of the names matters: buildGun numbers its nodes to match, Base 0, Barrel 1,
    // Muzzle 2, and for the Crate Base 0, Muzzle 1.
    dir.writeFile("classdef/gunturret.def", "class GunTurret\r\n{\r\nBase\r\nBarrel\r\nMuzzle\r\n}\r\n"
                                            "class Crate\r\n{\r\nBase\r\nMuzzle\r\n}\r\n");
    // The backslash is deliberate: the loader has to find the file that was written with a forward
    // slash.
    ASSERT_TRUE(ModelClassManager::LoadClassFile("classdef\\gunturret.def"));
  }
  void TearDown() override {
    // Models carry class ids, so they are cleared before the classes.
    resetModelManager();
    resetModelClassManager();
  }

  // Root, Base 10 above it, Barrel 5 above the base on the yaw axis, Muzzle 20 along the barrel.
  CModelInst* buildGun(const char* className = "GunTurret", bool withBarrel = true) {
    CModel* model = CreateModel();
    CModelElement* root = CreateModelElement();
    CModelElement* base = CreateModelElement();
    base->animNodeId = 0;
    base->local.translation = Vector3(0, 0, 10);
    root->AddChild(base);
    CModelElement* last = base;
    // Counts the numbered nodes, with Base already in. A gun ends with 3 and a model without a
    // barrel with 2, where the muzzle takes id 1. The root gets no number.
    std::uint32_t nodes = 1;
    if (withBarrel) {
      CModelElement* barrel = CreateModelElement();
      barrel->animNodeId = nodes++;
      barrel->local.translation = Vector3(0, 0, 5);
      base->AddChild(barrel);
      last = barrel;
    }
    CModelElement* muzzle = CreateModelElement();
    muzzle->animNodeId = nodes++;
    muzzle->local.translation = Vector3(20, 0, 0);
    last->AddChild(muzzle);
    model->SetLodModel(0, root, 0.0f);
    model->numAnimNodes = nodes;
    EXPECT_TRUE(ModelClassManager::FindClass(className, &model->classId, false));
    return CreateModelInst(model);
  }

  testing_support::ScratchDir dir;
};

TEST_F(TurretTest, DefinitionLimitsAndRestingAngles) {
  struct Case {
    float tolerance, expectedTolerance;
    float defaultYaw, minYaw, maxYaw;
    bool constrained;
    float expectedYaw;  // degrees
  };
  // The tolerance is held within 1 to 90 degrees, so 0.5 becomes 1 and 120 becomes 90. A resting
  // yaw outside the arc moves to its middle: for 300 to 30 the arc spans 90 degrees through 0, and
  // 300 + 45 = 345.
  const Case cases[] = {
      {0.5f, 1.0f, 350.0f, 10.0f, 90.0f, true, 50.0f},    // outside 10..90: the middle of the arc
      {120.0f, 90.0f, 350.0f, 300.0f, 30.0f, true, 350.0f},  // inside the arc through 0: kept
      {45.0f, 45.0f, 20.0f, 300.0f, 30.0f, true, 20.0f},
      {10.0f, 10.0f, 200.0f, 300.0f, 30.0f, true, 345.0f},  // middle of 300..30 through 0
      {10.0f, 10.0f, 200.0f, 10.0f, 90.0f, false, 200.0f},   // unconstrained: kept
  };
  for (const Case& c : cases) {
    CTurretDef def = definition(c.defaultYaw, c.constrained, c.minYaw, c.maxYaw);
    def.d_aimTolerance = c.tolerance;
    CTurretController turret;
    ASSERT_TRUE(turret.init(&def));
    EXPECT_FLOAT_EQ(turret.getAimTolerance(), c.expectedTolerance);
    // Definitions hold degrees while the controller answers in radians. The tolerance above is the
    // exception and stays in degrees.
    EXPECT_NEAR(turret.getDefaultYaw(), c.expectedYaw * DEG, 1e-4f) << c.defaultYaw;
    AssertCapture asserts;
    // A controller can be initialised once only. A second call asserts and returns false, which is
    // why the cases build a new one.
    EXPECT_FALSE(turret.init(&def));
    EXPECT_TRUE(asserts.sawExpression("!d_initialised"));
  }
}

TEST_F(TurretTest, AngleHelpers) {
  float a = -0.1f;
  wrapAngle(a);
  EXPECT_FLOAT_EQ(a, 6.1831855f);
  // A full turn is left as it is rather than becoming 0, so the wrapped range includes both ends.
  a = AI_TWO_PI;
  wrapAngle(a);
  EXPECT_EQ(a, AI_TWO_PI);
  // Neighbouring floats at this size are far more than a turn apart, so taking away one turn at a
  // time would never change the value and the loop would not end.
  a = 1e30f;
  wrapAngle(a);  // ends, within a turn
  EXPECT_TRUE(a >= 0.0f && a <= AI_TWO_PI);
  // A lower limit above the upper one means the arc runs through 0: from 6.0 up to a full turn and
  // on to 0.5 holds 0.1 but not 3.0.
  EXPECT_TRUE(isAngleBetween(0.1f, 6.0f, 0.5f));
  EXPECT_FALSE(isAngleBetween(3.0f, 6.0f, 0.5f));
  EXPECT_TRUE(isAngleBetween(1.0f, 0.5f, 2.0f));
  float d = 0.0f;
  dot3(Vector3(1, 2, 3), Vector3(4, -5, 6), d);
  EXPECT_FLOAT_EQ(d, 12.0f);
}

TEST_F(TurretTest, TurnRateAndArcsThatPassThroughZero) {
  bool inside = false;
  // 60 degrees a second for 33 ms: 1.98 degrees, the shorter way either side.
  EXPECT_NEAR(CTurretController::turnTowards(0.0f, 1.0f, 60.0f, false, 0, 0, 33, &inside), 1.98f * DEG, 1e-6f);
  // 5.0 is more than half a turn ahead, so the shorter way is backwards and the result wraps to
  // just below a full turn.
  EXPECT_NEAR(CTurretController::turnTowards(0.0f, 5.0f, 60.0f, false, 0, 0, 33, &inside), AI_TWO_PI - 1.98f * DEG,
              1e-5f);
  // The remaining 0.01 radians, about 0.57 degrees, is less than one step of 1.98, so the turn
  // lands on the target instead of passing it. The remainder lets 0 and a full turn count as
  // equal.
  EXPECT_NEAR(std::remainder(CTurretController::turnTowards(0.01f, 0.0f, 60.0f, false, 0, 0, 33, &inside), AI_TWO_PI),
              0.0f, 1e-6f);
  // No time passed means no movement, so the comparison is exact.
  EXPECT_EQ(CTurretController::turnTowards(0.3f, 2.0f, 60.0f, false, 0, 0, 0, &inside), 0.3f);

  struct Case {
    float lo, hi, start, wanted;  // degrees
    bool wantedInside;
    float end;
  };
  const Case cases[] = {
      {10, 350, 20, 340, true, 340},   // the short way crosses 0: the long way round
      {300, 30, 350, 100, false, 30},  // outside: stops at the nearer limit, through 0
      {300, 30, 20, 120, false, 30},   // nearer to 30 than to 300
      {300, 30, 20, 180, false, 300},  // nearer to 300: back through 0
      {300, 30, 310, 200, false, 300},
      {10, 90, 50, 5, false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    float angle = c.start * DEG;
    // 400 steps of 1.98 degrees make 792, more than two turns. The longest way here, 320 degrees
    // from 20 up to 340, takes 162 steps.
    for (int i = 0; i < 400; ++i) {
      angle = CTurretController::turnTowards(angle, c.wanted * DEG, 60.0f, true, c.lo * DEG, c.hi * DEG, 33, &inside);
      // Checked after each step, because a turn that cuts through the forbidden part could still
      // end at the right angle.
      ASSERT_FALSE(CTurretController::isOutsideArc(angle, c.lo * DEG, c.hi * DEG)) << angle / DEG;
    }
    EXPECT_EQ(inside, c.wantedInside);
    EXPECT_NEAR(angle / DEG, c.end, 1e-3f);
  }
}

TEST_F(TurretTest, FiringAnimationNamesAndModelChecks) {
  // None of these names an animation to load: the pointer stays null and no assert is raised,
  // unlike the missing file further down.
  for (const char* name : {"SYS_NONE", "SYS_NONE_AT_ALL", "x", ""}) {
    CTurretDef def;
    std::snprintf(def.d_animName, sizeof def.d_animName, "%s", name);
    CTurretController turret;
    AssertCapture asserts;
    ASSERT_TRUE(turret.init(&def));
    EXPECT_EQ(turret.getFiringAnim(), nullptr) << name;
    EXPECT_EQ(asserts.count(), 0u);
  }
  {
    CTurretDef def;
    std::snprintf(def.d_animName, sizeof def.d_animName, "%s", "anims\\missing.txt");
    CTurretController turret;
    AssertCapture asserts;
    // The missing file is reported by an assert, yet init succeeds and the turret works without a
    // firing animation.
    ASSERT_TRUE(turret.init(&def));
    EXPECT_EQ(turret.getFiringAnim(), nullptr);
    EXPECT_TRUE(asserts.sawExpression("d_pFiringAnim"));
  }
  CTurretDef def;
  {
    CTurretController turret;
    turret.init(&def);
    AssertCapture asserts;
    CModelInst* crate = buildGun("Crate", false);
    EXPECT_FALSE(CTurretController::isTurretModel(crate));
    EXPECT_FALSE(turret.setGunModel(crate));
    EXPECT_TRUE(asserts.sawMessage("Turret model has wrong classname"));
  }
  CTurretController turret;
  turret.init(&def);
  CModelInst* gun = buildGun();
  EXPECT_TRUE(CTurretController::isTurretModel(gun));
  ASSERT_TRUE(turret.setGunModel(gun));
  // Once the model is accepted the three lowest flag bits must all be set. The mask leaves the
  // other flags out of the check.
  EXPECT_EQ(turret.getFlags() & 0x07u, 0x07u);
  // The muzzle 20 ahead of the barrel, 15 above the model with no target and angles 0.
  gun->transform.translation = Vector3(100, 200, 0);
  TCascadedNode muzzle;
  // The model was moved after it was handed over, so the muzzle must follow its present transform:
  // x is 100 + 20 and z is 10 + 5.
  turret.getMuzzleTransform(&muzzle);
  EXPECT_NEAR(muzzle.translation.x, 120.0f, 1e-4f);
  EXPECT_NEAR(muzzle.translation.z, 15.0f, 1e-4f);
  EXPECT_FALSE(turret.isAimed());
  // A target at the barrel itself keeps the angles.
  turret.setTargetPoint(Vector3(100, 200, 15));
  // The target coincides with the barrel's pivot and gives no direction. A whole second passes,
  // enough for a visible turn if an angle were made up from the zero vector.
  turret.update(1000);
  EXPECT_EQ(turret.getCurrentYaw(), 0.0f);
  EXPECT_EQ(turret.getCurrentPitch(), 0.0f);
}

TEST_F(TurretTest, ParameterBlockNeedsItsKeys) {
  CBlock block("turret");
  block.addFloat("Pitch_speed", 30.0f);
  block.addFloat("Yaw_speed", 45.0f);
  block.addFloat("Default_pitch", 0.0f);
  block.addFloat("Default_yaw", 350.0f);
  block.addFloat("Aim_tolerance", 0.5f);
  // The block never gives pitch limits, and the last attempt succeeds without them.
  block.addInt("Constrain_pitch", 0);
  block.addInt("Constrain_yaw", 1);
  block.addFloat("Min_yaw", 10.0f);
  block.addFloat("Max_yaw", 90.0f);
  {
    CTurretController turret;
    EXPECT_FALSE(turret.initFromParameters(&block));  // Hold_fire_outside_constraints missing
  }
  block.addInt("Hold_fire_outside_constraints", 1);
  block.addString("Anim_name", "SYS_NONE");
  {
    CTurretController turret;
    EXPECT_FALSE(turret.initFromParameters(&block));  // a name asks for Looped_anim and Anim_duration
  }
  block.addInt("Looped_anim", 0);
  block.addFloat("Anim_duration", 100.0f);
  // A new controller for each attempt keeps a failed one from influencing the next.
  CTurretController turret;
  ASSERT_TRUE(turret.initFromParameters(&block));
  EXPECT_NEAR(turret.getDefaultYaw(), 50.0f * DEG, 1e-4f);
  // Compares the whole flag word, so no further flag may be set, including those that come with a
  // gun model.
  EXPECT_EQ(turret.getFlags(), CTurretController::TURRET_YAWCONSTRAINED | CTurretController::TURRET_HOLDFIREOUTSIDE);
  EXPECT_FLOAT_EQ(turret.getAimTolerance(), 1.0f);
}

TEST_F(TurretTest, TurretSectionOfADefinitionFile) {
  dir.writeFile("unit.ini", "[TURRET]\nyawspeed = <float> 90\nconstrainedpitch = <int> 1\nminpitch = <float> 350\n"
                            "maxpitch = <float> 45\nanimname = <string> \"SYS_NONE\"\n");
  CTurretDef def;
  CIniManager ini;
  // Registering comes before load, which writes the file's values into the registered fields. Keys
  // the file leaves out keep their defaults, such as the pitch speed of 60 checked below.
  def.registerItems(&ini);
  ASSERT_TRUE(ini.load("unit.ini"));
  AssertCapture asserts;
  def.validate();
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_EQ(def.d_yawSpeed, 90.0f);
  EXPECT_EQ(def.d_pitchSpeed, 60.0f);
  EXPECT_EQ(def.d_maxPitch, 45.0f);
  def.d_yawSpeed = 0.0f;
  def.d_minYaw = 400.0f;
  // Two values are wrong at once and both asserts are expected, so validate must go on after the
  // first failure.
  def.validate();
  EXPECT_TRUE(asserts.sawExpression("d_yawSpeed > 0.0f"));
  EXPECT_TRUE(asserts.sawExpression("(d_minYaw > -EPSILON) && (d_minYaw < 360.0f+EPSILON)"));
}

// Turns 40 random turrets towards random targets and compares their angles and aimed state with
// the Python script, which reads the same cases from a file.
TEST_F(TurretTest, AimInThePivotFrameMatchesNumpy) {
#ifndef QUARNEL_AIMAP_PYTHON
  GTEST_SKIP() << "no Python with numpy";
#else
  struct Case {
    float psi;
    Vector3 origin, target;
    float speed, ms;
    int steps;
    float tolerance;
  };
  std::vector<Case> cases;
  std::mt19937 rng(134);
  std::uniform_real_distribution<float> angle(0.0f, 6.28f), coord(-500.0f, 500.0f), height(-100.0f, 300.0f);
  // One to 120 steps of 33 ms at 20 to 119 degrees a second: some turrets barely move, others have
  // time for more than a full turn.
  for (int i = 0; i < 40; ++i)
    cases.push_back({angle(rng), Vector3(coord(rng), coord(rng), height(rng)),
                     Vector3(coord(rng), coord(rng), height(rng)), 20.0f + (rng() % 100), 33.0f,
                     static_cast<int>(1 + rng() % 120), 1.0f + (rng() % 30)});
  {
    std::ofstream out(dir.path() + "/cases.txt");
    // Nine significant digits bring a float back exactly, so the script starts from the same
    // values. The enclosing block closes the file before the script reads it.
    out.precision(9);
    for (const Case& c : cases)
      out << c.psi << ' ' << c.origin.x << ' ' << c.origin.y << ' ' << c.origin.z << ' ' << c.target.x << ' '
          << c.target.y << ' ' << c.target.z << ' ' << c.speed << ' ' << c.ms << ' ' << c.steps << ' ' << c.tolerance
          << '\n';
  }
  const std::string command = std::string(QUARNEL_AIMAP_PYTHON) + " " + QUARNEL_AI_TEST_DIR +
                              "/turret_reference.py " + dir.path() + "/cases.txt";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string text;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  ASSERT_EQ(pclose(pipe), 0) << text;
  std::istringstream lines(text);
  int aimedCount = 0;
  for (const Case& c : cases) {
    float yaw = 0, pitch = 0;
    int aimed = 0;
    ASSERT_TRUE(lines >> yaw >> pitch >> aimed);
    CTurretDef def;
    def.d_yawSpeed = def.d_pitchSpeed = c.speed;
    def.d_aimTolerance = c.tolerance;
    CTurretController turret;
    ASSERT_TRUE(turret.init(&def));
    CModelInst* gun = buildGun();
    // The gun is turned and moved in the world, so the world target has to be brought into the
    // pivot's frame before the angles are worked out.
    gun->transform.rotation.setRotationZ(c.psi);
    gun->transform.translation = c.origin;
    ASSERT_TRUE(turret.setGunModel(gun));
    turret.setTargetPoint(c.target);
    for (int s = 0; s < c.steps; ++s) turret.update(static_cast<std::uint32_t>(c.ms));
    // Takes the difference modulo a full turn, since 0.0005 and 6.283 are nearly the same
    // direction. The limit of 0.002 radians is about 0.11 degrees.
    auto near = [](float a, float b) { return std::fabs(std::remainder(a - b, AI_TWO_PI)) < 2e-3f; };
    EXPECT_TRUE(near(turret.getCurrentYaw(), yaw)) << turret.getCurrentYaw() << " vs " << yaw;
    EXPECT_TRUE(near(turret.getCurrentPitch(), pitch)) << turret.getCurrentPitch() << " vs " << pitch;
    EXPECT_EQ(turret.isAimed(), aimed != 0) << "steps " << c.steps;
    aimedCount += aimed;
  }
  // With 40 cases these bounds require at least four aimed and four unaimed turrets, so a
  // controller with a constant answer cannot pass.
  EXPECT_GT(aimedCount, 3);
  EXPECT_LT(aimedCount, 37);
#endif
}

}  // namespace turret_test
