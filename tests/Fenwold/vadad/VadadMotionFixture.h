#pragma once
// A player machine's motion object on a flat landscape at height 0, with a stand-in brain,
// its physics particle driving worldPos, 33 ms logic steps and round tuning values.
#include "support/BrainBody.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"

#include "Fenwold/landscape/LandValidate.h"
#include "GameObjects/PhysicsObject.h"
#include "global/ProjectData.h"
#include "support/NullTree.h"

#include <gtest/gtest.h>

// Flat ground at a settable height.
class VadadFlatTree : public testing_support::NullTree {
 public:
  float getGroundHeight(const Vector3*, std::uint32_t, Vector3* normal) override {
    if (normal) *normal = Vector3{0.0f, 0.0f, 1.0f};
    return height;
  }
  // An extent only once a test gives the land a length.
  CLandValidate* getLandValidate() override { return land.mapLength ? &land : nullptr; }
  float height = 0.0f;
  CLandValidate land;
};

class VadadMotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProjData();
    getProjData()->setFrameTime(33);
    getProjData()->setTree(&tree);
    motion = new CVadadMotion(nullptr, nullptr, &particle, &brain);
    brain.motion = motion;
    particle.position = &motion->worldPos();
    particle.mass = 0.1f;
    particle.inverseMass = 10.0f;
    particle.tangentialFactor = particle.bounceFactor = 1.0f;
    CMechData& r = motion->record;
    r.WorldUnitsPerMeter = 8.0f;
    r.Gravity = 9.8f;
    r.WalkingAccnInertia = r.WalkingDccnInertia = 0.01f;
    r.WalkingStrafeAccnInertia = r.WalkingStrafeDccnInertia = 0.01f;
    r.WalkingTurnAccnInertia = r.WalkingTurnDccnInertia = 0.01f;
    r.FreeAimYawTurnAccnInertia = r.FreeAimYawTurnDccnInertia = 0.01f;
    r.FreeAimPitchTurnAccnInertia = r.FreeAimPitchTurnDccnInertia = 0.01f;
    r.FreeAimYawMax = 2.0f;
    r.FreeAimPitchMax = 1.0f;
    r.WalkingAboveGroundThreshold = 1.0f;
    r.WalkingMaxForwardElevation = 0.8f;
    r.WalkingMaxStrafeElevation = 0.6f;
    r.TemporaryWalkingSurfaceFrictionFwd = 0.1f;
    r.TemporaryWalkingSurfaceFrictionStrafe = 0.2f;
    r.WalkingStrafeSpeed = 5.0f;
    r.HoveringDampening = 1.0f;
    r.HoveringJetMaxSpeed = 1000.0f;
    r.HoveringMaxCeiling = 100.0f;
    r.HoveringGravity = 9.8f;
    r.HoveringGravityMaxSpeed = 20.0f;
    r.PlaneGravity = 5.0f;
    r.FlyingMaxVelocity = 50.0f;
    r.FlyingMinVelocity = 5.0f;
    r.CrashingPlaneVelocityModifier = 0.9f;
    r.MaxCeiling = 4000.0f;
    r.FlyingBrakeSpeed = 20.0f;
    r.FlyingAccnInertia = 2.0f;
    r.FlyingYawSpeed = 2.0f;
    r.FlyingObjectImpactDamagePerLogicUpdate = 3.0f;
    r.FlyingImpactDamagePerLogicUpdate = 7.0f;
    r.CollisionWreckWalkingModifier = 0.5f;
    r.CollisionWreckHoveringModifier = 0.25f;
    r.CollisionWreckFlyingModifier = 0.75f;
    r.CollisionWaterWalkingModifier = 0.4f;
    r.SecondaryWeaponFlapCloseDuration = 100;
    motion->setupFromMechData();
  }
  void TearDown() override {
    delete motion;
    resetProjData();
  }

  // A walker standing at p on the landscape.
  void standAt(const Vector3& p) {
    motion->inertiaMovement.setPosition(p);
    motion->worldPos() = p;
    motion->inertiaMovement.updateVectors();
  }

  // The step's contacts as the machine's collisions report them: a steep side beside it (the
  // edge of a hull), which is no ground to stand on, or none.
  void touchSide() {
    const Vector3 at = motion->getReferencePoint();
    motion->groundContact.addCollision(0, at + Vector3{20.0f, 0.0f, 0.0f}, Vector3{-1.0f, 0.0f, 0.1f}, 0,
                                       Vector3{0.0f, 0.0f, 0.0f}, 0.0f);
    touchNothing();
  }
  void touchNothing() {
    motion->groundContact.process(motion->getReferencePoint(), getProjData()->getFrameTime());
    motion->groundContact.clearContacts();
  }

  VadadFlatTree tree;
  CBrainBody brainBody;
  CVadadBrain brain{&brainBody};
  CPhysicsParticle particle;
  CVadadMotion* motion = nullptr;
};
