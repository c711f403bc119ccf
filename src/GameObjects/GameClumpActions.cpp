// Timed element actions: a tree falling over, a flattened prop dying under the player
// machine, an element burning. Actions run from the clump's draw, one step per frame.
#include "GameObjects/GameClump.h"

#include "GameManagement/TreeInterface.h"
#include "GameObjects/Clump.h"
#include "GameObjects/ClumpManager.h"
#include "GameObjects/CollisionHierarchy.h"
#include "R3Adudez/ModelClump.h"
#include "R3Adudez/ModelInst.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "weapons/Weapon.h"

#include <cmath>

namespace {

// Starts timed actions on single elements of a clump and carries them through to their end. Each
// start method refuses an element that already has an action; startAction then lists the element's
// index and notes the game time. updateActions walks that list and hands each entry to the step
// method of its action, which returns true once the action is over, so that the entry is taken out
// and the action cleared. The action field and the list must change together. Progress is measured
// in game time, not in calls.
constexpr float FALL_PER_MS = 0.001f;
constexpr float MIN_PUSH_SQUARED = 0.000001f;
constexpr std::uint32_t GAME_CLUMP_ACTIONS_FIRE_WEAPON_STEP_MS = 33;
constexpr int FIRE_WEAPON_STEPS = 4;
const Vector3 FIRE_AIM_OFFSET(0.1f, 0.1f, 10.0f);

bool isFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// v scaled to unit length; false (v untouched) when it is too short to have a direction.
bool unit(Vector3* v) {
  const float length = std::sqrt(v->lengthSquared());
  // Written as !(length > 1e-6f) so that a NaN length fails too, since a comparison with NaN is
  // false; the second test catches an infinite length.
  if (!(length > 1e-6f) || !std::isfinite(length)) return false;
  *v = *v / length;
  return true;
}

// The list item holds the element index itself, not an address, so there is nothing to free. Index
// 0 becomes a null pointer, which is why updateActions tests the list node and not its data.
void* asItem(std::uint32_t id) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)); }
std::uint32_t asId(const void* item) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(item)); }

}  // namespace

// Builds three perpendicular unit rows. X is ground normal x push, Z is X x normal, which is the
// push flattened into the ground plane, and Y = Z x X comes out as the normal. On flat ground with
// a push along (1, 0, 0), X is (0, 1, 0), Z is (1, 0, 0) and Y is (0, 0, 1), so a tree on a slope
// lies along it.
void CGameClump::calcFallMatrix(std::uint32_t id, const Vector3& from, Matrix3x3* out) {
  CModelInst* inst = elementInstance(id);
  if (!inst || !out) return;
  const Vector3 p = inst->transform.translation;
  Vector3 dirRoll = p - from;
  // The limit is a squared length: a push point within 0.001 units of the element gives no usable
  // direction, and the tree falls along +X. A non-finite point ends up there too.
  if (!isFinite(from) || dirRoll.lengthSquared() < MIN_PUSH_SQUARED) dirRoll.set(1.0f, 0.0f, 0.0f);
  ASSERT_TEXT(isFinite(dirRoll), "isValidFloat(dirRoll.x) && isValidFloat(dirRoll.y) && isValidFloat(dirRoll.z)");
  Vector3 landNormal(0.0f, 0.0f, 1.0f);
  if (CTreeInterface* tree = getProjData()->getTree()) tree->getGroundHeight(&p, 0, &landNormal);
  ASSERT_TEXT(isFinite(landNormal), "isValidFloat(landNormal.x) && isValidFloat(landNormal.y) && isValidFloat(landNormal.z)");
  if (!unit(&landNormal)) landNormal.set(0.0f, 0.0f, 1.0f);
  unit(&dirRoll);

  Vector3 tmpX = landNormal.cross(dirRoll);
  // A push straight along the normal makes the cross product zero; the fallback keeps X usable for
  // forming Z.
  if (!unit(&tmpX)) tmpX.set(1.0f, 0.0f, 0.0f);
  Vector3 tmpZ = tmpX.cross(landNormal);
  unit(&tmpZ);
  const Vector3 tmpY = tmpZ.cross(tmpX);
  ASSERT_TEXT(isFinite(tmpX), "isValidFloat(tmpX.x) && isValidFloat(tmpX.y) && isValidFloat(tmpX.z)");
  ASSERT_TEXT(isFinite(tmpY), "isValidFloat(tmpY.x) && isValidFloat(tmpY.y) && isValidFloat(tmpY.z)");
  ASSERT_TEXT(isFinite(tmpZ), "isValidFloat(tmpZ.x) && isValidFloat(tmpZ.y) && isValidFloat(tmpZ.z)");
  out->setRow(0, tmpX);
  out->setRow(1, tmpY);
  out->setRow(2, tmpZ);
}

// The caller must have checked the index range and that no action is running: a second entry for
// the same index would step the element twice in one pass.
void CGameClump::startAction(std::uint32_t id, std::uint8_t action) {
  d_actionList.insertAfterCurrent(asItem(id));
  d_pElements[id].actionTime = getProjData()->getTime();
  d_pElements[id].action = action;
}

void CGameClump::startFalling(std::uint32_t id, const Vector3& point, const Vector3&, const Vector3& centre) {
  ASSERT(d_pTreeElements);
  if (!d_pTreeElements || !d_pElements || id >= numElements()) return;
  if (d_pElements[id].action != CGameClumpElement::ACTION_NONE) return;
  Matrix3x3 fallen;
  calcFallMatrix(id, point, &fallen);
  matrixToQuaternion(fallen, d_pTreeElements[id].fallenRotation);
  // Set when the fall starts, not when it ends, so knockTrees skips the tree from here on and a
  // save made during the fall stores it as fallen.
  d_pTreeElements[id].fallen = true;
  startAction(id, CGameClumpElement::ACTION_FALLING);
  const CClumpType* type = getClumpType();
  CClumpManager* manager = d_pClump->d_pManager;
  if (type && manager) {
    manager->playSound(type->fallSound, centre, type->soundVolume, type->soundRange, nullptr);
    manager->spawnStateEffect(d_pClump->d_type, 1, centre);
  }
}

bool CGameClump::startDying(std::uint32_t id) {
  if (!d_pElements || id >= numElements()) return false;
  if (d_pElements[id].action != CGameClumpElement::ACTION_NONE) return false;
  startAction(id, CGameClumpElement::ACTION_DYING);
  return true;
}

bool CGameClump::startBurning(std::uint32_t id, const Vector3&, const Vector3&, const Vector3& centre) {
  if (!d_pElements || id >= numElements()) return false;
  CGameClumpElement& element = d_pElements[id];
  // An element without hit points cannot burn, and s_numBurning is shared by all clumps, so fires
  // elsewhere can use up the limit. Nothing has been changed at this point, which leaves onShot
  // free to switch the state itself.
  if (element.action != CGameClumpElement::ACTION_NONE || element.hitPoints <= 0 || s_numBurning >= s_maxBurning)
    return false;
  const CClumpType* type = getClumpType();
  const TTreeSettings& trees = getWorldMgr()->d_trees;
  d_pClump->setElementState(id, static_cast<std::uint32_t>(trees.burntstate), CLUMP_MASK_KEEP_TINT, &centre, true);
  // The leaves stay off for as long as the fire lasts; stepBurning turns them on again.
  if (CCollisionHierarchy* h = hierarchy()) CCollisionHierarchy::setLeavesEnabledById(h, id, false);
  if (type && type->pFireWeapon) {
    CModelInst* inst = elementInstance(id);
    const Vector3 launch = inst ? inst->transform.translation : centre;
    Vector3 aim = launch + FIRE_AIM_OFFSET;
    type->pFireWeapon->fireAtObject(launch, aim, 0.0f, 0, 0, nullptr);
    // Moves the fire weapon on by 4 x 33 = 132 ms at once, straight after it was fired almost
    // vertically from the element's base.
    for (int i = 0; i < FIRE_WEAPON_STEPS; ++i) type->pFireWeapon->update(GAME_CLUMP_ACTIONS_FIRE_WEAPON_STEP_MS);
  }
  startAction(id, CGameClumpElement::ACTION_BURNING);
  // Paired with the decrement in stepBurning; a new way of ending a fire early has to lower the
  // count as well, or the limit shrinks.
  ++s_numBurning;
  return true;
}

void CGameClump::updateActions() {
  const std::uint32_t now = getProjData()->getTime();
  for (LListElement* e = d_actionList.pHead; e;) {
    // Fetched before the step, because a finished action removes its node below.
    LListElement* next = e->next;
    const std::uint32_t id = asId(e->pData);
    bool done = false;
    if (!d_pElements || id >= numElements()) {
      assertFailedMsg("Inconsistency in clump action list", "0", __FILE__, __LINE__);
    } else {
      switch (d_pElements[id].action) {
        case CGameClumpElement::ACTION_FALLING:
          done = stepFalling(id, now);
          break;
        case CGameClumpElement::ACTION_BURNING:
          done = stepBurning(id, now);
          break;
        case CGameClumpElement::ACTION_DYING:
          done = stepDying(id, now);
          break;
        case CGameClumpElement::ACTION_NONE:
          assertFailedMsg("Inconsistency in clump action list", "0", __FILE__, __LINE__);
          break;
        default:
          assertFailedMsg("Invalid clump action", "0", __FILE__, __LINE__);
          break;
      }
    }
    if (done) {
      d_pElements[id].action = CGameClumpElement::ACTION_NONE;
      // removeCurrent works on the list's cursor, so the cursor has to be put on this node first.
      d_actionList.pCurrent = e;
      d_actionList.removeCurrent();
    }
    e = next;
  }
}

bool CGameClump::stepFalling(std::uint32_t id, std::uint32_t now) {
  ASSERT_TEXT(d_pElements[id].action == CGameClumpElement::ACTION_FALLING,
              "d_pElements[id].action == CGameClumpElement::ACTION_FALLING");
  CModelInst* inst = elementInstance(id);
  if (!d_pTreeElements || !inst) return true;
  const CGameClumpTreeElement& tree = d_pTreeElements[id];
  // The unsigned difference stays right even when the millisecond clock wraps around.
  const std::uint32_t dt = now - d_pElements[id].actionTime;
  const bool done = dt > FALL_TIME_MS;
  Quaternion q = tree.fallenRotation;
  // The blend factor is the elapsed share of the fall: 250 ms gives 0.25 and 1000 ms gives 1.0.
  // From 1001 ms on the fall is done and the stored fallen rotation is used unblended, so a late
  // step cannot overshoot.
  if (!done) quaternionSlerp(tree.uprightRotation, tree.fallenRotation, static_cast<float>(dt) * FALL_PER_MS, q);
  Matrix3x3 m;
  quaternionToMatrix(q, m);
  for (float v : m.M) ASSERT_TEXT(isValidFloat(v), "isValidFloat(M[i])");
  inst->transform.rotation = m;
  d_pClump->d_pClump->pElementList[id].UpdateGeometry(CLUMP_MASK_KEEP_TINT);
  return done;
}

bool CGameClump::stepDying(std::uint32_t id, std::uint32_t now) {
  ASSERT_TEXT(d_pElements[id].action == CGameClumpElement::ACTION_DYING,
              "d_pElements[id].action == CGameClumpElement::ACTION_DYING");
  // An action started at 5000 goes on up to and including 6000 and ends at 6001. breakElements
  // moves actionTime forward on each new contact by the player machine, so the second counts from
  // the last touch and the shape stays solid until then.
  if (d_pElements[id].actionTime + DYING_TIME_MS >= now) return false;
  if (CCollisionHierarchy* h = hierarchy()) CCollisionHierarchy::setLeavesEnabledById(h, id, false);
  return true;
}

bool CGameClump::stepBurning(std::uint32_t id, std::uint32_t now) {
  ASSERT_TEXT(d_pElements[id].action == CGameClumpElement::ACTION_BURNING,
              "d_pElements[id].action == CGameClumpElement::ACTION_BURNING");
  if (now - d_pElements[id].actionTime <= BURNING_TIME_MS) return false;
  // One point is left so that the burnt element still stands, and the next shot that does damage
  // takes it to zero and turns it into a burnt trunk in onShot.
  d_pElements[id].hitPoints = 1;
  ASSERT(s_numBurning > 0);
  if (s_numBurning > 0) --s_numBurning;
  if (CCollisionHierarchy* h = hierarchy()) CCollisionHierarchy::setLeavesEnabledById(h, id, true);
  return true;
}
