// Element_PROJECTILE on a fired element: launch (life, spin, collision shape, physics particle,
// explosion sphere, model), the controller-driven flight, the expiry sequence with its own-team
// wait and expiry callback, explosion damage and the model's fade.
#include "weapons/ElementKinds.h"

#include "Fenwold/hud/HudTargetCursors.h"
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/CollisionSphere.h"
#include "GameObjects/PhysicsObject.h"
#include "R3Adudez/ModelInst.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "weapons/ElementController.h"
#include "weapons/ElementDrawData.h"
#include "weapons/ElementSteering.h"
#include "weapons/ExpireEffect.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponElement.h"
#include "weapons/WeaponElementModel.h"

#include <algorithm>

namespace {
constexpr std::uint32_t PROJECTILE_ELEMENT_COLLISION_MANAGER = 0x81000000;
constexpr std::uint32_t PHYSICS_MANAGER = 0x82000000;

// A random number from 0 to 1, both ends included, given that crt::rand yields 0 to 32767.
float draw() { return static_cast<float>(crt::rand()) / 32767.0f; }

// Creates a named object through the given manager and returns it as a T. Null means that there is
// no object manager, that creating or acquiring failed, or that the object is of another type.
template <typename T>
T* make(std::uint32_t manager, const char* name, std::uint32_t* handle) {
  CResource* r = nullptr;
  if (!theObjectManager || !theObjectManager->instantiateByName(manager, name, handle)) return nullptr;
  if (!theObjectManager->acquireResource(*handle, &r) || !r) return nullptr;
  return dynamic_cast<T*>(r);
}

// The same for an object that already exists; handle 0 is no object.
template <typename T>
T* projectileElementAcquireAs(std::uint32_t handle) {
  CResource* r = nullptr;
  if (!handle || !theObjectManager || !theObjectManager->acquireResource(handle, &r) || !r) return nullptr;
  return dynamic_cast<T*>(r);
}

// Reports a failed assertion; callers still return false themselves, so a launch also fails
// properly if the report comes back.
void failed() { assertFailed("0", __FILE__, __LINE__); }

// Ready for a fresh contact partner: no force, no velocity, gravity not yet applied.
void preparePhysics(CPhysicsObject* p, CCollisionObject* shape, float tangential, float bounce, const Vector3& gravity) {
  p->collisionObject = shape;
  // Taken from the shape, so the shape's position must be set before this call. For a ray that is
  // the previous position, not the current one.
  p->position = shape->position;
  p->tangentialFactor = tangential;
  p->bounceFactor = bounce;
  p->clearForces();
  p->gravityApplied = 0;
  p->gravity = gravity;
}

}  // namespace

// Sets up one flight in d. It returns false when the model, collision shape, physics particle or
// ground body cannot be had; a missing explosion sphere is tolerated. The shape has to exist
// before the physics set-up, which is handed it.
bool Element_PROJECTILE::initialiseElement(ElementDrawData* d, const Vector3* angles, const float* launcherSpeed,
                                           WeaponElement* e, const float* shotSpeed) {
  auto* p = static_cast<ProjectileDrawData*>(d);
  d->expireFinished = false;
  d->randomSpin = true;
  // The random part is cut to a whole number and then the minimum is added: limits of 1000 and
  // 2000 give 1000 for a draw of 0 and 2000 for a draw of 1.
  d->expiryTime = static_cast<std::uint32_t>(
                      draw() * (static_cast<float>(ExpireOnTimeMax) - static_cast<float>(ExpireOnTimeMin))) +
                  ExpireOnTimeMin;
  d->expiryDistance =
      static_cast<std::uint32_t>(ExpireOnDistanceMin + draw() * (ExpireOnDistanceMax - ExpireOnDistanceMin));
  d->switchOnTime = 0;
  if (ElementTargeting* t = getTargeting(); t && (t->switchOnTimeMin > 0 || t->switchOnTimeMax > 0))
    d->switchOnTime = static_cast<std::uint32_t>(
                          draw() * (static_cast<float>(t->switchOnTimeMax) - static_cast<float>(t->switchOnTimeMin))) +
                      t->switchOnTimeMin;
  d->scale = Vector3(1.0f, 1.0f, 1.0f);
  if (!instantiateElementModel(modelTypeId, d)) return false;

  // A shot launched below the ground starts just above it.
  float ground = 0.0f;
  Vector3 normal;
  if (CAIMap* map = getWorldMgr()->getAIMap();
      map && map->getHeightIfInside(d->launchPosition.x, d->launchPosition.y, &ground, &normal) &&
      ground > d->launchPosition.z)
    d->launchPosition.z = ground + 2.0f;

  // Copied only after the ground correction, so both positions start from the corrected point and
  // the first step's length does not include the lift.
  d->position = d->launchPosition;
  d->previousPosition = d->launchPosition;
  p->roll = angles->x;
  p->pitch = angles->y;
  p->yaw = angles->z;
  // moveElement multiplies these rates by the age, hence the factor: a value of 2 becomes 0.002,
  // which makes an angle of 2 at age 1000.
  p->spinRates.x = (ModelRotationMin.x + draw() * (ModelRotationMax.x - ModelRotationMin.x)) * 0.001f;
  p->spinRates.y = (ModelRotationMin.y + draw() * (ModelRotationMax.y - ModelRotationMin.y)) * 0.001f;
  p->spinRates.z = (ModelRotationMin.z + draw() * (ModelRotationMax.z - ModelRotationMin.z)) * 0.001f;
  p->spinAngles = Vector3();
  if (launchOrientationGiven)
    d->orientation = givenLaunchOrientation;
  else
    eulerZYXToMatrix(p->yaw, -p->pitch, p->roll, d->orientation);
  p->launchSpeed = *launcherSpeed;

  std::uint32_t handle = 0;
  CCollisionObject* shape = nullptr;
  if (collisionPrimitive == PRIMITIVE_CYLINDER) {
    if (auto* cylinder = make<CCollisionCylinder>(PROJECTILE_ELEMENT_COLLISION_MANAGER, "CollisionCylinder", &handle)) {
      // The shape keeps pointers into d and so follows the flight without being updated; d must
      // not move while the shape is in use.
      cylinder->position = &d->position;
      cylinder->orientation = &d->orientation;
      cylinder->offset = CollisionCylinderOffset;
      cylinder->radius = CollisionRadius;
      cylinder->height = CollisionMinLength;
      shape = cylinder;
    }
  } else if (collisionPrimitive == PRIMITIVE_SPHERE) {
    if (auto* sphere = make<CCollisionSphere>(PROJECTILE_ELEMENT_COLLISION_MANAGER, "CollisionSphere", &handle)) {
      sphere->position = &d->position;
      sphere->orientation = &d->orientation;
      sphere->radius = CollisionRadius;
      shape = sphere;
    }
  } else if (auto* ray = make<CCollisionRay>(PROJECTILE_ELEMENT_COLLISION_MANAGER, "CollisionFiniteRay", &handle)) {
    // The ray covers the last step, from the previous position.
    ray->position = &d->previousPosition;
    ray->direction = &d->direction;
    ray->length = CollisionMinLength;
    shape = ray;
  }
  if (!shape) {
    failed();
    return false;
  }
  e->d_pCollisionObject = shape;
  d->collisionObject = shape;

  // The kind is checked first because the static_cast to ParticleController relies on it.
  if (controller && controller->kind == ElementController::Controller_PARTICLE) {
    auto* c = static_cast<weapons::ParticleController*>(controller);
    auto* particle = make<CPhysicsParticle>(PHYSICS_MANAGER, "PhysicsParticle", &d->physicsHandle);
    if (!particle) {
      failed();
      return false;
    }
    preparePhysics(particle, shape, c->friction, c->coeffRestitution, c->gravityForce);
    particle->mass = c->mass;
    particle->inverseMass = 1.0f / c->mass;
    e->d_pPhysicsObject = particle;
    // Comes after preparePhysics, which resets the particle's motion. The launcher's speed is
    // added to the shot's: 100 and 20 give 120 along the direction.
    particle->addVelocity(d->direction * (*shotSpeed + *launcherSpeed));
  }
  d->targetHandle = controller ? controller->nextAimedAtObject() : 0;

  // This body is not created here but looked up by the weapon system's handle, then set up for
  // contact with the new shape. d keeps the handle only.
  auto* ground_body = projectileElementAcquireAs<CPhysicsObject>(weaponSystemPhysicsHandle());
  if (!ground_body) {
    failed();
    return false;
  }
  preparePhysics(ground_body, shape, 1.0f, 1.0f, getGlobalGravity());
  d->groundBodyHandle = weaponSystemPhysicsHandle();

  // isExpired reads this flag to decide whether touching the ground ends the flight. It sits on
  // the controller, not on d, and depends only on the expire effect.
  if (controller) controller->groundCheck = expireEffect && expireEffect->expireOnGroundContact;
  if (expireEffect && dynamic_cast<ExplodeExpireEffect*>(expireEffect)) {
    // No sphere: the element keeps its own shape while it explodes.
    if (auto* sphere = make<CCollisionSphere>(PROJECTILE_ELEMENT_COLLISION_MANAGER, "CollisionSphere", &handle)) {
      // Centred on the contact point, not on the element, so the blast stays where the flight
      // ended. The radius starts at 0.
      sphere->position = &d->contactPoint;
      sphere->orientation = &d->orientation;
      sphere->radius = 0.0f;
      d->ExplosionObj = sphere;
    }
  }
  return true;
}

// Advances one step, then fits the shape and orientation to it. The old position is saved before
// the controller moves the element, because the ray starts there and the step length is measured
// from it.
void Element_PROJECTILE::moveElement(ElementDrawData* d, std::uint32_t age, CCollisionObject* collision) {
  auto* p = static_cast<ProjectileDrawData*>(d);
  d->previousPosition = d->position;
  // An element that halts on expiry stays put from the moment it is stopped or expired.
  const bool halted = expireEffect && expireEffect->haltOnExpire && (d->stopped || d->expired);
  if (!halted && controller) {
    d->position = controller->move(d, age);
    if (d->soundHandle) flightSound.move(d->soundHandle, d->position, d->direction * d->speed);
  }
  // The shape spans the whole step so that a fast element does not skip over things: with a
  // minimum of 10, a step of 30 gives 30 and a step of 5 gives 10.
  const float length = std::max((d->previousPosition - d->position).length(), CollisionMinLength);
  if (collision && collision->getType() == CCollisionObject::COLLISION_FINITE_RAY)
    static_cast<CCollisionRay*>(collision)->length = length;
  else if (collision && collision->getType() == CCollisionObject::COLLISION_CYLINDER)
    static_cast<CCollisionCylinder*>(collision)->height = length;

  // Computed from the total age rather than added up per step, so uneven steps do not change the
  // spin.
  if (d->randomSpin) p->spinAngles = p->spinRates * static_cast<float>(age);
  const Vector3& spin = p->spinAngles;
  // A given orientation is a matrix, so the spin is multiplied onto it; otherwise the spin is
  // added to the launch angles.
  if (launchOrientationGiven) {
    Matrix3x3 s;
    eulerZYXToMatrix(spin.z, spin.y, spin.x, s);
    d->orientation = givenLaunchOrientation.multiply(s);
  } else {
    eulerZYXToMatrix(p->yaw + spin.z, spin.y - p->pitch, p->roll + spin.x, d->orientation);
  }
}

// The target is updated before the hit test, which then judges the current one. isExpired acts on
// the result in targetHit.
void Element_PROJECTILE::checkCollisions(ElementDrawData* d, std::uint32_t) {
  ElementTargeting* targeting = getTargeting();
  updateSteeringTarget(targeting, d);
  d->targetHit = hasSteeringHitTarget(targeting, d);
}

namespace {
// Returns true to carry on and false once a teammate is known; the first test makes any further
// call do nothing. The context must be the WeaponElementDef that runs the search.
bool teamObjectCallback(std::uint32_t handle, std::int32_t, Vector3, void* context) {
  auto* e = static_cast<WeaponElementDef*>(context);
  if (e->teamObjectFound) return false;
  CGameObject* object = projectileElementAcquireAs<CGameObject>(handle);
  if (!object) return true;
  // Disabled objects do not hold up the blast.
  if (object->d_enabled && object->d_team == e->ownerTeam) {
    e->teamObjectFound = true;
    return false;
  }
  return true;
}
}  // namespace

bool WeaponElementDef::findTeamObjectNear(const Vector3&, float radius, std::uint32_t ownHandle) {
  auto* self = projectileElementAcquireAs<CGameObject>(ownHandle);
  if (!self) return false;
  // The callback reports through this member, so it is reset before each search.
  teamObjectFound = false;
  if (CTreeInterface* tree = getWorldMgr()->getTree())
    tree->forEachObjectNear(theObjectManager, self, radius, teamObjectCallback, this);
  return teamObjectFound;
}

// More than a query: the first call that finds the flight over also starts the expiry, and later
// calls drive the effects. It returns true only when both the expiry and its effects have
// finished, so it has to be called every step until then.
bool Element_PROJECTILE::isExpired(std::uint32_t age, ElementDrawData* d) {
  const bool groundEnds = d->groundContact && controller && controller->groundCheck;
  const bool reached = d->targetHit || d->distanceTravelled > d->expiryDistance || age > d->expiryTime;
  if (!groundEnds && !reached && !d->stopped && !d->expired) return false;
  if (!d->expired) {
    // A flight that ended by target, distance or time has its contact point set to where it is
    // now; one ended by the ground keeps the ground contact.
    if (reached && !groundEnds) d->contactPoint = d->position;
    // Returning here leaves d->expired unset, so the whole test is repeated at the next call until
    // no teammate is near.
    if (expireEffect && expireEffect->ensureTeamSafety) {
      // Wait while a teammate would be caught in the blast.
      if (findTeamObjectNear(d->position, expireEffect->getMaxRadius(), d->selfHandle)) return false;
      d->expiryTime = age;
    }
    // Only element 0 reports, so a shot of several elements does not report once for each, and an
    // element whose model fades out does not report.
    if (expiryCallback && elementIndex == 0 && !FadeOutModel) {
      ExpiryRecord record{};
      record.position = d->position;
      for (int i = 0; i < 9; ++i) record.orientation[i] = d->orientation.M[i];
      record.modelTypeId = modelTypeId;
      record.value = expiryCallbackValue;
      record.groundContact = d->groundContact ? 1u : 0u;
      expiryCallback(&record);
    }
    d->expiryStartTime = age;
    if (expireEffect) {
      expireEffect->startExpireEffects(d);
      if (expireEffect->hasRumble) addActiveRumble(&expireEffect->rumble);
    }
    d->expireEffectsFinished = false;
    // The lock on a target that survives the hit would otherwise stay on the HUD.
    if (d->targetHandle) {
      RemoveTargetCursorFromMainHud(d->targetHandle);
      RemoveTargetCursorFromAllHuds(d->targetHandle);
    }
  }
  if (d->soundHandle) flightSound.stop(d->soundHandle);
  // Zeroed so that the sound is stopped once and moveElement no longer moves it.
  d->soundHandle = 0;
  d->expired = true;
  // Setting both flags also keeps the two lines below from using the null expireEffect.
  if (!expireEffect) {
    d->expireFinished = true;
    d->expireEffectsFinished = true;
  }
  if (!d->expireFinished) expireEffect->update(age, d);
  if (!d->expireEffectsFinished) d->expireEffectsFinished = expireEffect->updateExpireEffects(age, d);
  return d->expireFinished && d->expireEffectsFinished;
}

// Damage is available from the moment the element is stopped or expired until expireFinished is
// set. The fraction is dropped: a multiplier of 1.5 on 25 gives 37.
bool Element_PROJECTILE::getExpiryDamage(ElementDrawData* d, std::uint32_t, float* damageOut) {
  if (d->expireFinished || (!d->expired && !d->stopped)) return false;
  *damageOut = static_cast<float>(static_cast<std::int32_t>(trigger.getChargeMultiplier() * damage.MaxDamageValue));
  return true;
}

// Without an expire effect the answer is false.
bool Element_PROJECTILE::stopsOnContact() { return expireEffect && expireEffect->expireOnContact; }

// Here BeginFadeOut is the start and FadeOutDuration the length, unlike in Element_INSTANT. With
// 1000 and 500, age 1250 gives f = 0.5 and alpha 127. A length of 0 makes the model vanish as soon
// as the start has passed.
std::int32_t Element_PROJECTILE::modelAlphaAt(std::uint32_t age) const {
  if (!FadeOutModel || age <= BeginFadeOut) return 255;
  float f = FadeOutDuration ? static_cast<float>(age - BeginFadeOut) / static_cast<float>(FadeOutDuration) : 1.0f;
  if (f > 1.0f) f = 1.0f;
  return static_cast<std::int32_t>((1.0f - f) * 255.0f);
}

// The model disappears as soon as the element is stopped or expired, even while its effects still
// run.
void Element_PROJECTILE::renderElement(ElementDrawData* d) {
  if (d->stopped || d->expired || !d->modelInstance) return;
  d->modelInstance->alpha = static_cast<std::uint8_t>(modelAlphaAt(d->elementAge));
  drawElementModel(d);
}
