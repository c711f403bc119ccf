#pragma once
// The unused faces grouped by their count of remaining neighbours (0 to 3), each group
// in face order, kept up to date as faces are placed, so that a strip's start face is
// found without scanning every face. A face's position in its group is found through a
// bit set per group with a count per block of 4096 faces.
#include <cstdint>
#include <vector>

class StartFaceBuckets {
 public:
  void reset(std::uint32_t faceCount);
  void insert(std::uint32_t face, std::uint32_t bucket);
  void remove(std::uint32_t face, std::uint32_t bucket);
  void move(std::uint32_t face, std::uint32_t from, std::uint32_t to) {
    remove(face, from);
    insert(face, to);
  }
  std::uint32_t count(std::uint32_t bucket) const { return m_count[bucket]; }
  // The face at position rank (from 0) of the bucket in face order; rank < count(bucket).
  std::uint32_t faceAt(std::uint32_t bucket, std::uint32_t rank) const;

 private:
  static constexpr std::uint32_t WORDS_PER_BLOCK = 64;
  std::vector<std::uint64_t> m_bits[4];
  std::vector<std::uint32_t> m_blockCount[4];
  std::uint32_t m_count[4] = {};
};

// The start-face choice of the stripifier from the four bucket sizes and a 16-bit random
// number: bucket 1 if not empty, else 2, else 3, else 0; then the position
// (size x random) >> 16 in it. Returns the bucket and the position.
struct StartFaceChoice {
  std::uint32_t bucket;
  std::uint32_t rank;
};
StartFaceChoice chooseStartBucket(const std::uint32_t sizes[4], std::uint32_t random16);
