#pragma once
// ===========================================================================================
// STAND-IN for the player machine's world-object buffer (CWorldObjectBuffer), the list of
// objects within radar range that the machine's brain rebuilds every frame from the
// landscape tree. The radar, the auto-aim tracker and the player weapon's target acquisition
// read it. Here: the entries and their add, clear, count and read; the owner and the range
// are set by tests. Replaced by the real buffer (readSettings from the machine's data file
// and update from the landscape tree) when the player machine's brain is built.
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
