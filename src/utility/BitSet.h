#pragma once
// A set of bits in a heap block of whole bytes; 32 bits in 4 bytes unless
// told otherwise. Bits outside the set are refused with an assertion.
#include <cstdint>

class CBitSet {
 public:
  explicit CBitSet(int bitCount = 32);
  ~CBitSet();
  CBitSet(const CBitSet&) = delete;
  CBitSet& operator=(const CBitSet&) = delete;

  void set(int bit);
  void clear(int bit);
  void assign(int bit, bool value);
  bool test(int bit) const;
  void clearAll();

  int bitCount() const { return d_bitCount; }
  int byteCount() const { return d_byteCount; }
  const std::uint8_t* bytes() const { return d_pBytes; }

 private:
  bool holds(int bit) const;

  std::uint8_t* d_pBytes;
  int d_byteCount;
  int d_bitCount;
};
