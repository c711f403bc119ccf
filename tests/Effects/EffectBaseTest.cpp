// What every effect has: the common definition keys, the fade factor's range and the
// base's default operations.
#include "EffectsFixture.h"
#include "utility/blockFile.h"

#include <cmath>
#include <utility>

namespace effect_base_test {

using testing_support::AssertCapture;

// Each row loads its keys into a fresh block and checks what LoadEffectData leaves in the data. An
// out-of-range value is reported, yet the load still returns true and the default stays:
// AbortTechnique 7 gives 2 and FadeMode 4 gives 3.
TEST(EffectData, CommonKeysWithTheirDefaultsAndChecks) {
  struct Case {
    const char* keys;
    std::int32_t maxInstances, abort, killFade, fadeMode;
    bool reported;
  } cases[] = {
      {"", 0, 2, 0, 3, false},
      // Without MaxInstances the technique and the kill fade are not read.
      {"AbortTechnique 0\nKillFadeSpeed 700\n", 0, 2, 0, 3, false},
      {"MaxInstances 3\nAbortTechnique 1\nKillFadeSpeed 700\nFadeMode 2\n", 3, 1, 700, 2, false},
      // A limit without a technique creates nothing once reached.
      {"MaxInstances 3\n", 3, 2, 0, 3, false},
      {"MaxInstances 3\nAbortTechnique 7\nFadeMode 4\n", 3, 2, 0, 3, true},
      {"FadeMode -1\n", 0, 2, 0, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    CBlock block("TRAIL");
    std::string keys = c.keys;
    // Cuts the text into lines, and each line at its first space into key and value. A row's text
    // must end in a newline: without one, find returns npos, end + 1 wraps to 0 and the loop
    // starts over without end.
    for (std::size_t start = 0; start < keys.size();) {
      const std::size_t end = keys.find('\n', start);
      const std::string line = keys.substr(start, end - start);
      const std::size_t space = line.find(' ');
      block.addString(line.substr(0, space).c_str(), line.substr(space + 1).c_str());
      start = end + 1;
    }
    EffectData data;
    // Made anew for each row, so a report counts for the row that raised it.
    AssertCapture asserts;
    EXPECT_TRUE(LoadEffectData(nullptr, &block, &data));
    EXPECT_EQ(data.MaxInstances, c.maxInstances);
    EXPECT_EQ(data.AbortTechnique, c.abort);
    EXPECT_EQ(data.KillFadeSpeed, c.killFade);
    EXPECT_EQ(data.FadeMode, c.fadeMode);
    EXPECT_EQ(asserts.sawExpression("0"), c.reported);
  }
  // A second block covers the keys read as floats and as flags.
  CBlock block("TRAIL");
  block.addString("EffectRadius", "12.5");
  block.addString("FadeNear", "100");
  block.addString("FadeFar", "900");
  block.addString("KillIfOffScreen", "1");
  block.addString("RenderIfOnScreenOnly", "0");
  EffectData data;
  LoadEffectData(nullptr, &block, &data);
  EXPECT_FLOAT_EQ(data.EffectRadius, 12.5f);
  EXPECT_FLOAT_EQ(data.FadeNear, 100.0f);
  EXPECT_FLOAT_EQ(data.FadeFar, 900.0f);
  EXPECT_TRUE(data.KillIfOffScreen);
  EXPECT_FALSE(data.RenderIfOnScreenOnly);
}

TEST_F(EffectsTest, BaseOperations) {
  openDefinitions(stub("spark"));
  ASSERT_TRUE(manager->PrecacheEffect("spark"));
  StubEffect* e = create("spark", Vector3(10, 20, 30), 1);
  EXPECT_FLOAT_EQ(e->GetPosition()->y, 20.0f);
  EXPECT_FLOAT_EQ(e->GetFadeFactor(), 1.0f);
  EXPECT_EQ(e->GetKillTime(), 0u);
  // Values are clamped to 0..1. NaN fails every ordered comparison, so a clamp made of plain "too
  // low" and "too high" tests would let it through; it has to come out as 0.
  const std::pair<float, float> cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {std::nanf(""), 0.0f}};
  for (auto [in, out] : cases) {
    e->SetFadeFactor(in);
    EXPECT_FLOAT_EQ(e->GetFadeFactor(), out) << in;
  }
  AssertCapture asserts;
  // Both calls are expected to report, and the pause query still answers false.
  e->UnpauseEmitter();
  EXPECT_FALSE(e->IsEmitterPaused());
  EXPECT_TRUE(asserts.sawMessage("Attempt to unpause emitter on invalid effect type"));
  EXPECT_TRUE(asserts.sawMessage("Attempt to check pause state on invalid effect type"));
  // Kill asks the manager.
  e->Kill();
  EXPECT_EQ(manager->GetLiveEffectCount(), 0u);
}

}  // namespace effect_base_test
