// Expire effects: the explosion sphere's growth, the effects and lights where a projectile
// ends, and the box layout of dynamic expire effects.
#include "weapons/ExpireEffect.h"

#include "Effects/DynamicMeshParticles.h"
#include "Effects/ParticleEmitter.h"
#include "Effects/ParticleSystem.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionSphere.h"
#include "GameObjects/GameEffect.h"
#include "GameObjects/ModelObjectResourceManager.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "weapons/ElementDrawData.h"
#include "weapons/WeaponEffectObjects.h"

#include <numbers>

// The rumble is a member registered by its address, so it must leave the active list before this
// object's memory goes.
ExpireEffect::~ExpireEffect() {
  if (hasRumble) removeActiveRumble(&rumble);
  effects.clear();
}

void ExpireEffect::update(std::uint32_t, ElementDrawData* d) { d->expireFinished = true; }

void ExplodeExpireEffect::update(std::uint32_t age, ElementDrawData* d) {
  // Both times are unsigned: an age before the expiry start would wrap to a huge value and end the
  // explosion at once, so it counts as 0.
  const std::uint32_t t = age > d->expiryStartTime ? age - d->expiryStartTime : 0;
  float radius = maxRadius;
  // Linear growth: a maximum of 20 over 400 ms gives 5 at t = 100. A growth time of 0 skips the
  // division and starts at full size.
  if (timeToMaxRadius != 0) radius = maxRadius * static_cast<float>(t) / static_cast<float>(timeToMaxRadius);
  if (radius > maxRadius) radius = maxRadius;
  d->explosionRadius = radius;
  auto* sphere = dynamic_cast<CCollisionSphere*>(d->ExplosionObj);
  if (sphere) sphere->radius = radius;
  // At t equal to the growth time the sphere still has its full radius; the first step beyond it
  // drops the sphere to 0 in one go, while d->explosionRadius keeps the maximum.
  if (t > timeToMaxRadius) {
    if (sphere) sphere->radius = 0.0f;
    d->expireFinished = true;
  }
}

void ExpireEffect::startExpireEffects(ElementDrawData* d) {
  for (std::int32_t i = 0; i < effects.TotalEffects && i < MAX_WEAPON_PARTICLES; ++i) {
    // The slot is emptied first, so a record without a light leaves no earlier id for the teardown
    // to destroy.
    d->expireLights[i] = NO_LIGHT_EFFECT;
    LightEffectProperties light;
    if (effects.getLight(i, &light)) {
      light.position = d->position;
      light.direction = light.direction.multiplyByMatrix(d->orientation);
      if (CreateLightEffect(light, &d->expireLights[i]))
        SetLightEffectOn(d->expireLights[i], true);
      else
        d->expireLights[i] = NO_LIGHT_EFFECT;
    }
    d->expireEffectAges[i] = 0;
    const WeaponParticleEffect* record = effects.effects[i];
    d->expireEffectHandles[i] = 0;
    if (theObjectManager &&
        theObjectManager->instantiateByTypeId(EFFECT_OBJECT_MANAGER, record->effectTypeId, &d->expireEffectHandles[i])) {
      if (CParticleSystemEffect* effect = acquireEffectObject(d->expireEffectHandles[i])) {
        Matrix3x3 orientation;
        if (!effects.getUseIdentity(i)) orientation = record->rotation.multiply(d->orientation);
        // The box's faces: the effect is spread over its extents, with the box's model.
        DynamicMeshParticlesExtra mesh;
        DynamicShapeOverride shape;
        ParticleSystemExtra extra;
        // Stays null for an ordinary effect. The extras are locals pointing at one another and at
        // orientation, declared outside the block below so that they still exist when start is
        // called.
        void* start = nullptr;
        if (useDynamicParticleData) {
          if (dynamicMeshType) {
            auto* models = dynamic_cast<CModelObjectResourceManager*>(
                theObjectManager->getResourceManager(CModelObjectResourceManager::MANAGER_ID));
            mesh.model = models ? models->getModel(dynamicMeshType) : nullptr;
          }
          mesh.orientation = &orientation;
          shape.flags = DynamicShapeOverride::X_SIZE | DynamicShapeOverride::Y_SIZE;
          shape.x_size = record->extents[0];
          shape.y_size = record->extents[1];
          extra.particleExtra = &mesh;
          extra.emitterExtra = &shape;
          start = &extra;
        }
        const Vector3 at = d->position + record->offset.multiplyByMatrix(d->orientation);
        // An effect that would not start gives its object back, and the zeroed handle keeps
        // updateExpireEffects from turning it off later.
        if (!effect->start(at, orientation, start)) {
          theObjectManager->releaseResource(d->expireEffectHandles[i]);
          d->expireEffectHandles[i] = 0;
        }
      }
    }
    effects.effects[i]->sound.play(d->position);
  }
}

bool ExpireEffect::updateExpireEffects(std::uint32_t age, ElementDrawData* d) {
  const std::uint32_t t = age > d->expiryStartTime ? age - d->expiryStartTime : 0;
  std::int32_t finished = 0;
  for (std::int32_t i = 0; i < effects.TotalEffects && i < MAX_WEAPON_PARTICLES; ++i) {
    d->expireEffectAges[i] = t;
    // An effect of duration 300 still runs at t = 300 and ends at 301. Ended slots pass this test
    // again on later steps, so finished is recounted from 0 each time; clearing the light id keeps
    // it from being destroyed twice.
    if (effects.effects[i]->duration >= t) continue;
    if (d->expireLights[i] != NO_LIGHT_EFFECT) DestroyLightEffect(d->expireLights[i], false);
    d->expireLights[i] = NO_LIGHT_EFFECT;
    if (CParticleSystemEffect* effect = acquireEffectObject(d->expireEffectHandles[i])) {
      effect->reset();
      effect->turnOff();
      effect->release();
    }
    d->expireEffectHandles[i] = 0;
    ++finished;
  }
  // With no effects this is 0 == 0, so the first call already reports the end.
  return finished == effects.TotalEffects;
}

void ExpireEffect::destroyExpireLights(ElementDrawData* d) {
  // This covers every slot, also those past the effect count that startExpireEffects leaves
  // untouched, so each must hold a live light or NO_LIGHT_EFFECT beforehand.
  for (std::uint16_t& light : d->expireLights) {
    if (light != NO_LIGHT_EFFECT) DestroyLightEffect(light, false);
    light = NO_LIGHT_EFFECT;
  }
}

void ExpireEffect::setupDynamicBox(const Vector3& c, const Vector3& s, const char* modelName) {
  if (modelName && theObjectManager) {
    std::uint32_t type = 0;
    // The definition is added only when the lookup fails, so boxes naming the same model share one
    // type. If both fail, type 0 makes startExpireEffects skip the model lookup.
    if (!theObjectManager->getTypeIdByNameInManager(CModelObjectResourceManager::MANAGER_ID, modelName, &type) &&
        !theObjectManager->addDefinitionToManager(CModelObjectResourceManager::MANAGER_ID, modelName, &type)) {
      assertFailedMsg("Failed to create resource type for the expire effect's dynamic mesh", "0", __FILE__, __LINE__);
      type = 0;
    }
    dynamicMeshType = type;
  }
  constexpr float pi = std::numbers::pi_v<float>;
  struct Face {
    Vector3 centre;
    float z, y, x;
    float extent0, extent1;
  };
  // The order is +x, -y, -x, +y, +z, -z, each centre half a size out from the box's centre. A box
  // of size (4, 2, 6) around the origin has its first face at (2, 0, 0) with extents 6 by 2.
  const Face faces[6] = {
      {Vector3(c.x + s.x / 2, c.y, c.z), 0.0f, -pi / 2, 0.0f, s.z, s.y},
      {Vector3(c.x, c.y - s.y / 2, c.z), pi / 2, -pi / 2, 0.0f, s.z, s.x},
      {Vector3(c.x - s.x / 2, c.y, c.z), pi, -pi / 2, 0.0f, s.z, s.y},
      {Vector3(c.x, c.y + s.y / 2, c.z), 3 * pi / 2, -pi / 2, 0.0f, s.z, s.x},
      {Vector3(c.x, c.y, c.z + s.z / 2), 0.0f, 0.0f, 0.0f, s.x, s.y},
      {Vector3(c.x, c.y, c.z - s.z / 2), 0.0f, -pi, 0.0f, s.x, s.y},
  };
  // Each face takes n consecutive effects, all at its centre: with n = 2, face 0 gets effects 0
  // and 1, face 1 gets 2 and 3. Too few effects leave the last faces bare.
  const std::int32_t n = numEffectsPerSide;
  for (std::int32_t k = 0; k < 6 && n > 0; ++k) {
    for (std::int32_t j = k * n; j < k * n + n && j < effects.TotalEffects; ++j) {
      WeaponParticleEffect* record = effects.effects[j];
      record->offset = faces[k].centre;
      eulerZYXToMatrix(faces[k].z, faces[k].y, faces[k].x, record->rotation);
      record->extents[0] = faces[k].extent0;
      record->extents[1] = faces[k].extent1;
    }
  }
}
