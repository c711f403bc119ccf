/*
 * Fills, searches and empties a table of effect and light records. addEffect turns the effect name
 * into a type id, stores the light if one is wanted and then the effect, giving both the same
 * index; getLight pairs them again by that index. Both arrays are packed from slot 0, and each
 * total is also the next free slot. clear gives everything back and leaves the table ready to be
 * filled again.
 */
#include "weapons/WeaponParticles.h"
#include "Fenwold/kinematics/Orientation.h"

#include "GameManagement/GameObjectManager.h"
#include "utility/Assert.h"

#include <new>

namespace {
constexpr std::uint32_t EFFECT_OBJECT_MANAGER = 0x05000000;

// The effect's rotation from its orientation vector; a zero vector gives the identity.
Matrix3x3 rotationFromVector(Vector3 v) {
  Matrix3x3 m;
  // A zero vector has no direction to normalise, so it leaves before that step.
  if (v.lengthSquared() == 0.0f) return m;
  v.normalise();
  float pitch = 0.0f, yaw = 0.0f;
  // Only the direction matters: (0, 0, 5) becomes (0, 0, 1) and is measured from the origin to (0,
  // 0, 100). A vector says nothing about roll, which stays 0.
  computeYawPitchBetweenPoints(Vector3(), v * 100.0f, &pitch, &yaw);
  eulerZYXToMatrix(yaw, -pitch, 0.0f, m);
  return m;
}
}  // namespace

bool WeaponParticles::addEffect(const char* effectName, const Vector3& offset, const Vector3& orientationVector,
                                std::uint32_t duration, const LightEffectProperties& light,
                                const WeaponSoundRecord* sound, std::uint32_t trailPoints) {
  if (TotalEffects >= MAX_WEAPON_PARTICLES) {
    assertFailed("this->TotalEffects < MAX_WEAPON_PARTICLES", __FILE__, __LINE__);
    return false;  // the record arrays hold 18
  }
  std::uint32_t typeId = 0;
  if (!theObjectManager || !effectName) return false;
  // The definition is added only when the name is not known yet; either call fills typeId.
  if (!theObjectManager->getTypeIdByNameInManager(EFFECT_OBJECT_MANAGER, effectName, &typeId) &&
      !theObjectManager->addDefinitionToManager(EFFECT_OBJECT_MANAGER, effectName, &typeId))
    return false;
  // Must come before TotalEffects is raised below, since the light takes the index this effect is
  // about to get.
  if (light.effects != 0 && !addLightAt(TotalEffects, light)) return false;

  auto* record = new WeaponParticleEffect;
  // The record's own operator new is noexcept, so a full pool gives null here instead of an
  // exception.
  if (!record) return false;
  record->index = TotalEffects;
  record->effectTypeId = typeId;
  record->rotation = rotationFromVector(orientationVector);
  record->offset = offset;
  record->duration = duration;
  // A count equal to the limit is already too many. It is reported and cut to one below, and the
  // effect is still added.
  if (trailPoints >= static_cast<std::uint32_t>(MAX_TRAIL_POINTS)) {
    assertFailedMsg("Too many trail points specified", "NumTrailPoints < MAX_TRAIL_POINTS", __FILE__, __LINE__);
    trailPoints = MAX_TRAIL_POINTS - 1;  // the trail buffer holds 8 points
  }
  record->trailPoints = trailPoints;
  // Without a file name the holder stays unloaded and its play answers 0.
  if (sound && sound->fileName[0] != '\0') record->sound.load(*sound);
  effects[TotalEffects++] = record;
  return true;
}

bool WeaponParticles::addLight(const LightEffectProperties& properties) { return addLightAt(TotalLights, properties); }

// The index is stored in the record and need not match the slot: if effect 3 is the first with a
// light, that light sits in slot 0 with index 3.
bool WeaponParticles::addLightAt(std::int32_t index, const LightEffectProperties& properties) {
  if (TotalLights >= MAX_WEAPON_PARTICLES) {
    assertFailed("TotalLights < MAX_PARTICLES", __FILE__, __LINE__);
    return false;
  }
  auto* record = new WeaponParticleLight;
  if (!record) return false;
  record->index = index;
  record->properties = properties;
  lights[TotalLights++] = record;
  return true;
}

// Without a match, out is left untouched.
bool WeaponParticles::getLight(std::int32_t index, LightEffectProperties* out) const {
  for (std::int32_t i = 0; i < TotalLights; ++i) {
    if (lights[i]->index == index) {
      *out = lights[i]->properties;
      return true;
    }
  }
  return false;
}

WeaponParticleEffect* WeaponParticles::findEffect(std::int32_t index) const {
  if (index < 0 || index >= TotalEffects) {
    assertFailedMsg("Can't find requested particle id", "signed(i) < (this->TotalEffects)", __FILE__, __LINE__);
    return nullptr;
  }
  return effects[index];
}

void WeaponParticles::clear() {
  for (std::int32_t i = 0; i < TotalEffects; ++i) {
    // The holder has no destructor that drops its sample, so it must be released before the record
    // is deleted.
    effects[i]->sound.release();
    delete effects[i];
    effects[i] = nullptr;
  }
  for (std::int32_t i = 0; i < TotalLights; ++i) {
    delete lights[i];
    lights[i] = nullptr;
  }
  TotalEffects = 0;
  TotalLights = 0;
}

// Checked against the array size and not TotalEffects, so a flag can be set before its effect is
// added.
void WeaponParticles::setUseIdentity(std::int32_t index, bool on) {
  if (index < 0 || index >= MAX_WEAPON_PARTICLES) {
    assertFailed("i <MAX_WEAPON_PARTICLES", __FILE__, __LINE__);
    return;
  }
  useIdentity[index] = on ? 1 : 0;
}

bool WeaponParticles::getUseIdentity(std::int32_t index) const {
  if (index < 0 || index >= MAX_WEAPON_PARTICLES) {
    assertFailed("i <MAX_WEAPON_PARTICLES", __FILE__, __LINE__);
    return false;
  }
  return useIdentity[index] != 0;
}
