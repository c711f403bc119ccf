#pragma once
// ElementDrawData: the state of one fired element in flight, a plain record from the
// medium pool. The definition that fired it allocates and fills it; its controller,
// targeting and expire effect read and write it. The projectile form adds the model's
// angles and spin and the launcher's speed.
#include "utility/vectormath.h"
#include "weapons/WeaponLimits.h"
#include "weapons/WeaponMemory.h"

#include <cstdint>

class CCollisionObject;
class CModelInst;

struct ElementDrawData {
  Vector3 launchPosition;
  Vector3 position;
  Vector3 direction;  // blended by the controllers, so not always of unit length
  Vector3 scale;
  Matrix3x3 orientation;
  Vector3 previousPosition;
  Vector3 launchDirection;
  Vector3 shotOffset;
  Vector3 targetPoint;
  float speed;
  float renderFactor;
  std::uint32_t targetHandle;
  std::uint32_t selfHandle;
  std::uint32_t groundBodyHandle;
  std::uint32_t physicsHandle;
  CCollisionObject* collisionObject;
  CCollisionObject* ExplosionObj;
  std::uint32_t expiryTime;
  std::uint32_t switchOnTime;
  std::uint32_t expiryStartTime;
  std::uint32_t elementAge;
  std::uint32_t expiryDistance;
  std::uint32_t distanceTravelled;
  bool expireFinished;
  bool expired;
  bool expireEffectsFinished;
  bool stopped;
  bool groundContact;
  float explosionRadius;
  std::uint32_t expireEffectHandles[MAX_WEAPON_PARTICLES];
  std::uint32_t expireEffectAges[MAX_WEAPON_PARTICLES];
  std::uint16_t expireLights[MAX_WEAPON_PARTICLES];
  std::uint32_t elementEffectHandles[MAX_WEAPON_PARTICLES];
  std::uint16_t elementLights[MAX_WEAPON_PARTICLES];
  std::uint32_t contactEffect;
  std::uint16_t contactLight;
  std::uint32_t contactSurface;
  std::uint32_t contactStartTime;
  bool hitThisStep;
  Vector3 contactDirection;
  Vector3 contactNormal;
  std::uint32_t hitObjectHandle;
  Vector3 contactPoint;
  Vector3* trailPoints;
  CModelInst* modelInstance;
  std::uint32_t modelHandle;
  std::int32_t soundHandle;
  bool targetHit;
  bool randomSpin;
  bool distanceLimitReached;
  bool firstContact;
};

struct ProjectileDrawData : ElementDrawData {
  float pitch;
  float yaw;
  Vector3 spinRates;
  Vector3 spinAngles;
  float launchSpeed;
  float roll;  // of the launch angles, kept for the model's orientation
};
