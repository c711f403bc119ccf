/*
 * Keeps bit n in byte n / 8, lowest bit first, so bit 10 is mask 4 in byte 1. Outside the set,
 * writes assert and change nothing, while reads just give false.
 */
#include "utility/BitSet.h"

#include "utility/Assert.h"

#include <cstring>

CBitSet::CBitSet(int bitCount) {
  ASSERT(bitCount > 0 && bitCount % 8 == 0);
  if (bitCount <= 0) bitCount = 8;
  // Rounds up to whole bytes: 12 gives 2 bytes, hence 16 usable bits.
  d_byteCount = (bitCount + 7) / 8;
  d_bitCount = d_byteCount * 8;
  d_pBytes = new std::uint8_t[d_byteCount];
  std::memset(d_pBytes, 0, d_byteCount);
}

CBitSet::~CBitSet() { delete[] d_pBytes; }

bool CBitSet::holds(int bit) const { return bit >= 0 && bit < d_bitCount; }

void CBitSet::set(int bit) {
  ASSERT(holds(bit));
  // Tested again because a failed assertion normally returns here.
  if (holds(bit)) d_pBytes[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
}

void CBitSet::clear(int bit) {
  ASSERT(holds(bit));
  if (holds(bit)) d_pBytes[bit / 8] &= static_cast<std::uint8_t>(~(1u << (bit % 8)));
}

void CBitSet::assign(int bit, bool value) {
  if (value) {
    set(bit);
  } else {
    clear(bit);
  }
}

bool CBitSet::test(int bit) const { return holds(bit) && (d_pBytes[bit / 8] & (1u << (bit % 8))) != 0; }

void CBitSet::clearAll() { std::memset(d_pBytes, 0, d_byteCount); }
