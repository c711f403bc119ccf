/*
 * Fills a table of update classes by random draw and hands out serials from a bitmap. The table is
 * written only in its constructor. The allocator's bits and use count must change together,
 * because the count also decides where the next scan starts.
 */
#include "network/NodeSchedule.h"

#include "network/NetFatal.h"
#include "platform/crt/Crt.h"

#include <cstring>

namespace net {

SlotTable::SlotTable() {
  std::memset(m_slots, FREE_SLOT, sizeof(m_slots));
  std::uint32_t free = SLOT_COUNT;
  while (free > 0 && m_valid) {
    for (std::uint8_t k = 0; k < UPDATE_CLASSES && free > 0 && m_valid; ++k) {
      // A full round places 15 entries, five of class 0 down to one of class 4. 66 rounds fill
      // 990, and the last 10 go 5, 4 and 1 to classes 0, 1 and 2, so class 0 ends with 335.
      for (std::uint32_t share = UPDATE_CLASSES - k; share > 0 && free > 0; --share) {
        std::uint32_t tries = 0;
        std::uint32_t index = 0;
        for (;;) {
          if (++tries >= 32767) {
            netFatal("\nslot table: no free entry found");
            m_valid = false;
            break;
          }
          index = static_cast<std::uint32_t>(crt::rand()) % SLOT_COUNT;
          if (m_slots[index] == FREE_SLOT) break;
        }
        if (!m_valid) break;
        m_slots[index] = k;
        --free;
      }
    }
  }
  for (std::uint8_t slot : m_slots) {
    if (slot > UPDATE_CLASSES) {
      netFatal("\nslot table: entry without a class");
      m_valid = false;
      break;
    }
  }
  // A table that could not be filled falls back to class 0, so no entry names a list
  // that does not exist.
  if (!m_valid)
    for (std::uint8_t& slot : m_slots)
      if (slot >= UPDATE_CLASSES) slot = 0;
}

std::uint32_t SlotTable::countOf(std::uint8_t updateClass) const {
  std::uint32_t count = 0;
  for (std::uint8_t slot : m_slots) count += slot == updateClass ? 1 : 0;
  return count;
}

bool SerialAllocator::allocate(std::uint16_t* serial) {
  // Starting at the use count puts off reuse: with 0, 1 and 2 taken and 0 released, the scan
  // starts at 2 and gives out 3.
  std::uint32_t index = m_used % SERIAL_COUNT;
  for (std::uint32_t scanned = 0; scanned < 2 * SERIAL_COUNT; ++scanned, index = (index + 1) % SERIAL_COUNT) {
    if (m_bits[index]) continue;
    m_bits[index] = true;
    m_used += 1;
    *serial = static_cast<std::uint16_t>(index);
    return true;
  }
  return false;
}

bool SerialAllocator::release(std::uint16_t serial) {
  // Refusing a clear bit keeps a repeated release from lowering the use count twice.
  if (!isAllocated(serial)) return false;
  m_bits[serial] = false;
  m_used -= 1;
  return true;
}

}  // namespace net
