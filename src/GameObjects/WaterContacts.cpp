// The water's contacts: splashes of shots and other objects, and the wading of the player
// machine with its ripple effect and looping sound.
#include "GameObjects/Water.h"

#include "Audio/AudioManager.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/GameEffect.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/intersection.h"
#include "weapons/WeaponElementDef.h"

namespace {
constexpr std::uint32_t WATER_CONTACTS_EFFECT_OBJECTS = 0x05000000;
constexpr std::uint32_t WEAPON_ELEMENT = 0x01000004;
constexpr std::uint32_t PLAYER_MACHINE = 0x02000002;
// Contacts with this type are dropped in onContact; otherwise the camera would fall to the default
// case of handleContact and splash.
constexpr std::uint32_t GAME_CAMERA_TYPE = 0x06000006;
// The audio manager's own distances and no submix.
constexpr float DEFAULT_DISTANCE = -1.0f;
constexpr std::int32_t NO_SUBMIX = -1;

CAudioManager* waterContactsAudio() { return getProjData()->getAudioManager(); }
}  // namespace

// Has to run before the step's contacts. If the flag were cleared after them, animate would end
// the wading in every step.
void CWater::update(std::uint32_t) { contactThisStep = false; }

// The caller has already found point and normal, so no intersection test is made here, unlike in
// onContact.
void CWater::onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList*) {
  if (!d_collisionFlags.d_collidable || !other) return;
  handleContact(other, point, normal);
}

void CWater::onContact(CGameObject* other) {
  if (!d_collisionFlags.d_collidable || !other || other->GetType() == GAME_CAMERA_TYPE) return;
  // Recorded before the shapes are tested, so the pair is set even when they turn out not to meet.
  currentContactPair.first = this;
  currentContactPair.second = other;
  if (!d_pCollisionObject || !other->d_pCollisionObject) return;
  Vector3 point, normal;
  if (!other->d_pCollisionObject->intersect(d_pCollisionObject, &point, &normal, nullptr)) return;
  handleContact(other, point, normal);
  // The other object is told after the water has dealt with the contact, and gets the same point
  // and normal, not reversed.
  other->onCollision(this, point, normal, nullptr);
}

bool CWater::animate(std::uint32_t) {
  if (!contactThisStep) {
    if (!rippleSoundStopped) stopRipple();
    // Clearing this makes the machine's next contact count as a new entry, with its own splash.
    mechInWater = false;
  }
  return false;
}

std::int32_t CWater::playAt(std::uint32_t sample, bool loop, const Vector3& at) {
  CAudioManager* manager = waterContactsAudio();
  // -1 is also what rippleSound starts with, and stands for no sound.
  if (!manager || !sample) return -1;
  return manager->playEffect(sample, 0, loop, 1.0f, 1.0f, at.x, at.y, at.z, DEFAULT_DISTANCE, DEFAULT_DISTANCE,
                             NO_SUBMIX, 0, 1);
}

void CWater::splash(const Vector3& q, float value, const TSplashSet& set) { splashOfSize(q, set.sizeFor(value), set); }

void CWater::splashOfSize(const Vector3& q, TSplashSet::Size size, const TSplashSet& set) {
  if (size == TSplashSet::NONE) return;
  // Indexed by Size, so the order must stay small, medium, large. NONE is -1 and has to be turned
  // away first.
  const std::uint32_t samples[3] = {smallSplashSample, mediumSplashSample, largeSplashSample};
  playAt(samples[size], false, q);

  // An effect not given makes no effect; the sound above still plays.
  const std::uint32_t typeId = set.effect[size];
  if (!typeId || !theObjectManager) return;
  std::uint32_t handle = 0;
  if (!theObjectManager->instantiateByTypeId(WATER_CONTACTS_EFFECT_OBJECTS, typeId, &handle)) return;
  CResource* resource = nullptr;
  if (!theObjectManager->acquireResource(handle, &resource) || !resource) return;
  ASSERT_TEXT(resource->getResourceType() == CResource::RESOURCETYPE_EFFECT,
              "pResource->getResourceType() == CResource::RESOURCETYPE_EFFECT");
  auto* effect = dynamic_cast<CParticleSystemEffect*>(resource);
  if (!effect || !effect->start(q, getProjData()->m3Ident, nullptr)) {
    // An effect that never started will not play out and free itself, so it is given back by
    // handle.
    theObjectManager->releaseResource(handle);
    return;
  }
  // The effect plays out and frees itself.
  effect->release();
}

void CWater::handleContact(CGameObject* other, const Vector3& p, const Vector3& n) {
  // The contact point lowered along the normal onto the surface.
  const float h = p.z - surfacePosition.z;
  // With p.z 12, the surface at 10 and n straight up, h is 2 and q.z becomes 10.
  const Vector3 q = p - n * h;
  switch (other->GetType()) {
    case WEAPON_ELEMENT: {
      if (isStoppedWeaponElement(other)) return;
      DamageRecord damage;
      if (!other->getDamageRecord(&damage)) return;
      const float a = damage.MaxDamageValue + damage.ImpactDamage;
      // Shares the damage among three splashes. With a = 40 + 10 = 50, Incendiary 0.2 and
      // PlasmaEnergy 0.3, the values are 25, 10 and 15, each judged by its own set's thresholds.
      splash(q, a * (1.0f - damage.Incendiary - damage.PlasmaEnergy), projectileEffects);
      splash(q, a * damage.Incendiary, flameEffects);
      splash(q, a * damage.PlasmaEnergy, energyEffects);
      return;
    }
    case PLAYER_MACHINE: wade(other, q, n); return;
    default:
      // Anything else that touches the water makes a medium projectile splash, every time.
      splashOfSize(q, TSplashSet::MEDIUM, projectileEffects);
      return;
  }
}

// Leaves rippleSound as it was; rippleSoundStopped, not the handle, tells whether the loop is
// running.
void CWater::stopRipple() {
  if (CAudioManager* manager = waterContactsAudio()) manager->Stop(rippleSound);
  if (rippleEffect) rippleEffect->turnOff();
  rippleSoundStopped = true;
}

void CWater::wade(CGameObject* machine, const Vector3& q, const Vector3& n) {
  // Set before any return below, so that a standing or deep machine still counts as in the water
  // when animate looks.
  contactThisStep = true;
  float speed = 0.0f;
  machine->GetCurrentSpeed(speed);
  const Vector3 w = q + n * rippleZOffset;

  if (!mechInWater) {
    // Also set ahead of the returns: the entry is judged once per visit, and later contacts take
    // the moving or standing path.
    mechInWater = true;
    if (machine->d_pCollisionObject) {
      const Vector3 up(0.0f, 0.0f, 1.0f);
      float extent[2] = {0.0f, 0.0f};
      // extent[0] is the machine's lowest height. With the surface at 10, a machine reaching down
      // to 5 or lower is already in.
      machine->d_pCollisionObject->projectOntoAxis(&up, extent);
      // Already deep in the water when first met: no entry splash, no ripple change.
      if (extent[0] <= surfacePosition.z - DEEP_ENTRY) return;
    }
    float normaliser = 1.0f;
    if (auto* vadad = dynamic_cast<AnimalVadad*>(machine)) normaliser = vadad->speedNormaliser();
    // A speed of 6 with a normaliser of 12 gives 0.5, which the mech thresholds are compared with.
    // A normaliser of 0 gives 0 and avoids the division.
    const float ratio = normaliser != 0.0f ? speed / normaliser : 0.0f;
    splash(q, ratio, mechEffects);
    // Too slow for a splash also means no ripple yet; the next contact starts it if the speed is
    // above STANDING_SPEED.
    if (mechEffects.sizeFor(ratio) == TSplashSet::NONE) return;
    if (rippleEffect) rippleEffect->setPosition(w);
    if (rippleSoundStopped) {
      rippleSound = playAt(rippleSample, true, w);
      rippleSoundStopped = false;
    } else if (CAudioManager* manager = waterContactsAudio()) {
      manager->setEffectPosition(rippleSound, w.x, w.y, w.z);
    }
    if (rippleEffect) rippleEffect->turnOn();
    return;
  }

  if (speed <= STANDING_SPEED) {
    stopRipple();
    return;
  }
  // Reached after standing still, or after an entry that returned early. Otherwise the loop is
  // already running and just follows the machine.
  if (rippleSoundStopped) {
    rippleSound = playAt(rippleSample, true, w);
    if (rippleEffect) rippleEffect->turnOn();
    rippleSoundStopped = false;
  } else if (CAudioManager* manager = waterContactsAudio()) {
    manager->setEffectPosition(rippleSound, w.x, w.y, w.z);
  }
  if (rippleEffect) rippleEffect->setPosition(w);
}
