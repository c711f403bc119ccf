// The sprites' on-screen size cap skips its division when the size is plainly within the
// cap: it must give the bytes the division gives for every float, the odd ones included.
#include "Effects/SpriteParticles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace sprite_size_cap_test {

namespace {

float dividedCap(float size, float X, float w, float sizecap) {
  const float f = std::fabs(0.5f * X / w);
  return sizecap < f ? size * sizecap / f : size;
}

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(SpriteSizeCapTest, GivesTheDividedBytesForOddAndRandomFloats) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  const std::vector<float> odd = {0.0f, -0.0f, 1.0f, -1.0f, 0.2f, 0.5f, 0.1f, 1e-38f, tiny, -tiny, 3e38f, -3e38f,
                                  inf, -inf, nan, 100.0f, 1e-7f, 0.19999999f, 0.20000002f};
  for (float X : odd)
    for (float w : odd)
      for (float cap : odd) {
        const float size = 100.0f;
        ASSERT_EQ(bits(CapSpriteSize(size, X, w, cap)), bits(dividedCap(size, X, w, cap)))
            << X << " " << w << " " << cap;
      }

  // Quotients right at the cap, where a rounded quotient may equal it, and random bit patterns.
  std::mt19937 rng(47);
  std::uniform_real_distribution<float> ratio(0.0f, 0.5f), scale(1e-3f, 1e4f);
  std::uniform_int_distribution<std::uint32_t> anyBits;
  std::size_t capped = 0, uncapped = 0;
  for (int k = 0; k < 2'000'000; ++k) {
    float X, w, cap, size;
    if (k % 2 == 0) {
      w = scale(rng) * (k % 4 == 0 ? 1.0f : -1.0f);
      cap = ratio(rng);
      // 0.5 X / w within a few units in the last place of the cap.
      X = std::nextafter(2.0f * cap * w, (k / 2) % 3 == 0 ? inf : -inf);
      for (int step = (k / 6) % 3; step > 0; --step) X = std::nextafter(X, k % 8 < 4 ? inf : -inf);
      size = scale(rng);
    } else {
      X = std::bit_cast<float>(anyBits(rng));
      w = std::bit_cast<float>(anyBits(rng));
      cap = k % 3 == 0 ? std::bit_cast<float>(anyBits(rng)) : ratio(rng);
      size = std::bit_cast<float>(anyBits(rng));
    }
    const float expected = dividedCap(size, X, w, cap);
    ASSERT_EQ(bits(CapSpriteSize(size, X, w, cap)), bits(expected)) << X << " " << w << " " << cap << " " << size;
    (bits(expected) == bits(size) ? uncapped : capped)++;
  }
  // Both ways were taken often.
  EXPECT_GT(capped, 100'000u);
  EXPECT_GT(uncapped, 100'000u);
}

}  // namespace

}  // namespace sprite_size_cap_test
