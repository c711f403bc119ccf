// Running a weapon element's launch and contact effects through effect objects, lights and
// sounds, and choosing the contact surface a fired element touched.
#include "Effects/CEffect.h"
#include "Fenwold/kinematics/Orientation.h"
#include "Effects/EffectTypes.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameEffect.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/AnimalTypes.h"
#include "ai/Component.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "utility/vectormath.h"
#include "utility/Log.h"
#include "weapons/ElementController.h"
#include "weapons/ElementDrawData.h"
#include "weapons/WeaponEffectObjects.h"
#include "weapons/WeaponElementDef.h"

#include <cmath>
#include <numbers>

// A zero handle, a missing object manager, a failed acquire and an object of another class all
// come back as null, so callers need just one test.
CParticleSystemEffect* acquireEffectObject(std::uint32_t handle) {
  CResource* r = nullptr;
  if (!handle || !theObjectManager || !theObjectManager->acquireResource(handle, &r) || !r) return nullptr;
  return dynamic_cast<CParticleSystemEffect*>(r);
}

// An effect object without a live effect answers false, the same as null.
bool followsTrailPoints(const CParticleSystemEffect* effect) {
  CEffect* live = effect ? effect->getLiveEffect() : nullptr;
  if (!live) return false;
  const std::int32_t type = live->GetEffectType();
  return type == EffectType::TRAIL || type == EffectType::POINT_TRAIL || type == EffectType::MULTI_EFFECT;
}

namespace {

// The vector holds x, y and z angles, while the matrix call takes them in the order z, y, x with y
// negated: (0.1, 0.2, 0.3) is passed as 0.3, -0.2, 0.1.
Matrix3x3 launchRotation(const Vector3& angles) {
  Matrix3x3 r;
  eulerZYXToMatrix(angles.z, -angles.y, angles.x, r);
  return r;
}

// Takes the handle by reference and resets it, so a second call on the same light does nothing.
void destroyLight(std::uint16_t& light) {
  if (light != NO_LIGHT_EFFECT) DestroyLightEffect(light, false);
  light = NO_LIGHT_EFFECT;
}

}  // namespace

// --- launch effects ---

void WeaponElementDef::startLaunchEffects(const Vector3& P, const Vector3& A) {
  // R turns offsets, rotations and light directions from the weapon's frame into the world.
  const Matrix3x3 R = launchRotation(A);
  for (std::int32_t i = 0; i < launchParticles.TotalEffects && i < MAX_WEAPON_PARTICLES; ++i) {
    LiveLaunchEffect& live = launchEffects[i];
    const WeaponParticleEffect* record = launchParticles.effects[i];
    // The light of the previous burst goes first; creating a new one over its handle would leave
    // the old light burning with nothing to reach it by.
    destroyLight(live.light);
    LightEffectProperties light;
    // The light is found by the effect's index, so an effect without a light skips this and keeps
    // NO_LIGHT_EFFECT. It starts at P itself; updateLaunchEffects moves it to the effect's offset
    // position.
    if (launchParticles.getLight(i, &light)) {
      light.position = P;
      light.direction = light.direction.multiplyByMatrix(R);
      if (CreateLightEffect(light, &live.light))
        SetLightEffectOn(live.light, true);
      else
        live.light = NO_LIGHT_EFFECT;
    }
    live.age = 0;
    const Vector3 at = P + record->offset.multiplyByMatrix(R);
    const Matrix3x3 orientation = record->rotation.multiply(R);
    // The first burst creates the effect object; later bursts find the handle set and turn the
    // same object on again, until stopEffects clears it.
    if (!live.handle) {
      if (theObjectManager &&
          theObjectManager->instantiateByTypeId(EFFECT_OBJECT_MANAGER, record->effectTypeId, &live.handle)) {
        CParticleSystemEffect* effect = acquireEffectObject(live.handle);
        // An object that cannot start is given back and its handle zeroed, so the next burst tries
        // to create it again.
        if (!effect || !effect->start(at, orientation, nullptr)) {
          theObjectManager->releaseResource(live.handle);
          live.handle = 0;
        }
      } else {
        live.handle = 0;
      }
      // On a creating burst effect 0 alone is heard, even when its object could not be made, and
      // not while a firing sound id is still held.
      if (i == 0 && firingSoundHandle == 0) firingSoundHandle = launchParticles.effects[i]->sound.play(P);
      continue;
    }
    CParticleSystemEffect* effect = acquireEffectObject(live.handle);
    // A live effect that went away ends this burst's start here.
    if (!effect) break;
    effect->setPositionAndOrientation(at, orientation);
    effect->turnOn();
    WeaponSoundHolder& sound = launchParticles.effects[i]->sound;
    // A looping sound is started once, by effect 0, and runs on across bursts. One-shot sounds
    // play for every effect of the burst, and the last id that is not 0 is kept.
    if (sound.isLooping()) {
      if (i == 0 && firingSoundHandle == 0) firingSoundHandle = sound.play(P);
    } else if (const std::int32_t handle = sound.play(P)) {
      firingSoundHandle = handle;
    }
  }
  debugPrintf(0xFFFFFFFFu, "leave start effects\n");
}

// Moves the running launch effects along with the muzzle and ends those whose time is up. The
// object is turned off but its handle kept, so the next startLaunchEffects can reuse it.
void WeaponElementDef::updateLaunchEffects(std::uint32_t dt, const Vector3& P, const Vector3& T, const Matrix3x3& R) {
  for (std::int32_t i = 0; i < launchParticles.TotalEffects && i < MAX_WEAPON_PARTICLES; ++i) {
    LiveLaunchEffect& live = launchEffects[i];
    CParticleSystemEffect* effect = acquireEffectObject(live.handle);
    if (!effect) continue;
    const WeaponParticleEffect* record = launchParticles.effects[i];
    live.age += dt;
    // The limit itself still shows: with a duration of 500 and steps of 100, the effect runs at
    // age 500 and goes off at 600.
    if (live.age > record->duration) {
      effect->turnOff();
      destroyLight(live.light);
      continue;
    }
    const Vector3 at = P + record->offset.multiplyByMatrix(R);
    effect->setPositionAndOrientation(at, record->rotation.multiply(R));
    effect->turnOn();
    LightEffectProperties light;
    if (live.light != NO_LIGHT_EFFECT && GetLightEffectProperties(live.light, &light)) {
      light.position = at;
      Vector3 toTarget = T - at;
      // When the target lies exactly at the effect there is no direction to normalise, and the
      // light keeps its old one.
      if (toTarget.lengthSquared() > 0.0f) light.direction = toTarget.normalise();
      SetLightEffectProperties(live.light, light);
    }
  }
}

// Walks the whole array rather than the first TotalEffects entries; empty entries have a zero
// handle and are passed over. With the handles cleared, the next start creates new objects.
void WeaponElementDef::stopEffects() {
  for (LiveLaunchEffect& live : launchEffects) {
    if (CParticleSystemEffect* effect = acquireEffectObject(live.handle)) {
      effect->reset();
      if (theObjectManager) theObjectManager->releaseResource(live.handle);
    }
    live.handle = 0;
    destroyLight(live.light);
  }
  // Effect 0 is the one that can start a looping sound, so its flag decides; a one-shot sound is
  // left to play out.
  if (launchParticles.TotalEffects > 0 && launchParticles.effects[0]->sound.isLooping())
    launchParticles.effects[0]->sound.stop(firingSoundHandle);
  // A zero id lets the next burst start effect 0's sound again.
  firingSoundHandle = 0;
}

// --- contact effects ---

std::uint32_t WeaponElementDef::chooseContactSurface(ElementDrawData* d) {
  CResource* r = nullptr;
  // An object that was hit is judged before the ground, so a shot touching both takes the object's
  // surface.
  if (d->hitThisStep && d->hitObjectHandle && theObjectManager &&
      theObjectManager->acquireResource(d->hitObjectHandle, &r) && r) {
    auto* hit = dynamic_cast<CGameObject*>(r);
    const std::uint32_t type = hit ? hit->GetType() : 0;
    // A component counts as metal when both it and the root of its assembly have a vehicle;
    // otherwise it is concrete. Team 0 gives the EF metal, any other team the ISC one.
    if (hit && CComponent::isComponent(type)) {
      auto* component = dynamic_cast<CComponent*>(hit);
      if (!component || !component->getVehicle()) return SURFACE_CONCRETE;
      if (!component->root()->getVehicle()) return SURFACE_CONCRETE;
      return hit->d_team == 0 ? SURFACE_METAL_EF : SURFACE_METAL_ISC;
    }
    if (hit && type >= ANIMAL_TYPE_FIRST && type <= ANIMAL_TYPE_LAST) {
      // The cases are offsets from ANIMAL_TYPE_FIRST, so reordering the animal types changes the
      // surfaces chosen here.
      switch (type - ANIMAL_TYPE_FIRST) {
        case 5:   // land vehicle EF
        case 7:   // air vehicle EF
        case 9:   // doodlebug
        case 13:  // ISC player machine
          return SURFACE_METAL_EF;
        case 6:   // land vehicle ISC
        case 8:   // air vehicle ISC
        case 11:  // civilian car
          return SURFACE_METAL_ISC;
        case 2:    // the player machine
        case 12: {  // EF player machine
          auto* body = dynamic_cast<CShieldedBody*>(hit);
          // The shield surface needs a meter of at least 1.0, so 0.9 already reads as unshielded,
          // as does an object that is no CShieldedBody.
          const bool shielded = body && body->getEnergyShieldMeter() >= 1.0f && body->getMoveMode() != 3;
          return shielded ? SURFACE_VADAD_ISC_SHIELD : SURFACE_VADAD_ISC;
        }
        default:  // steg, people on foot, raptor, civilians
          return SURFACE_ORGANIC;
      }
    }
  }
  // Reached without a hit object, and also for one that is neither a component nor in the animal
  // range.
  return d->groundContact ? SURFACE_GROUND : SURFACE_DEFAULT;
}

// Instant elements and those without a controller use the stored direction; otherwise the
// controller works it out from the draw data.
void WeaponElementDef::getElementDirection(Vector3& out, ElementDrawData* d) {
  if (kind == Element_INSTANT || !controller)
    out = d->direction;
  else
    controller->getImpactDirection(out, d);
}

namespace {

// Plays the contact effect of surface s at H, turned by the normal mode of its record.
bool playContactEffect(ContactObjectParticleEffects& table, ElementDrawData* d, std::uint32_t s,
                       std::uint32_t previous, const Vector3& H, const Vector3& B, const Vector3& N) {
  // The first record for the surface wins. Without one the call ends here and leaves a running
  // contact effect as it is.
  std::int32_t k = -1;
  for (std::int32_t i = 0; i < table.TotalEffects && i < MAX_WEAPON_PARTICLES; ++i)
    if (table.surfaceIds[i] == s) {
      k = i;
      break;
    }
  if (k < 0) return false;
  Matrix3x3 Q;
  if (table.normalModes[k] != ContactObjectParticleEffects::NORMAL_IDENTITY) {
    // NORMAL_OBJECT follows the surface normal N; NORMAL_NONE follows B, the way back along the
    // flight. NORMAL_IDENTITY leaves Q unturned.
    const Vector3 v = table.normalModes[k] == ContactObjectParticleEffects::NORMAL_OBJECT ? N : B;
    float pitch = 0.0f, yaw = 0.0f;
    computeYawPitchBetweenPoints(Vector3(), v * 100.0f, &pitch, &yaw);
    constexpr float pi = std::numbers::pi_v<float>;
    // The angles are shifted by half a turn in yaw and a quarter turn in pitch: a yaw of pi and a
    // pitch of -pi/2 come out as zero.
    eulerZYXToMatrix(yaw - pi, pitch + pi / 2, 0.0f, Q);
  }
  if (d->contactEffect) {
    CParticleSystemEffect* effect = acquireEffectObject(d->contactEffect);
    // Staying on one surface moves the running effect and makes no new sound; a change of surface
    // drops the old object and goes on to create another.
    if (s == previous) {
      if (!effect) return false;
      effect->setOrientation(Q);
      effect->setPosition(H);
      effect->turnOn();
      return true;
    }
    if (effect) {
      effect->reset();
      effect->turnOff();
      effect->release();
    }
    d->contactEffect = 0;
  }
  // Played before the object is created, so the contact is heard even if its effect cannot be
  // shown.
  table.effects[k]->sound.play(H);
  if (!theObjectManager ||
      !theObjectManager->instantiateByTypeId(EFFECT_OBJECT_MANAGER, table.effects[k]->effectTypeId, &d->contactEffect)) {
    d->contactEffect = 0;
    return false;
  }
  CParticleSystemEffect* effect = acquireEffectObject(d->contactEffect);
  if (effect && effect->start(H, Q, nullptr)) return true;
  // Zeroing the handle after the release makes the next contact create a fresh object instead of
  // using this one.
  theObjectManager->releaseResource(d->contactEffect);
  d->contactEffect = 0;
  return false;
}

}  // namespace

// Answers true when a contact effect was shown in this step. Without a contact, or with collision
// off, it just times out the last effect.
bool WeaponElementDef::updateContactEffects(ElementDrawData* d, std::uint32_t age, bool collisionEnabled) {
  if (collisionEnabled && (d->groundContact || d->hitThisStep)) {
    const std::uint32_t s = chooseContactSurface(d);
    // A shot that has come to rest throws up nothing more.
    if (kind == Element_PROJECTILE && d->speed <= 2.0f) return false;
    Vector3 direction;
    getElementDirection(direction, d);
    if (!playContactEffect(contactParticles, d, s, d->contactSurface, d->contactPoint, direction * -1.0f,
                           d->contactNormal))
      return false;
    // Stored after the effect has played, because playContactEffect compares the new surface with
    // the old one. A failed effect leaves both surface and start time unchanged.
    d->contactSurface = s;
    // Every shown contact restarts the time, so an element resting on a surface keeps its effect
    // running.
    d->contactStartTime = age;
    return true;
  }
  if (CParticleSystemEffect* effect = acquireEffectObject(d->contactEffect)) {
    std::uint32_t duration = 0;
    for (std::int32_t i = 0; i < contactParticles.TotalEffects && i < MAX_WEAPON_PARTICLES; ++i)
      if (contactParticles.surfaceIds[i] == d->contactSurface) {
        duration = contactParticles.effects[i]->duration;
        break;
      }
    // A contact at age 1000 with a duration of 300 still shows at 1300 and goes off at 1301. The
    // handle stays, so touching the same surface again turns the effect back on.
    if (age > d->contactStartTime + duration) effect->turnOff();
  }
  return false;
}
