/*
 * Picks which element of a weapon to use against a sensed target, and answers whether it can fire
 * and from how far. chooseElement weighs target kind, ammunition and range, but may answer an
 * element that is out of reach or not ready, so elementReaches and isElementReady test that index
 * separately. The CAIWeapon record carries the weapon through these calls and keeps the offset
 * drawn by getFireRange. Sensed gaps are squared distances, so ranges are squared before the two
 * are compared.
 */
#include "ai/AIWeapon.h"

#include "Fenwold/flow/GameLogic.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/AnimScriptDef.h"
#include "ai/Animal.h"
#include "ai/ObjAnim.h"
#include "ai/PathFollower.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "ai/Senses.h"
#include "ai/WorldState.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "weapons/ElementTargeting.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsCreator.h"
#include "ai/Component.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace {

constexpr std::int32_t MAX_DEFINITION_SLOT = 50;

// The definition slots of the four player machines, in player order.
constexpr std::int32_t PLAYER_MACHINE_SLOTS[4] = {9, 28, 29, 37};

// A player machine flies unless it can be found and its brain's move mode says it walks.
bool playerMachineIsAir(std::int32_t player) {
  // The dynamic_cast of a null machine gives null, so missing game logic, a stale handle and an
  // object that is no CAnimal all end in the same answer: air.
  CGameLogic* logic = getProjData()->getGameLogic();
  CGameObject* machine = logic ? gameObjectOfHandle(logic->players[player].vadadHandle) : nullptr;
  auto* unit = dynamic_cast<CAnimal*>(machine);
  if (!unit) return true;
  auto* brain = dynamic_cast<CVadadBrain*>(unit->getBrain());
  ASSERT_TEXT(brain, "pB");
  return !brain || brain->moveMode != 0;
}

// The player slots are tested before the fixed list because their answer depends on the machine's
// current move mode and can change between calls. A slot above 50 is reported and counts as air;
// one up to 50 that is not listed counts as ground.
bool definitionSlotIsAir(std::int32_t slot) {
  for (std::int32_t player = 0; player < 4; ++player)
    if (slot == PLAYER_MACHINE_SLOTS[player]) return playerMachineIsAir(player);
  switch (slot) {
    case 16: case 17: case 21: case 25: case 31: case 32: case 33: case 34: case 36:
    case 38: case 39: case 40: case 41: case 42: case 43: case 44: case 46: case 48: case 49: case 50:
      return true;
    default:
      break;
  }
  if (slot > MAX_DEFINITION_SLOT) {
    char text[64];
    std::snprintf(text, sizeof text, "unrecognised object type %d", slot);
    ASSERTMSG(0, text);
    return true;
  }
  return false;
}

const Weapon* weaponOf(const CAIWeapon* aiWeapon, const Weapon* pure) {
  if (pure) return pure;
  return aiWeapon ? aiWeapon->d_pW : nullptr;
}

// An empty magazine with a spare still counts: 0 shots and 2 spare magazines give true. Whether
// the element can fire at this moment is for isElementReady to ask.
bool hasAmmunition(const Weapon* w, std::int32_t i) {
  if (w->infiniteAmmo) return true;
  std::int32_t shots = 0, spare = 0;
  w->getElementShotsLeft(&shots, i);
  w->getElementSpareMagazines(&spare, i);
  return shots > 0 || spare > 0;
}

// Halves round away from zero, so a miss of 2.5 becomes 3.
std::int32_t roundedWhole(float v) { return static_cast<std::int32_t>(std::lround(v)); }

}  // namespace

// A file that gives no weapon still yields a record, with d_pW null, so the caller must check d_pW
// as well as the returned pointer.
CAIWeapon* CAIWeapon::create(const char* fileName, std::uint32_t scale, std::uint32_t owner, std::uint32_t firstWord) {
  auto* pAIW = new (std::nothrow) CAIWeapon;
  ASSERT_TEXT(pAIW, "pAIW");
  if (!pAIW) return nullptr;
  pAIW->d_pW = createAIWeapon(fileName, scale, owner);
  ASSERTMSG(pAIW->d_pW, fileName ? fileName : "");
  pAIW->d_borrowed = false;
  pAIW->d_firstWord = firstWord;
  return pAIW;
}

CAIWeapon* CAIWeapon::wrap(Weapon* weapon) {
  auto* pAIW = new (std::nothrow) CAIWeapon;
  ASSERT_TEXT(pAIW, "pAIW");
  if (!pAIW) return nullptr;
  pAIW->d_pW = weapon;
  ASSERT_TEXT(pAIW->d_pW, "pAIW->d_pW");
  pAIW->d_borrowed = true;
  return pAIW;
}

// The destructor is called by hand because freeWeapon takes the storage back in a separate step.
// Clearing d_pW makes a second release do nothing; the record itself stays for the caller to
// delete.
void CAIWeapon::release() {
  if (!d_pW || d_borrowed) return;
  d_pW->~Weapon();
  freeWeapon(d_pW);
  d_pW = nullptr;
}

// A component is judged by the vehicle it belongs to, found on the component itself or else on its
// root; one without a vehicle counts as ground, as does anything that is no animal. The target
// must not be null.
bool isAirTarget(CGameObject* target) {
  CGameObject* object = target;
  if (CComponent::isComponent(object->GetType())) {
    auto* component = dynamic_cast<CComponent*>(object);
    CGameObject* vehicle = component ? component->getVehicle() : nullptr;
    if (component && !vehicle) vehicle = component->root()->getVehicle();
    if (!vehicle) return false;
    object = vehicle;
  }
  if (!CAnimal::isAnimal(object->GetType())) return false;
  auto* unit = dynamic_cast<CAnimal*>(object);
  ASSERT_TEXT(unit && unit->d_pDef, "pA->getMyDef()");
  if (!unit || !unit->d_pDef) return false;
  return definitionSlotIsAir(static_cast<std::int32_t>(unit->d_pDef->index));
}

// The first slot whose range band holds the target wins at once, even if a later one would fit
// too. Otherwise the smallest miss wins, and a tie keeps the lower slot. For a gap of 50 (d_gapSq
// 2500), a band of 60 to 100 misses by 10 and one of 0 to 45 by 5, so the second is chosen.
std::int32_t chooseElement(const TSensedObject* pTgt, const CAIWeapon* pAIWeaponDesc, bool strict, CGameObject* body,
                           const Weapon* pPureWeaponDesc) {
  ASSERT_TEXT(pTgt, "pTgt");
  ASSERT_TEXT(pAIWeaponDesc || pPureWeaponDesc, "pAIWeaponDesc || pPureWeaponDesc");
  const Weapon* w = weaponOf(pAIWeaponDesc, pPureWeaponDesc);
  if (!pTgt || !w || w->getNumElements() == 0) return AI_WEAPON_NO_ELEMENT;
  CGameObject* target = pTgt->getGameObject();
  if (!target) return 0;
  const bool air = isAirTarget(target);
  const float g = static_cast<float>(pTgt->d_gapSq);

  std::int32_t fallback = AI_WEAPON_NO_ELEMENT;
  std::int32_t fallbackMiss = 0;
  for (std::int32_t i = 0; i < MAX_WEAPON_ELEMENTS; ++i) {
    WeaponElementDef* e = w->getElement(i);
    if (!e) continue;
    if (!hasAmmunition(w, i)) continue;
    const bool forAir = e->AirTargetsPreferred != 0;
    // Under strict the element's preference must match the target kind; without it, a mismatch
    // passes when AnyTargetsOK is set.
    if (forAir != air && (strict || e->AnyTargetsOK == 0)) continue;
    float minRange = 0.0f, maxRange = 0.0f;
    w->getElementMinRange(&minRange, i);
    w->getElementMaxRange(&maxRange, i);
    // Ranges lose their fraction before squaring, so a maximum of 99.9 reaches 99. elementReaches
    // must cut them the same way, or the two would disagree at the edge of a band.
    const float mn = static_cast<float>(static_cast<std::int32_t>(minRange));
    const float mx = static_cast<float>(static_cast<std::int32_t>(maxRange));
    const float minSq = mn * mn, maxSq = mx * mx;
    if (minSq <= g && g <= maxSq) return i;
    std::int32_t miss = 0;
    if (g > maxSq) miss = roundedWhole(g < 0.000001f ? -mx : std::sqrt(g) - mx);
    else miss = roundedWhole(g < 0.000001f ? mn : mn - std::sqrt(g));
    if (miss < 0) {
      // Unreachable for consistent ranges; a band whose minimum exceeds its maximum lands here.
      char text[128];
      std::snprintf(text, sizeof text, "collD=%g max=%g min=%g", static_cast<double>(g), static_cast<double>(maxSq),
                    static_cast<double>(minSq));
      ASSERTMSG(miss >= 0, text);
      continue;
    }
    if (fallback == AI_WEAPON_NO_ELEMENT || miss < fallbackMiss) {
      fallback = i;
      fallbackMiss = miss;
    }
  }
  // Only an out-of-range choice gets here. A body on a path gives it up when the miss exceeds the
  // follower's margin: with a margin of 8, a miss of 5 is kept and a miss of 10 answers no
  // element. A null body skips the test.
  if (fallback != AI_WEAPON_NO_ELEMENT && body) {
    CPathFollower* follower = body->getPathFollower();
    if (follower && follower->d_pathIdx != -1 && follower->d_margin < fallbackMiss) return AI_WEAPON_NO_ELEMENT;
  }
  return fallback;
}

// Tests distance alone, not ammunition or target kind. Both ends belong to the band: with a
// maximum of 50, a d_gapSq of 2500 is reached and 2501 is not.
bool elementReaches(const TSensedObject* pTgt, std::int32_t weaponIdx, const CAIWeapon* pWeaponDesc) {
  const Weapon* w = weaponOf(pWeaponDesc, nullptr);
  if (!pTgt || !w || weaponIdx < 0 || weaponIdx >= MAX_WEAPON_ELEMENTS || !w->getElement(weaponIdx)) return false;
  float minRange = 0.0f, maxRange = 0.0f;
  w->getElementMinRange(&minRange, weaponIdx);
  w->getElementMaxRange(&maxRange, weaponIdx);
  const float mn = static_cast<float>(static_cast<std::int32_t>(minRange));
  const float mx = static_cast<float>(static_cast<std::int32_t>(maxRange));
  const float g = static_cast<float>(pTgt->d_gapSq);
  return mn * mn <= g && g <= mx * mx;
}

bool isElementReady(std::int32_t weaponIdx, const CAIWeapon* pWeaponDesc) {
  ASSERT_TEXT(weaponIdx < MAX_WEAPON_ELEMENTS, "weaponIdx<MAX_WEAPON_ELEMENTS");
  ASSERT_TEXT(pWeaponDesc && pWeaponDesc->d_pW, "pWeaponDesc");
  if (weaponIdx < 0 || weaponIdx >= MAX_WEAPON_ELEMENTS || !pWeaponDesc || !pWeaponDesc->d_pW) return false;
  const Weapon* w = pWeaponDesc->d_pW;
  ASSERT_TEXT(w->getElement(weaponIdx),
              "pWeaponDesc->getWeaponsDescription()->GetElementSlot((WeaponDescription::element_id)weaponIdx)");
  if (!w->getElement(weaponIdx)) return false;
  if (!hasAmmunition(w, weaponIdx)) return false;
  bool ready = false;
  w->canElementFire(&ready, weaponIdx);
  return ready;
}

// The callback answers whether the blocker stops the shot, hence the negation. Without a callback,
// or when the senses name no blocker, a blocked line stays blocked.
bool isFireLineClear(const TSensedObject* pTgt, CSenses* pSenses, FireLineCallback callback, void* argument) {
  ASSERT_TEXT(pTgt, "pTgt");
  ASSERT_TEXT(pSenses, "pSenses");
  if (!pTgt || !pSenses) return false;
  CGameObject* blocker = nullptr;
  if (pSenses->isLineClear(pTgt, true, &blocker)) return true;
  if (blocker && callback) return !callback(blocker, argument);
  return false;
}

// Passing no body leaves out the path margin test, so the element returned may be far out of
// range. Without a callback the fire line is not tested and pSenses may be null; with one, null
// senses give no element.
std::int32_t chooseElementAndCheck(const TSensedObject* pTgt, CSenses* pSenses, void* argument,
                                   FireLineCallback callback, const CAIWeapon* pWeaponDesc) {
  ASSERT_TEXT(pTgt, "pTgt");
  ASSERT_TEXT(pWeaponDesc, "pWeaponDesc");
  if (!pTgt || !pWeaponDesc || !pWeaponDesc->d_pW || pWeaponDesc->d_pW->getNumElements() == 0)
    return AI_WEAPON_NO_ELEMENT;
  const std::int32_t element = chooseElement(pTgt, pWeaponDesc, false, nullptr, nullptr);
  if (element == AI_WEAPON_NO_ELEMENT) return AI_WEAPON_NO_ELEMENT;
  if (callback && !isFireLineClear(pTgt, pSenses, callback, argument)) return AI_WEAPON_NO_ELEMENT;
  return element;
}

CGameObject* findPlayerInRange(CBrain* pB) {
  ASSERT_TEXT(pB, "pB");
  if (!pB) return nullptr;
  ASSERT_TEXT(pB->getSenses() && pB->getOurGameObject(), "pB->getSenses() && pB->getOurGameObject()");
  if (!pB->getSenses() || !pB->getOurGameObject()) return nullptr;
  const CSenses* senses = pB->getSenses();
  const float range = static_cast<float>(senses->d_sightRange > senses->d_hearRange ? senses->d_sightRange
                                                                                     : senses->d_hearRange);
  Vector3 at;
  if (!pB->getOurGameObject()->GetCurrentPosition(at)) {
    ASSERT_TEXT(0, "0");
    return nullptr;
  }
  CGameLogic* logic = getProjData()->getGameLogic();
  std::uint32_t handle = logic ? logic->players[0].vadadHandle : 0;
  CResource* resource = nullptr;
  // A player machine that cannot be found is fatal, not a null answer. The cast below relies on
  // fatalStop not returning, and on the resource type check made here.
  if (!theObjectManager || !theObjectManager->acquireResource(handle, &resource) || !resource ||
      resource->getResourceType() != CResource::RESOURCETYPE_GAMEOBJECT) {
    ASSERT_TEXT(0, "pObj");
    fatalStop("The player's machine cannot be found by its handle");
  }
  auto* machine = static_cast<CGameObject*>(resource);
  Vector3 p;
  machine->GetCurrentPosition(p);
  const Vector3 d = p - at;
  // Squared lengths spare a square root; a machine exactly at the range is outside it.
  return d.lengthSquared() < range * range ? machine : nullptr;
}

float getFireRange(std::int32_t weaponIdx, CAIWeapon* pWeaponDesc, CGameObject* body) {
  ASSERT_TEXT(pWeaponDesc && pWeaponDesc->d_pW, "pWeaponDesc");
  ASSERT_TEXT(weaponIdx >= 0 && weaponIdx < MAX_WEAPON_ELEMENTS, "weaponIdx<MAX_WEAPON_ELEMENTS");
  ASSERT_TEXT(body, "pGameObj");
  if (!pWeaponDesc || !pWeaponDesc->d_pW || weaponIdx < 0 || weaponIdx >= MAX_WEAPON_ELEMENTS) return 0.0f;
  const Weapon* w = pWeaponDesc->d_pW;
  const WeaponElementDef* e = w->getElement(weaponIdx);
  const ElementTargeting* targeting = e ? e->getTargeting() : nullptr;
  float mn = 0.0f, mx = 0.0f;
  w->getElementMinRange(&mn, weaponIdx);
  w->getElementMaxRange(&mx, weaponIdx);
  // The band is cut to whole units for the remainder below. With ranges 20 and 100 it is 80, so
  // kind 0 draws an offset of 0 to 79 and fires from 20 to 99. An element without targeting is
  // treated as kind 1 and fires from its maximum.
  const std::int32_t band = static_cast<std::int32_t>(mx - mn);
  ASSERT_TEXT(band > 0, "range>0");
  float result = mx;
  switch (targeting ? targeting->kind : 1) {
    case 0:
      if (!pWeaponDesc->d_fireRangeDrawn) {
        // The check on band also keeps the remainder from dividing by zero.
        pWeaponDesc->d_fireRangeOffset = band > 0 ? static_cast<std::uint32_t>(crt::rand() % band) : 0u;
        pWeaponDesc->d_fireRangeDrawn = 1;
      }
      result = mn + static_cast<float>(pWeaponDesc->d_fireRangeOffset);
      break;
    case 1:
    case 3:
      result = mx;
      break;
    case 2:
      result = static_cast<float>(band);
      break;
    default:
      ASSERT_TEXT(0, "0");
      break;
  }
  CPathFollower* follower = body ? body->getPathFollower() : nullptr;
  if (follower && follower->isPathActive()) {
    std::int32_t idx = 0;
    const Vector3* waypoint = follower->getTargetWaypoint(&idx);
    Vector3 at;
    if (waypoint && body->GetCurrentPosition(at)) {
      // Shooting from the fire range must not take the body within the safe distance of its
      // waypoint, or the path follower would pull it back at once.
      const float l = (*waypoint - at).length();
      const float safeR = static_cast<float>(follower->d_margin);
      ASSERT_TEXT(l > safeR, "l>safeR");
      // With the waypoint 50 away, a margin of 8 and a result of 45, only 5 would remain, so the
      // result drops to 42. A body already within the margin keeps its result.
      if (l > safeR && l - result < safeR) result = l - safeR;
    }
  }
  return result;
}
