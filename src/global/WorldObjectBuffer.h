#pragma once
// ===========================================================================================
// CWorldObjectBuffer: the objects around one player machine, gathered every frame from the
// landscape tree within the machine's radar range. The machine's brain owns one; the radar
// list, the auto-aim tracker and the player weapons' target search read it.
//
//   buffer.readSettings(mechDataFile, machineHandle);   // range from the VadadRadar block
//   buffer.update();                                    // every brain update
//   for (std::int32_t i = 0; buffer.getEntry(i, &e); ++i) use(e.handle, e.squaredDistance);
//
// Entries keep the order the tree reports them in; a crowded neighbourhood keeps the first
// MAX_ENTRIES. Pickups are always taken, anything else only while it is active and alive.
// ===========================================================================================
#include <cstdint>

struct TWorldObjectEntry {
  std::uint32_t handle = 0;
  // Squared distance to the owner, world units squared, truncated.
  std::int32_t squaredDistance = 0;
};

class CWorldObjectBuffer {
 public:
  static constexpr std::int32_t MAX_ENTRIES = 1000;

  // UnitsPerMeter from the file's first block and VadadRadarMaxRange from its VadadRadar
  // sub-block; range = max range x units per meter. A missing UnitsPerMeter counts as 1; a
  // missing block or range is reported and counts as 0. False when anything was missing.
  bool readSettings(const char* blockFile, std::uint32_t owner);
  // Rebuilds the entries from the landscape tree around the owner. An owner that cannot be
  // acquired is reported and leaves the buffer empty.
  void update();

  // Appends while there is room; entries beyond MAX_ENTRIES are dropped.
  void addEntry(const TWorldObjectEntry& entry);
  // False when index is out of range; else copies entry index.
  bool getEntry(std::int32_t index, TWorldObjectEntry* out) const;
  void clear() { m_count = 0; }
  std::int32_t getCount() const { return m_count; }

  std::uint32_t getOwner() const { return m_owner; }
  void setOwner(std::uint32_t handle) { m_owner = handle; }
  // Gathering radius in world units.
  std::int32_t getRange() const { return m_range; }
  void setRange(std::int32_t range) { m_range = range; }

 private:
  std::int32_t m_count = 0;
  std::uint32_t m_owner = 0;
  std::int32_t m_range = 0;
  TWorldObjectEntry m_entries[MAX_ENTRIES];
};
