#pragma once
// ===========================================================================================
// The walker's side of the player machine's collision gathering: the contacts reported
// during a logic step become the ground it stands on (the landscape or an object), the
// walkable planes under it, the wall it presses against and the points it touched on convex
// hulls. The walking step reads the results; the motion object sets the terrain height.
// The sides of the objects it touched hold its step back: the step's impulse against a fixed
// object is cancelled, so without them a walker would walk on into a mast or a hut.
//
//   ground.reset();                                  // start of the step
//   ground.addCollision(handle, point, normal, type, velocity, time);
//   ground.process(position, stepMs);
//   float z = ground.getHeight();                    // the object's top in state 1
//   moved = ground.keepOutside(moved);               // the next step slides along the sides
// ===========================================================================================
#include "utility/vectormath.h"

#include <cstdint>

class CVadadGroundContact {
 public:
  static constexpr std::int32_t MAX_NUM_SIMULTANEOUS_COLLISIONS = 100;
  static constexpr std::int32_t MAX_NUM_SIMULTANEOUS_HULLS = 10;
  static constexpr std::int32_t MAX_NUM_WALKABLE_PLANES = 20;
  static constexpr std::uint32_t COLLISION_CONVEX_HULL = 0x81000009;
  // Upward share of a normal above which the surface can be stood on.
  static constexpr float WALKABLE_NORMAL_Z = 0.15f;
  static constexpr float NO_OBJECT_HEIGHT = 50000.0f;
  // World units a step: an object beside the machine driving into it faster than this rams it.
  static constexpr float RAM_SPEED = 0.5f;
  // A steep normal whose level part is shorter than this gives no side to hold the machine by.
  static constexpr float MIN_SIDE_LEVEL = 1e-3f;
  static constexpr int SIDE_ROUNDS = 3;

  struct Contact {
    std::uint32_t handle = 0;
    Vector3 point;
    Vector3 normal;
    std::int32_t type = 0;  // the other collision object's type
    Vector3 velocity;       // the other object's velocity, units per step
    float time = 0.0f;
  };
  struct SavedPoint {
    std::uint32_t handle = 0;
    Vector3 point;  // for a hull: the sum of the points seen on it this step
    float count = 0.0f;
  };

  CVadadGroundContact() { reset(); }
  // Every count, record and result cleared; the terrain values and the clock are kept.
  void reset();
  // The step's contacts go; the results stay for the next step's readers.
  void clearContacts() { NumCollisions = 0; }
  // The 101st contact of a step is reported and refused.
  bool addCollision(std::uint32_t handle, const Vector3& point, const Vector3& normal, std::int32_t type,
                    const Vector3& velocity, float time);
  void setSizes(float radius, float height) {
    size[0] = radius;
    size[1] = height;
  }
  void setTerrainHeight(float h) { terrainHeight = h; }
  void setTerrainNormal(const Vector3& n) { terrainNormal = n; }

  // The gathered contacts turned into the ground, walls and walkable planes.
  void process(const Vector3& position, std::uint32_t elapsedMs);
  // The direction slid along the object stood on (its part in the surface plane); false
  // without an object or when nothing of the direction is left.
  bool surfaceTest(const Vector3& direction, Vector3* outNormal, Vector3* outDirection = nullptr) const;

  std::int32_t getState() const { return state; }
  bool isBlocked() const { return blocked != 0; }
  float getHeight() const { return state == 1 ? objectHeight : terrainHeight; }
  Vector3 getNormal() const { return state == 1 ? objectNormal : terrainNormal; }
  Vector3 getWallNormal() const { return wallNormal; }
  std::uint32_t getStandOn() const { return state == 1 ? standOn : 0; }
  Vector3 getLocalContactPoint() const { return localContactPoint; }
  Vector3 getLocalDirection() const { return localDirection; }
  Vector3 getCarriedVelocity() const { return carriedVelocity; }
  std::uint32_t getClock() const { return clock; }
  std::int32_t getNumCollisions() const { return NumCollisions; }
  // The contacts the last processed step gathered, of any kind: something touched the machine.
  std::int32_t getNumTouched() const { return NumTouched; }
  std::int32_t getNumWalkable() const { return NumWalkable; }
  std::int32_t getNumWalls() const { return NumWalls; }
  // The displacement less what of it goes on into a side the last contacts touched (height
  // is left alone): the machine slides along the side, or stands, instead of passing in.
  Vector3 keepOutside(const Vector3& displacement) const;
  std::int32_t getNumSides() const { return NumSides; }

 private:
  // A walkable contact of an object beside the machine that drives into it.
  bool isRammedBy(const Contact& c, const Vector3& position) const;
  // A steep contact's side, pointing towards the machine.
  void addSide(const Vector3& normal, const Vector3& toMachine);
  // The hull's contact point averaged over what this step saw of it.
  Vector3 refineHullPoint(const Contact& c);

  std::int32_t state = 0;
  std::uint8_t blocked = 0;
  float terrainHeight = 0.0f;
  float objectHeight = NO_OBJECT_HEIGHT;
  Vector3 terrainNormal{0.0f, 0.0f, 1.0f};
  Vector3 objectNormal{0.0f, 0.0f, 1.0f};
  Vector3 wallNormal{0.0f, 0.0f, 0.0f};
  std::uint32_t standOn = 0;
  std::int32_t NumCollisions = 0;
  std::int32_t NumTouched = 0;
  Contact contacts[MAX_NUM_SIMULTANEOUS_COLLISIONS];
  std::int32_t NumWalkable = 0;
  std::int32_t walkable[MAX_NUM_SIMULTANEOUS_COLLISIONS] = {};  // indices into contacts
  std::int32_t NumWalls = 0;
  std::int32_t walls[MAX_NUM_SIMULTANEOUS_COLLISIONS] = {};
  // Every steep contact's normal made level and turned to point from the object towards the
  // machine, whatever way round its reporter gave it.
  std::int32_t NumSides = 0;
  Vector3 sides[MAX_NUM_SIMULTANEOUS_COLLISIONS];
  std::int32_t NumSavedContactPoints = 0;
  SavedPoint savedContactPoints[MAX_NUM_SIMULTANEOUS_HULLS];
  std::int32_t NumSavedWalkablePoints = 0;
  SavedPoint savedWalkablePoints[MAX_NUM_WALKABLE_PLANES];
  Vector3 localContactPoint{0.0f, 0.0f, 0.0f};
  Vector3 localDirection{1.0f, 0.0f, 0.0f};
  Vector3 carriedVelocity{0.0f, 0.0f, 0.0f};
  std::uint32_t clock = 0;
  float size[2] = {0.0f, 0.0f};
};
