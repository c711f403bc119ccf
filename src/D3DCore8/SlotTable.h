#pragma once
// The bookkeeping of a fixed table of reference-counted slots: the lowest free slot is
// taken, and the used range FirstUsed..LastUsed is tightened when a slot is freed, so
// searches visit only that range.
#include <cstdint>

struct SlotBook {
  std::uint32_t FirstUsed = 0;
  std::uint32_t LastUsed = 0;
  std::uint32_t FirstFree = 0;
  std::uint32_t SlotsUsed = 0;

  // The empty table of `max` slots.
  void Clear(std::uint32_t max) {
    FirstUsed = max - 1;
    LastUsed = 0;
    FirstFree = 0;
    SlotsUsed = 0;
  }

  // Takes FirstFree; the caller gives it its first reference. `entries` is the table,
  // each with a RefCount. False when the table is full.
  template <class Entry>
  bool Take(Entry* entries, std::uint32_t max, std::uint32_t* slot) {
    if (FirstFree >= max || SlotsUsed >= max) return false;
    *slot = FirstFree;
    ++SlotsUsed;
    if (SlotsUsed == 1) {
      FirstFree = 1;
      FirstUsed = LastUsed = 0;
      return true;
    }
    std::uint32_t next = *slot + 1;
    while (next < max && entries[next].RefCount != 0) ++next;
    FirstFree = next;
    if (*slot < FirstUsed) FirstUsed = *slot;
    if (*slot > LastUsed) LastUsed = *slot;
    return true;
  }

  // Gives back a slot whose count has reached 0.
  template <class Entry>
  void Free(Entry* entries, std::uint32_t max, std::uint32_t slot) {
    --SlotsUsed;
    if (SlotsUsed == 0) {
      Clear(max);
      return;
    }
    if (slot < FirstFree) FirstFree = slot;
    if (slot == FirstUsed) {
      while (FirstUsed < max - 1 && entries[FirstUsed].RefCount == 0) ++FirstUsed;
    }
    if (slot == LastUsed) {
      while (LastUsed > 0 && entries[LastUsed].RefCount == 0) --LastUsed;
    }
  }
};
