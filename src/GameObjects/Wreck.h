#pragma once
// CWreck: the static model left where a unit or object was destroyed (factory type
// 0x01000009, "Wreck"). Only the wreck manager makes them (ai/WreckMgr.h), with the model
// definition, position, orientation and flags; it then writes the distances and, for a wreck
// that must settle on the ground, the target height, and it saves and restores them.
//
// The wreck carries the model, its collision object and the behaviour: it sinks or rises to
// its target height, infantry walk through it, the player machine removes it while it is new
// (its first five updates) or still moving, and anything else that runs into it is handed
// the contact through the swept test. Flags it reads itself:
//   0x40  ghost: a collision point at the model, never collidable
//   0x80  solid: stays collidable (without it the wreck is only drawn)
//   0x100 no new-wreck countdown
#include "GameObjects/LocalGameObject.h"
#include "utility/vectormath.h"

#include <cstdint>

class CModelInst;

class CWreck : public CLocalGameObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x01000009;
  static constexpr std::uint32_t FLAG_GHOST = 0x40;
  static constexpr std::uint32_t FLAG_SOLID = 0x80;
  static constexpr std::uint32_t FLAG_NO_COUNTDOWN = 0x100;
  static constexpr std::int32_t NEW_WRECK_UPDATES = 5;
  static constexpr float MASS = 100.0f;
  // Moving towards the target: this share of the remaining distance per ms, never below the floor.
  static constexpr float SETTLE_RATE = 0.002f;
  static constexpr float MIN_SETTLE_SPEED = 0.1f;
  static constexpr float SETTLE_TOLERANCE = 0.000001f;

  CWreck() { d_typeId = TYPE_ID; }
  // Gives back the collision object and the model instance.
  ~CWreck() override;

  // Gives the game-object factory the wreck's constructor and block size.
  static bool registerWithFactory();

  const char* getTypeName() const override { return "Wreck"; }
  // The creation record after the first value: model description id, position and
  // orientation (pointers) and flags. False, with the reason reported, when the model or its
  // collision cannot be made: the object manager then gives the object back.
  bool initialise(std::uint32_t ownerHandle, std::va_list* args) override;
  // Only code makes wrecks.
  bool readParameters(CBlock*, std::uint32_t) override { return false; }
  void update(std::uint32_t stepMs) override;
  void onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList* list) override;
  void onContact(CGameObject* other) override;
  // Moves the model towards the target height; true while it moved.
  bool animate(std::uint32_t stepMs) override;
  void render() override;
  void initialiseForNetwork() override {}
  // The model instance's; false without one.
  bool GetCurrentPosition(Vector3& out) override;
  bool getOrientation(const Matrix3x3** out) override;
  bool isStatic() override { return true; }
  float getFadeDistance() override { return d_fadeDistance; }
  float getDrawDistance() override { return d_drawDistance; }

  void setDistances(float fade, float draw) {
    d_fadeDistance = fade;
    d_drawDistance = draw;
  }
  // The model moves to this height from the next animate on.
  void setTargetHeight(float z) {
    d_targetHeight = z;
    d_settled = 0;
  }

  CModelInst* d_pModelInst = nullptr;
  float d_fadeDistance = -1.0f;
  float d_drawDistance = -1.0f;
  std::uint32_t d_modelTypeId = 0;
  std::uint32_t d_flags = 0;
  std::int32_t d_newWreckCountdown = 0;  // updates left in which the player machine removes it
  float d_targetHeight = 0.0f;
  std::uint8_t d_settled = 1;

 private:
  bool setUpModelAndCollision(const Vector3& position, const Matrix3x3& orientation);
  bool isRemovedByMachine() const { return d_newWreckCountdown != 0 || !d_settled; }

  std::uint32_t d_modelHandle = 0;
  std::uint32_t d_collisionHandle = 0;
};
