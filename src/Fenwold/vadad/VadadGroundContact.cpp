// The walker's ground, walls and walkable planes from the contacts of a step.
#include "Fenwold/vadad/VadadGroundContact.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "utility/Assert.h"

#include <cmath>

void CVadadGroundContact::reset() {
  state = 0;
  blocked = 0;
  objectHeight = NO_OBJECT_HEIGHT;
  objectNormal = Vector3{0.0f, 0.0f, 1.0f};
  wallNormal = Vector3{0.0f, 0.0f, 0.0f};
  standOn = 0;
  NumCollisions = NumTouched = NumWalkable = NumWalls = NumSides = 0;
  NumSavedContactPoints = NumSavedWalkablePoints = 0;
}

bool CVadadGroundContact::addCollision(std::uint32_t handle, const Vector3& point, const Vector3& normal,
                                       std::int32_t type, const Vector3& velocity, float time) {
  if (NumCollisions >= MAX_NUM_SIMULTANEOUS_COLLISIONS) {
    assertFailedMsg("Too many simultaneous collisions", "this->NumCollisions < MAX_NUM_SIMULTANEOUS_COLLISIONS",
                    __FILE__, __LINE__);
    return false;
  }
  Contact& c = contacts[NumCollisions++];
  c.handle = handle;
  c.point = point;
  c.normal = normal;
  c.type = type;
  c.velocity = velocity;
  c.time = time;
  return true;
}

Vector3 CVadadGroundContact::refineHullPoint(const Contact& c) {
  for (int i = 0; i < NumSavedContactPoints; ++i) {
    SavedPoint& saved = savedContactPoints[i];
    if (saved.handle != c.handle) continue;
    saved.point += c.point;
    saved.count += 1.0f;
    return saved.point * (1.0f / saved.count);
  }
  if (NumSavedContactPoints >= MAX_NUM_SIMULTANEOUS_HULLS) {
    assertFailedMsg("Too many hulls for contact points buffer",
                    "this->NumSavedContactPoints < MAX_NUM_SIMULTANEOUS_HULLS", __FILE__, __LINE__);
    return c.point;
  }
  savedContactPoints[NumSavedContactPoints++] = SavedPoint{c.handle, c.point, 1.0f};
  return c.point;
}

void CVadadGroundContact::process(const Vector3& position, std::uint32_t elapsedMs) {
  clock += elapsedMs;
  const std::int32_t gathered = NumCollisions;
  NumTouched = gathered;
  // The contacts stay for this step's readers; only the results start afresh.
  state = 0;
  blocked = 0;
  NumWalkable = NumWalls = NumSides = 0;
  NumSavedContactPoints = NumSavedWalkablePoints = 0;
  standOn = 0;

  // Ground is only what the machine touches under it: a contact reported beyond its own size
  // (a point of another object's collision, far off) would have it stand on that object and
  // ride along with it across the level. Unsized (no cylinder yet), every contact counts.
  const float reach = size[0] + size[1];
  for (int i = 0; i < gathered; ++i) {
    Contact& c = contacts[i];
    if (c.normal.z > WALKABLE_NORMAL_Z) {
      const float dx = c.point.x - position.x, dy = c.point.y - position.y;
      if (reach > 0.0f && dx * dx + dy * dy > reach * reach) continue;
      if (isRammedBy(c, position)) continue;
      walkable[NumWalkable++] = i;
      continue;
    }
    Vector3 point = c.point;
    if (static_cast<std::uint32_t>(c.type) == COLLISION_CONVEX_HULL) point = refineHullPoint(c);
    const Vector3 toMachine = position - point;
    addSide(c.normal, toMachine);
    if (toMachine.dot(c.normal) < 0.0f) {
      blocked = 1;
      wallNormal = c.normal;
      if (NumWalls >= MAX_NUM_SIMULTANEOUS_COLLISIONS - 1) {
        assertFailedMsg("Too many simultaneous collisions", "m< MAX_NUM_SIMULTANEOUS_COLLISIONS", __FILE__, __LINE__);
        continue;
      }
      walls[NumWalls++] = i;
    }
  }

  objectHeight = NO_OBJECT_HEIGHT;
  float best = -NO_OBJECT_HEIGHT;
  int bestIndex = -1;
  Vector3 bestPoint;
  for (int k = 0; k < NumWalkable; ++k) {
    const Contact& c = contacts[walkable[k]];
    Vector3 support = c.point;
    if (NumWalls > 0) {
      // Against a wall the foot is taken in from the edge, back toward the machine.
      Vector3 in = position - c.point;
      in = in - c.normal * in.dot(c.normal);
      if (in.lengthSquared() > 1e-6f) support += in.normalise() * (0.8f * size[0]);
    }
    if (NumSavedWalkablePoints >= MAX_NUM_WALKABLE_PLANES) {
      assertFailedMsg("Too many hulls for contact points buffer",
                      "this->NumSavedWalkablePoints < MAX_NUM_WALKABLE_PLANES", __FILE__, __LINE__);
    } else {
      savedWalkablePoints[NumSavedWalkablePoints++] = SavedPoint{c.handle, support, 1.0f};
    }
    if (support.z > best) {
      best = support.z;
      bestIndex = walkable[k];
      bestPoint = support;
    }
  }
  if (bestIndex < 0) return;
  const Contact& top = contacts[bestIndex];
  state = 1;
  objectHeight = bestPoint.z;
  objectNormal = top.normal;
  standOn = top.handle;
  carriedVelocity = top.velocity;
  // Where the machine itself stands, at the support's height: riding keeps it where it is on
  // the object. The contact point can lie a good way off (another object's point, or the
  // support taken in from a wall), and riding from there would put the machine there.
  localContactPoint = Vector3{position.x, position.y, bestPoint.z};
  localDirection = Vector3{1.0f, 0.0f, 0.0f};
  // In the object's own frame when it can still be reached, so the machine rides it.
  CResource* r = nullptr;
  if (theObjectManager && top.handle && theObjectManager->acquireResource(standOn, &r) && r) {
    if (auto* object = dynamic_cast<CGameObject*>(r)) {
      Vector3 origin;
      if (object->GetCurrentPosition(origin)) localContactPoint = localContactPoint - origin;
    }
  }
}

void CVadadGroundContact::addSide(const Vector3& normal, const Vector3& toMachine) {
  Vector3 side{normal.x, normal.y, 0.0f};
  const float length = side.length();
  // A side seen from straight above or below has no level direction to hold the machine by.
  if (length < MIN_SIDE_LEVEL) return;
  side = side * (1.0f / length);
  if (side.x * toMachine.x + side.y * toMachine.y < 0.0f) side = -side;
  sides[NumSides++] = side;
}

Vector3 CVadadGroundContact::keepOutside(const Vector3& displacement) const {
  Vector3 kept = displacement;
  // Taken out of one side, a step may turn into another (a corner): a few rounds settle it.
  for (int round = 0; round < SIDE_ROUNDS; ++round) {
    bool changed = false;
    for (int i = 0; i < NumSides; ++i) {
      const float into = kept.x * sides[i].x + kept.y * sides[i].y;
      if (into >= 0.0f) continue;
      kept.x -= sides[i].x * into;
      kept.y -= sides[i].y * into;
      changed = true;
    }
    if (!changed) break;
  }
  return kept;
}

bool CVadadGroundContact::isRammedBy(const Contact& c, const Vector3& position) const {
  // Beside the machine, an object driving into it: its side or front, however it slopes,
  // pushes the machine; it is not ground to stand on and ride.
  const float dx = position.x - c.point.x, dy = position.y - c.point.y;
  const float apart = std::sqrt(dx * dx + dy * dy);
  if (apart <= size[0] || apart <= 0.0f) return false;  // under it
  const float towards = (c.velocity.x * dx + c.velocity.y * dy) / apart;
  return towards > RAM_SPEED;
}

bool CVadadGroundContact::surfaceTest(const Vector3& direction, Vector3* outNormal, Vector3* outDirection) const {
  if (state != 1) return false;
  const Vector3 n = objectNormal;
  const Vector3 along = direction - n * direction.dot(n);
  if (along.lengthSquared() <= 1e-12f) return false;
  *outNormal = n;
  if (outDirection) *outDirection = along;
  return true;
}
