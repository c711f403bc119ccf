#pragma once
// The motion controllers: one per AI body, made by its brain, holding the body's physical
// record and moving it once per logic step. The kind comes from the unit's definition:
//
//   0 CGroundNormalMotion   walks at its own speed and yaw rate, tilted to the ground
//   1 CFourPointMotion      as 2, resting on four ground contact points every second step
//   2 CUprightMotion        walks with smoothed speed, follows the ground height upright
//   3 CGroundVehicleMotion  ground-vehicle physics on the ground; draws its own model
//   4 CHoverVehicleMotion   the same physics at a height it steers; draws its own model
//   5 CFlightMotion         flies without physics (ai/FlightMotion.h)
//   6 CNoMotion             does nothing (bodies moved by someone else)
//
//   CUprightMotion motion(look);            // look: the brain's animation instance
//   motion.place(start, angles, scale);     // stands it on the ground
//   each step: actuator -> motion.setMove(0x01, 120.0f); motion.setTurnRates(30, 0, 0);
//              motion.update();
//
// Ground heights come from the world manager's AI height map; a level without one keeps
// the body's height and tilt.
#include "ai/ObjAnim.h"
#include "utility/vectormath.h"

#include <cstdint>

class CModelInst;
class CVehiclePhysics;

enum EMotionKind : std::int32_t {
  MOTION_GROUND_NORMAL = 0,
  MOTION_FOUR_POINT = 1,
  MOTION_UPRIGHT = 2,
  MOTION_GROUND_VEHICLE = 3,
  MOTION_HOVER_VEHICLE = 4,
  MOTION_FLIGHT = 5,
  MOTION_NONE = 6,
};

// setMove's direction bits; the others are refused.
constexpr std::uint8_t MOVE_FORWARD = 0x01;
constexpr std::uint8_t MOVE_BACKWARD = 0x02;
constexpr std::uint8_t MOVE_REFUSED_BITS = 0x3C;

// The walking kinds (0 to 2): requests and the shared parts of their step.
class CWalkingMotion : public CObjAnimInstance {
 public:
  using CObjAnimInstance::CObjAnimInstance;
  bool setMove(std::uint8_t directionFlags, float speed) override;
  bool setTurnRates(float yaw, float pitch, float roll) override;
  bool stop() override;
  void setPosition(const Vector3& position) override { d_physical.position = position; }
  void render() override;
  void* getVisual() override;

 protected:
  // Elapsed ms since the previous step; the previous step becomes now.
  std::uint32_t takeElapsed();
  // Turns the orientation about z by angleDegrees (positive: clockwise seen from above).
  static Matrix3x3 turned(const Matrix3x3& orientation, float angleDegrees);
  // Rows (forward, side, n) with forward kept as near the current forward as n allows.
  void rebuildOnNormal(const Vector3& n);
  // The body's height above its ground point, from the group's first static position.
  float staticHeight() const;
  // Whether the walking kinds pass their speed and turn to the animation.
  virtual bool animatesRequests() const { return true; }
};

class CGroundNormalMotion : public CWalkingMotion {
 public:
  using CWalkingMotion::CWalkingMotion;
  bool update() override;
  void place(const Vector3& position, const Vector3& angles, const Vector3& scale) override;

 protected:
  bool animatesRequests() const override { return false; }
};

// Kinds 1 and 2 share the smoothed step driven by the animation's motion.
class CUprightMotion : public CWalkingMotion {
 public:
  using CWalkingMotion::CWalkingMotion;
  bool update() override;
  void place(const Vector3& position, const Vector3& angles, const Vector3& scale) override;
  void followGround() override;
};

class CFourPointMotion : public CUprightMotion {
 public:
  explicit CFourPointMotion(CAnimInstance* animInstance);
  void place(const Vector3& position, const Vector3& angles, const Vector3& scale) override;
  void render() override;
  void followGround() override;
  // Position and orientation from the ground under the four contact points.
  void restOnGround();

  Vector3 d_contactPoints[4];
  std::uint32_t d_spare[8] = {};
  Vector3 d_contactCentre;
  bool d_alternate;
};

// Kinds 3 and 4: the vehicle physics and the body's own model instance.
class CVehicleMotion : public CObjAnimInstance {
 public:
  CVehicleMotion();
  ~CVehicleMotion() override;
  bool setMove(std::uint8_t directionFlags, float speed) override;
  bool steer(const Vector3& direction, float speed) override;
  bool setTurnRates(float, float, float) override { return false; }
  bool stop() override;
  void setPosition(const Vector3& position) override;
  void render() override;
  void frameStart() override { checkPhysicsOrientation(); }
  bool getBoundingSphere(std::int32_t id, std::int32_t ignored, Vector3* centre, float* radius) override;
  void* getVisual() override;

  // The unit gives the body its model instance, held under handle.
  void setModelInstance(CModelInst* instance, std::uint32_t handle) {
    d_pModelInst = instance;
    d_modelHandle = handle;
  }

  CVehiclePhysics* d_pVehiclePhysics;
  CModelInst* d_pModelInst = nullptr;
  std::uint32_t d_modelHandle = 0;

 protected:
  void checkPhysicsOrientation() const;
  float topSpeed() const;
  // Physics position and orientation copied into the body after a step.
  void takePhysicsState();
  // The model stands where the body does after every step, drawn or not: a turret on it aims
  // and fires from its nodes, and the logic must not wait for a draw to move them.
  void placeModel();
};

class CGroundVehicleMotion : public CVehicleMotion {
 public:
  bool update() override;
  void place(const Vector3& position, const Vector3& angles, const Vector3& scale) override;
};

class CHoverVehicleMotion : public CVehicleMotion {
 public:
  bool steer(const Vector3& direction, float speed) override;
  bool steerToPoint(const Vector3& direction, float speed, const Vector3& target) override;
  bool update() override;
  void place(const Vector3& position, const Vector3& angles, const Vector3& scale) override;
  // Both must be positive (reported).
  void setVerticalLimits(float maxVerticalSpeed, float maxVerticalAcceleration);

  float d_verticalSpeed = 0.0f;  // world units per step
  Vector3 d_targetPoint;
  bool d_targetMode = false;
  float d_maxVerticalSpeed = 0.0f;
  float d_maxVerticalAcceleration = 0.0f;
};

class CNoMotion : public CObjAnimInstance {
 public:
  CNoMotion() : CObjAnimInstance(nullptr) {}
  bool setMove(std::uint8_t, float) override { return false; }
  bool steer(const Vector3&, float) override { return false; }
  bool setTurnRates(float, float, float) override { return false; }
  bool stop() override { return false; }
  bool update() override { return false; }
  void place(const Vector3&, const Vector3&, const Vector3&) override {}
  void render() override;
  void followGround() override;
  bool getBoundingSphere(std::int32_t, std::int32_t, Vector3*, float*) override { return false; }
  void* getVisual() override { return nullptr; }
};

// --- shared by the controllers (ai/MotionGround.cpp, ai/MotionDraw.cpp) ---

// The ground height under (x, y) with its unit normal; false when the level has no AI
// height map (the outputs are left alone).
bool motionGroundHeight(float x, float y, float* height, Vector3* normal);
// Draws a body's model instance with its fade-in and highlight; -2 when nothing was drawn.
std::int32_t drawBodyModel(CObjAnimInstance& body, CModelInst* instance);
// The drawn model's bounding sphere in the world, from the instance's transform.
void readDrawnBounds(CModelInst* instance, Vector3* centre, float* radius);
// A vehicle's or flier's own model: placed, given its fade and draw distances, drawn, and its
// drawn bounds kept in the body's record; nothing drawn without an instance.
void renderOwnModel(CObjAnimInstance& body, CModelInst* instance, const Vector3& position,
                    const Matrix3x3& rotation, const Vector3& scale);
// The own model's bounding sphere in model space; false without an instance or model.
bool ownModelBoundingSphere(CModelInst* instance, Vector3* centre, float* radius);
