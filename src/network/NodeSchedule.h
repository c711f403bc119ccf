#pragma once
// The node manager's bookkeeping: the 1000-entry slot table that weights the five update
// classes 5:4:3:2:1 in a scattered order, and the allocator of the 32768 spawner serials.
#include <cstdint>
#include <vector>

namespace net {

constexpr std::uint32_t UPDATE_CLASSES = 5;
constexpr std::uint32_t SLOT_COUNT = 1000;
constexpr std::uint8_t FREE_SLOT = 0xFF;
constexpr std::uint32_t SERIAL_COUNT = 32768;

class SlotTable {
 public:
  // Filled from crt::rand: rounds giving class k 5 - k random free entries until none is free.
  SlotTable();
  std::uint8_t at(std::uint32_t index) const { return m_slots[index]; }
  std::uint32_t countOf(std::uint8_t updateClass) const;
  bool valid() const { return m_valid; }

 private:
  std::uint8_t m_slots[SLOT_COUNT];
  bool m_valid = true;
};

class SerialAllocator {
 public:
  SerialAllocator() : m_bits(SERIAL_COUNT, false) {}
  // The next clear serial, scanning from the use count; false when all are taken.
  bool allocate(std::uint16_t* serial);
  // False when the serial was not allocated.
  bool release(std::uint16_t serial);
  bool isAllocated(std::uint16_t serial) const { return serial < SERIAL_COUNT && m_bits[serial]; }
  std::uint32_t used() const { return m_used; }

 private:
  std::vector<bool> m_bits;
  std::uint32_t m_used = 0;
};

}  // namespace net
