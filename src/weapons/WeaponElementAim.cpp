// WeaponElementDef: shot records, and the placing and aiming of each shot at launch.
#include "weapons/WeaponElementDef.h"
#include "Fenwold/kinematics/Orientation.h"

#include "GameManagement/GameObjectManager.h"
#include "R3Adudez/ModelInst.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/predict.h"
#include "weapons/ElementController.h"
#include "weapons/ShotRecord.h"

#include <cmath>
#include <cstdlib>

namespace {
// Prepares the shot records of a burst and turns one record plus a target into a launch point, a
// unit direction and angles. createShotRecords fixes the delays that the firing cycle later waits
// for; launchShot then runs once per fired shot. launchShot shifts the launch point by the
// record's offset, takes a given, scattered or predicted direction, and adds the accuracy scatter
// last. Delays and scatter draw from the same crt::rand sequence.
constexpr std::uint32_t WEAPON_ELEMENT_AIM_MODEL_OBJECT_MANAGER = 0x83000000;
constexpr float TWO_PI = 6.28318530717959f;

float weaponElementAimDraw() { return static_cast<float>(crt::rand()) / static_cast<float>(crt::kRandMax); }

Vector3 normalised(Vector3 v) { return v.normalise(); }
}  // namespace

// Records left from an earlier read are reused. On false the records made so far stay in shots,
// and endBurst has not run.
bool WeaponElementDef::createShotRecords() {
  if (NumberElementsPerShot < 1 || NumberElementsPerShot > MAX_ELEMENT_PROJECTILES) {
    // 0 would never end a burst and more than 10 would run past the shot records.
    assertFailedMsg("NumberElementsPerShot clamped to 1..10",
                    "this->NumberElementsPerShot>= 0 && this->NumberElementsPerShot<= MAX_ELEMENT_PROJECTILES", __FILE__,
                    __LINE__);
    NumberElementsPerShot = NumberElementsPerShot < 1 ? 1 : MAX_ELEMENT_PROJECTILES;
  }
  for (std::int32_t i = 0; i < NumberElementsPerShot; ++i) {
    ShotRecord* shot = shots[i];
    if (!shot) {
      shot = new ShotRecord;
      if (!shot) return false;
      shots[i] = shot;
    } else {
      shot->releaseModel();
      shot->clear();
    }
    if (i == 0) {
      shot->delay = FireDelay;
    } else {
      // With DelayIntervalStart 100 and DelayIntervalEnd 300, a draw of 0.5 gives 0.5 * 200 + 100
      // = 200 ms.
      const auto gap = static_cast<std::int32_t>(
          weaponElementAimDraw() * static_cast<float>(std::abs(DelayIntervalStart - DelayIntervalEnd)) + static_cast<float>(DelayIntervalStart));
      // Delays add up from shot 1 on: gaps of 100, 150 and 120 give 100, 250 and 370. Shot 1
      // leaves out FireDelay, which has run by the time shot 0 launches.
      shot->delay = gap + (i >= 2 ? shots[i - 1]->delay : 0);
    }
    if (VisibleBeforeLaunch && theObjectManager) {
      std::uint32_t handle = 0;
      if (theObjectManager->instantiateByTypeId(WEAPON_ELEMENT_AIM_MODEL_OBJECT_MANAGER, modelTypeId, &handle)) {
        CResource* resource = nullptr;
        if (!theObjectManager->acquireResource(handle, &resource) || !resource) {
          // No record holds this handle yet, so it must be given back here.
          theObjectManager->releaseResource(handle);
          return false;
        }
        shot->modelHandle = handle;
        shot->modelInstance = static_cast<CModelInst*>(resource);
      }
    }
  }
  // Restarts at shot 0, so burstIndex cannot point past a count that a re-read made smaller.
  endBurst();
  return true;
}

void WeaponElementDef::directionToAngles(Vector3& out, const Vector3& from, const Vector3& direction) {
  float pitch = 0.0f, yaw = 0.0f;
  computeYawPitchBetweenPoints(from, from + direction * 100.0f, &pitch, &yaw);
  out.set(0.0f, pitch, yaw);
}

// s is the full width of the offset on each axis. Accuracy and modifier of 1 give s = 0 and a
// straight shot; 0.5 and 0.5 give s = 0.5, at most 0.25 either way.
void WeaponElementDef::applyAccuracyScatter(Vector3& direction, float accuracy, float accuracyModifier) {
  const float s = 1.0f - (accuracy + accuracyModifier) * 0.5f;
  const float u1 = weaponElementAimDraw();
  const float u2 = weaponElementAimDraw();
  const float u3 = weaponElementAimDraw();
  direction.x -= (u1 - 0.5f) * s;
  direction.y += (u2 - 0.5f) * s;
  direction.z += (u3 - 0.5f) * s;
  direction *= fastInvSqrt(direction.lengthSquared());
}

bool WeaponElementDef::launchShot(ShotRecord* shot, Vector3& launchPoint, const Vector3& targetPosition,
                                  const Vector3& targetVelocity, Vector3& outDirection, Vector3& outAngles,
                                  float angle, float& shotSpeed) {
  Vector3 target = targetPosition;
  Vector3 direction = normalised(target - launchPoint);
  directionToAngles(outAngles, launchPoint, direction);
  outAngles.z *= OffsetOrientationMultiplier.x;  // yaw
  outAngles.y *= OffsetOrientationMultiplier.y;  // pitch
  const float roll = angle * OffsetOrientationMultiplier.z;
  Matrix3x3 m;
  eulerZYXToMatrix(outAngles.z, -outAngles.y, roll, m);
  // direction was taken from the unshifted point, so unless it is recomputed below, shots with
  // different offsets fly parallel.
  if (shot) launchPoint += shot->offset.multiplyByMatrix(m);

  // A given direction is relative to the aim, and skips target scatter and prediction but not
  // accuracy scatter.
  if (shot && shot->directionGiven) {
    direction = normalised(shot->direction.multiplyByMatrix(m));
  } else {
    const ElementTargeting* targeting = getTargeting();
    const float radius = targeting && (targeting->kind == ElementTargeting::Targeting_SETDIRECTION ||
                                       targeting->kind == ElementTargeting::Targeting_GAMEOBJECT)
                             ? targeting->getScatterRadius()
                             : 0.0f;
    if (radius > 0.0f) {
      const float rho = weaponElementAimDraw() * radius;
      const float theta = weaponElementAimDraw() * TWO_PI;
      target.x += std::cos(theta) * rho;
      target.y += std::sin(theta) * rho;
      direction = normalised(target - launchPoint);
    }
    if (UsePrediction && controller) {
      const std::uint32_t step = getProjData()->getFrameTime();
      // Turns values per logic step into values per second: a 40 ms step gives 25.
      const float k = step ? 1000.0f / static_cast<float>(step) : 0.0f;
      const float speed = controller->launchSpeed + controller->initSpeed;
      if (controller->kind == ElementController::Controller_LINEAR) {
        Vector3 velocity;
        float time = 0.0f;
        if (!predictLinearIntercept(launchPoint, target, targetVelocity * k, speed, &velocity, &time)) return false;
        direction = normalised(velocity);
      } else if (controller->kind == ElementController::Controller_PARTICLE) {
        const auto* particle = static_cast<const weapons::ParticleController*>(controller);
        int count = 0, quickest = 0, slowest = 0;
        Vector3 velocities[MAX_BALLISTIC_SOLUTIONS];
        float times[MAX_BALLISTIC_SOLUTIONS];
        if (!predictBallisticIntercept(launchPoint, target, targetVelocity * k, speed, particle->gravityForce.z * k,
                                       &count, velocities, times, &quickest, &slowest))
          return false;
        int index = UsePredictionSlowPath ? slowest : quickest;
        // With one solution, count - 1 is 0 and both choices end at index 0.
        if (index > count - 1) index = count - 1;
        // The ballistic solution brings its own speed, which replaces the caller's.
        shotSpeed = velocities[index].length();
        direction = normalised(velocities[index]);
      }
    }
  }
  applyAccuracyScatter(direction, Accuracy, accuracyModifier);
  outDirection = direction;
  // Angles follow the scattered direction; the earlier ones served to turn the offset.
  directionToAngles(outAngles, launchPoint, direction);
  return true;
}
