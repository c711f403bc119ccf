// The vehicle controllers (kinds 3 and 4) and the controller that does nothing (kind 6).
#include "ai/Motion.h"
#include "ai/VisMgr.h"
#include "ai/WorldMgr.h"
#include "GameManagement/GameObjectManager.h"
#include "Physics/VehiclePhysics.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "utility/Assert.h"

#include <cmath>

// The base gets a null animation instance: a vehicle draws its own model instead.
CVehicleMotion::CVehicleMotion() : CObjAnimInstance(nullptr), d_pVehiclePhysics(new CVehiclePhysics) {
  ASSERT_TEXT(d_pVehiclePhysics, "d_pVehiclePhysics");
}

// The physics is owned and deleted here; the model instance is only held, so it goes back to the
// object manager by its handle, and only while that manager still exists.
CVehicleMotion::~CVehicleMotion() {
  delete d_pVehiclePhysics;
  d_pVehiclePhysics = nullptr;
  if (d_pModelInst && theObjectManager) theObjectManager->releaseResource(d_modelHandle);
  d_pModelInst = nullptr;
}

// Walking requests are reported and refused; a vehicle is driven through steer.
bool CVehicleMotion::setMove(std::uint8_t, float) {
  ASSERT_TEXT(false, "0");
  return false;
}

// Only records the request: the physics hears of it in the next update. The heading is kept at
// unit length, apart from the speed.
bool CVehicleMotion::steer(const Vector3& direction, float speed) {
  Vector3 heading = direction;
  d_physical.heading = heading.normalise();
  d_physical.demandedSpeed = speed;
  return false;
}

// Clears the body's record only. The physics keeps its own speed until the next update gives it a
// target of 0, and takePhysicsState then copies that real speed back.
bool CVehicleMotion::stop() {
  d_physical.demandedSpeed = 0.0f;
  d_physical.currentSpeed = 0.0f;
  return false;
}

// Both copies must change together: update starts by pushing the record's position into the
// physics, so moving the physics alone would be undone at the next step.
void CVehicleMotion::setPosition(const Vector3& position) {
  d_pVehiclePhysics->setPosition(position);
  d_physical.position = position;
}

// Checks each matrix element for a valid float, so that a broken orientation is reported near the
// step that produced it.
void CVehicleMotion::checkPhysicsOrientation() const {
  if (!d_pVehiclePhysics) return;
  const Matrix3x3& m = d_pVehiclePhysics->getOrientation();
  for (float e : m.M) ASSERT_TEXT(isValidFloat(e), "isValidFloat(M[i])");
}

float CVehicleMotion::topSpeed() const { return d_pVehiclePhysics->getDefinition().topspeed; }

// Runs after the physics step, which has the last word on speed, position and orientation. Forward
// must stay equal to row 0 of the orientation, so it is refreshed along with it.
void CVehicleMotion::takePhysicsState() {
  d_physical.currentSpeed = d_pVehiclePhysics->getSpeed();
  d_physical.position = d_pVehiclePhysics->getPosition();
  d_physical.orientation = d_pVehiclePhysics->getWorldOrientation();
  d_physical.forward = d_physical.orientation.getRow(0);
  placeModel();
}

// Reads the physics rather than the record, so it may be called as soon as the physics has been
// set or stepped; only the scale comes from the record.
void CVehicleMotion::placeModel() {
  if (!d_pModelInst) return;
  d_pModelInst->transform.translation = d_pVehiclePhysics->getPosition();
  d_pModelInst->transform.rotation = d_pVehiclePhysics->getWorldOrientation();
  d_pModelInst->transform.scale = d_physical.scale;
}

void CVehicleMotion::render() { renderOwnModel(*this, d_pModelInst, d_pVehiclePhysics->getPosition(), d_pVehiclePhysics->getWorldOrientation(), d_physical.scale); }

bool CVehicleMotion::getBoundingSphere(std::int32_t, std::int32_t, Vector3* centre, float* radius) {
  return ownModelBoundingSphere(d_pModelInst, centre, radius);
}

// The visual is the shared model, not the body's instance of it.
void* CVehicleMotion::getVisual() { return d_pModelInst ? d_pModelInst->GetModel() : nullptr; }

// --- kind 3 ---

void CGroundVehicleMotion::place(const Vector3& position, const Vector3&, const Vector3& scale) {
  ASSERT_TEXT(d_pVehiclePhysics, "d_pVehiclePhysics");
  checkPhysicsOrientation();
  // The angles argument is ignored, so the record's orientation must be set before place is
  // called. The fit works from the physics state, which is why orientation and position go in
  // first.
  d_pVehiclePhysics->setOrientation(d_physical.orientation);
  d_pVehiclePhysics->setPosition(position);
  d_pVehiclePhysics->fitToGround();
  // The body stands where the fit put it: the point given lies on or under the ground, and
  // the first step would start from it again.
  d_physical.position = d_pVehiclePhysics->getPosition();
  d_physical.scale = scale;
  placeModel();
  checkPhysicsOrientation();
}

// The order matters: position, target speed and steering go into the physics, the step runs, and
// only then is the result copied back.
bool CGroundVehicleMotion::update() {
  checkPhysicsOrientation();
  CVehiclePhysics& physics = *d_pVehiclePhysics;
  // The record is the starting point of each step, so a position written there between steps takes
  // effect.
  physics.setPosition(d_physical.position);
  // Vehicles run at their top speed or stand: the amount asked is not a speed.
  physics.setTargetSpeed(d_physical.demandedSpeed > 0.0f ? topSpeed() : 0.0f);
  physics.steerTowards(d_physical.heading.x, d_physical.heading.y, d_physical.heading.z);
  physics.updateSmooth();
  takePhysicsState();
  checkPhysicsOrientation();
  return true;
}

// --- kind 4 ---

bool CHoverVehicleMotion::steer(const Vector3& direction, float speed) {
  // The base stores heading and speed; leaving target mode makes update hold the height to the
  // physics alone, without the climb computed here.
  CVehicleMotion::steer(direction, speed);
  d_targetMode = false;
  return false;
}

// The direction still gives the heading; the target serves for the climb and for braking close to
// it.
bool CHoverVehicleMotion::steerToPoint(const Vector3& direction, float speed, const Vector3& target) {
  CVehicleMotion::steer(direction, speed);
  d_targetPoint = target;
  d_targetMode = true;
  return false;
}

// Target mode needs these limits: while both are 0 the vertical speed stays at 0 and the body does
// not climb.
void CHoverVehicleMotion::setVerticalLimits(float maxVerticalSpeed, float maxVerticalAcceleration) {
  ASSERT_TEXT(maxVerticalSpeed > 0.0f, "maxVerticalSpeed > 0.0f");
  ASSERT_TEXT(maxVerticalAcceleration > 0.0f, "maxVerticalAcceleration > 0.0f");
  d_maxVerticalSpeed = maxVerticalSpeed;
  d_maxVerticalAcceleration = maxVerticalAcceleration;
}

void CHoverVehicleMotion::place(const Vector3& position, const Vector3&, const Vector3& scale) {
  ASSERT_TEXT(d_pVehiclePhysics, "d_pVehiclePhysics");
  // As with kind 3, the orientation comes from the record and the angles are ignored.
  d_pVehiclePhysics->setOrientation(d_physical.orientation);
  d_pVehiclePhysics->setPosition(position);
  // The direct fit keeps the corners at or above the position's height; the body stands
  // where it put them (at its hover height over the ground when placed lower), which is also
  // where the first step starts from.
  d_pVehiclePhysics->fitToGround();
  d_physical.position = d_pVehiclePhysics->getPosition();
  d_physical.scale = scale;
  placeModel();
}

bool CHoverVehicleMotion::update() {
  CVehiclePhysics& physics = *d_pVehiclePhysics;
  TPhysicalRecord& p = d_physical;
  if (p.demandedSpeed > 0.0f) {
    physics.setTargetSpeed(topSpeed());
  } else {
    physics.setTargetSpeed(0.0f);
    // A standing body loses its climb at once, so it starts again from rest rather than with an
    // old vertical speed.
    d_verticalSpeed = 0.0f;
  }
  if (!d_targetMode) {
    physics.steerTowards(p.heading.x, p.heading.y, p.heading.z);
    physics.setPosition(p.position);
    physics.update();
  } else {
    const Vector3 d = d_targetPoint - p.position;
    // Horizontal distance only; the height difference is dealt with by the vertical speed.
    const float h = std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) > 0.0f ? std::sqrt(d.x * d.x + d.y * d.y) : 0.0f;
    // The allowed vertical speed shrinks with the height left, so the body eases in: with a
    // maximum of 3, a gap of 100 allows 3 (5 before the cap), a gap of 20 allows 1.
    const float limit = std::fmin(std::fmax(d.z * 0.05f, -d_maxVerticalSpeed), d_maxVerticalSpeed);
    if (d.z > 0.0f) {
      // Speed in the wrong direction is halved before the acceleration is added: -4 with an
      // acceleration of 0.5 becomes -1.5.
      if (d_verticalSpeed < 0.0f) d_verticalSpeed *= 0.5f;
      d_verticalSpeed += d_maxVerticalAcceleration;
      if (d_verticalSpeed > limit) d_verticalSpeed = limit;
    } else {
      if (d_verticalSpeed > 0.0f) d_verticalSpeed *= 0.5f;
      d_verticalSpeed -= d_maxVerticalAcceleration;
      // Mirror of the climb: limit is zero or negative here, so this stops the sinking from
      // exceeding it.
      if (d_verticalSpeed < limit) d_verticalSpeed = limit;
    }
    // Close to the point while still climbing or sinking hard: brake and stop turning.
    if (p.hold || (h <= 100.0f && std::fabs(d_verticalSpeed) >= 1.0f)) {
      // Replaces the target chosen at the top of the step. It is taken from the present speed, so
      // it falls as the vehicle slows.
      physics.setTargetSpeed(physics.getSpeed() * 0.75f);
      physics.setTurnRate(physics.getTurnRate() * 0.25f);
    } else {
      physics.steerTowards(p.heading.x, p.heading.y, p.heading.z);
    }
    // The climb goes into the record before the position is handed over, so the physics steps from
    // the new height. A body with no demanded speed keeps its height.
    if (p.demandedSpeed > 0.0f) p.position.z += d_verticalSpeed;
    physics.setPosition(p.position);
    physics.update();
  }
  // The physics may have changed the height again; its answer replaces the record.
  takePhysicsState();
  return true;
}

// --- kind 6 ---

void CNoMotion::render() { ASSERT_TEXT(false, "0"); }
// This kind leaves the body to others, so a ground fit asked of it is reported and nothing moves.
void CNoMotion::followGround() { ASSERT_TEXT(false, "0"); }
