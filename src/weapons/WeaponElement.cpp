// The fired-element game object: initialise, the step's update and animate, contacts and hits,
// the element effects and trail, the team rules and destruction.
#include "weapons/WeaponElement.h"

#include "Effects/CEffect.h"
#include "Fenwold/hud/HudTargetCursors.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/GameEffect.h"
#include "GameObjects/PhysicsObject.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "ai/AnimalTypes.h"
#include "ai/Component.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "utility/vectormath.h"
#include "utility/Assert.h"
#include "weapons/ElementController.h"
#include "weapons/ElementDrawData.h"
#include "weapons/ElementTargeting.h"
#include "weapons/ExpireEffect.h"
#include "weapons/WeaponEffectObjects.h"
#include "weapons/WeaponElementDef.h"

#include <cstdarg>
#include <new>

namespace {

// Carries one fired shot from its argument list to its destruction, leaving flight rules to the
// definition and keeping the changing state in the draw data. In a step, update tests collisions,
// the contact callbacks record a hit through registerHit, and animate then moves the shot,
// refreshes its effects, checks expiry and clears the hit flags. contactDamage is shared along
// this path: initialise sets it, update zeroes it once expiry has finished, and registerHit and
// animate recompute it. The destructor undoes what initialise took, so a new resource needs a
// matching release there.
constexpr std::uint32_t TREE_CLUMP = 0x01000003;
constexpr std::uint32_t WATER = 0x01000007;
// The one animal kind whose contacts with a fired element are not hits.
constexpr std::uint32_t RAPTOR = 0x02000003;

// Gives null for handle 0, a missing manager, a failed lookup or a resource that is not a game
// object. Callers have to test the result, because an owner or target can be gone before the shot
// is.
CGameObject* acquireObject(std::uint32_t handle) {
  CResource* r = nullptr;
  if (!handle || !theObjectManager || !theObjectManager->acquireResource(handle, &r) || !r) return nullptr;
  return dynamic_cast<CGameObject*>(r);
}

bool damageEnabled() { return getWorldMgr()->isDamageEnabled(); }

// Registered when the weapons library is linked in, for programs that fire without the game's
// start-up; the start-up's registerGameObjectClasses gives it to the factory with the others.
const bool s_registered = WeaponElement::registerWithFactory();

}  // namespace

WeaponElement::WeaponElement() { d_typeId = TYPE_ID; }

bool WeaponElement::registerWithFactory() {
  return CSampleObjectResourceManager::setConstructor(
      TYPE_ID, sizeof(WeaponElement), [](void* block, std::uint32_t) -> CGameObject* { return new (block) WeaponElement; });
}

// Both contact callbacks filter through this test, so a type added here starts registering hits by
// either route. The animal range includes both its ends.
bool WeaponElement::registersHitsOn(std::uint32_t type) {
  if (type == TREE_CLUMP || type == WATER || type == COMPONENT_GENERIC_STATIC) return true;
  return type >= ANIMAL_TYPE_FIRST && type <= ANIMAL_TYPE_LAST && type != RAPTOR;
}

bool WeaponElement::isStopped() const { return drawData && drawData->stopped; }

bool WeaponElement::showsOnRadar() const { return definition && definition->ShowOnRadar != 0; }

// --- life cycle ---

bool WeaponElement::initialise(std::uint32_t ownerHandle, std::va_list* args) {
  CGameObject::initialise(ownerHandle, args);
  // The arguments are untyped, so their order and pointer types must match the caller exactly.
  // Every one is a pointer, the two speeds included; passing a float by value would make this and
  // later reads undefined.
  definition = va_arg(*args, WeaponElementDef*);
  const Vector3* launch = va_arg(*args, Vector3*);
  const Vector3* direction = va_arg(*args, Vector3*);
  const Vector3* angles = va_arg(*args, Vector3*);
  const Vector3* offset = va_arg(*args, Vector3*);
  const float* launcherSpeed = va_arg(*args, float*);
  const float* shotSpeed = va_arg(*args, float*);
  if (!definition) return false;
  definition->addReference();
  resourceCost = definition->ElementResourceCost;
  // The amount added is remembered in resourceCost so that the destructor subtracts the same
  // figure, whatever the definition says by then.
  getWorldMgr()->d_totalWeaponElementCost += resourceCost;

  if (!definition->createDrawData(&drawData) || !drawData) {
    assertFailedMsg("Failed to allocate WeaponManagedMemory", "ret", __FILE__, __LINE__);
    // Nothing to fly with: the element is refused and never entered.
    drawData = nullptr;
    getWorldMgr()->d_totalWeaponElementCost -= resourceCost;
    // Zeroing the cost and clearing the definition keep the destructor from undoing them twice.
    // With a cost of 5 the world total goes up 5 and down 5 here, and the destructor then
    // subtracts 0.
    resourceCost = 0;
    definition->release();
    definition = nullptr;
    return false;
  }
  ElementDrawData* d = drawData;
  d->launchPosition = *launch;
  d->direction = *direction;
  d->launchDirection = *direction;
  d->shotOffset = *offset;
  d->selfHandle = getResourceHandle();
  d_ownerHandle = ownerHandle;
  // The launch values are stored before this call, which receives the same block. The effects and
  // flight sound started below read d->position, which is not set in this function, so they have
  // to come after it.
  definition->initialiseElement(d, angles, launcherSpeed, this, shotSpeed);

  d_enabled = true;
  d_health = 1;
  // The cast drops the fraction: an impact damage of 25 at a charge multiplier of 0.5 gives 12.
  contactDamage = static_cast<std::int32_t>(definition->damage.ImpactDamage * definition->trigger.getChargeMultiplier());
  d_collisionFlags.d_alwaysMoving = true;
  CGameObject* owner = acquireObject(ownerHandle);
  // A shot whose owner cannot be found gets team 2, and canDamage compares against that value.
  d_team = owner ? owner->d_team : 2;

  startElementEffects();
  d->soundHandle = definition->flightSound.play(d->position);
  return true;
}

WeaponElement::~WeaponElement() {
  if (drawData && drawData->targetHandle && definition && definition->getTargeting() &&
      definition->getTargeting()->kind == ElementTargeting::Targeting_GAMEOBJECT) {
    // Its lock ends with the element.
    RemoveTargetCursorFromMainHud(drawData->targetHandle);
    // Both removals are needed because the two aiming paths differ: aimAndUpdate adds its cursors
    // to all HUDs, the secondary trigger to the main one.
    RemoveTargetCursorFromAllHuds(drawData->targetHandle);
  }
  getWorldMgr()->d_totalWeaponElementCost -= resourceCost;
  resourceCost = 0;
  ElementDrawData* d = drawData;
  if (theObjectManager) {
    if (d_pPhysicsObject) theObjectManager->releaseResource(d_pPhysicsObject->getResourceHandle());
    // After an explosion animate has pointed d_pCollisionObject at ExplosionObj, so the element's
    // own shape is taken from the draw data. Releasing d_pCollisionObject instead would release
    // the explosion sphere twice and the original shape not at all.
    CCollisionObject* own = d ? d->collisionObject : d_pCollisionObject;
    if (own) theObjectManager->releaseResource(own->getResourceHandle());
    if (d && d->ExplosionObj) theObjectManager->releaseResource(d->ExplosionObj->getResourceHandle());
  }
  d_pPhysicsObject = nullptr;
  d_pCollisionObject = nullptr;
  if (d) {
    // Effects are stopped before the trail buffer is freed below, because stopElementEffect
    // detaches them from it. The other order would leave a live effect pointing at freed memory.
    for (std::int32_t i = 0; i < MAX_WEAPON_PARTICLES; ++i) {
      stopElementEffect(i);
      if (IsLightEffectValid(d->elementLights[i])) DestroyLightEffect(d->elementLights[i], false);
      d->elementLights[i] = NO_LIGHT_EFFECT;
    }
    if (definition && definition->expireEffect) definition->expireEffect->destroyExpireLights(d);
    if (d->trailPoints)
      WeaponSystemMemoryManager::free(weapon_memory::TRAIL_BUFFER, sizeof(Vector3) * MAX_TRAIL_POINTS, d->trailPoints);
    d->trailPoints = nullptr;
    if (CParticleSystemEffect* contact = acquireEffectObject(d->contactEffect)) contact->release();
    d->contactEffect = 0;
    if (d->modelHandle && theObjectManager) theObjectManager->releaseResource(d->modelHandle);
    if (definition) definition->destroyDrawData(d);
    drawData = nullptr;
  }
  // The definition's reference goes last, since destroying the expire lights and the draw data
  // still calls into it.
  if (definition) definition->release();
  definition = nullptr;
}

// --- element effects ---

void WeaponElement::placeEffect(std::int32_t i, Vector3* position, Matrix3x3* orientation) const {
  const WeaponParticleEffect* record = definition->elementParticles.effects[i];
  // Identity fixes the effect's axes to the world, but its offset from the element still turns
  // with the element's orientation.
  if (definition->elementParticles.getUseIdentity(i))
    orientation->setIdentity();
  else
    *orientation = record->rotation.multiply(drawData->orientation);
  *position = drawData->position + record->offset.multiplyByMatrix(drawData->orientation);
}

void WeaponElement::startElementEffects() {
  ElementDrawData* d = drawData;
  WeaponParticles& table = definition->elementParticles;
  for (std::int32_t i = 0; i < table.TotalEffects && i < MAX_WEAPON_PARTICLES; ++i) {
    d->elementLights[i] = NO_LIGHT_EFFECT;
    LightEffectProperties light;
    if (table.getLight(i, &light)) {
      light.position = d->position;
      light.direction = light.direction.multiplyByMatrix(d->orientation);
      if (CreateLightEffect(light, &d->elementLights[i]))
        SetLightEffectOn(d->elementLights[i], true);
      else
        d->elementLights[i] = NO_LIGHT_EFFECT;
    }
    d->elementEffectHandles[i] = 0;
    if (theObjectManager && theObjectManager->instantiateByTypeId(EFFECT_OBJECT_MANAGER, table.effects[i]->effectTypeId,
                                                                  &d->elementEffectHandles[i])) {
      if (CParticleSystemEffect* effect = acquireEffectObject(d->elementEffectHandles[i])) {
        Vector3 at;
        Matrix3x3 orientation;
        placeEffect(i, &at, &orientation);
        // An effect that will not start is released at once and its handle zeroed, so the later
        // per-step updates pass over it. Its light and sound are kept.
        if (!effect->start(at, orientation, nullptr)) {
          theObjectManager->releaseResource(d->elementEffectHandles[i]);
          d->elementEffectHandles[i] = 0;
        } else {
          const auto n = static_cast<std::int32_t>(table.effects[i]->trailPoints);
          // A trail point count of 0 or above MAX_TRAIL_POINTS leaves the effect running without a
          // trail.
          if (followsTrailPoints(effect) && n > 0 && n <= MAX_TRAIL_POINTS) {
            // One buffer serves every trail effect of the element: the first to need it allocates
            // it, and later ones share the same points.
            if (!d->trailPoints)
              d->trailPoints = static_cast<Vector3*>(
                  WeaponSystemMemoryManager::allocate(weapon_memory::TRAIL_BUFFER, sizeof(Vector3) * MAX_TRAIL_POINTS));
            if (!d->trailPoints) {
              assertFailedMsg("Failed to setup trail buffer for element trail particle effect", "ret", __FILE__,
                              __LINE__);
            } else {
              // Collapsing the points onto the element gives the effect defined positions until
              // updateTrailPoints first runs. That function rewrites the buffer in place without
              // calling SetFollowPoints again, so the address must stay the same for the whole
              // flight.
              for (std::int32_t k = 0; k < MAX_TRAIL_POINTS; ++k) d->trailPoints[k] = d->position;
              effect->getLiveEffect()->SetFollowPoints(n, d->trailPoints);
            }
          }
        }
      } else {
        d->elementEffectHandles[i] = 0;
      }
    } else {
      d->elementEffectHandles[i] = 0;
    }
    table.effects[i]->sound.play(d->position);
  }
}

void WeaponElement::stopElementEffect(std::int32_t i) {
  ElementDrawData* d = drawData;
  if (CParticleSystemEffect* effect = acquireEffectObject(d->elementEffectHandles[i])) {
    if (followsTrailPoints(effect)) effect->getLiveEffect()->SetFollowPoints(0, nullptr);
    effect->reset();
    effect->turnOff();
    effect->release();
  }
  // With the handle at 0 a repeated call finds no effect and does nothing. This matters because
  // updateElementEffects calls here on every step after expiry, and the destructor calls once
  // more.
  d->elementEffectHandles[i] = 0;
}

void WeaponElement::updateElementEffects() {
  ElementDrawData* d = drawData;
  const WeaponParticles& table = definition->elementParticles;
  for (std::int32_t i = 0; i < table.TotalEffects && i < MAX_WEAPON_PARTICLES; ++i) {
    if (!d->expired) {
      if (CParticleSystemEffect* effect = acquireEffectObject(d->elementEffectHandles[i])) {
        Vector3 at;
        Matrix3x3 orientation;
        placeEffect(i, &at, &orientation);
        effect->setPositionAndOrientation(at, orientation);
      }
      LightEffectProperties light;
      // The properties are read back first so that writing them changes the position and keeps the
      // rest, including the direction set at launch.
      if (d->elementLights[i] != NO_LIGHT_EFFECT && GetLightEffectProperties(d->elementLights[i], &light)) {
        light.position = d->position;
        SetLightEffectProperties(d->elementLights[i], light);
      }
      continue;
    }
    stopElementEffect(i);
    if (d->elementLights[i] != NO_LIGHT_EFFECT) SetLightEffectOn(d->elementLights[i], false);
  }
}

void WeaponElement::updateTrailPoints() {
  ElementDrawData* d = drawData;
  // Without a model the points keep their last values. The caller has already checked that the
  // trail buffer exists.
  if (!d->modelInstance || !d->modelInstance->model) return;
  const CModelElement* root = d->modelInstance->model->GetRootLodModel(0);
  if (!root) return;
  TCascadedNode placement;
  placement.rotation = d->orientation;
  placement.translation = d->position;
  placement.scale = Vector3(1.0f, 1.0f, 1.0f);
  std::int32_t k = 0;
  // Each child of the root model supplies one point in sibling order. With 3 children, entries 0
  // to 2 follow the element and later ones stay where startElementEffects put them.
  for (const CModelElement* e = root->firstChild; e && k < MAX_TRAIL_POINTS; e = e->nextSibling) {
    TCascadedNode world;
    combineTransforms(e->local, placement, &world);
    d->trailPoints[k++] = world.translation;
  }
}

// --- the step ---

void WeaponElement::update(std::uint32_t stepMs) {
  ElementDrawData* d = drawData;
  if (!d) return;
  if (d->expireFinished) contactDamage = 0;
  // The speed is cleared before checkCollisions receives the draw data, so an expired or stopped
  // element is tested with speed 0.
  if (d->expired || d->stopped) d->speed = 0.0f;
  definition->checkCollisions(d, stepMs);
  if (definition->controller) definition->controller->checkGroundContact(d);
}

bool WeaponElement::animate(std::uint32_t stepMs) {
  ElementDrawData* d = drawData;
  if (!d) return false;
  // Movement uses the age from before this step and expiry the age after it: with 16 ms steps the
  // first call moves at age 0 and tests expiry at 16. The trail and effects follow the move so
  // that they are placed at the new position.
  definition->moveElement(d, age, d_pCollisionObject);
  if (d->trailPoints) updateTrailPoints();
  updateElementEffects();
  age += stepMs;
  d->elementAge = age;
  // Deletion is queued rather than immediate, and the rest of this function goes on using the draw
  // data.
  if (definition->isExpired(age, d) && theObjectManager) theObjectManager->queueDelete(this);
  definition->updateContactEffects(d, age, d_collisionFlags.d_collidable);

  float damage = damageEnabled() ? static_cast<float>(contactDamage) : 0.0f;
  float radius = 0.0f;
  std::uint32_t growth = 0;
  // getExpiryDamage is evaluated first and may change damage even when the later conditions fail,
  // so the value stored below can differ without any change of shape.
  if (definition->getExpiryDamage(d, age, &damage) && definition->expireEffect &&
      definition->expireEffect->getExplosionParameters(&radius, &growth)) {
    if (!d->ExplosionObj) {
      assertFailedMsg("Attempt to switch to an initialised collision sphere for explosion effect",
                      "this->ElementDrawData->ExplosionObj!=NULL", __FILE__, __LINE__);
    } else {
      // From here on contacts are tested against the explosion sphere. Its world transform is
      // refreshed at once because it has only now become the active shape.
      d_pCollisionObject = d->ExplosionObj;
      d_pCollisionObject->updateWorldTransform();
    }
  }
  contactDamage = static_cast<std::int32_t>(damage);

  std::uint8_t collidable = d_collisionFlags.d_collidable ? 1 : 0;
  definition->limitCollision(d, &collidable);
  d_collisionFlags.d_collidable = collidable != 0;
  // Contacts run before animate, so the flags they set last through the calls above and are
  // cleared here for the next step. Clearing them earlier would hide the hit from those calls.
  d->hitThisStep = false;
  d->groundContact = false;
  d->renderFactor = 1.0f;
  return true;
}

void WeaponElement::render() {
  if (drawData) definition->renderElement(drawData);
}

void WeaponElement::reportKill(CGameObject* victim) {
  if (CGameObject* owner = acquireObject(d_ownerHandle)) getWorldMgr()->reportKill(victim, owner);
}

// --- contacts ---

void WeaponElement::onContact(CGameObject* other) {
  ElementDrawData* d = drawData;
  if (!d_enabled || !d || !other || !d_pCollisionObject || !other->d_pCollisionObject) return;
  Vector3 mine, theirs;
  // The comparison is exact, so centres even slightly apart are left alone. Coincident ones are
  // separated by 0.001 before intersect runs.
  if (d_pCollisionObject->getCentre(&mine) && other->d_pCollisionObject->getCentre(&theirs) && mine.x == theirs.x &&
      mine.y == theirs.y && mine.z == theirs.z) {
    // Coincident centres leave the test without a direction: lift the element a little.
    if (definition->kind != WeaponElementDef::Element_INSTANT &&
        d_pCollisionObject->getType() == CCollisionObject::COLLISION_FINITE_RAY)
      d->previousPosition.z += 0.001f;
    else
      d->position.z += 0.001f;
  }
  Vector3 point, normal;
  if (!d_pCollisionObject->intersect(other->d_pCollisionObject, &point, &normal, nullptr)) return;
  if (!registersHitsOn(other->GetType())) return;
  // The other object is told before registerHit recalculates contactDamage, so if it asks for the
  // damage now it gets the amount held before this hit.
  other->onCollision(this, point, normal, nullptr);
  registerHit(other, normal, point);
}

void WeaponElement::onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList*) {
  if (d_enabled && drawData && other && registersHitsOn(other->GetType())) registerHit(other, normal, point);
}

void WeaponElement::registerHit(CGameObject* other, const Vector3& normal, const Vector3& point) {
  ElementDrawData* d = drawData;
  CGameObject* owner = acquireObject(d_ownerHandle);
  CGameObject* hit = other;
  // A hit on a body part counts as a hit on its root object, so a shot touching a component of its
  // own shooter is ignored below like one touching the shooter itself. If the root cannot be
  // found, the component stands as the object hit.
  if (auto* component = dynamic_cast<CComponent*>(other); component && component->d_pParent) {
    if (CGameObject* root = acquireObject(component->rootHandle())) hit = root;
  }
  // An element never hits the object that fired it.
  if (owner && hit == owner) return;
  float damage = damageEnabled() ? static_cast<float>(contactDamage) : 0.0f;
  definition->getExpiryDamage(d, d->elementAge, &damage);
  contactDamage = static_cast<std::int32_t>(damage);
  d->contactDirection = normal;
  d->contactNormal = normal;
  // Just the first contact snaps a non-instant element to the point of impact; later contacts
  // leave its position alone.
  if (definition->kind != WeaponElementDef::Element_INSTANT && d->firstContact) {
    d->position = point;
    d->firstContact = false;
  }
  d->hitThisStep = true;
  // After expiry the contact point is frozen, so objects caught by the explosion do not move it.
  if (!d->expired) d->contactPoint = point;
  d->hitObjectHandle = hit->getResourceHandle();
  if (definition->stopsOnContact()) d->stopped = true;
}

// --- queries ---

bool WeaponElement::canDamage(std::uint32_t handle) {
  if (!definition) return false;
  // Others can be hurt if the definition allows team damage or the teams differ: a team 1 shot
  // without CanHurtTeam spares team 1 and hurts team 2. A handle with no live object is refused
  // unless CanHurtTeam is set, which answers before the lookup.
  if (handle != d_ownerHandle) {
    if (definition->CanHurtTeam) return true;
    CGameObject* object = acquireObject(handle);
    return object && object->d_team != d_team;
  }
  // The owner is spared by default. The exceptions are a GSOContactWeapon, at any time, and an
  // expired element whose expire effect hurts its owner.
  if (definition->GSOContactWeapon) return true;
  return drawData && drawData->expired && definition->expireEffect && definition->expireEffect->expireHurtsSelf;
}

bool WeaponElement::getDamageRecord(DamageRecord* out) {
  // On false the caller's record is left unwritten, so the result has to be checked before it is
  // read.
  if (!definition || !damageEnabled()) return false;
  *out = definition->damage;
  return true;
}

bool WeaponElement::GetCurrentPosition(Vector3& out) {
  ASSERT_TEXT(drawData, "ElementDrawData");
  if (!drawData) return false;
  out = drawData->position;
  return true;
}

bool WeaponElement::GetCurrentDirection(Vector3& out) {
  if (!drawData) return false;
  out = drawData->direction;
  return true;
}

bool WeaponElement::GetCurrentSpeed(float& out) {
  if (!drawData) return false;
  out = drawData->speed;
  return true;
}

Vector3 WeaponElement::getStepMotion() {
  if (!drawData) return Vector3(0.0f, 0.0f, 0.0f);
  const ElementController* controller = definition ? definition->controller : nullptr;
  if (controller && controller->kind == ElementController::Controller_PARTICLE)
    return drawData->direction * drawData->speed;
  // Frame time is in milliseconds: a speed of 200 over a 20 ms frame gives a motion of 200 * 0.02
  // = 4 along the direction.
  const float seconds = static_cast<float>(getProjData()->getFrameTime()) / 1000.0f;
  return drawData->direction * (drawData->speed * seconds);
}
