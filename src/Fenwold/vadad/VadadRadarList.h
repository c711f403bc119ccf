#pragma once
// ===========================================================================================
// The player machine's radar contacts: each frame the brain picks out of the machine's
// world-object buffer the objects its radar shows (pickups, live units of the other side,
// the players' machines), at most 500 of them. The HUD radar copies the list and the weapons
// choose targets from it.
//
//   CVadadRadarList radar;
//   radar.readSettings(mechData.MechDataConfig, ownHandle, &worldObjects);
//   radar.gather();
//   for (std::int32_t i = 0; i < radar.getCount(); ++i) use(radar.getEntry(i));
// ===========================================================================================
#include "global/WorldObjectBuffer.h"

#include <cstdint>

class CGameObject;

constexpr std::int32_t MAX_RADAR_CONTACTS = 500;

class CVadadRadarList {
 public:
  struct TContact {
    std::uint32_t handle = 0;
    std::int32_t value = 0;  // the buffer entry's second word: the squared distance
  };

  // Reads UnitsPerMeter and the VadadRadar block's VadadRadarMaxRange from the first block
  // of the mech configuration file; range = max range x units per meter. A missing
  // UnitsPerMeter counts as 1, a missing block or range as 0; each is reported with the file.
  // False when anything was missing.
  bool readSettings(const char* configFile, std::uint32_t owner, const CWorldObjectBuffer* buffer);
  // Rebuilds the contacts from the buffer.
  void gather();

  std::int32_t getCount() const { return count; }
  std::int32_t getRange() const { return range; }
  std::uint32_t getOwner() const { return owner; }
  // Entry i below the count; an empty contact otherwise.
  TContact getEntry(std::int32_t i) const;
  // Whether an object of this kind and state is shown: 0, 1 or 2 entries (a fired element
  // of a player's team meets two rules).
  static std::int32_t contactsFor(CGameObject* object);

 private:
  void add(std::uint32_t handle, std::int32_t value);

  std::int32_t count = 0;
  std::int32_t range = 0;
  std::uint32_t owner = 0;
  const CWorldObjectBuffer* buffer = nullptr;
  bool reportedFull = false;  // once per list: a crowded level would otherwise log every frame
  TContact entries[MAX_RADAR_CONTACTS];
};
