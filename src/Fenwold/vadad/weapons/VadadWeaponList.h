#pragma once
// ===========================================================================================
// CVadadWeaponList: one ordered list of the player machine's weapons (the walker's, the
// plane's, the Grisk weapons). A list is filled from weapons-file names, either from the
// parameter block of the game's settings (keys prefix1 to prefix19, gaps skipped) or from a
// named block of a block file (keys prefix1, prefix2, ... up to the first gap). A name may be
// marked: "MELEE <file>" makes the entry the list's melee weapon, "TWIN <first> <second>"
// creates the first as the twin partner (the weapon of the second mount) and the second as
// the entry. The list owns its weapons and the twin partner.
//
// The player cycles through the list in two steps: a selection picks `next`, a commit makes
// it current after quietening the weapon it leaves.
//
//   CVadadWeaponList walker;
//   TWeaponCreation args;
//   args.owner = machineHandle;
//   if (!walker.loadWeaponsFromFile(data.WeaponsFile, "MechWeapons", "MechWeapon", args)) ...
//   walker.selectNextWithAmmo();
//   if (walker.commitSelection()) ...   // the weapon changed
// ===========================================================================================
#include "utility/SimpleList.h"
#include "weapons/WeaponElementDef.h"

#include <cstdint>
#include <string>

class CBlock;
class WeaponDesc;

// The values a weapon is created with, and the two operations that create and refill one
// (createWeapon and createPlayerWeapon unless a caller puts others in).
struct TWeaponCreation {
  using Create = WeaponDesc* (*)(const char* fileName, const TWeaponCreation& args);
  using Refill = bool (*)(const char* fileName, WeaponDesc* weapon, std::uint32_t scale);

  std::uint32_t scale = 1;
  std::uint32_t owner = 0;
  std::int32_t gamePadId = 0;
  ExpiryCallback expiryCallback = nullptr;
  std::uint32_t expiryCallbackValue = 0;
  const char* gunModelName = nullptr;
  Create create;
  Refill refill;

  TWeaponCreation();
};

// The named block of a loaded weapons file: a top-level block of that name, else one a level
// down; null when there is none.
CBlock* findWeaponsFileBlock(SimpleList<CBlock*>& blocks, const char* name);

// Destroys a weapon made by a creation (its destructor, then its memory back to the pool).
void destroyVadadWeapon(WeaponDesc* weapon);

class CVadadWeaponList {
 public:
  static constexpr std::int32_t MAX_WEAPONS = 20;
  // Keys read from a parameter block: prefix1 to prefix19.
  static constexpr std::int32_t BLOCK_KEYS = 19;

  CVadadWeaponList() = default;
  ~CVadadWeaponList() { clear(); }
  CVadadWeaponList(const CVadadWeaponList&) = delete;
  CVadadWeaponList& operator=(const CVadadWeaponList&) = delete;

  // Destroys every weapon and the twin partner; the list is as constructed.
  void clear();

  // --- loading (a load starts from an empty list) ---
  // False as soon as a creation fails; the weapons made so far stay.
  bool loadWeaponsFromBlock(const CBlock* block, const char* prefix, const TWeaponCreation& args);
  // False when the file or the block cannot be had, or a creation fails (each reported with
  // the file's name).
  bool loadWeaponsFromFile(const char* fileName, const char* blockName, const char* prefix,
                           const TWeaponCreation& args);
  // The same walks, refilling the weapons already held in order from their files.
  bool reloadWeaponsFromBlock(const CBlock* block, const char* prefix, const TWeaponCreation& args);
  bool reloadWeaponsFromFile(const char* fileName, const char* blockName, const char* prefix,
                             const TWeaponCreation& args);

  // A pickup: true when the weapon was appended (*outIndex its index). A weapon of a name
  // already held refills that one instead (*outIndex its index, false); a failed creation or
  // a full list gives false with *outIndex -1.
  bool addWeapon(const char* fileName, const TWeaponCreation& args, std::int32_t* outIndex);

  // --- selection ---
  // Moves `next` on at least once, to the next weapon with shots or spare magazines, or back
  // to the current one.
  void selectNextWithAmmo();
  // next = i when weapon i exists and has ammunition.
  bool selectIndex(std::int32_t i);
  // Makes `next` current; false when it already is or is not a weapon of the list.
  bool commitSelection();
  WeaponDesc* currentWeapon() const { return current >= 0 && current < count ? weapons[current] : nullptr; }

  // --- ammunition and owner ---
  void addAmmoToAll(float fraction);
  // An empty list counts as full.
  bool isAmmoFullForAll() const;
  void setOwnerForAll(RecoilCallback callback, std::uint32_t value);

  WeaponDesc* weapons[MAX_WEAPONS] = {};
  std::int32_t meleeIndex = -1;
  std::int32_t twinIndex = -1;
  std::int32_t count = 0;
  std::int32_t current = 0;
  std::int32_t next = 0;
  WeaponDesc* twinPartner = nullptr;

 private:
  // What one value asks for: the entry's file and, for a twin, the partner's.
  struct TEntryName {
    std::string file;
    std::string partnerFile;
    bool melee = false;
    bool twin = false;
  };
  static TEntryName parseEntryName(const char* value);
  bool createEntry(std::int32_t i, const char* value, const TWeaponCreation& args, const char* source);
  bool refillEntry(std::int32_t i, const char* value, const TWeaponCreation& args, const char* source);
  bool hasAmmunition(std::int32_t i) const;
};
