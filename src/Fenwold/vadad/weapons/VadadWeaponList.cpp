// The player machine's weapon lists: loaders, pickups, selection and ammunition.
#include "Fenwold/vadad/weapons/VadadWeaponList.h"

#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/SimpleList.h"
#include "utility/blockFile.h"
#include "weapons/WeaponDesc.h"
#include "weapons/WeaponsCreator.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// Default create operation. It unpacks the creation values into createWeapon's parameters, so that
// call fits the Create function pointer.
WeaponDesc* createFromFile(const char* fileName, const TWeaponCreation& args) {
  return createWeapon(fileName, args.scale, args.owner, args.gamePadId, args.expiryCallback, args.expiryCallbackValue,
                      args.gunModelName);
}

void report(const std::string& message, const char* expression) {
  assertFailedMsg(message.c_str(), expression, __FILE__, __LINE__);
}

// The text of a value (without a trailing comment); false when the key is missing or names
// a block.
bool readValue(const CBlock* block, const std::string& key, std::string* out) {
  CParameter* p = nullptr;
  // The type test has to come before the cast below, which is unchecked and only valid for a
  // PARAMETER_ACTUAL.
  if (!block->findParameter(key.c_str(), &p) || !p || p->getType() != PARAMETER_ACTUAL) return false;
  const auto* value = static_cast<const CActualParameter*>(p);
  // The extra char keeps the buffer non-empty even for an empty value, and the vector starts
  // zero-filled.
  std::vector<char> text(value->getStringSize() + 1);
  value->getString(text.data(), text.size());
  *out = text.data();
  return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

const char* skipBlanks(const char* p) {
  while (isBlank(*p)) ++p;
  // The terminator is not a blank, so the scan stops at the end of the text at the latest.
  return p;
}

// Walks the keys prefix1, prefix2, ... of the named block of a block file, calling visit(n,
// value) until a key is missing or visit fails.
template <typename Visit>
bool walkFileKeys(const char* fileName, const char* blockName, const char* prefix, Visit visit) {
  if (!fileName || !blockName || !prefix) return false;
  SimpleList<CBlock*> blocks;
  if (!loadBlockFile(fileName, blocks, MAX_BLOCK_NESTING)) {
    blocks.deleteAllItems();
    report(std::string("Failed to load weapons file ") + fileName, "false");
    return false;
  }
  // The block belongs to the list, so the list may only be emptied once the walk below is over.
  CBlock* block = findWeaponsFileBlock(blocks, blockName);
  if (!block) {
    blocks.deleteAllItems();
    report(std::string("No block ") + blockName + " in weapons file " + fileName, "false");
    return false;
  }
  bool ok = true;
  std::string value;
  // Keys count from 1 and indices from 0. With keys 1, 2 and 4 present, visit gets 0 and 1, and
  // key 4 is never read. A block without key 1 gives an empty walk that still succeeds.
  for (std::int32_t n = 1; readValue(block, prefix + std::to_string(n), &value); ++n) {
    if (n >= CVadadWeaponList::MAX_WEAPONS) ASSERT_TEXT(false, "i < MAX_WEAPONS");
    if (!visit(n - 1, value.c_str())) {
      ok = false;
      break;
    }
  }
  blocks.deleteAllItems();
  return ok;
}

// Walks the keys prefix1 to prefix19 of a parameter block, skipping missing and empty ones;
// visit(i, value) gets the running index of the values found.
template <typename Visit>
bool walkBlockKeys(const CBlock* block, const char* prefix, Visit visit) {
  if (!block || !prefix) return false;
  // Counted apart from n so that gaps in the keys leave no holes in the list: keys 1 and 3 give
  // indices 0 and 1.
  std::int32_t i = 0;
  std::string value;
  for (std::int32_t n = 1; n <= CVadadWeaponList::BLOCK_KEYS; ++n) {
    if (!readValue(block, prefix + std::to_string(n), &value) || value.empty()) continue;
    if (!visit(i, value.c_str())) return false;
    ++i;
  }
  return true;
}

}  // namespace

// Two passes, so that a top-level block wins over a nested one of the same name, even when the
// nested one sits in an earlier block.
CBlock* findWeaponsFileBlock(SimpleList<CBlock*>& blocks, const char* name) {
  for (auto* node = blocks.head; node; node = node->next)
    if (node->value && node->value->hasName(name)) return node->value;
  for (auto* node = blocks.head; node; node = node->next) {
    CBlock* inner = nullptr;
    if (node->value && node->value->findSubBlock(name, &inner) && inner) return inner;
  }
  return nullptr;
}

// The two operations have no default in the struct, so they are set here; a caller may replace
// them before loading.
TWeaponCreation::TWeaponCreation() : create(createFromFile), refill(createPlayerWeapon) {}

void destroyVadadWeapon(WeaponDesc* weapon) {
  if (!weapon) return;
  // The destructor is called by hand because the memory goes back through freeWeaponDesc, not
  // delete; it must run while that memory is still held.
  weapon->~WeaponDesc();
  freeWeaponDesc(weapon);
}

void CVadadWeaponList::clear() {
  // Taken by reference so that the slot itself becomes null. createEntry destroys whatever a slot
  // holds, so a stale pointer here would be destroyed twice.
  for (WeaponDesc*& weapon : weapons) {
    destroyVadadWeapon(weapon);
    weapon = nullptr;
  }
  destroyVadadWeapon(twinPartner);
  twinPartner = nullptr;
  meleeIndex = -1;
  twinIndex = -1;
  count = 0;
  current = 0;
  next = 0;
}

// Marks are case-sensitive and found anywhere in the value; text before one is dropped, and MELEE
// is tested first. "TWIN a b" gives partnerFile "a" and file "b"; a value without a mark is the
// file name as it stands.
CVadadWeaponList::TEntryName CVadadWeaponList::parseEntryName(const char* value) {
  TEntryName name;
  if (const char* melee = std::strstr(value, "MELEE")) {
    name.melee = true;
    name.file = skipBlanks(melee + std::strlen("MELEE"));
  } else if (const char* twin = std::strstr(value, "TWIN")) {
    name.twin = true;
    const char* first = skipBlanks(twin + std::strlen("TWIN"));
    const char* end = first;
    while (*end && !isBlank(*end)) ++end;
    name.partnerFile.assign(first, end);
    name.file = skipBlanks(end);
  } else {
    name.file = value;
  }
  return name;
}

bool CVadadWeaponList::createEntry(std::int32_t i, const char* value, const TWeaponCreation& args,
                                   const char* source) {
  // Tested before anything is created or any slot is touched.
  if (i >= MAX_WEAPONS) {
    report(std::string("Weapon list of ") + source + " is full: at most 20 weapons", "i < MAX_WEAPONS");
    return false;
  }
  const TEntryName name = parseEntryName(value);
  if (name.melee) meleeIndex = i;
  if (name.twin) {
    twinIndex = i;
    // A second twin entry replaces the partner of the first rather than leaking it.
    destroyVadadWeapon(twinPartner);
    // The partner is kept outside weapons and is not counted, so a twin entry takes up one place
    // in the list.
    twinPartner = args.create(name.partnerFile.c_str(), args);
    if (!twinPartner) {
      report(std::string("Failed to create twin weapon ") + name.partnerFile + " of " + source, "false");
      return false;
    }
  }
  debugPrintf(0xFFFFFFFF, "loading %s\n", name.file.c_str());
  // Made before the old weapon of the slot is destroyed, so a failed creation leaves the slot as
  // it was.
  WeaponDesc* weapon = args.create(name.file.c_str(), args);
  if (!weapon) {
    report(std::string("Failed to create weapon ") + name.file + " of " + source, "false");
    return false;
  }
  destroyVadadWeapon(weapons[i]);
  weapons[i] = weapon;
  ++count;
  debugPrintf(0xFFFFFFFF, "end load %s\n", name.file.c_str());
  return true;
}

// Refills the weapon objects in place, so the list's pointers, count and selection do not change.
// The marks are parsed again only to get at the file names.
bool CVadadWeaponList::refillEntry(std::int32_t i, const char* value, const TWeaponCreation& args,
                                   const char* source) {
  // A reload may name fewer weapons than are held, and the rest stay untouched; one name too many
  // ends it with false.
  if (i >= MAX_WEAPONS || i >= count || !weapons[i]) {
    report(std::string("No weapon to reload at this place of the list of ") + source, "i < NumberOfWeapons");
    return false;
  }
  const TEntryName name = parseEntryName(value);
  if (name.twin && twinPartner && !args.refill(name.partnerFile.c_str(), twinPartner, args.scale)) return false;
  debugPrintf(0xFFFFFFFF, "loading %s\n", name.file.c_str());
  if (!args.refill(name.file.c_str(), weapons[i], args.scale)) {
    report(std::string("Failed to reload weapon ") + name.file + " of " + source, "false");
    return false;
  }
  debugPrintf(0xFFFFFFFF, "end load %s\n", name.file.c_str());
  return true;
}

bool CVadadWeaponList::loadWeaponsFromBlock(const CBlock* block, const char* prefix, const TWeaponCreation& args) {
  // Cleared first, so indices start at 0 and count stays in step with them. The old weapons are
  // gone even when the block turns out to be null.
  clear();
  return walkBlockKeys(block, prefix, [&](std::int32_t i, const char* value) {
    return createEntry(i, value, args, "the settings block");
  });
}

bool CVadadWeaponList::loadWeaponsFromFile(const char* fileName, const char* blockName, const char* prefix,
                                           const TWeaponCreation& args) {
  clear();
  return walkFileKeys(fileName, blockName, prefix,
                      [&](std::int32_t i, const char* value) { return createEntry(i, value, args, fileName); });
}

bool CVadadWeaponList::reloadWeaponsFromBlock(const CBlock* block, const char* prefix, const TWeaponCreation& args) {
  // No clear here: the running index must meet the weapons in the order in which they were loaded.
  return walkBlockKeys(block, prefix, [&](std::int32_t i, const char* value) {
    return refillEntry(i, value, args, "the settings block");
  });
}

bool CVadadWeaponList::reloadWeaponsFromFile(const char* fileName, const char* blockName, const char* prefix,
                                             const TWeaponCreation& args) {
  return walkFileKeys(fileName, blockName, prefix,
                      [&](std::int32_t i, const char* value) { return refillEntry(i, value, args, fileName); });
}

bool CVadadWeaponList::addWeapon(const char* fileName, const TWeaponCreation& args, std::int32_t* outIndex) {
  *outIndex = -1;
  // The weapon has to be made first, because duplicates are found by the name it reports, not by
  // its file name. Marks are not parsed here.
  WeaponDesc* weapon = fileName ? args.create(fileName, args) : nullptr;
  // Only a weapon that was made has a name to compare.
  if (!weapon) return false;
  const char* name = weapon->getWeaponName();
  for (std::int32_t i = 0; i < count; ++i) {
    if (weapons[i] && std::strcmp(weapons[i]->getWeaponName(), name) == 0) {
      weapons[i]->addAmmo(1.0f);
      *outIndex = i;
      destroyVadadWeapon(weapon);
      return false;
    }
  }
  // Tested after the search for duplicates, so a full list can still take ammunition from a weapon
  // it already holds.
  if (count >= MAX_WEAPONS) {
    destroyVadadWeapon(weapon);
    return false;
  }
  weapons[count] = weapon;
  *outIndex = count;
  ++count;
  return true;
}

bool CVadadWeaponList::hasAmmunition(std::int32_t i) const {
  const WeaponDesc* weapon = i >= 0 && i < count ? weapons[i] : nullptr;
  if (!weapon) return false;
  std::int32_t shots = 0, magazines = 0;
  const bool haveShots = weapon->getShotsLeft(&shots) && shots > 0;
  const bool haveMagazines = weapon->getSpareMagazines(&magazines) && magazines > 0;
  // An empty magazine does not rule a weapon out: 0 shots and 2 spare magazines count as
  // ammunition.
  return haveShots || haveMagazines;
}

// Steps from next, not current, so repeated calls before a commit keep moving on. With 4 weapons,
// current and next at 1 and ammunition only in weapon 3, it tries 2 and stops at 3. With none
// anywhere it goes 2, 3, 0 and ends at 1. The loop ends because current is an index of the list.
void CVadadWeaponList::selectNextWithAmmo() {
  if (count <= 0) return;
  do {
    next = next + 1 >= count ? 0 : next + 1;
  } while (!hasAmmunition(next) && next != current);
}

bool CVadadWeaponList::selectIndex(std::int32_t i) {
  // A refused index leaves an earlier pending selection in place.
  if (i < 0 || i >= count || !hasAmmunition(i)) return false;
  next = i;
  return true;
}

bool CVadadWeaponList::commitSelection() {
  if (next == current) return false;
  // A selection that is no weapon of the list is refused, not made current.
  if (next < 0 || next >= count) {
    ASSERT_TEXT(false, "i< NumberOfWeapons");
    return false;
  }
  // Must come before current changes, since currentWeapon() reads it to find the weapon being
  // left.
  if (WeaponDesc* leaving = currentWeapon()) {
    leaving->stopEffects();
    leaving->resetElementStates();
  }
  current = next;
  return true;
}

void CVadadWeaponList::addAmmoToAll(float fraction) {
  for (std::int32_t i = 0; i < count; ++i)
    if (weapons[i]) weapons[i]->addAmmo(fraction);
  // The partner is not in weapons, so the loop above does not reach it.
  if (twinPartner) twinPartner->addAmmo(fraction);
}

bool CVadadWeaponList::isAmmoFullForAll() const {
  for (std::int32_t i = 0; i < count; ++i)
    if (weapons[i] && !weapons[i]->isAmmoFull()) return false;
  return true;
}

// Reaches the weapons held at the time of the call; one added later is not touched by it.
void CVadadWeaponList::setOwnerForAll(RecoilCallback callback, std::uint32_t value) {
  for (std::int32_t i = 0; i < count; ++i)
    if (weapons[i]) weapons[i]->setElementsOwner(callback, value);
}
