// The player machine's motion object: set-up, impulses, torso twist, animation events,
// secondary-weapon flaps, drawing, and the walking, hovering and flying steps on a flat
// landscape.
#include "VadadMotionFixture.h"

#include "Fenwold/vadad/Rumble.h"
#include "Fenwold/vadad/VadadAnimLink.h"
#include "MatCore8/HWBaseObject.h"
#include "ai/Animal.h"
#include "ai/AnimalResourceManager.h"
#include "ai/AnimalTypes.h"
#include "support/AssertCapture.h"
#include "support/PlainComponent.h"
#include "support/TraceCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <numbers>

namespace vadad_motion_test {

namespace {

using testing_support::AssertCapture;
constexpr float PI = std::numbers::pi_v<float>;

TEST_F(VadadMotionTest, SetUpHalvesTheAimLimitsAndFillsTheWreckAndWaterGroundTypes) {
  EXPECT_FLOAT_EQ(motion->record.FreeAimYawMax, 1.0f);
  EXPECT_FLOAT_EQ(motion->record.FreeAimPitchMax, 0.5f);
  EXPECT_FLOAT_EQ(motion->inertiaMovement.m_timeScale, 8.0f);
  EXPECT_FLOAT_EQ(motion->inertiaMovement.m_drift.z, 9.8f);
  struct Case {
    int type, mode;
    float factor;
  };
  for (const Case c : {Case{0, 0, 1.0f}, Case{1, 0, 0.5f}, Case{1, 1, 0.25f}, Case{1, 2, 0.75f}, Case{2, 0, 0.4f},
                       Case{2, 1, 0.25f}, Case{2, 2, 0.75f}}) {
    motion->groundTypes.setGroundType(c.type);
    EXPECT_FLOAT_EQ(motion->groundTypes.getFactor(c.mode), c.factor) << c.type << " " << c.mode;
  }
  EXPECT_EQ(motion->secondaryWeaponState, CVadadMotion::FLAPS_AT_REST);
  EXPECT_EQ(motion->jetSound, -1);
  EXPECT_EQ(motion->hoverSound, -1);
  EXPECT_EQ(motion->onTerrain, 1);
}

// The downward part of an impulse is dropped, not turned into a shove sideways: a blow of
// 13 from above and aside pushes the machine aside by its sideways 5 only.
TEST_F(VadadMotionTest, ImpulsesNeverPushDownAndTheirDownwardPartIsDropped) {
  motion->addVelocityChange(Vector3(0, 0, -5));
  EXPECT_FLOAT_EQ(motion->OISVelocity.length(), 0.0f);
  motion->addVelocityChange(Vector3(3, 4, -12));
  EXPECT_NEAR(motion->OISVelocity.x, 3.0f, 1e-4f);
  EXPECT_NEAR(motion->OISVelocity.y, 4.0f, 1e-4f);
  EXPECT_FLOAT_EQ(motion->OISVelocity.z, 0.0f);
  EXPECT_NEAR(motion->velocityChange.length(), 5.0f, 1e-4f);
  motion->addVelocityChange(Vector3(0, 1, 2));
  EXPECT_NEAR(motion->OISVelocity.y, 5.0f, 1e-4f);
  EXPECT_NEAR(motion->OISVelocity.z, 2.0f, 1e-4f);
  // A component no vehicle carries undoes the last impulse; anything else keeps it.
  PlainComponent root, part;
  part.d_pParent = &root;
  std::unique_ptr<CAnimal> vehicle(CAnimalResourceManager::createAnimal(ANIMAL_LANDVEHICLE_EF));
  ASSERT_NE(vehicle, nullptr);
  struct Case {
    const char* what;
    CGameObject* other;
    CAnimal *partVehicle, *rootVehicle;
    bool undone;
  };
  const Case cases[] = {
      {"nothing touched", nullptr, nullptr, nullptr, false},
      {"a unit is no component", vehicle.get(), nullptr, nullptr, false},
      {"a component and its root on a vehicle", &part, vehicle.get(), vehicle.get(), false},
      {"a loose component", &part, nullptr, nullptr, true},
      {"on a vehicle whose tree's root rides none", &part, vehicle.get(), nullptr, true},
      {"the root alone on a vehicle", &part, nullptr, vehicle.get(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    motion->OISVelocity = motion->velocityChange = Vector3(12, 5, 0);
    part.d_pVehicle = c.partVehicle;
    root.d_pVehicle = c.rootVehicle;
    motion->cancelContactImpulse(c.other);
    EXPECT_NEAR(motion->OISVelocity.length(), c.undone ? 0.0f : 13.0f, 1e-4f);
  }
  part.d_pVehicle = root.d_pVehicle = nullptr;
  part.d_pParent = nullptr;
  AssertCapture capture;
  motion->setOISVelocity(Vector3(NAN, 0, 0));
  EXPECT_EQ(capture.count(), 1u);
}

// A unit driving into the machine's side meets it at a contact whose normal tilts up and down
// from step to step with the machine's own fall: each time it falls the push comes out upward,
// and kept, those pushes lifted a walker pressed by the land vehicle on its rounds 130 and more
// above the ground. A contact beside the machine pushes it aside only; one under its feet may
// still lift it, and a push down or across is left as it is.
TEST_F(VadadMotionTest, AContactBesideTheMachinePushesItAsideButNeverLiftsIt) {
  constexpr float RADIUS = 20.0f;
  struct Case {
    const char* what;
    Vector3 contactFromFeet;  // the contact point, from the point the machine stands on
    float radius;
    float liftBefore;         // the impulse's upward speed before the contact
    Vector3 change;
    bool imposed;             // the contact sets the impulse instead of adding to it
    float liftAfter;
  };
  const Case cases[] = {
      {"a unit beside it, pushing up", Vector3(55, 70, 5), RADIUS, 0.0f, Vector3(-0.6f, 0.2f, 0.6f), false, 0.0f},
      {"beside it, lifting it further", Vector3(-30, 0, 0), RADIUS, 0.3f, Vector3(0, 1, 0.5f), false, 0.3f},
      {"beside it, imposed", Vector3(0, 40, 0), RADIUS, 0.0f, Vector3(1, 2, 3), true, 0.0f},
      {"beside it, checking a fall", Vector3(0, 40, 0), RADIUS, -0.5f, Vector3(0, 1, 0.3f), false, -0.2f},
      {"under its feet", Vector3(10, 10, -1), RADIUS, 0.0f, Vector3(0.5f, 0, 0.6f), false, 0.6f},
      {"not sized yet", Vector3(55, 70, 5), 0.0f, 0.0f, Vector3(0.5f, 0, 0.6f), false, 0.6f},
  };
  motion->worldPos() = Vector3(3000, 1500, 260);
  const Vector3 feet = motion->getReferencePoint();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    motion->OISVelocity = Vector3(0, -3, c.liftBefore);
    motion->velocityChange = Vector3(0, 0, 0);
    if (c.imposed)
      motion->setOISVelocity(c.change);
    else
      motion->addVelocityChange(c.change);
    const Vector3 pushed = motion->OISVelocity;
    motion->keepSideImpulseLevel(feet + c.contactFromFeet, c.radius);
    EXPECT_NEAR(motion->OISVelocity.z, c.liftAfter, 1e-5f);
    EXPECT_FLOAT_EQ(motion->OISVelocity.x, pushed.x);
    EXPECT_FLOAT_EQ(motion->OISVelocity.y, pushed.y);
    EXPECT_LE(motion->velocityChange.z, std::max(c.liftAfter, 0.0f) + 1e-5f);
    // The impulse is judged once: a later contact does not take back what this one gave.
    motion->OISVelocity.z = 0.7f;
    motion->keepSideImpulseLevel(feet + Vector3(0, 40, 0), RADIUS);
    EXPECT_FLOAT_EQ(motion->OISVelocity.z, 0.7f);
  }
}

TEST_F(VadadMotionTest, TorsoTwistConvergesInFrontAndHoldsBehind) {
  TCascadedNode nodes[3];
  motion->inertiaMovement.setYaw(0.0f);
  // A target a little to the side in front: d = 0.5.
  brain.aimTarget = Vector3(std::cos(0.5f) * 100.0f, -std::sin(0.5f) * 100.0f, 0.0f);
  float previousGap = 0.5f;
  for (int frame = 0; frame < 10; ++frame) {
    motion->updateTorsoAim(nodes, 3);
    const float gap = 0.5f - motion->torsoAimYaw;
    EXPECT_NEAR(gap, previousGap * 0.8f, 1e-5f) << frame;
    previousGap = gap;
  }
  const float held = motion->torsoAimYaw;
  // Straight behind: the twist keeps its value.
  brain.aimTarget = Vector3(-100.0f, 0.0f, 0.0f);
  motion->updateTorsoAim(nodes, 3);
  EXPECT_FLOAT_EQ(motion->torsoAimYaw, held);
  // The node turns by the twist; a model with fewer than three nodes is left alone.
  Matrix3x3 expected;
  eulerZYXToMatrix(motion->torsoAimYaw, motion->torsoAimPitch, 0.0f, expected);
  TCascadedNode one[2];
  motion->updateTorsoAim(one, 2);
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(one[1].rotation.M[i], Matrix3x3().M[i]);
  TCascadedNode fresh[3];
  motion->updateTorsoAim(fresh, 3);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(fresh[2].rotation.M[i], expected.M[i], 1e-6f);
}

TEST_F(VadadMotionTest, AnimationEventsSwitchModesPlaySoundsAndRestartFootstepRumbles) {
  CRumbleEffect left, right;
  left.left.elapsed = right.right.elapsed = 500;
  brain.footstepRumble[0] = &left;
  brain.footstepRumble[1] = &right;
  standAt(Vector3(10000, 10000, 0));

  motion->onAnimEvent(0x80);
  EXPECT_EQ(brain.moveMode, CVadadMotion::MOVE_TO_PLANE);
  EXPECT_EQ(motion->moveMode, CVadadMotion::MOVE_TO_PLANE);
  motion->onAnimEvent(0x82);
  EXPECT_EQ(brain.moveMode, CVadadMotion::MOVE_PLANE);
  EXPECT_FLOAT_EQ(motion->worldPos().z, 45.0f);
  EXPECT_FLOAT_EQ(motion->inertiaMovement.getPosition().z, 45.0f);
  EXPECT_FLOAT_EQ(brain.planeWeaponPosition.z, 45.0f);
  EXPECT_EQ(motion->animLink->flags[2], 1);
  // 0x83 changes only the motion object's mode.
  motion->onAnimEvent(0x83);
  EXPECT_EQ(motion->moveMode, CVadadMotion::MOVE_WALKER);
  EXPECT_EQ(brain.moveMode, CVadadMotion::MOVE_PLANE);
  EXPECT_EQ(motion->animLink->flags[3], 1);
  motion->onAnimEvent(0x84);
  EXPECT_EQ(left.left.elapsed, 0);
  EXPECT_EQ(right.right.elapsed, 500);
  motion->onAnimEvent(0x86);
  EXPECT_EQ(right.right.elapsed, 0);
  motion->onAnimEvent(8);
  EXPECT_EQ(brain.weaponFlag, 1);
  motion->onAnimEvent(1);
  motion->onAnimEvent(5);
  EXPECT_EQ(motion->animLink->flags[0], 1);
  EXPECT_EQ(motion->animLink->flags[1], 1);
  // Without a sound registry the sounds are skipped; 0x85 leaves no jet sound.
  motion->onAnimEvent(0x85);
  EXPECT_EQ(motion->jetSound, -1);
  motion->onAnimEvent(0x99);  // ignored
  brain.setMoveMode(CVadadMotion::MOVE_TO_WALKER);
  EXPECT_EQ(motion->moveMode, CVadadMotion::MOVE_TO_WALKER);
}

TEST_F(VadadMotionTest, EachMoveModeChangeIsTracedWhenAsked) {
  {
    testing_support::TraceCapture capture;
    brain.setMoveMode(CVadadMotion::MOVE_TO_PLANE);
    brain.setMoveMode(CVadadMotion::MOVE_TO_PLANE);  // no change, no line
    motion->onAnimEvent(0x82);
    motion->onAnimEvent(0x83);
    EXPECT_EQ(capture.lines(), "trace: move mode 1\ntrace: move mode 3\ntrace: move mode 0\n");
  }
  testing_support::TraceCapture switchedOff;
  unsetenv("QUARNEL_TRACE");
  brain.setMoveMode(CVadadMotion::MOVE_WALKER);
  EXPECT_EQ(switchedOff.lines(), "");
}

TEST_F(VadadMotionTest, SecondaryWeaponFlapsOpenCountDownAndClose) {
  motion->closeSecondaryWeaponNow();
  EXPECT_EQ(motion->secondaryWeaponState, CVadadMotion::FLAPS_AT_REST);
  motion->openSecondaryWeapon();
  EXPECT_EQ(motion->secondaryWeaponState, CVadadMotion::FLAPS_OPENING);
  EXPECT_EQ(motion->secondaryWeaponTimer, 100);
  motion->openSecondaryWeapon();  // only from rest
  motion->startSecondaryWeaponCloseTimer();
  motion->updateSecondaryWeaponAnim(60);
  EXPECT_EQ(motion->secondaryWeaponState, CVadadMotion::FLAPS_CLOSE_COUNTDOWN);
  motion->updateSecondaryWeaponAnim(40);
  EXPECT_EQ(motion->secondaryWeaponState, CVadadMotion::FLAPS_CLOSING);
  motion->updateSecondaryWeaponAnim(16);  // no flap animation: closed at once
  EXPECT_EQ(motion->secondaryWeaponState, CVadadMotion::FLAPS_AT_REST);
  motion->openSecondaryWeapon();
  motion->closeSecondaryWeaponNow();
  EXPECT_EQ(motion->secondaryWeaponTimer, 0);
  motion->updateSecondaryWeaponAnim(1);
  EXPECT_EQ(motion->secondaryWeaponState, CVadadMotion::FLAPS_CLOSING);
}

TEST_F(VadadMotionTest, TheHideFlagDrawsNothingAndKeepsTheDummies) {
  motion->aimDummyPosition = Vector3(1, 2, 3);
  brain.hideModel = 1;
  motion->prepareRender();
  EXPECT_EQ(motion->modelsDrawn, 0u);
  EXPECT_FLOAT_EQ(motion->aimDummyPosition.y, 2.0f);
  brain.hideModel = 0;
  motion->prepareRender();
  // No mech model elements: the dummies fall back to the origin.
  EXPECT_FLOAT_EQ(motion->aimDummyPosition.y, 0.0f);
  Vector3 out;
  EXPECT_FALSE(motion->getAimDummyPosition(&out));
  EXPECT_FALSE(motion->getElement0Position(&out));
}

// --- walking ---

TEST_F(VadadMotionTest, TheWalkerIsKeptInsideItsBounds) {
  struct Case {
    Vector3 start;
    Vector3 expected;
  };
  const Case cases[] = {
      {{5000, 30000, 0}, {6000, 30000, 0}},
      {{72800, 30000, 0}, {70800, 30000, 0}},
      {{30000, -100, 0}, {30000, 6000, 0}},
  };
  for (const Case& c : cases) {
    standAt(c.start);
    motion->walkUpdate();
    const Vector3 p = motion->inertiaMovement.getPosition();
    EXPECT_FLOAT_EQ(p.x, c.expected.x);
    EXPECT_FLOAT_EQ(p.y, c.expected.y);
  }
  standAt(Vector3(30000, 30000, 9000));
  for (int i = 0; i < 3; ++i) {
    motion->walkUpdate();
    EXPECT_LE(motion->inertiaMovement.getPosition().z, 6576.0f);
  }
}

TEST_F(VadadMotionTest, AtRestOnLevelGroundNothingMoves) {
  const Vector3 start(30000, 30000, 0);
  standAt(start);
  for (int i = 0; i < 1000; ++i) {
    motion->walkUpdate();
    motion->updatePhysicalParams(false);
  }
  const Vector3 p = motion->inertiaMovement.getPosition();
  EXPECT_FLOAT_EQ(p.x, start.x);
  EXPECT_FLOAT_EQ(p.y, start.y);
  EXPECT_FLOAT_EQ(p.z, start.z);
  EXPECT_FLOAT_EQ(motion->inertiaMovement.m_drift.x, 0.0f);
  EXPECT_FLOAT_EQ(motion->inertiaMovement.m_drift.y, 0.0f);
  EXPECT_FLOAT_EQ(motion->downhill.z, -1.0f);
  EXPECT_FLOAT_EQ(motion->inertiaMovement.m_axisDamping.x, 1.0f);
  EXPECT_FLOAT_EQ(motion->d_physical.currentSpeed, 0.0f);
}

TEST_F(VadadMotionTest, SlideFrictionStopsAtZeroInsteadOfReversing) {
  struct Case {
    float v, friction, expected;
  };
  const Case cases[] = {
      {100.0f, 0.1f, 89.0f},   {-100.0f, 0.1f, -89.0f}, {5.0f, 0.5f, 0.0f},
      {-5.0f, 0.5f, 0.0f},     {0.0f, 0.3f, 0.0f},      {1.0f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(CVadadMotion::slideFriction(c.v, c.friction), c.expected) << c.v;
}

TEST_F(VadadMotionTest, ImpulsesFadeAndCarriedVelocityFadesUntilNearTheGround) {
  standAt(Vector3(30000, 30000, 0));
  motion->setOISVelocity(Vector3(10, 0, 0));
  motion->walkUpdate();
  EXPECT_NEAR(motion->OISVelocity.x, 8.8f, 1e-5f);
  motion->walkUpdate();
  EXPECT_NEAR(motion->OISVelocity.x, 8.8f * 0.88f, 1e-5f);

  // High above the ground the carried velocity fades by 0.99 a step.
  standAt(Vector3(30000, 30000, 1000));
  motion->groundContact.setTerrainHeight(0.0f);
  motion->externalVelocity = Vector3(4, 0, 0);
  motion->walkUpdate();
  EXPECT_NEAR(motion->externalVelocity.x, 3.96f, 1e-5f);
  // Near the ground it is dropped.
  standAt(Vector3(30000, 30000, 2));
  motion->walkUpdate();
  EXPECT_FLOAT_EQ(motion->externalVelocity.x, 0.0f);
}

// --- hovering ---

TEST_F(VadadMotionTest, AboveTheHoverCeilingTheRiseIsScaledAwayWithin100Metres) {
  motion->jetBody.m_burning = 1;  // no gravity pull: only the ceiling acts
  const float ceiling = 100.0f * 8.0f;
  struct Case {
    float above;  // world units above the ceiling
    float k;
  };
  for (const Case c : {Case{400.0f, 0.5f}, Case{800.0f, 0.0f}, Case{1200.0f, 0.0f}, Case{-10.0f, 1.0f}}) {
    motion->worldPos() = Vector3(30000, 30000, ceiling + c.above);
    particle.velocity = Vector3(0, 0, 40);
    motion->hoverUpdate();
    EXPECT_NEAR(particle.velocity.z, 40.0f * c.k * CPhysicsObject::VELOCITY_DAMPING, 1e-3f) << c.above;
  }
}

TEST_F(VadadMotionTest, HoverSpeedIsLimitedAndFallingIsCapped) {
  motion->record.HoveringJetMaxSpeed = 10.0f;  // 80 units per second
  motion->worldPos() = Vector3(30000, 30000, 100);
  particle.velocity = Vector3(300, 400, 0);
  motion->jetBody.m_burning = 1;
  motion->hoverUpdate();
  EXPECT_NEAR(particle.velocity.length(), 80.0f * CPhysicsObject::VELOCITY_DAMPING, 1e-2f);
  motion->jetBody.m_burning = 0;
  particle.velocity = Vector3(0, 0, -1000);
  motion->record.HoveringJetMaxSpeed = 1000.0f;
  motion->hoverUpdate();
  // Capped at 20 m/s before the gravity of this step is integrated.
  EXPECT_GT(particle.velocity.z, -160.0f - 9.8f * 8.0f * 0.1f * 10.0f * 0.033f - 1e-3f);
}

// A hover that drifts from low ground over higher ground and settles on it is down there:
// the ground it is measured against is the land under it now, not where it took off.
TEST_F(VadadMotionTest, AHoverSettledOnHigherGroundIsNearTheGround) {
  tree.height = 200.0f;
  motion->worldPos() = Vector3(30000, 30000, 1000);
  particle.velocity = Vector3(0, 0, 0);
  motion->hoverUpdate();
  EXPECT_FLOAT_EQ(motion->groundContact.getHeight(), 200.0f);
  EXPECT_FALSE(motion->isNearGround());
  // Over a plateau at 690 the machine comes to rest on the land.
  tree.height = 690.0f;
  motion->worldPos() = Vector3(31000, 30000, 690.0f + motion->rotatedModelOffset().z);
  particle.velocity = Vector3(0, 0, 0);
  motion->hoverUpdate();
  EXPECT_FLOAT_EQ(motion->groundContact.getHeight(), 690.0f);
  EXPECT_TRUE(motion->isNearGround());
}

// A hover resting on something the ground contact does not take for ground (the edge of a
// hull or the top of a mast, whose contacts are steep sides) is held up above the land: once
// it has come no lower for half a second while something touches it and nothing lifts it, it
// counts as down there, so that the hover ends and the landing touches down. Held up by its
// own jets it does not, nor with nothing touching it, and a machine that is still coming down
// never does.
TEST_F(VadadMotionTest, AHoverHeldUpOffTheLandCountsAsDownOnceItStopsComingDown) {
  tree.height = 200.0f;
  const float rest = 690.0f + motion->rotatedModelOffset().z;
  struct Case {
    const char* what;
    bool burning;
    float bounce;  // up and down by this much from step to step, as contacts knock it back
    bool touched;  // a contact on its side every step
    bool down;     // after 20 steps (660 ms)
  };
  for (const Case c : {Case{"resting on an edge", false, 0.0f, true, true},
                       Case{"bouncing on it", false, 3.0f, true, true},
                       Case{"held by its jets", true, 0.0f, true, false},
                       Case{"put back with nothing touching it", false, 0.0f, false, false}}) {
    motion->enterHover();
    motion->jetBody.m_burning = c.burning ? 1 : 0;
    int downAt = -1;
    for (int i = 0; i < 20; ++i) {
      motion->worldPos() = Vector3(30000, 30000, rest + (i % 2 ? c.bounce : 0.0f));
      particle.velocity = Vector3(0, 0, 0);
      motion->hoverUpdate();
      motion->worldPos().z = rest;
      if (c.touched) touchSide();
      if (motion->isNearGround() && downAt < 0) downAt = i;
    }
    EXPECT_EQ(motion->isNearGround(), c.down) << c.what;
    // Not at once: the half second a hover may hang at the top of its rise.
    if (c.down) {
      EXPECT_GE(downAt * 33, 450) << c.what;
    }
    motion->jetBody.m_burning = 0;
    touchNothing();
  }

  // Falling freely from high above, it is down only on the land.
  motion->enterHover();
  motion->worldPos() = Vector3(30000, 30000, 1500);
  particle.velocity = Vector3(0, 0, 0);
  for (int i = 0; i < 300 && !motion->isNearGround(); ++i) {
    motion->hoverUpdate();
    tree.height = 200.0f;
    if (motion->worldPos().z - motion->rotatedModelOffset().z < 200.0f) motion->worldPos().z = 200.0f + motion->rotatedModelOffset().z;
  }
  EXPECT_TRUE(motion->isNearGround());
  EXPECT_LT(motion->worldPos().z - motion->rotatedModelOffset().z, 200.0f + 8.0f);
}

// A hover let go in the air goes on whatever it was doing: climbing on its jets, it coasts on
// up, hangs at the top and floats down at the hover's own rate (its gravity against the
// damping, about 30 units a second with the sample machine's values) to the land, beside a
// wall that touches it all the way as in free air. It counts as down only there.
TEST_F(VadadMotionTest, AHoverLetGoInTheAirFloatsDownToTheLandFromAnyHeight) {
  CMechData& r = motion->record;
  r.HoveringDampening = 0.95f;
  r.HoveringGravity = 6.0f;
  r.HoveringGravityMaxSpeed = 8.0f;
  r.HoveringJetMaxSpeed = 10.0f;
  // Each step the damping takes 5 % of the speed and gravity (over the particle's mass) adds
  // its step's worth: settled where the two meet.
  const float floatDown = (6.0f * 8.0f * 0.1f * 10.0f) * 0.033f / 0.05f;
  tree.height = 200.0f;
  const float near = r.WalkingAboveGroundThreshold * r.WorldUnitsPerMeter;
  struct Case {
    const char* what;
    float above;  // let go this high above the land
    float climb;  // rising this fast (units a second)
    bool touched;
  };
  for (const Case c : {Case{"climbing, low", 90.0f, 42.0f, false}, Case{"climbing, high", 400.0f, 42.0f, false},
                       Case{"at the top of a rise", 150.0f, 0.0f, false}, Case{"climbing slowly", 60.0f, 10.0f, false},
                       Case{"climbing beside a wall", 150.0f, 42.0f, true}}) {
    SCOPED_TRACE(c.what);
    motion->enterHover();
    const float offset = motion->rotatedModelOffset().z;
    motion->worldPos() = Vector3(30000, 30000, 200.0f + c.above + offset);
    particle.velocity = Vector3(0, 0, c.climb);
    float top = c.above, previous = c.above;
    int falling = 0;  // steps since the top
    for (int step = 0; step < 2000; ++step) {
      motion->hoverUpdate();
      if (c.touched) touchSide();
      const float above = motion->worldPos().z - offset - 200.0f;
      top = std::max(top, above);
      if (motion->isNearGround()) {
        ASSERT_LT(above, near) << "taken for down " << above << " above the land after " << step << " steps";
        break;
      }
      falling = above < previous ? falling + 1 : 0;
      // Three seconds into the fall, down at the hover's rate.
      if (falling > 90) {
        EXPECT_NEAR((previous - above) / 0.033f, floatDown, 0.5f) << above;
      }
      previous = above;
    }
    EXPECT_TRUE(motion->isNearGround());
    // The coast after the jets: a few metres, not more.
    EXPECT_LE(top - c.above, c.climb * 0.5f);
    touchNothing();
  }
}

// The hover moves the machine by its particle; the walking steps that follow it (the landing,
// the transformation) move it by the walker's body. The body goes along with the hover, so
// that those steps go on from where the hover left the machine and at its speed: it is not
// put back where the hover began, up in the air, nor thrown up by the speed of the jump that
// came before.
TEST_F(VadadMotionTest, TheWalkingStepsAfterAHoverGoOnFromWhereItLeftTheMachine) {
  tree.height = 0.0f;
  // Launched by a jump from (30000, 30000, 0), still rising fast when the hover took over.
  standAt(Vector3(30000, 30000, 80));
  motion->inertiaMovement.setVerticalSpeed(20.0f);
  motion->enterHover();
  particle.velocity = Vector3(100, 0, -30);  // drifting aside and coming down
  motion->jetBody.m_burning = 1;               // evenly: no gravity
  for (int i = 0; i < 60; ++i) motion->hoverUpdate();
  motion->jetBody.m_burning = 0;
  const Vector3 left = motion->worldPos();
  ASSERT_GT(left.x, 30000.0f + 100.0f);
  ASSERT_LT(left.z - motion->rotatedModelOffset().z, 30.0f);
  const float down = particle.velocity.z;
  float previous = left.z;
  for (int i = 0; i < 30; ++i) {
    motion->walkUpdate();
    const Vector3 at = motion->worldPos();
    if (i == 0) {
      EXPECT_NEAR(at.x, left.x, 1.0f);
      EXPECT_NEAR(at.y, left.y, 1.0f);
      // Coming down at least as fast as the hover did.
      EXPECT_LE(at.z - previous, down * 0.033f + 0.01f);
    }
    EXPECT_LE(at.z, previous + 0.01f) << "lifted at walking step " << i;
    previous = at.z;
  }
  EXPECT_NEAR(motion->worldPos().z - motion->rotatedModelOffset().z, 0.0f, 0.2f);
}

// The jet body's turn is integrated once a hovering step: at a turn rate of 1 radian a second
// it has turned a radian after a second's steps, whatever else the step reads of the thrust.
TEST_F(VadadMotionTest, TheJetBodyTurnsAtItsRateOnceAHoverStep) {
  motion->worldPos() = Vector3(30000, 30000, 1000);
  motion->enterHover();
  const float start = motion->jetBody.m_body.getYaw();
  for (const float thrust : {0.0f, 50.0f}) {
    SCOPED_TRACE(thrust);
    motion->jetBody.m_thrustMagnitude = thrust;
    motion->jetBody.m_body.setYaw(start);
    motion->jetBody.m_body.setYawRate(1.0f);
    for (int i = 0; i < 30; ++i) motion->hoverUpdate();
    EXPECT_NEAR(motion->jetBody.m_body.getYaw() - start, -30 * 0.033f, 1e-3f);
  }
}

// The landing's walking steps see the same: a walker held up off the land (its body falling
// onto something that touches it and holds it) is down once it comes no lower; one jumping up
// is not, nor one that nothing touches.
TEST_F(VadadMotionTest, AWalkerHeldUpOffTheLandCountsAsDown) {
  tree.height = 0.0f;
  for (const bool touched : {true, false}) {
    SCOPED_TRACE(touched ? "touched" : "touched by nothing");
    standAt(Vector3(30000, 30000, 300));
    for (int i = 0; i < 20; ++i) {
      motion->walkUpdate();
      motion->inertiaMovement.setPosition(Vector3(30000, 30000, 300));  // what holds it puts it back
      motion->inertiaMovement.setVerticalSpeed(0.0f);
      motion->worldPos() = Vector3(30000, 30000, 300) + motion->rotatedModelOffset();
      if (touched) touchSide();
    }
    EXPECT_EQ(motion->isNearGround(), touched);
    motion->inertiaMovement.setVerticalSpeed(5.0f);
    motion->walkUpdate();
    EXPECT_FALSE(motion->isNearGround());
    touchNothing();
  }
}

// --- flying ---

TEST_F(VadadMotionTest, AStraightDiveIsCappedAtTheTopSpeed) {
  motion->moveMode = CVadadMotion::MOVE_PLANE;
  motion->worldPos() = Vector3(30000, 30000, 3000);
  CBehaveBody& body = motion->inertiaMovement;
  body.setPitch(PI * 0.5f);  // nose straight down
  body.updateVectors();
  body.setForwardSpeed(10.0f);
  float lastBoost = 0.0f;
  for (int i = 0; i < 20; ++i) {
    const float before = motion->speedBoost;
    motion->flyUpdate();
    // Each step adds 5 until 10 + boost would pass 50; from then on the boost holds.
    const float expected = 10.0f + before + 5.0f > 50.0f ? before : before + 5.0f;
    EXPECT_NEAR(motion->speedBoost, expected, 1e-4f) << i;
    lastBoost = motion->speedBoost;
    EXPECT_LE(particle.velocity.length(), 50.0f * 8.0f * 1.0001f);
  }
  EXPECT_FLOAT_EQ(lastBoost, 40.0f);
}

TEST_F(VadadMotionTest, ThePlaneIsKeptInsideItsWiderBounds) {
  motion->moveMode = CVadadMotion::MOVE_PLANE;
  motion->inertiaMovement.setForwardSpeed(10.0f);
  motion->worldPos() = Vector3(72900, 3000, 9000);
  motion->flyUpdate();
  EXPECT_FLOAT_EQ(motion->worldPos().x, 72800.0f);
  EXPECT_FLOAT_EQ(motion->worldPos().y, 4000.0f);
  EXPECT_FLOAT_EQ(motion->worldPos().z, 6576.0f);
}

TEST_F(VadadMotionTest, AboveTheCeilingTheNoseIsPushedDownAndTheSpeedBrakes) {
  motion->moveMode = CVadadMotion::MOVE_PLANE;
  CBehaveBody& body = motion->inertiaMovement;
  body.setPitch(-0.3f);  // nose up
  body.setForwardSpeed(100.0f);
  float previousPush = 0.0f;
  float pitch = body.getPitch();
  for (int i = 0; i < 5; ++i) {
    motion->worldPos() = Vector3(30000, 30000, 5000);
    motion->levelOffAtCeiling();
    const float push = body.getPitch() - pitch;
    EXPECT_GT(push, previousPush) << i;  // a growing amount each step
    previousPush = push;
    pitch = body.getPitch();
    EXPECT_NEAR(body.m_forwardSpeed, 100.0f - 220.0f * 0.033f * static_cast<float>(i + 1), 1e-3f);
  }
  EXPECT_NEAR(pitch, -0.3f + 0.010471975f * 0.033f * (1 + 2 + 3 + 4 + 5), 1e-6f);
  // Below the ceiling nothing changes.
  motion->worldPos() = Vector3(30000, 30000, 1000);
  motion->levelOffAtCeiling();
  EXPECT_FLOAT_EQ(body.getPitch(), pitch);
}

TEST_F(VadadMotionTest, UpsideDownTheSameTurnBanksTheOtherWay) {
  CBehaveBody& body = motion->inertiaMovement;
  body.setYawRate(1.0f);
  body.setPitch(0.0f);
  motion->updateBank();
  const float upright = motion->bankTarget;
  EXPECT_NE(upright, 0.0f);
  motion->clearBank();
  body.setPitch(3.0f);
  motion->updateBank();
  EXPECT_FLOAT_EQ(motion->bankTarget, -upright);
  // An impulse counts once and only when none is pending.
  motion->addBankImpulse(0.3f);
  motion->addBankImpulse(0.7f);
  EXPECT_FLOAT_EQ(motion->bankImpulse, 0.3f);
}

TEST_F(VadadMotionTest, AfterAHitThePlaneRecoversAlongTheBounceAndConverges) {
  brain.setMoveMode(CVadadMotion::MOVE_PLANE);
  motion->worldPos() = Vector3(30000, 30000, 3000);
  CBehaveBody& body = motion->inertiaMovement;
  body.setForwardSpeed(30.0f);
  body.updateVectors();
  // A wall met at 45 degrees, reported by the collision system during the step.
  const float h = std::sqrt(0.5f);
  motion->gatherCollisions(1, 42, Vector3(), Vector3(-h, -h, 0.0f), 0, Vector3(), 0.0f, 0);
  motion->flyUpdate();
  EXPECT_EQ(motion->recovering, 1);
  EXPECT_FLOAT_EQ(motion->impactDamage, 3.0f);  // an object, not the ground
  EXPECT_EQ(brain.lastImpactSound, 10);          // faster than half the top speed
  EXPECT_FLOAT_EQ(motion->bankTarget, -PI * 0.5f);
  float gap = (motion->recoveryDirection - motion->recoveryTarget).length();
  EXPECT_EQ(motion->onTerrain, 0);
  motion->collisionSet.clearCommitted();
  motion->collisionSet.beginGathering();
  int steps = 1;
  while (motion->recovering && steps < 200) {
    motion->flyUpdate();
    const float next = (motion->recoveryDirection - motion->recoveryTarget).length();
    EXPECT_LT(next, gap);  // the bounce direction turns toward the flight direction
    gap = next;
    ++steps;
  }
  EXPECT_LE(gap, 0.1f);
  EXPECT_EQ(motion->recovering, 0);
  EXPECT_LT(steps, 60);
  EXPECT_FLOAT_EQ(motion->impactDamage, 0.0f);
}

TEST_F(VadadMotionTest, ApproachSpeedRisesByTheInertiaAndFallsByTheDeceleration) {
  // 2 x 40 / 2 x 0.033 = 1.32 per step upward; 220 x 0.033 = 7.26 downward.
  EXPECT_NEAR(motion->approachSpeed(10.0f, 40.0f, 220.0f), 11.32f, 1e-5f);
  EXPECT_FLOAT_EQ(motion->approachSpeed(39.9f, 40.0f, 220.0f), 40.0f);
  EXPECT_NEAR(motion->approachSpeed(50.0f, 40.0f, 220.0f), 42.74f, 1e-4f);
  EXPECT_FLOAT_EQ(motion->approachSpeed(41.0f, 40.0f, 220.0f), 40.0f);
  EXPECT_FLOAT_EQ(motion->approachedSpeed, 40.0f);
}

}  // namespace

}  // namespace vadad_motion_test
