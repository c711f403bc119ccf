// The level's extras file as the link reads it at each level load: six values under comment
// lines, the switches gated by the user's video settings, and short or long files reported.
#include "FEGameLink/FEGameLink.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace level_extras_test {

namespace {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

TEST(LevelExtrasTest, ReadsSixValuesGatesTheSwitchesAndReportsOtherCounts) {
  struct Case {
    const char* text;
    std::int32_t lensSetting;
    bool lens, glare, shadows;
    float glareMax;
    const char* report;
  };
  // The first three values are switches, and the lens switch also needs the user's setting: 1 in
  // the file with 0 in the settings gives false. The sixth value lands in glareValues[2]. Five
  // values leave it at 0 and report "Index == 6"; a seventh is reported as "Index < 6" while the
  // six before it stand.
  const std::vector<Case> cases = {
      {"; comment\n1\n// other\n1\n1\n30 degrees\n10\n200\n", 1, true, true, true, 200.0f, nullptr},
      {"1\n1\n1\n30\n10\n200\n", 0, false, true, true, 200.0f, nullptr},
      {"1\n0\n0\n30\n10\n", 1, true, false, false, 0.0f, "data\\levels\\vale\\extras\\setup.txt: Index == 6"},
      {"0\n0\n0\n30\n10\n200\n7\n", 1, false, false, false, 200.0f, "data\\levels\\vale\\extras\\setup.txt: Index < 6"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // Both globals start afresh for each case; otherwise the 200 of an earlier case could remain
    // in glareValues[2] where the five-value file expects 0.
    resetFELink();
    resetProjData();
    getProjData()->setCurrentLevelPath("data\\levels\\vale\\");
    dir.writeFile("data/levels/vale/extras/setup.txt", c.text);
    CFEGameLink& link = feLink();
    link.LensFlare = c.lensSetting;
    // These two settings stay on throughout, so the glare and shadow results depend on the file
    // alone.
    link.SunGlare = link.CloudShadows = 1;
    AssertCapture asserts;
    feLink().ReadLevelExtras();
    EXPECT_EQ(link.levelLensFlare, c.lens) << c.text;
    EXPECT_EQ(link.levelSunGlare, c.glare) << c.text;
    EXPECT_EQ(link.levelCloudShadows, c.shadows) << c.text;
    EXPECT_EQ(link.glareValues[2], c.glareMax) << c.text;
    if (c.report) EXPECT_TRUE(asserts.sawMessage(c.report)) << c.text;
    else EXPECT_EQ(asserts.count(), 0u) << c.text;
  }
  resetProjData();
  resetFELink();
}

}  // namespace

}  // namespace level_extras_test
