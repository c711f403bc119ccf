// The animated-object, animation-instance and animation-group bases.
#include "ai/ObjAnim.h"

#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"
#include "utility/iniManager.h"

#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------------------
// Animation parameters

void CAnimationParam::logState(const char* description) const {
  // The category is tested first so that no address or text is prepared while animation output is
  // off.
  if (!(debugMask & DEBUG_ANIMATION)) return;
  // The pointer is cut to unsigned to match %x, so where pointers are wider than that only the low
  // part is printed.
  const auto address = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this));
  if (description)
    debugPrintf(DEBUG_ANIMATION,
                "\n desc=%s, obj add %x, lf=%.2f, cf=%.2f, dAnim=%i, cAnim=%i, dState=%i, cState=%i, type=%i",
                description, address, static_cast<double>(lastFrame), static_cast<double>(currentFrame),
                desiredAnimId, currentAnimId, desiredAnimState, currentAnimState, type);
  else
    debugPrintf(DEBUG_ANIMATION, "\n obj add %x, lf=%.2f, cf=%.2f, dAnim=%i, cAnim=%i, dState=%i, cState=%i, type=%i",
                address, static_cast<double>(lastFrame), static_cast<double>(currentFrame), desiredAnimId,
                currentAnimId, desiredAnimState, currentAnimState, type);
}

// ---------------------------------------------------------------------------
// Animation instance

std::int32_t CAnimInstance::holdNow() {
  // Mode 2 goes into both the current and the desired state, so no switch is left pending. The
  // animation ids and the frame are not touched.
  d_animationParam.finish = 0;
  d_animationParam.currentAnimState = 2;
  d_animationParam.desiredAnimState = 2;
  return 2;
}

// finish is cleared after playOnce, so that it ends up 0 whatever the derived playOnce did with
// it.
void CAnimInstance::playOnceNow(std::int32_t id) {
  playOnce(id);
  d_animationParam.finish = 0;
}

void CAnimInstance::playLoopNow(std::int32_t id) {
  playLoop(id);
  d_animationParam.finish = 0;
}

// ---------------------------------------------------------------------------
// Static physical block

void CStaticPhysical::registerItems(CIniManager* iniManager) {
  // The manager is handed the addresses of this object's own fields. A registration that fails is
  // reported and the remaining items are still tried.
  ASSERT_TEXT(iniManager, "pIniMgr");
  if (!iniManager) return;
  if (!iniManager->registerItem("STATIC_PHYSICAL", "numparams", &d_numPhysicalPos, INITYPE_INT))
    ASSERT_TEXT(false, "0");
  // All five slots are registered whatever the count says; the count is applied later, by validate
  // and getPosition.
  for (std::uint32_t i = 0; i < MAX_STATIC_PHYSICAL; ++i) {
    float* axes[3] = {&d_positions[i].x, &d_positions[i].y, &d_positions[i].z};
    const char names[3] = {'x', 'y', 'z'};
    for (int a = 0; a < 3; ++a) {
      char key[32];
      // Keys count from zero: i = 0 with a = 2 gives "param0z", and the last key is "param4z".
      std::snprintf(key, sizeof key, "param%u%c", i, names[a]);
      if (!iniManager->registerItem("STATIC_PHYSICAL", key, axes[a], INITYPE_FLOAT)) ASSERT_TEXT(false, "0");
    }
  }
}

void CStaticPhysical::validate() {
  // The file's count is read straight into the unsigned field: a negative one shows as huge.
  const bool fits = d_numPhysicalPos <= MAX_STATIC_PHYSICAL;
  ASSERT_TEXT(fits, "d_numPhysicalPos<=MAX_STATIC_PHYSICAL");
  // A count of -1 in the file reads as 4294967295 and becomes 5 here.
  if (!fits) d_numPhysicalPos = MAX_STATIC_PHYSICAL;
}

Vector3 CStaticPhysical::getPosition(std::uint32_t i) const {
  // The second test guards the array itself, because the count can exceed five until validate has
  // run.
  const bool held = i < d_numPhysicalPos && i < MAX_STATIC_PHYSICAL;
  ASSERT_TEXT(held, "i<d_numPhysicalPos");
  return held ? d_positions[i] : Vector3(0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Animation group

CObjAnimGroup::~CObjAnimGroup() {
  // Bodies must be destroyed before their group: ~CObjAnimInstance reads its instance, which is
  // deleted here.
  std::uint32_t numInstances = 0;
  for (CAnimInstance*& slot : d_instances) {
    if (!slot) continue;
    delete slot;
    slot = nullptr;
    ++numInstances;
  }
  ASSERT(numInstances == d_numInstances);
  d_numInstances = 0;
}

bool CObjAnimGroup::getBoundingSphere(std::int32_t, std::int32_t, Vector3*, float*) { return false; }

// The entry is counted here but is still null, so the caller has to store its instance in it. A
// second call before that would return the same entry and count it twice.
CAnimInstance** CObjAnimGroup::allocInstanceSlot() {
  if (d_numInstances >= MAX_INSTANCES) return nullptr;
  for (CAnimInstance*& slot : d_instances) {
    if (slot) continue;
    ++d_numInstances;
    return &slot;
  }
  ASSERT_TEXT(false, "0");  // the count disagrees with the table
  return nullptr;
}

void CObjAnimGroup::removeInstance(CAnimInstance* instance) {
  ASSERT(instance && d_numInstances > 0);
  for (CAnimInstance*& slot : d_instances) {
    // Free entries are null, so without the first test a null instance would match one of them and
    // lower the count. As it is, null runs through to the fatal stop.
    if (!instance || slot != instance) continue;
    delete slot;
    slot = nullptr;
    --d_numInstances;
    return;
  }
  // A body holding an instance of another group: the tables no longer describe the world.
  assertFailedMsg("Animation instance is not in its group", "0", __FILE__, __LINE__);
  fatalStop("Animation instance is not in its group");
}

// ---------------------------------------------------------------------------
// Animated object

CObjAnimInstance::CObjAnimInstance(CAnimInstance* animInstance) : d_pAnimInstance(animInstance) {
  // The instance keeps a pointer into this object, which therefore must stay at its address while
  // the two are linked.
  if (d_pAnimInstance) d_pAnimInstance->d_pPhysical = &d_physical;
}

CObjAnimInstance::~CObjAnimInstance() {
  if (!d_pAnimInstance) return;
  ASSERT_TEXT(d_pAnimInstance->d_pMyGroup, "d_pMyGroup");
  // removeInstance deletes the instance, so the pointer is dead from here on and is cleared below.
  if (d_pAnimInstance->d_pMyGroup) d_pAnimInstance->d_pMyGroup->removeInstance(d_pAnimInstance);
  d_pAnimInstance = nullptr;
}

// The default drops the target point and steers by direction alone, so a controller that overrides
// neither method ends in the assertion of steer.
bool CObjAnimInstance::steerToPoint(const Vector3& direction, float speed, const Vector3&) {
  return steer(direction, speed);
}

bool CObjAnimInstance::steer(const Vector3&, float) {
  ASSERT_TEXT(false, "0");
  return false;
}

void CObjAnimInstance::setVisibilityDistances(float fade, float draw) {
  d_physical.fadeDistance = fade;
  d_physical.drawDistance = draw;
}

bool CObjAnimInstance::getBoundingSphere(std::int32_t id, std::int32_t ignored, Vector3* centre, float* radius) {
  // A body without an instance or a group has no sphere; centre and radius are then left as they
  // were.
  if (!d_pAnimInstance || !d_pAnimInstance->d_pMyGroup) return false;
  return d_pAnimInstance->d_pMyGroup->getBoundingSphere(id, ignored, centre, radius);
}
