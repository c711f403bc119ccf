/*
 * Turns a gun's yaw and pitch towards a target and tells whether it points there closely enough to
 * fire. Settings are converted to radians once, then a model instance is bound and set to its
 * resting angles. Each update expresses the target in the pivot's frame, derives the two wanted
 * angles and moves the current ones by a limited step, written into the instance's animation
 * nodes. World transforms lag behind those nodes until they are refreshed, so the aim test and the
 * muzzle query refresh them first. The target is looked up again on each use and forgotten once
 * its object is gone.
 */
#include "ai/TurretController.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "ai/AIAngles.h"
#include "animation/ModelAnim.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <strings.h>

const char* const CTurretController::s_pTurretClassName = "GunTurret";

namespace {

constexpr float DEG_TO_RAD = 3.1415927f * 0.0055555557f;
// Degrees per second times milliseconds to radians: 60 degrees a second for 33 ms is 1.98 degrees.
constexpr float TURN_RATE_SCALE = 3.14159265f / 180000.0f;
constexpr float E = 1e-6f;

// Radians into [0, 2 pi) for differences.
float wrapBelowTurn(float a) {
  // A wrapped angle may still be a full turn; folding that to 0 makes two equal directions differ
  // by 0.
  wrapAngle(a);
  return a >= AI_TWO_PI ? a - AI_TWO_PI : a;
}

// The shorter way round: for 350 and 10 degrees the difference is 340, so the distance is 20.
float angularDistance(float a, float b) {
  const float d = wrapBelowTurn(a - b);
  return std::min(d, AI_TWO_PI - d);
}

// A vector too short to have a direction becomes zero instead of being divided by almost nothing.
Vector3 unit(const Vector3& v) {
  const float l = std::sqrt(v.lengthSquared());
  return l > E ? v * (1.0f / l) : Vector3();
}

// The rows of a rotation are its axes: 0 is forward, 1 is side and 2 is up.
Vector3 row(const Matrix3x3& m, int r) { return Vector3(m.M[3 * r], m.M[3 * r + 1], m.M[3 * r + 2]); }

std::uint32_t stepLength() { return theObjectManager ? theObjectManager->getStepLength() : 33u; }

}  // namespace

CTurretController::CTurretController() = default;
CTurretController::~CTurretController() = default;

bool CTurretController::initFromParameters(CBlock* pParamBlock, const char** failedKey) {
  ASSERT_TEXT(!d_initialised, "!d_initialised");
  ASSERT_TEXT(pParamBlock, "pParamBlock");
  if (!pParamBlock || d_initialised) return false;
  const char* unread = nullptr;
  // Reads a float or an integer according to the pointer's type and remembers the first key that
  // fails. The && chains below stop there, so later keys are not tried.
  auto number = [&](const char* key, auto* to) {
    bool read = false;
    if constexpr (std::is_same_v<decltype(to), float*>)
      read = pParamBlock->parseFloat(key, to);
    else
      read = pParamBlock->parseInt(key, to);
    if (!read && !unread) unread = key;
    return read;
  };
  CTurretDef def;
  bool read = number("Pitch_speed", &def.d_pitchSpeed) && number("Yaw_speed", &def.d_yawSpeed) &&
              number("Default_pitch", &def.d_defaultPitch) && number("Default_yaw", &def.d_defaultYaw) &&
              number("Aim_tolerance", &def.d_aimTolerance) && number("Constrain_pitch", &def.d_constrainedPitch);
  if (read) {
    // The limits are optional: these results are ignored, and a block without them is not refused.
    pParamBlock->parseFloat("Min_pitch", &def.d_minPitch);
    pParamBlock->parseFloat("Max_pitch", &def.d_maxPitch);
    read = number("Constrain_yaw", &def.d_constrainedYaw);
  }
  if (read) {
    pParamBlock->parseFloat("Min_yaw", &def.d_minYaw);
    pParamBlock->parseFloat("Max_yaw", &def.d_maxYaw);
    read = number("Hold_fire_outside_constraints", &def.d_holdFireOutsideConstraints);
  }
  if (read) {
    const std::uint32_t animNameLen = pParamBlock->parseStringGetSize("Anim_name");
    // A size of 1 or less means no animation, and then Looped_anim and Anim_duration are not
    // required either.
    if (animNameLen > 1) {
      // A name that does not fit is refused, not cut: a cut name would be another animation.
      ASSERT_TEXT(animNameLen < CTurretDef::ANIM_NAME_SIZE, "animNameLen < 512");
      if (animNameLen >= CTurretDef::ANIM_NAME_SIZE) {
        unread = "Anim_name";
        read = false;
      } else {
        pParamBlock->parseString("Anim_name", def.d_animName, sizeof def.d_animName);
        read = number("Looped_anim", &def.d_loopedAnim) && number("Anim_duration", &def.d_animDuration);
      }
    }
  }
  if (!read) {
    // Only a key that failed is reported here. The early return for a null block or a second
    // initialisation leaves *failedKey untouched, as does a failure inside init.
    if (failedKey) *failedKey = unread;
    return false;
  }
  return init(&def);
}

// Runs once per controller and must come before setGunModel, which needs the resting angles and
// the animation. Angles become radians here, while the two speeds stay in degrees per second for
// turnTowards.
bool CTurretController::init(const CTurretDef* pTurretDef) {
  ASSERT_TEXT(pTurretDef, "pTurretDef");
  ASSERT_TEXT(!d_initialised, "!d_initialised");
  if (!pTurretDef || d_initialised) return false;
  const CTurretDef& def = *pTurretDef;
  d_yawSpeed = def.d_yawSpeed;
  d_pitchSpeed = def.d_pitchSpeed;
  d_defaultPitch = def.d_defaultPitch * DEG_TO_RAD;
  d_defaultYaw = def.d_defaultYaw * DEG_TO_RAD;
  if (def.d_holdFireOutsideConstraints) d_flags |= TURRET_HOLDFIREOUTSIDE;
  setAimTolerance(def.d_aimTolerance);
  d_minPitch = def.d_minPitch * DEG_TO_RAD;
  d_maxPitch = def.d_maxPitch * DEG_TO_RAD;
  d_minYaw = def.d_minYaw * DEG_TO_RAD;
  d_maxYaw = def.d_maxYaw * DEG_TO_RAD;
  // Wrapping turns an arc of -30 to 30 degrees into 330 to 30. A low end above the high end
  // therefore means an arc through 0, and the ends must not be sorted.
  for (float* a : {&d_minPitch, &d_maxPitch, &d_minYaw, &d_maxYaw}) wrapAngle(*a);
  if (def.d_constrainedPitch) d_flags |= TURRET_PITCHCONSTRAINED;
  if (def.d_constrainedYaw) d_flags |= TURRET_YAWCONSTRAINED;
  // A resting angle outside its arc could never be reached, so the middle of the arc replaces it:
  // for 330 to 30 degrees, a default of 90 becomes straight ahead.
  if ((d_flags & TURRET_PITCHCONSTRAINED) && isOutsideArc(d_defaultPitch, d_minPitch, d_maxPitch))
    d_defaultPitch = midAngle(d_minPitch, d_maxPitch);
  if ((d_flags & TURRET_YAWCONSTRAINED) && isOutsideArc(d_defaultYaw, d_minYaw, d_maxYaw))
    d_defaultYaw = midAngle(d_minYaw, d_maxYaw);

  const std::size_t animNameLen = strnlen(def.d_animName, sizeof def.d_animName);
  ASSERT_TEXT(animNameLen < CTurretDef::ANIM_NAME_SIZE, "animNameLen < 512");
  // A name beginning with SYS_NONE means no animation. One that does not load is dropped too, and
  // the turret still initialises and works without it.
  if (animNameLen > 1 && animNameLen < CTurretDef::ANIM_NAME_SIZE && std::strncmp(def.d_animName, "SYS_NONE", 8) != 0) {
    d_pFiringAnim = std::make_unique<CModelAnim>(def.d_animName);
    if (!d_pFiringAnim->IsLoaded()) {
      ASSERT_TEXT(0, "d_pFiringAnim");
      d_pFiringAnim.reset();
    }
  }
  d_firingAnimPlaying = false;
  d_firingAnimLooped = def.d_loopedAnim != 0;
  d_animDuration = def.d_animDuration;
  d_initialised = true;
  return true;
}

// Only the class name is compared, ignoring case. A model that passes can still be refused by
// setGunModel for lacking elements.
bool CTurretController::isTurretModel(CModelInst* pInstance) {
  ASSERT_TEXT(pInstance, "pInstance");
  CModel* pGunModel = pInstance ? pInstance->model : nullptr;
  ASSERT_TEXT(pGunModel, "pGunModel");
  if (!pGunModel) return false;
  const CModelClass* pClass = ModelClassManager::GetClass(pGunModel->classId);
  return pClass && strcasecmp(pClass->GetName(), s_pTurretClassName) == 0;
}

bool CTurretController::setGunModel(CModelInst* pGunModelInstance) {
  ASSERT_TEXT(d_initialised, "d_initialised");
  ASSERT_TEXT(pGunModelInstance, "pGunModelInstance");
  if (!d_initialised || !pGunModelInstance) return false;
  CModel* pGunModel = pGunModelInstance->model;
  ASSERT_TEXT(pGunModel, "pGunModel");
  if (!pGunModel) return false;
  CModelClass* pClass = ModelClassManager::GetClass(pGunModel->classId);
  if (!pClass) {
    assertFailedMsg("Couldn't find class for turret", "pClass", __FILE__, __LINE__);
    return false;
  }
  if (strcasecmp(pClass->GetName(), s_pTurretClassName) != 0) {
    assertFailedMsg("Turret model has wrong classname", "!stricmp(pClass->RetrieveClassName(), s_pTurretClassName)",
                    __FILE__, __LINE__);
    return false;
  }
  // Only the flags that describe the model are cleared; the constraint and hold-fire flags come
  // from init and must survive a change of model.
  d_flags &= ~(TURRET_HASYAWCONTROL | TURRET_HASPITCHCONTROL | TURRET_HASPIVOT);
  d_pYawElement = d_pPitchElement = d_pPivotElement = d_pMuzzleElement = nullptr;
  if (pClass->FindElementIndex("Base", &d_yawElementId)) d_pYawElement = pGunModel->FindElementById(d_yawElementId, 0);
  if (d_pYawElement) d_flags |= TURRET_HASYAWCONTROL;
  if (pClass->FindElementIndex("Barrel", &d_pitchElementId))
    d_pPitchElement = pGunModel->FindElementById(d_pitchElementId, 0);
  if (d_pPitchElement) d_flags |= TURRET_HASPITCHCONTROL;
  // One axis is enough: a gun may only turn or only tilt, and the missing axis is skipped from
  // then on.
  if (!d_pYawElement && !d_pPitchElement) {
    assertFailedMsg("Turret model has neither yaw nor pitch elements", "d_pPitchElement", __FILE__, __LINE__);
    return false;
  }
  // The pivot is the parent of the outermost moving element, so its frame does not turn with the
  // gun. Wanted angles measured in it are absolute, not relative to the current aim.
  d_pPivotElement = pGunModel->FindParentElement(d_pYawElement ? d_pYawElement : d_pPitchElement, 0);
  if (d_pPivotElement) d_flags |= TURRET_HASPIVOT;
  std::uint32_t muzzleId = 0;
  if (!pClass->FindElementIndex("Muzzle", &muzzleId)) {
    assertFailedMsg("Gunturret class doesn't contain muzzle", "0", __FILE__, __LINE__);
    return false;
  }
  d_pMuzzleElement = pGunModel->FindElementById(muzzleId, 0);
  if (!d_pMuzzleElement) {
    assertFailedMsg("No muzzle element in model", "d_pMuzzleElement", __FILE__, __LINE__);
    return false;
  }
  d_pGunModelInstance = pGunModelInstance;
  // An animation that cannot be attached is given up, but the model is still accepted.
  if (d_pFiringAnim && !d_pFiringAnim->Attach(pClass, pGunModelInstance)) {
    ASSERT_TEXT(0, "0");
    d_pFiringAnim.reset();
  }
  d_currentYaw = d_defaultYaw;
  d_currentPitch = d_defaultPitch;
  // With no time elapsed turnStep moves nothing; it just writes the resting angles into the nodes,
  // so the gun does not first appear in another pose.
  turnStep(d_currentYaw, d_currentPitch, 0);
  return true;
}

void CTurretController::setTargetObject(std::uint32_t handle) {
  d_targetHandle = handle;
  d_hasTarget = true;
  d_targetIsObject = true;
}

void CTurretController::setTargetPoint(const Vector3& point) {
  d_targetPoint = point;
  d_hasTarget = true;
  d_targetIsObject = false;
}

bool CTurretController::getTargetPosition(Vector3& out) {
  if (!d_hasTarget) return false;
  if (!d_targetIsObject) {
    out = d_targetPoint;
    return true;
  }
  // The handle is resolved on each call and no object pointer is kept, so a moving target is
  // followed and a deleted one is noticed here.
  CResource* resource = nullptr;
  std::uint32_t handle = d_targetHandle;
  if (theObjectManager && theObjectManager->acquireResource(handle, &resource) && resource &&
      resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT &&
      static_cast<CGameObject*>(resource)->GetCurrentPosition(out))
    return true;
  d_hasTarget = false;
  return false;
}

// Gives the instance's own node for an element, or null when there is no element, no node array or
// no valid index. Callers must test the result.
TCascadedNode* CTurretController::animNode(const CModelElement* element) const {
  if (!element || !d_pGunModelInstance || !d_pGunModelInstance->animNodes || !d_pGunModelInstance->model) return nullptr;
  const std::uint32_t id = element->animNodeId;
  if (id == CModelElement::NO_ANIM_NODE || id >= d_pGunModelInstance->model->GetNumAnimNodes()) return nullptr;
  return &d_pGunModelInstance->animNodes[id];
}

// World transforms are stored in the model's elements, while the angles are set in the instance's
// nodes. They have to be recomputed from this instance before they are read.
void CTurretController::refreshAnimNodes() {
  ASSERT_TEXT(d_pGunModelInstance, "d_pGunModelInstance");
  if (!d_pGunModelInstance || !d_pGunModelInstance->model) return;
  CModelElement* pRootElement = d_pGunModelInstance->model->GetRootLodModel(0);
  ASSERT_TEXT(pRootElement, "pRootElement");
  if (pRootElement) pRootElement->UpdateAnimNodes(d_pGunModelInstance, &d_pGunModelInstance->transform, true);
}

void CTurretController::update(std::uint32_t elapsedMs) {
  ASSERT_TEXT(d_pGunModelInstance, "d_pGunModelInstance");
  if (!d_pGunModelInstance) return;
  if (d_firingAnimPlaying && d_pFiringAnim) {
    // The firing animation may move anything but the nodes the turret aims with.
    CModelElement* const aiming[] = {d_pPitchElement, d_pYawElement, d_pPivotElement};
    TCascadedNode saved[3];
    for (int i = 0; i < 3; ++i)
      if (TCascadedNode* node = animNode(aiming[i])) saved[i] = *node;
    // The animation advances by the object manager's step, while the axes turn by elapsedMs.
    d_pFiringAnim->Update(stepLength());
    for (int i = 0; i < 3; ++i)
      if (TCascadedNode* node = animNode(aiming[i])) *node = saved[i];
    // A looped animation is not stopped here, only one that has played to its end.
    if (!d_firingAnimLooped && d_pFiringAnim->IsFinished()) d_firingAnimPlaying = false;
  }
  // The pivot and the reference element must be current before the target is measured against
  // them. The angles turnStep writes afterwards reach the world transforms at the next refresh.
  refreshAnimNodes();
  Vector3 target;
  if (d_hasTarget && getTargetPosition(target)) {
    const CModelElement* reference = d_pPitchElement ? d_pPitchElement : d_pYawElement;
    if (!reference) {
      assertFailedMsg("Turret has no yaw or pitch control", "d_flags & TURRET_HASYAWCONTROL", __FILE__, __LINE__);
      return;
    }
    // Without a pivot element, the instance's own orientation serves as the fixed frame.
    const Matrix3x3& frame = d_pPivotElement ? d_pPivotElement->world.rotation : d_pGunModelInstance->transform.rotation;
    const Vector3 d = target - reference->world.translation;
    // The target in the pivot's frame: along its forward, side and up axes.
    const Vector3 v(row(frame, 0).dot(d), row(frame, 1).dot(d), row(frame, 2).dot(d));
    const float length = std::sqrt(v.lengthSquared());
    if (length < E) {
      // A target at the gun itself gives no direction: hold the current angles.
      turnStep(d_currentYaw, d_currentPitch, elapsedMs);
      return;
    }
    // Yaw grows away from the side axis, hence the minus: v = (1, -1, 0) gives +45 degrees.
    const float wantedYaw = std::atan2(-v.y, v.x);
    // The pitch comes from the height's share of the distance: v = (3, 0, 4) has length 5, so
    // asin(0.8) is about 53 degrees. The clamp keeps rounding from pushing the ratio past 1, where
    // asin gives no number.
    const float wantedPitch = std::asin(std::clamp(v.z / length, -1.0f, 1.0f));
    turnStep(wantedYaw, wantedPitch, elapsedMs);
  } else {
    turnStep(d_defaultYaw, d_defaultPitch, elapsedMs);
    // turnStep has just judged the resting angles, which says nothing about a target, so the flag
    // is cleared after it.
    d_withinLimits = false;
  }
}

// Moves both axes and writes them into the nodes. An axis the model lacks counts as inside its
// limits, and the flag describes the wanted angles, not those reached so far.
void CTurretController::turnStep(float wantedYaw, float wantedPitch, std::uint32_t elapsedMs) {
  bool yawInside = true, pitchInside = true;
  if (d_pYawElement) {
    d_currentYaw = turnTowards(d_currentYaw, wantedYaw, d_yawSpeed, (d_flags & TURRET_YAWCONSTRAINED) != 0, d_minYaw,
                               d_maxYaw, elapsedMs, &yawInside);
    if (TCascadedNode* node = animNode(d_pYawElement)) node->rotation.setRotationZ(d_currentYaw);
  }
  if (d_pPitchElement) {
    d_currentPitch = turnTowards(d_currentPitch, wantedPitch, d_pitchSpeed, (d_flags & TURRET_PITCHCONSTRAINED) != 0,
                                 d_minPitch, d_maxPitch, elapsedMs, &pitchInside);
    if (TCascadedNode* node = animNode(d_pPitchElement)) node->rotation.setRotationY(d_currentPitch);
  }
  d_withinLimits = yawInside && pitchInside;
}

bool CTurretController::isOutsideArc(float angle, float lo, float hi) {
  wrapAngle(angle);
  wrapAngle(lo);
  wrapAngle(hi);
  // For an arc of 30 to 90 degrees, outside is below 30 or above 90. For 330 to 30 it is just the
  // gap between 30 and 330, so 350 is inside and 90 outside. The margin E keeps an axis resting on
  // a limit inside.
  if (lo <= hi) return angle <= lo - E || angle >= hi + E;
  return hi + E < angle && angle < lo - E;
}

float CTurretController::midAngle(float a, float b) {
  wrapAngle(a);
  wrapAngle(b);
  // The middle is taken going up from a to b, so the order matters: 330 and 30 meet at 0, but 30
  // and 330 meet at 180.
  if (b < a) b += AI_TWO_PI;
  float mid = (a + b) * 0.5f;
  wrapAngle(mid);
  return mid;
}

float CTurretController::turnTowards(float current, float wanted, float speed, bool constrained, float lo, float hi,
                                     std::uint32_t elapsedMs, bool* inside) {
  const bool wantedInside = !constrained || !isOutsideArc(wanted, lo, hi);
  if (inside) *inside = wantedInside;
  // The limit verdict is already given at this point, so a call without elapsed time still reports
  // it.
  if (elapsedMs == 0) return current;
  wrapAngle(current);
  wrapAngle(wanted);
  const float step = static_cast<float>(elapsedMs) * speed * TURN_RATE_SCALE;
  // An angle outside the arc is aimed at through the nearer limit, where the axis stops.
  if (!wantedInside) wanted = angularDistance(wanted, lo) <= angularDistance(wanted, hi) ? lo : hi;
  float result = current;
  // A free axis goes the shorter way: from 350 to 10 degrees ccw is 20 and cw 340, so it turns up
  // through 0. An axis that is outside its arc also comes back this way.
  if (!constrained || isOutsideArc(current, lo, hi)) {
    const float ccw = wrapBelowTurn(wanted - current);
    const float cw = AI_TWO_PI - ccw;
    if (ccw < E || cw < E) return current;
    result = cw <= ccw ? current - std::min(cw, step) : current + std::min(ccw, step);
  } else {
    // Within the arc, measured from its low end, the way that stays inside is the only way.
    const float span = wrapBelowTurn(hi - lo);
    // Angles become distances from the low end, so their difference never crosses the forbidden
    // gap. In an arc of 10 to 350 degrees, going from 20 to 340 gives offsets 10 and 330: the gun
    // turns up by 320 instead of down by 40. An angle a rounding error below the low end would
    // read as almost a full turn and is taken as 0.
    auto offset = [&](float a) {
      const float o = wrapBelowTurn(a - lo);
      return (o > span && o > AI_TWO_PI - 1e-4f) ? 0.0f : std::min(o, span);
    };
    const float diff = offset(wanted) - offset(current);
    if (std::fabs(diff) < E) return current;
    result = current + (diff > 0.0f ? std::min(diff, step) : -std::min(-diff, step));
  }
  wrapAngle(result);
  return result;
}

bool CTurretController::isAimed() {
  Vector3 target;
  if (!d_hasTarget || !getTargetPosition(target) || !d_pGunModelInstance) return false;
  // The gun's current angles are tested here, not the direction of the target.
  if (d_flags & TURRET_HOLDFIREOUTSIDE) {
    if (d_pYawElement && (d_flags & TURRET_YAWCONSTRAINED) && isOutsideArc(d_currentYaw, d_minYaw, d_maxYaw))
      return false;
    if (d_pPitchElement && (d_flags & TURRET_PITCHCONSTRAINED) &&
        isOutsideArc(d_currentPitch, d_minPitch, d_maxPitch))
      return false;
  }
  // The last update turned the nodes after its own refresh, so without this one the test would use
  // the previous aim.
  refreshAnimNodes();
  Vector3 forward, wanted;
  if (d_pPitchElement) {
    forward = unit(row(d_pPitchElement->world.rotation, 0));
    wanted = unit(target - d_pPitchElement->world.translation);
  } else if (d_pYawElement) {
    forward = unit(row(d_pYawElement->world.rotation, 0));
    const Vector3 up = unit(row(d_pYawElement->world.rotation, 2));
    Vector3 d = target - d_pYawElement->world.translation;
    // A gun that only turns cannot follow height, so the part of the direction along its up axis
    // is removed. Otherwise a target high above could never count as aimed at.
    d = d - up * up.dot(d);
    wanted = unit(d);
  } else {
    return false;
  }
  float cosine = 0.0f;
  dot3(forward, wanted, cosine);
  // A larger cosine is a smaller angle: with a tolerance of 10 degrees the bound is about 0.985,
  // and a gun 5 degrees off gives 0.996 and passes.
  return cosine > d_aimCos - E;
}

void CTurretController::getMuzzleTransform(TCascadedNode* out) {
  ASSERT_TEXT(d_pMuzzleElement, "pMuzzleNode");
  if (!d_pMuzzleElement || !out) return;
  // This brings in the angles set since the last refresh, so a shot leaves along the present
  // barrel. Without a muzzle, out stays unchanged.
  refreshAnimNodes();
  *out = d_pMuzzleElement->world;
}

void CTurretController::startFiringAnim() {
  if (!d_pFiringAnim) return;
  // A single-shot animation starts over with each call, while a looped one goes on from where it
  // is, so repeated shots do not make it jump.
  if (!d_firingAnimLooped) {
    d_pFiringAnim->Reset();
    d_pFiringAnim->loopMode = 0;
  } else {
    d_pFiringAnim->loopMode = 1;
  }
  // The speed fits the whole animation into the wanted time: a length of 1000 in 500 ms plays at
  // 2. A duration of 0 leaves the speed as it is.
  if (d_animDuration > 1e-6f) d_pFiringAnim->speed = d_pFiringAnim->length / d_animDuration;
  d_firingAnimPlaying = true;
}

void CTurretController::setAimTolerance(float degrees) {
  d_aimTolerance = std::clamp(degrees, 1.0f, 90.0f);
  // The cosine is kept beside the angle so that isAimed can compare it with a dot product
  // directly. Both must change together, so the tolerance is set only through here.
  d_aimCos = std::cos(d_aimTolerance * 3.1415927f * 0.0055555557f);
}
