// Key lookup of timed tracks: the binary search must land on the key the plain scan finds,
// for ordered tracks with repeated times and for tracks whose times are out of order.
#include "animation/AnimController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace anim_controller_test {

namespace {

// The scan the lookup replaces: first key at or after t, else the last.
Vector3 scannedTranslation(const std::vector<TVectorKey>& keys, float t) {
  std::uint32_t b = static_cast<std::uint32_t>(keys.size()) - 1;
  for (std::uint32_t i = 0; i < keys.size(); ++i)
    if (keys[i].time >= t) {
      b = i;
      break;
    }
  const std::uint32_t a = b > 0 ? b - 1 : 0;
  const float span = std::fabs(keys[a].time - keys[b].time);
  const float u = span == 0.0f ? 0.0f : (t - keys[a].time) / span;
  const Vector3 va(keys[a].x, keys[a].y, keys[a].z), vb(keys[b].x, keys[b].y, keys[b].z);
  return va + (vb - va) * u;
}

bool sameBytes(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(LinearKeyLookup, FindsTheKeysTheScanFinds) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> value(-10.0f, 10.0f);
  struct Case {
    const char* name;
    std::vector<float> times;
  };
  std::vector<Case> cases = {
      {"one key", {40.0f}},
      {"ordered", {0.0f, 10.0f, 20.0f, 35.0f, 80.0f, 81.0f, 400.0f}},
      {"repeated times", {0.0f, 10.0f, 10.0f, 10.0f, 50.0f, 50.0f, 90.0f}},
      {"negative start", {-30.0f, -0.0f, 0.0f, 5.0f}},
      {"out of order", {0.0f, 50.0f, 20.0f, 80.0f, 60.0f}},
      {"a NaN key", {0.0f, 10.0f, nan, 30.0f}},
  };
  std::vector<float> many;
  for (int i = 0; i < 300; ++i) many.push_back(static_cast<float>(i) * 16.0f);
  cases.push_back({"many", many});

  for (const Case& c : cases) {
    CLinearController controller;
    std::vector<TVectorKey> keys;
    ASSERT_TRUE(controller.TranslationData.Allocate(static_cast<std::uint32_t>(c.times.size()), TVectorKey{}));
    for (float time : c.times) {
      TVectorKey k{value(rng), value(rng), value(rng), time};
      *controller.TranslationData.NextFree() = k;
      keys.push_back(k);
    }
    std::vector<float> probes = {nan, inf, -inf, -0.0f, 0.0f, -1000.0f, 1e9f};
    for (float time : c.times) {
      if (std::isnan(time)) continue;
      probes.insert(probes.end(), {time, std::nextafter(time, -inf), std::nextafter(time, inf), time + 3.0f});
    }
    // Playback order (forwards, a little at a time) and jumps, so that lookups start from
    // the key found before as well as from nowhere.
    for (float t = -20.0f; t < 5000.0f; t += 7.0f) probes.push_back(t);
    std::uniform_real_distribution<float> anywhere(-100.0f, 5000.0f);
    for (int k = 0; k < 200; ++k) probes.push_back(anywhere(rng));
    for (float t : probes) {
      const Vector3 got = controller.EvaluateTranslation(t, true, false);
      const Vector3 want = scannedTranslation(keys, t);
      EXPECT_TRUE(sameBytes(got, want) || (std::isnan(got.x) && std::isnan(want.x)))
          << c.name << " at t = " << t << ": " << got.x << " vs " << want.x;
    }
  }
}

}  // namespace

}  // namespace anim_controller_test
