/*
 * Finds the face at a given position in a bucket by skipping whole blocks, then words, then single
 * bits. Call reset first; insert and remove then keep the bit, the block count and the total in
 * step. They adjust the counts without testing the bit, so a face must be absent before insert and
 * present before remove.
 */
#include "Stripifier/StartFaceBuckets.h"

#include <bit>

void StartFaceBuckets::reset(std::uint32_t faceCount) {
  // Both divisions round up: 5000 faces need 79 words and 2 blocks.
  const std::size_t words = (std::size_t(faceCount) + 63) / 64;
  const std::size_t blocks = (words + WORDS_PER_BLOCK - 1) / WORDS_PER_BLOCK;
  for (int b = 0; b < 4; ++b) {
    m_bits[b].assign(words, 0);
    m_blockCount[b].assign(blocks, 0);
    m_count[b] = 0;
  }
}

void StartFaceBuckets::insert(std::uint32_t face, std::uint32_t bucket) {
  m_bits[bucket][face >> 6] |= std::uint64_t(1) << (face & 63);
  ++m_blockCount[bucket][(face >> 6) / WORDS_PER_BLOCK];
  ++m_count[bucket];
}

void StartFaceBuckets::remove(std::uint32_t face, std::uint32_t bucket) {
  m_bits[bucket][face >> 6] &= ~(std::uint64_t(1) << (face & 63));
  --m_blockCount[bucket][(face >> 6) / WORDS_PER_BLOCK];
  --m_count[bucket];
}

std::uint32_t StartFaceBuckets::faceAt(std::uint32_t bucket, std::uint32_t rank) const {
  // With block counts 10 and 7, rank 12 skips the first block and becomes rank 2 in the second.
  const std::vector<std::uint32_t>& blocks = m_blockCount[bucket];
  std::size_t block = 0;
  while (rank >= blocks[block]) rank -= blocks[block++];
  const std::vector<std::uint64_t>& bits = m_bits[bucket];
  std::size_t word = block * WORDS_PER_BLOCK;
  for (;; ++word) {
    const auto n = static_cast<std::uint32_t>(std::popcount(bits[word]));
    if (rank < n) break;
    rank -= n;
  }
  std::uint64_t w = bits[word];
  // For bits 10110 and rank 1, bit 1 is cleared and bit 2 is the answer.
  for (; rank != 0; --rank) w &= w - 1;  // drop the lower set bits
  return static_cast<std::uint32_t>(word * 64 + std::countr_zero(w));
}

StartFaceChoice chooseStartBucket(const std::uint32_t sizes[4], std::uint32_t random16) {
  std::uint32_t bucket = 0;
  if (sizes[1] != 0)
    bucket = 1;
  else if (sizes[2] != 0)
    bucket = 2;
  else if (sizes[3] != 0)
    bucket = 3;
  // A 16-bit random value keeps rank below the size: 10 and 32768 give 5. The 64-bit product
  // cannot overflow.
  const auto rank = static_cast<std::uint32_t>((std::uint64_t(sizes[bucket]) * random16) >> 16);
  return {bucket, rank};
}
