// Deaths on the sample level that its enemies do not deal, played through the in-game frame
// on a virtual clock: a unit ramming the standing walker, the walker resting beside the
// signal mast, and the jet turned back into a walker high above the ground.
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadControls.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "GameManagement/TreeInterface.h"
#include "InGameLevelFixture.h"
#include "ai/Animal.h"
#include "ai/Brain.h"
#include "ai/ObjAnim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace machine_level_deaths_test {

namespace {

class MachineLevelDeathsTest : public InGameLevelTest {
 protected:
  void SetUp() override {
    LevelLoadTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(loadForPlayAsThePilot());
  }
  // The level's guns and units go their own ways and now and then hurt the machine: all but
  // the one a case needs are taken out of play, so that any blow is the case's own.
  void quietTheLevelBut(const char* kept) {
    for (const char* name : {"vale gun", "vale bunker", "vale escort", "vale glider", "vale grazer", "vale guard",
                             "vale gunship", "vale hunter", "vale raider", "vale sentry", "vale tank",
                             "vale walker spawner", "vale carrier spawner"}) {
      if (kept && std::string(name) == kept) continue;
      CGameObject* object = objects->findInNameTable(name);
      ASSERT_NE(object, nullptr) << name;
      object->d_enabled = false;
    }
  }
  void TearDown() override {
    if (brain) brain->d_inputMap = nullptr;
    InGameLevelTest::TearDown();
  }
  // The pilot's transform control, pressed afresh each step until `begun` holds (a pass may
  // run no step). The sample controls leave the transformation to a combination; a bit of
  // its own here.
  template <typename Begun>
  void pressTransformUntil(Begun begun) {
    brain->d_inputMap = &input;
    if (!brain->d_controls.mask[VC_TRANSFORM]) brain->d_controls.mask[VC_TRANSFORM] = 1u << 29;
    const std::uint32_t transform = brain->d_controls.mask[VC_TRANSFORM];
    for (int step = 0; step < 30 && !begun(); ++step) {
      if (transform & CInputMap::BANK1)
        input.m_pressed1 = transform & ~CInputMap::BANK1;
      else
        input.m_pressed0 = transform;
      ASSERT_NO_FATAL_FAILURE(frame());
      input.m_pressed0 = input.m_pressed1 = 0;
    }
    ASSERT_TRUE(begun());
  }
  // Turned into the jet, and flying on for a second.
  void becomeTheJet() {
    ASSERT_NO_FATAL_FAILURE(pressTransformUntil([&] { return brain->transformPhase != 0; }));
    for (int step = 0; step < 200 && brain->moveMode != CVadadMotion::MOVE_PLANE; ++step)
      ASSERT_NO_FATAL_FAILURE(frame());
    ASSERT_EQ(brain->moveMode, CVadadMotion::MOVE_PLANE);
    for (int step = 0; step < 30; ++step) ASSERT_NO_FATAL_FAILURE(frame());
  }
  static Vector3 positionOf(CGameObject* object) {
    Vector3 at(0.0f, 0.0f, 0.0f);
    object->GetCurrentPosition(at);
    return at;
  }
  static float horizontal(const Vector3& v) { return std::hypot(v.x, v.y); }
  // Health and shield together: whatever reaches the machine lowers one of them.
  float wholeness() const { return static_cast<float>(machine->d_health) + machine->d_shield.getEnergy(); }
  // Runs `steps` logic steps of a crash priced per step: every step that costs health costs
  // `perStep`, and `hurtSteps` counts them. `afterStep` follows each step.
  template <typename AfterStep>
  void crashSteps(int steps, float perStep, int& hurtSteps, AfterStep afterStep) {
    for (int step = 0; step < steps; ++step) {
      const std::int32_t before = machine->d_health;
      ASSERT_NO_FATAL_FAILURE(frame());
      const std::int32_t lost = before - machine->d_health;
      if (lost > 0) {
        ++hurtSteps;
        EXPECT_EQ(static_cast<float>(lost), perStep) << "step " << step;
      }
      afterStep();
    }
  }

  CInputMap input;
};

// The allied land vehicle, its own brain switched off, driven at full speed at the standing
// walker and after it, again and again, as a unit that has left its route does: the walker
// is pushed aside, but it never stands on the vehicle, is never carried along, and is not
// thrown once the vehicle is gone. Pushed along, step after step, it is not worn down (at the
// vehicle's 120 units a second a ram is under the machine's damage threshold).
TEST_F(MachineLevelDeathsTest, AUnitRammingTheStandingWalkerNeitherCarriesNorThrowsIt) {
  ASSERT_NO_FATAL_FAILURE(quietTheLevelBut("vale escort"));
  auto* escort = dynamic_cast<CAnimal*>(objects->findInNameTable("vale escort"));
  ASSERT_NE(escort, nullptr);
  ASSERT_NE(escort->getBrain(), nullptr);
  escort->getBrain()->shutDown(true);
  CObjAnimInstance* drive = escort->motion();
  ASSERT_NE(drive, nullptr);
  // Set down behind the walker along its own heading, so that it drives straight into it.
  const Vector3 start = positionOf(machine);
  const Vector3 heading = drive->d_physical.forward;
  drive->d_physical.position = Vector3(start.x - heading.x * 600.0f, start.y - heading.y * 600.0f, start.z);

  const std::uint32_t escortHandle = escort->getResourceHandle();
  float vehicleTop = 0.0f, fastestStep = 0.0f;
  // While the two are in touch: how far the vehicle drove, and how far the walker went the
  // vehicle's way in the same steps (carried whole, as far).
  float rammingDrive = 0.0f, walkerAlong = 0.0f;
  int rammedSteps = 0, hurtSteps = 0;
  for (int step = 0; step < 150; ++step) {
    const float whole = wholeness();
    const Vector3 toWalker = positionOf(machine) - positionOf(escort);
    drive->steer(Vector3(toWalker.x, toWalker.y, 0.0f), 1.0f);
    const Vector3 before = positionOf(machine);
    const Vector3 vehicleBefore = positionOf(escort);
    ASSERT_NO_FATAL_FAILURE(frame());
    float speed = 0.0f;
    escort->GetCurrentSpeed(speed);
    vehicleTop = std::max(vehicleTop, speed);
    fastestStep = std::max(fastestStep, horizontal(positionOf(machine) - before));
    const bool rammed = horizontal(positionOf(machine) - positionOf(escort)) < 150.0f;
    rammedSteps += rammed;
    Vector3 drove = positionOf(escort) - vehicleBefore;
    drove.z = 0.0f;
    if (rammed && horizontal(drove) > 0.0f) {
      rammingDrive += horizontal(drove);
      const Vector3 moved = positionOf(machine) - before;
      walkerAlong += (moved.x * drove.x + moved.y * drove.y) / horizontal(drove);
    }
    ASSERT_NE(motion->groundContact.getStandOn(), escortHandle) << "the walker rides the vehicle at step " << step;
    ASSERT_GT(machine->d_health, 0) << "step " << step;
    if (wholeness() < whole) ++hurtSteps;
  }
  EXPECT_GT(rammedSteps, 0) << "the vehicle never reached the walker";
  EXPECT_GT(vehicleTop, 0.0f);
  // Pushed aside, not carried: the contact's separation moves it a little further in a step
  // than the vehicle's top speed (4 a step; 1.14 times it here), never a quarter further, as a
  // throw does, nor at a vehicle's pace of old (48).
  EXPECT_LT(fastestStep, 1.2f * vehicleTop);
  // Not carried: in the steps the two touch, the walker goes the vehicle's way a small part of
  // what the vehicle drives (a carried walker, at 40, went as far as the vehicle or further).
  EXPECT_GT(rammingDrive, 0.0f) << "the vehicle never drove into the walker";
  EXPECT_LT(walkerAlong, 0.25f * rammingDrive)
      << "the vehicle drove " << rammingDrive << " in touch with the walker, which went " << walkerAlong << " its way";
  EXPECT_LE(hurtSteps * 10, rammedSteps) << "hurt on " << hurtSteps << " of the " << rammedSteps << " steps pushed";

  // The vehicle sent far off: what it gave the walker dies away within a few hundred units.
  drive->d_physical.position = Vector3(500.0f, 5000.0f, start.z);
  drive->stop();
  const Vector3 left = positionOf(machine);
  for (int step = 0; step < 60; ++step) ASSERT_NO_FATAL_FAILURE(frame());
  EXPECT_LT(horizontal(positionOf(machine) - left), 300.0f);
  EXPECT_GT(machine->d_health, 0);
}

// Beside the signal mast, 190 units from its axis: outside its solid cylinder (radius 60),
// inside its model's bounding sphere (radius 200). Standing there, the machine takes no
// blow for as long as it stays, and nudged a little past the mast or towards it, none either
// (the nudge across the line to the mast once touched it from there; see the swept
// cylinder tests for that case on its own).
TEST_F(MachineLevelDeathsTest, AMachineRestingBesideTheMastTakesNoBlows) {
  ASSERT_NO_FATAL_FAILURE(quietTheLevelBut(nullptr));
  CGameObject* mast = objects->findInNameTable("vale beacon");
  ASSERT_NE(mast, nullptr);
  const Vector3 axis = positionOf(mast);
  const Vector3 body = motion->inertiaMovement.getPosition();
  motion->inertiaMovement.setPosition(Vector3(axis.x - 190.0f, axis.y, body.z));
  // Settled on the ground first.
  for (int step = 0; step < 15; ++step) ASSERT_NO_FATAL_FAILURE(frame());
  float whole = wholeness();
  // Nudged now and then, a little: across the line to the mast both ways, aslant, towards it.
  const Vector3 nudges[] = {Vector3(0.0f, 2.0f, 0.0f), Vector3(0.0f, -2.0f, 0.0f), Vector3(1.5f, 1.5f, 0.0f),
                            Vector3(2.0f, 0.0f, 0.0f)};
  for (int step = 0; step < 160; ++step) {
    if (step % 40 == 10) {
      const Vector3& nudge = nudges[step / 40];
      float push[3] = {nudge.x, nudge.y, nudge.z};
      machine->addVelocity(push);
    }
    ASSERT_NO_FATAL_FAILURE(frame());
    const float away = horizontal(positionOf(machine) - axis);
    ASSERT_GT(away, 80.0f) << "step " << step;
    // The shield may fill again; nothing takes from it.
    ASSERT_GE(wholeness(), whole) << "a blow at step " << step << ", " << away << " units from the mast's axis";
    whole = wholeness();
  }
}

// The jet turned back into a walker 3,000 units above the ground: through the whole fall the
// machine stays in the transformation and then the landing, and only on the ground does it
// walk or stand; the landing's damage comes when it touches down, not in the air.
TEST_F(MachineLevelDeathsTest, AWalkerTurnedBackHighInTheAirLandsOnlyOnTheGround) {
  ASSERT_NO_FATAL_FAILURE(quietTheLevelBut(nullptr));
  ASSERT_NO_FATAL_FAILURE(becomeTheJet());
  motion->worldPos().z = 3000.0f;
  ASSERT_NO_FATAL_FAILURE(frame());
  ASSERT_NO_FATAL_FAILURE(pressTransformUntil([&] { return brain->moveMode == CVadadMotion::MOVE_TO_WALKER; }));

  const float ground = motion->groundContact.getHeight();
  const float tall = motion->record.WorldUnitsPerMeter * motion->record.WalkingCollisionCylinderHeight;
  bool landed = false;
  float wholeInTheAir = wholeness();
  for (int step = 0; step < 600 && !landed; ++step) {
    ASSERT_NO_FATAL_FAILURE(frame());
    const float height = motion->getReferencePoint().z - ground;
    const std::int32_t state = brain->d_pActuator ? brain->d_pActuator->actuationState : -1;
    if (height > tall) {
      // High up: still turning back or landing, and nothing hurts it.
      EXPECT_TRUE(state == CVadadMotionActuator::TRANSFORM_TO_WALKER || state == CVadadMotionActuator::LANDING)
          << "state " << state << " at " << height << " above the ground, step " << step;
      EXPECT_GE(wholeness(), wholeInTheAir) << "hurt at " << height << " above the ground, step " << step;
      wholeInTheAir = wholeness();
    } else {
      landed = state != CVadadMotionActuator::TRANSFORM_TO_WALKER && state != CVadadMotionActuator::LANDING;
    }
  }
  EXPECT_TRUE(landed);
  EXPECT_GT(machine->d_health, 0);
}

// The walker walked into the mast and on against it, as a pilot holding the stick forward
// does: it meets the mast at walking speed, which does the machine no harm (its solver mass,
// twice the mast's, takes the blow), however long it goes on pressing. The mast is solid: the
// machine stands at its side (its cylinder's radius and the mast's, 20 and 60) and does not
// walk on into it.
TEST_F(MachineLevelDeathsTest, AWalkerPressingOnTheMastIsNotHurt) {
  ASSERT_NO_FATAL_FAILURE(quietTheLevelBut(nullptr));
  CGameObject* mast = objects->findInNameTable("vale beacon");
  ASSERT_NE(mast, nullptr);
  const Vector3 axis = positionOf(mast);
  const Vector3 body = motion->inertiaMovement.getPosition();
  const Vector3 from(axis.x - 200.0f, axis.y, body.z);
  motion->inertiaMovement.setPosition(from);
  motion->inertiaMovement.lookAt(from, Vector3(axis.x, axis.y, body.z));
  motion->inertiaMovement.updateVectors();
  for (int step = 0; step < 15; ++step) ASSERT_NO_FATAL_FAILURE(frame());
  // The sample controls walk by keys the virtual input does not press; a bit of its own here.
  brain->d_inputMap = &input;
  if (!brain->d_controls.mask[VC_MOVE_FORWARD]) brain->d_controls.mask[VC_MOVE_FORWARD] = 1u << 27;
  const std::uint32_t forward = brain->d_controls.mask[VC_MOVE_FORWARD];
  int hurtSteps = 0;
  float closest = 200.0f;
  for (int step = 0; step < 120; ++step) {
    input.setActionValue(500.0f, forward);
    if (forward & CInputMap::BANK1)
      input.m_held1 = forward & ~CInputMap::BANK1;
    else
      input.m_held0 = forward;
    const float whole = wholeness();
    ASSERT_NO_FATAL_FAILURE(frame());
    hurtSteps += wholeness() < whole;
    closest = std::min(closest, horizontal(positionOf(machine) - axis));
  }
  EXPECT_LT(closest, 100.0f) << "the walker never reached the mast";
  // At most a step's walk (under 2 units) inside before the contact holds it.
  EXPECT_GT(closest, 75.0f) << "the walker walked into the mast";
  EXPECT_EQ(hurtSteps, 0) << "walking into the mast hurt the walker";
}

// The jet flown level at its cruising speed into the mast crashes into it: the crash costs it
// the mech data's damage for a crash into an object on every step it lasts, and the mast's
// contact blows, which hurt the walker, do not reach the jet (it had taken the solver's
// blow of some 700 at once, as a walker would).
TEST_F(MachineLevelDeathsTest, AJetFlyingIntoTheMastPaysForItsCrashEachStep) {
  ASSERT_NO_FATAL_FAILURE(quietTheLevelBut(nullptr));
  ASSERT_NO_FATAL_FAILURE(becomeTheJet());
  const float perStep = motion->record.FlyingObjectImpactDamagePerLogicUpdate;
  ASSERT_GT(perStep, 0.0f) << "the sample mech data prices a crash into an object";
  CGameObject* mast = objects->findInNameTable("vale beacon");
  ASSERT_NE(mast, nullptr);
  const Vector3 axis = positionOf(mast);
  // Halfway up the mast, 700 units off down the valley floor (south-east of it: the valley's
  // sides rise higher than that to its west and south), heading for its axis.
  const float off = 700.0f / std::sqrt(2.0f);
  const Vector3 from(axis.x + off, axis.y - off, axis.z + 200.0f);
  motion->worldPos() = from;
  motion->inertiaMovement.lookAt(from, Vector3(axis.x, axis.y, from.z));
  motion->inertiaMovement.updateVectors();
  int hurtSteps = 0;
  float closest = 700.0f;
  ASSERT_NO_FATAL_FAILURE(crashSteps(90, perStep, hurtSteps, [&] {
    closest = std::min(closest, horizontal(positionOf(machine) - axis));
  }));
  EXPECT_LT(closest, 150.0f) << "the jet never reached the mast";
  EXPECT_GE(hurtSteps, 1) << "flying into the mast did not hurt";
}

// The jet dived into open ground scrapes it: each step of the crash costs the mech data's
// damage for a crash into the ground (it had cost nothing at all).
TEST_F(MachineLevelDeathsTest, AJetScrapingTheGroundLosesHealthEachStep) {
  ASSERT_NO_FATAL_FAILURE(quietTheLevelBut(nullptr));
  ASSERT_NO_FATAL_FAILURE(becomeTheJet());
  const float perStep = motion->record.FlyingImpactDamagePerLogicUpdate;
  ASSERT_GT(perStep, 0.0f);
  // Just above the open ground south of the spawn, nose down.
  Vector3 from(1900.0f, 1900.0f, 10000.0f);
  from.z = proj->getTree()->getGroundHeight(&from, 0, nullptr) + 40.0f;
  motion->worldPos() = from;
  motion->inertiaMovement.lookAt(from, Vector3(from.x + 400.0f, from.y, from.z - 300.0f));
  motion->inertiaMovement.updateVectors();
  int hurtSteps = 0;
  ASSERT_NO_FATAL_FAILURE(crashSteps(60, perStep, hurtSteps, [] {}));
  EXPECT_GE(hurtSteps, 1) << "scraping the ground did not hurt";
}

}  // namespace

}  // namespace machine_level_deaths_test
