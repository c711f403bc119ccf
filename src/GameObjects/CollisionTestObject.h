#pragma once
// CCollisionTestObject: the "CollisionTest" a level's instantiation script places (factory
// row 0x0100000a) to exercise the collision tests and the interaction solver. A model with a
// sphere or cylinder collision object falls 6 units per step (damped 1 % per step), bounces
// off the AI height map, is pushed 30 units per step by what it touches, spins when it meets
// another collision test object, takes damage only from those and goes when its energy is
// spent. The player machine neither pushes nor spins it. Code and network messages cannot
// create it, and it sends nothing.
//
// Its energy is the game object's health (what the interaction solver reads as alive).
#include "GameObjects/LocalGameObject.h"

#include <cstdint>

class CModelInst;

class CCollisionTestObject final : public CLocalGameObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x0100000a;
  static constexpr std::int32_t START_ENERGY = 100;
  static constexpr float GRAVITY = 6.0f;      // units per step, per step
  static constexpr float DAMPING = 0.99f;     // velocity kept per step
  static constexpr float CLEARANCE = 50.0f;   // height of the object's base below its position
  static constexpr float PUSH = 30.0f;        // velocity change per step of a touch
  static constexpr float SHAPE_SIZE = 100.0f;  // sphere and cylinder radius, cylinder height
  enum CollisionType : std::int32_t { SPHERE = 0, CYLINDER = 1, CONVEX_HULL = 2 };

  CCollisionTestObject() { d_typeId = TYPE_ID; }
  // Releases the physics object, the collision object and the model instance.
  ~CCollisionTestObject() override;
  // Gives the factory this class for its row (start-up, and fixtures after a reset).
  static bool registerWithFactory();

  const char* getTypeName() const override { return "CollisionTest"; }
  // Damping, gravity and the bounce off the ground.
  void update(std::uint32_t stepMs) override;
  void onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList* list) override;
  void onContact(CGameObject* other) override;
  // Queues the object for deletion once its energy is spent.
  void postCollision() override;
  bool needsPostCollision() override { return true; }
  bool animate(std::uint32_t stepMs) override;
  void render() override;
  bool initialise(std::uint32_t, std::va_list*) override { return false; }
  bool readParameters(CBlock* block, std::uint32_t owner) override;
  void initialiseForNetwork() override {}
  bool readCreateMessage(const std::uint8_t*, std::uint32_t) override { return false; }
  bool GetCurrentPosition(Vector3& out) override;
  bool GetCurrentDirection(Vector3& out) override;
  // Units per second.
  bool GetCurrentSpeed(float& out) override;
  // Its velocity, which is counted per step.
  Vector3 getStepMotion() override { return d_velocity; }
  bool getOrientation(const Matrix3x3** out) override;
  bool isStatic() override { return false; }
  void addVelocity(float* change) override;
  void setVelocity(float* velocity) override;
  // Only another collision test object does damage, rounded to whole energy.
  void takeDamage(float amount, CGameObject* attacker) override;
  bool isDead() override { return d_health <= 0; }
  void interactWith(CGameObject* other, const Vector3& point, const Vector3& normal, float hitTime,
                    std::uintptr_t unused, bool otherFirst) override;
  // Moves by dt of the velocity and turns by the angular step.
  void motionStep(float dt) override;

  std::int32_t getEnergy() const { return d_health; }
  std::int32_t getMaxEnergy() const { return d_maxEnergy; }
  CModelInst* getModelInstance() const { return d_pModelInst; }

  Vector3 d_position;
  Quaternion d_rotation;
  Matrix3x3 d_orientation;
  Vector3 d_velocity;  // units per logic step
  Quaternion d_angularStep;

 private:
  // The angular step of a touch at lever r with the contact normal: about normal x r, by
  // half its length per second; a touch in line with the centre leaves it as it was.
  void spin(const Vector3& normal, const Vector3& r);
  bool attachCollision(std::int32_t collisionType);

  CModelInst* d_pModelInst = nullptr;
  std::int32_t d_maxEnergy = 0;
};
