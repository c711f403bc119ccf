// What runs into a tree clump and what shoots it: contacts knock trees over or flatten props,
// fired weapon elements walk elements down the damage chain or set them on fire.
#include "GameObjects/GameClump.h"

#include "GameObjects/Clump.h"
#include "GameObjects/ClumpManager.h"
#include "GameObjects/CollisionHierarchy.h"
#include "R3Adudez/ModelInst.h"
#include "ai/AnimalTypes.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/intersection.h"
#include "weapons/WeaponElement.h"
#include "weapons/WeaponElementDef.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Turns contacts and shots into changes of single elements. Both entry points, onContact and
// onCollision, filter the other object and meet in dispatchHit, which picks onShot, knockTrees or
// breakElements by the other object's type and the clump's objectType. These handlers run no
// intersection themselves: they walk the hit leaves held by the collision hierarchy, so the test
// must come before them. Each rewinds the shared hit iterator first. Their result says whether the
// hit was handled, and onContact uses it to decide if the other object is told.
constexpr std::uint32_t SCRIPT_UNIT_TYPE = 0x6000006;
constexpr int MAX_CHAIN_STEPS = 10;

// People on foot and script units pass through scenery without touching it.
bool passesThrough(std::uint32_t type) {
  return type == ANIMAL_BLOKE_ISC || type == ANIMAL_BLOKE_EF || type == ANIMAL_CIVILIAN || type == SCRIPT_UNIT_TYPE;
}

// Hit points never wrap however often a trunk is shot.
std::int32_t subtractSaturating(std::int32_t a, std::int32_t b) {
  // The difference is formed in 64 bits because signed 32-bit overflow is undefined. For example,
  // -2147483640 - 30 is clamped to -2147483648.
  const std::int64_t r = std::int64_t{a} - std::int64_t{b};
  if (r < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (r > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

// The next state of the damage chain after s; false for a state outside it.
bool nextInChain(const TTreeSettings& t, std::int32_t s, std::int32_t* next) {
  // The state numbers come from the world settings, so this cannot be a switch. If two states
  // share a number, the first match wins.
  if (s == t.normalstate)
    *next = t.shotoncestate;
  else if (s == t.shotoncestate)
    *next = t.shottwicestate;
  else if (s == t.shottwicestate)
    *next = t.trunkstate;
  else if (s == t.burntstate)
    *next = t.burnttrunkstate;
  else
    return false;
  return true;
}

}  // namespace

void CGameClump::onContact(CGameObject* other) {
  currentContactPair.first = this;
  currentContactPair.second = other;
  if (!other || passesThrough(other->GetType())) return;
  if (!d_pCollisionObject || !other->d_pCollisionObject) return;
  Vector3 point, normal;
  // Besides giving point and normal, this test comes before the handlers walk the hierarchy's hit
  // leaves.
  if (!d_pCollisionObject->intersect(other->d_pCollisionObject, &point, &normal, nullptr)) return;
  // Only a handled hit is passed on. The clump's own onCollision does not call back, so two
  // objects cannot bounce the call between them.
  if (dispatchHit(other, point, normal)) other->onCollision(this, point, normal, nullptr);
}

void CGameClump::onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList*) {
  if (!other || passesThrough(other->GetType())) return;
  dispatchHit(other, point, normal);
}

bool CGameClump::dispatchHit(CGameObject* other, const Vector3& point, const Vector3& normal) {
  const CClumpType* type = getClumpType();
  if (!type) return false;
  // A weapon element that may not damage this clump is not dropped: it goes on below and acts as
  // an ordinary body that can knock trees over or flatten props.
  if (other->GetType() == WeaponElement::TYPE_ID) {
    auto* weapon = dynamic_cast<WeaponElement*>(other);
    if (weapon && weapon->canDamage(getResourceHandle())) return onShot(other, point, normal);
  }
  // Type 2 ignores bodies. The test stands after the weapon branch, so shots still reach onShot.
  if (type->objectType == 2) return false;
  if (type->objectType == 0) return knockTrees(other, point, normal);
  return breakElements(other, point, normal);
}

bool CGameClump::knockTrees(CGameObject*, const Vector3& point, const Vector3& normal) {
  ASSERT(d_pTreeElements);
  CCollisionHierarchy* h = hierarchy();
  if (!d_pTreeElements || !h) return false;
  bool handled = false;
  h->resetHitIterator();
  std::uint32_t id = 0;
  while (CCollisionHierarchy* leaf = h->getNextHit(&id)) {
    if (id >= numElements() || d_pTreeElements[id].fallen) continue;
    Vector3 centre;
    if (!leaf->getCentre(&centre)) continue;
    startFalling(id, point, normal, centre);
    // With its leaf off, the tree no longer blocks whatever pushed it while it falls.
    CCollisionHierarchy::setHierarchyNodeEnabled(leaf, false);
    handled = true;
  }
  return handled;
}

bool CGameClump::breakElements(CGameObject* other, const Vector3&, const Vector3&) {
  CCollisionHierarchy* h = hierarchy();
  if (!h || !d_pElements) return false;
  const TTreeSettings& trees = getWorldMgr()->d_trees;
  const std::uint32_t now = getProjData()->getTime();
  h->resetHitIterator();
  std::uint32_t id = 0;
  while (CCollisionHierarchy* leaf = h->getNextHit(&id)) {
    if (id >= numElements()) continue;
    const std::int32_t cur = d_pClump->getElementState(id);
    // Contact skips the steps between and goes straight to a trunk, but burnt elements keep to
    // their own branch and end as burnt trunks.
    const std::int32_t target =
        (cur == trees.burntstate || cur == trees.burnttrunkstate) ? trees.burnttrunkstate : trees.trunkstate;
    Vector3 centre;
    leaf->getCentre(&centre);
    if (cur != target)
      d_pClump->setElementState(id, static_cast<std::uint32_t>(target), CLUMP_MASK_KEEP_TINT, &centre, true);
    CGameClumpElement& element = d_pElements[id];
    element.hitPoints = 0;
    // For the player machine the leaf stays on and a dying action is started; stepDying switches
    // it off later. For other objects it goes off at once.
    if (other->GetType() == ANIMAL_VADAD) {
      // The player machine keeps it solid while it stays in contact.
      if (element.action == CGameClumpElement::ACTION_DYING)
        element.actionTime = now;
      else
        startDying(id);
    } else {
      CCollisionHierarchy::setHierarchyNodeEnabled(leaf, false);
    }
  }
  return true;
}

bool CGameClump::onShot(CGameObject* weaponObject, const Vector3& point, const Vector3& normal) {
  auto* weapon = dynamic_cast<WeaponElement*>(weaponObject);
  const CClumpType* type = getClumpType();
  CCollisionHierarchy* h = hierarchy();
  if (!weapon || !type || !h) return false;
  const TTreeSettings& trees = getWorldMgr()->d_trees;
  const bool damageOn = getWorldMgr()->isDamageEnabled();
  const std::int32_t fullHitPoints = static_cast<std::int32_t>(type->hitPoints);
  bool handled = false;
  h->resetHitIterator();
  std::uint32_t id = 0;
  while (CCollisionHierarchy* leaf = h->getNextHit(&id)) {
    if (id >= numElements()) continue;
    Vector3 centre;
    leaf->getCentre(&centre);
    const std::int32_t cur = d_pClump->getElementState(id);

    if (type->flags & CLUMP_FIRE_WEAPON) {
      DamageRecord record;
      if (weapon->getDamageRecord(&record)) {
        if (record.Incendiary > 0.0f && cur != trees.burntstate) {
          // The burn can be refused, for example when s_numBurning has reached s_maxBurning. The
          // element then takes the burnt state at once, without a timed action or a fire. Either
          // way the shot is used up here and takes no hit points.
          const bool burning = startBurning(id, point, normal, centre);
          if (!burning)
            d_pClump->setElementState(id, static_cast<std::uint32_t>(trees.burntstate), CLUMP_MASK_KEEP_TINT, &centre,
                                      true);
          if (type->objectType != 2 || burning) handled = true;
          continue;
        }
      }
    }
    if (type->objectType == 2) {
      CCollisionHierarchy::setHierarchyNodeEnabled(leaf, false);
      continue;
    }
    if (!d_pElements) continue;
    CGameClumpElement& element = d_pElements[id];
    // A burning element swallows the shot without loss, as stepBurning sets its hit points when
    // the fire ends.
    if (element.action == CGameClumpElement::ACTION_BURNING) {
      handled = true;
      continue;
    }
    // With damage switched off zero is subtracted, yet the choice of state below still runs, so an
    // intact element still changes to shot once.
    element.hitPoints = subtractSaturating(element.hitPoints, damageOn ? weapon->getContactDamage() : 0);

    std::int32_t target;
    if (cur == trees.burntstate) {
      if (element.hitPoints > 0) return true;
      target = trees.burnttrunkstate;
    } else if (cur == trees.burnttrunkstate) {
      // Trunks of both kinds are end states: target equals the current state, and the method
      // leaves before any effect or switch.
      target = trees.burnttrunkstate;
    } else if (element.hitPoints <= 0) {
      // The state follows from the hit points left, not from the number of shots. With 200 full
      // points and 30 damage a shot, 170, 140 and 110 mean shot once, 80 means shot twice, and
      // zero or less means trunk. Exactly 100 is still shot once, as the test is strict.
      target = trees.trunkstate;
    } else if (element.hitPoints < fullHitPoints / 2) {
      target = trees.shottwicestate;
    } else {
      target = trees.shotoncestate;
    }
    if (cur == target) return true;

    // Every state passed on the way spawns its effect; the target's own comes with the switch.
    std::int32_t s = cur;
    // One strong shot can pass several states. From normal to trunk, the first two rounds spawn
    // the shot-once and shot-twice effects, and the third finds next == target and stops.
    for (int steps = 0;; ++steps) {
      // The longest regular walk has three links. The cap matters when the settings give two
      // states the same number, since a state that follows itself would loop forever.
      if (steps >= MAX_CHAIN_STEPS) {
        assertFailedMsg("The tree-shot poocounter has been triggered", "0", __FILE__, __LINE__);
        break;
      }
      std::int32_t next = 0;
      if (!nextInChain(trees, s, &next)) {
        assertFailedMsg("Bad clump state change", "0", __FILE__, __LINE__);
        break;
      }
      if (next == target) break;
      if (d_pClump->d_pManager)
        d_pClump->d_pManager->spawnStateEffect(d_pClump->d_type, static_cast<std::uint32_t>(next), centre);
      s = next;
    }

    if (target == trees.trunkstate || target == trees.burnttrunkstate) {
      // A tree that was tilted by a fall gets its rotation back to identity, so its trunk stands
      // upright. Types with CLUMP_TILT_TO_GROUND keep the rotation they have.
      if (type->objectType == 0 && !(type->flags & CLUMP_TILT_TO_GROUND)) {
        if (CModelInst* inst = elementInstance(id)) inst->transform.rotation.setIdentity();
      }
      // A trunk is no longer an obstacle, and later bodies pass over it.
      CCollisionHierarchy::setHierarchyNodeEnabled(leaf, false);
    }
    d_pClump->setElementState(id, static_cast<std::uint32_t>(target), CLUMP_MASK_KEEP_TINT, &centre, true);
    handled = true;
  }
  return handled;
}
