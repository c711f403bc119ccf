#pragma once
// The factory's three networked example objects:
//   CSampleObjectBullet (0x01000000) flies straight for five seconds along a finite ray and
//     is stopped by tree clumps, the two infantry kinds and the player machine;
//   CSampleObjectLaser (0x01000001) is an instant 5000-unit beam that tells only the nearest
//     object of its first collision pass, drawn as a red line;
//   CSampleObjectTarget (0x01000002) is a sphere that vanishes when a bullet or laser touches it.
// Each owns a collision object and an inert physics object (and the bullet and target a model
// instance) and gives them back when it goes. A copy made from a create message on another
// node starts from the message; clients never delete bullets or lasers themselves, the
// server's deletion reaches them.
//
// Create messages: the 19-byte common part (type 7 at byte 6, object id, spawner id, the
// sender's game time at 11, type id at 15), then little-endian payloads of 32, 24 and 16 bytes.
#include "GameObjects/GameObjectBase.h"

#include <cstdint>

class CModelInst;

// What the three share: the network operations that differ only in a few answers, and the
// release of their attachments.
class CSampleObject : public CGameObject {
 public:
  static constexpr std::uint32_t CREATE_HEADER_SIZE = 19;
  static constexpr std::uint8_t CREATE_MESSAGE_TYPE = 7;

  // Releases the physics object, the collision object and the model instance.
  ~CSampleObject() override;

  bool isStatic() override { return false; }
  bool needsPostCollision() override { return false; }

  std::uint16_t getUpdateMessageSize() override { return 0; }
  bool writeUpdateMessage(std::uint8_t*, std::uint32_t) override { return true; }
  bool readUpdateMessage(const std::uint8_t*, std::uint32_t) override { return false; }
  bool isReplicated() override { return false; }
  bool netHookA(std::uint16_t) override { return true; }
  bool netHookB(std::uint8_t*, std::uint32_t) override { return true; }
  bool netHookC(const std::uint8_t*, std::uint32_t) override { return false; }
  std::uint16_t netHookD() override { return 0; }

  CModelInst* getModelInstance() const { return d_pModelInst; }
  std::uint32_t getCreatorValue() const { return d_creatorValue; }

 protected:
  // Little-endian 32-bit floats of the payloads.
  static float readF32(const std::uint8_t* at);
  static void writeF32(std::uint8_t* at, float value);
  // A session exists and this node is not its server.
  static bool isNetworkClient();
  static std::uint32_t stepLengthMs();
  // The common part of a create message of this object; false when size is below `total`.
  bool writeCreateHeader(std::uint8_t* message, std::uint32_t size, std::uint32_t total);
  // The ids of the common part; false for a message shorter than `total`.
  bool readCreateHeader(const std::uint8_t* message, std::uint32_t size, std::uint32_t total);
  // Attachments through the object manager: created, acquired and kept. False (nothing kept,
  // the created handle released) when either step fails.
  bool attachCollisionByTypeId(std::uint32_t typeId);
  bool attachCollisionByName(const char* name);
  bool attachPhysicsByTypeId(std::uint32_t typeId);
  bool attachPhysicsByName(const char* name);
  bool attachModelByTypeId(std::uint32_t typeId);
  bool attachModelByName(const char* fileName);

  CModelInst* d_pModelInst = nullptr;
  std::uint32_t d_creatorValue = 0;
};

class CSampleObjectBullet final : public CSampleObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x01000000;
  static constexpr std::uint32_t CREATE_MESSAGE_SIZE = 51;
  static constexpr std::int32_t LIFE_MS = 5000;
  static constexpr float BASE_SPEED = 5.0f;  // units per millisecond, on top of the fired speed

  CSampleObjectBullet() { d_typeId = TYPE_ID; }
  // Gives the factory this class for its row (start-up, and fixtures after a reset).
  static bool registerWithFactory();

  const char* getTypeName() const override { return "SampleObjectBullet"; }
  void update(std::uint32_t stepMs) override;
  void onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList* list) override;
  void onContact(CGameObject* other) override;
  bool animate(std::uint32_t stepMs) override;
  void render() override;
  // Extra arguments: Vector3* position, then float* speed, yaw, pitch and roll.
  bool initialise(std::uint32_t creator, std::va_list* args) override;
  void initialiseForNetwork() override;
  bool GetCurrentPosition(Vector3& out) override;

  bool needsUpdate() override { return false; }
  bool writeCreateMessage(std::uint8_t* message, std::uint32_t size) override;
  bool readCreateMessage(const std::uint8_t* message, std::uint32_t size) override;
  std::uint16_t getCreateMessageSize() override { return CREATE_MESSAGE_SIZE; }
  bool netHookB(std::uint8_t* message, std::uint32_t size) override { return writeCreateMessage(message, size); }
  bool netHookC(const std::uint8_t* message, std::uint32_t size) override {
    return readCreateMessage(message, size);
  }

  Vector3 d_position;
  Vector3 d_direction;
  Matrix3x3 d_orientation;
  float d_speed = 0.0f;  // units per second
  float d_stepLength = 0.0f;
  float d_yaw = 0.0f, d_pitch = 0.0f, d_roll = 0.0f;
  std::int32_t d_life = 0;
  float d_baseSpeed = 0.0f;

 private:
  bool attachAll();
  // Orientation and direction from the three firing angles.
  void aim();
};

class CSampleObjectLaser final : public CSampleObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x01000001;
  static constexpr std::uint32_t CREATE_MESSAGE_SIZE = 43;
  static constexpr float LENGTH = 5000.0f;
  static constexpr float DRAWN_LENGTH = 10000.0f;
  static constexpr float LIFE_MS = 500.0f;

  CSampleObjectLaser() { d_typeId = TYPE_ID; }
  // Gives the factory this class for its row (start-up, and fixtures after a reset).
  static bool registerWithFactory();

  const char* getTypeName() const override { return "SampleObjectLaser"; }
  void update(std::uint32_t stepMs) override;
  void onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList* list) override;
  void onContact(CGameObject* other) override;
  // The first collision pass's nearest hit is told; later passes count for nothing.
  void postCollision() override;
  bool needsPostCollision() override { return true; }
  bool animate(std::uint32_t) override { return true; }
  void render() override;
  // Extra arguments: Vector3* start, Vector3* direction.
  bool initialise(std::uint32_t creator, std::va_list* args) override;
  void initialiseForNetwork() override;
  bool GetCurrentPosition(Vector3& out) override;

  bool needsUpdate() override { return isOutOfDate(); }
  bool writeCreateMessage(std::uint8_t* message, std::uint32_t size) override;
  bool readCreateMessage(const std::uint8_t* message, std::uint32_t size) override;
  std::uint16_t getCreateMessageSize() override { return CREATE_MESSAGE_SIZE; }

  bool d_resolved = false;
  bool d_hitFound = false;
  Vector3 d_start;
  Vector3 d_direction;
  float d_nearestSquared = 0.0f;
  float d_life = 0.0f;
  CGameObject* d_pHitObject = nullptr;
  Vector3 d_hitPoint;
  Vector3 d_hitNormal;

 private:
  bool attachAll();
  void reset();
  void considerHit(CGameObject* other, const Vector3& point, const Vector3& normal);
};

class CSampleObjectTarget final : public CSampleObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x01000002;
  static constexpr std::uint32_t CREATE_MESSAGE_SIZE = 35;
  static constexpr float RADIUS = 100.0f;

  CSampleObjectTarget() { d_typeId = TYPE_ID; }
  // Gives the factory this class for its row (start-up, and fixtures after a reset).
  static bool registerWithFactory();

  const char* getTypeName() const override { return "SampleObjectTarget"; }
  void update(std::uint32_t) override {}
  void onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList* list) override;
  void onContact(CGameObject* other) override;
  bool animate(std::uint32_t) override { return false; }
  void render() override;
  // Extra argument: Vector3* position; the target stands on the ground under it.
  bool initialise(std::uint32_t creator, std::va_list* args) override;
  bool readParameters(CBlock* block, std::uint32_t owner) override;
  void initialiseForNetwork() override;
  bool GetCurrentPosition(Vector3& out) override;

  bool needsUpdate() override { return true; }
  bool writeCreateMessage(std::uint8_t* message, std::uint32_t size) override;
  bool readCreateMessage(const std::uint8_t* message, std::uint32_t size) override;
  std::uint16_t getCreateMessageSize() override { return CREATE_MESSAGE_SIZE; }

  Vector3 d_position;
  // A target made by code has no scale of its own: it is drawn at the model's size.
  float d_scale = 1.0f;

 private:
  bool attachAll();
  // Sample bullets and lasers.
  void hitBy(CGameObject* other);
};

