// WeaponDesc: construction with its line-test ray, the names from the text database and the
// lock state and queries the HUD reads.
#include "weapons/WeaponDesc.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionRay.h"
#include "TextDatabase/TextCodePage.h"
#include "TextDatabase/TextDB.h"
#include "utility/Assert.h"
#include "weapons/ElementController.h"
#include "weapons/ElementTargeting.h"
#include "weapons/ShotRecord.h"

namespace {
constexpr std::uint32_t WEAPON_DESC_COLLISION_MANAGER = 0x81000000;
constexpr const char* NAME_TABLE = "COMSTEXTID";

// The shared buffer of the short names.
char g_abbreviation[Weapon::MAX_NAME_LENGTH + 1];

// Text number id of the name table as ASCII in out (at most 30 characters); false when missing.
bool nameText(std::int32_t id, char* out) {
  const char16_t* text = TextDB::getText(NAME_TABLE, id);
  if (!text) return false;
  // The buffer starts zeroed and has one unit more than the loop can fill, so the text stays
  // terminated. From a 40-character text, 30 are copied and cut[30] is still 0.
  char16_t cut[Weapon::MAX_NAME_LENGTH + 1] = {};
  for (std::size_t i = 0; i < Weapon::MAX_NAME_LENGTH && text[i]; ++i) cut[i] = text[i];
  unicodeToAscii(cut, out, Weapon::MAX_NAME_LENGTH + 1);
  return true;
}

// Gives null for a missing element, missing targeting or another kind, so callers need one test.
// The kind check makes the static_cast valid.
GameObjectTargeting* lockOnTargeting(WeaponElementDef* element) {
  ElementTargeting* targeting = element ? element->getTargeting() : nullptr;
  if (!targeting || targeting->kind != ElementTargeting::Targeting_GAMEOBJECT) return nullptr;
  return static_cast<GameObjectTargeting*>(targeting);
}
}  // namespace

WeaponDesc::WeaponDesc() {
  CResource* resource = nullptr;
  if (!theObjectManager || !theObjectManager->instantiateByName(WEAPON_DESC_COLLISION_MANAGER, "CollisionFiniteRay", &rayHandle) ||
      !theObjectManager->acquireResource(rayHandle, &resource)) {
    ASSERT_TEXT(false, "0");
  } else {
    // If the resource is of another type, ray stays null, so code that uses it has to test it
    // first.
    ray = dynamic_cast<CCollisionRay*>(resource);
  }
  if (ray) {
    // The ray keeps pointers to these members, so later writes to rayStart and rayDirection move
    // it without another call. Its length is a plain value and must be set for each test.
    ray->position = &rayStart;
    ray->direction = &rayDirection;
    ray->length = 0.0f;
  }
  staggerOffset = takeWeaponStagger();
}

WeaponDesc::~WeaponDesc() {
  if (rayHandle && theObjectManager) theObjectManager->releaseResource(rayHandle);
}

// Also changes the weapon: a text that is found overwrites name, so later reads of name see the
// database text.
const char* WeaponDesc::getWeaponName() {
  char text[MAX_NAME_LENGTH + 1];
  if (nameText(weaponNameStringID, text)) setName(text);
  return name;
}

const char* WeaponDesc::getWeaponNameAbbr() {
  return nameText(weaponNameAbbrStringID, g_abbreviation) ? g_abbreviation : nullptr;
}

// In the other states the result is 0, even though lockedCount may still hold a number.
std::int32_t WeaponDesc::getLockedTargetCount() const {
  return secondaryState == SECONDARY_ARMED ? lockedCount : 0;
}

bool WeaponDesc::getLockState(std::int32_t* state, std::int32_t i, float* remaining, std::uint32_t* handle) {
  *state = LOCK_NONE;
  *remaining = 0.0f;
  *handle = 0;
  WeaponElementDef* element = (i >= 0 && i < MAX_WEAPON_ELEMENTS) ? elements[i] : nullptr;
  GameObjectTargeting* lockOn = lockOnTargeting(element);
  if (!lockOn) return false;
  *remaining = lockOn->getLockOnRemainder();
  // The remainder is reported whether or not the trigger is held, but a state other than LOCK_NONE
  // needs it held. An object in slot 0 means locked; otherwise the candidate is reported, and its
  // handle may be 0.
  if (element->trigger.isHeld()) {
    *handle = lockOn->getAimedAtObject(0);
    if (*handle) {
      *state = LOCK_LOCKED;
    } else {
      *state = LOCK_BUILDING;
      *handle = lockOn->lockCandidate;
    }
  }
  return true;
}

// The first index picks the aimed-at object and the second the element.
std::uint32_t WeaponDesc::getAimedAtObject(std::int32_t j, std::int32_t i) {
  WeaponElementDef* element = (i >= 0 && i < MAX_WEAPON_ELEMENTS) ? elements[i] : nullptr;
  ElementTargeting* targeting = element ? element->getTargeting() : nullptr;
  if (!targeting) return 0;
  return targeting->getAimedAtObject(j);
}

float WeaponDesc::getMaxRange() {
  ElementTargeting* targeting = elements[0] ? elements[0]->getTargeting() : nullptr;
  return targeting ? targeting->getMaxRange() : 0.0f;
}

// With i = 1 and fired = 2, element 1 is skipped and the other filled slots each consume 2.
void WeaponDesc::consumeOtherElementsShots(std::int32_t i, std::int32_t fired) {
  for (std::int32_t k = 0; k < MAX_WEAPON_ELEMENTS; ++k)
    if (k != i && elements[k]) elements[k]->consumeShots(fired);
}

// Sets the same latch and zero timer as Weapon::update does on fire signal 1, but without waiting
// for the element's trigger.
void WeaponDesc::startBurst(WeaponElementDef* element) {
  element->fireRequested = true;
  ASSERT_TEXT(element->NumberElementsPerShot >= 1, "i <(signed )NumberElementsPerShot");
  // An element read without shot records has none to start (and cannot fire).
  if (ShotRecord* shot = element->getShot(0)) shot->timer = 0;
}
