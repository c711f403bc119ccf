// The sample world's disclaimer script, as the game folder holds it: it loads without a
// report, finds its texts and positions, and its samples reach the audio manager; the
// screen leaves the front end six seconds after it comes up.
#include "FrontEndFixture.h"

#include <filesystem>

namespace disclaimer_test {

using namespace fe_test;

namespace {

TEST_F(FrontEndTest, SampleWorldDisclaimerLoadsAndLeavesAfterItsWait) {
  const std::filesystem::path from = std::filesystem::path(QUARNEL_GAME_FOLDER) / "data/frontend/disclaimer";
  ASSERT_TRUE(std::filesystem::exists(from / "disclaimer.fe")) << from;
  std::filesystem::copy(from, std::filesystem::path(dir.path()) / "data/frontend/disclaimer",
                        std::filesystem::copy_options::recursive);
  backEnd->calls.clear();
  ASSERT_TRUE(load("data\\frontend\\disclaimer\\disclaimer.fe")) << reports();
  EXPECT_EQ(capture.count(), 0u) << reports();
  EXPECT_EQ(fe.NumSamples, 2);
  EXPECT_TRUE(backEnd->called("loadSample2D data\\frontend\\disclaimer\\chime.wav 0"));
  EXPECT_TRUE(backEnd->called("loadSample2D data\\frontend\\disclaimer\\click.wav 0"));
  char text[256];
  EXPECT_TRUE(fe.GetAsciiText("DISCLAIMER_TITLE", text, sizeof text));
  EXPECT_STREQ(text, "Quarnel sample world");
  EXPECT_TRUE(fe.GetAsciiText("DISCLAIMER_TEXT", text, sizeof text));

  fe.GotoScreen(-1);
  backEnd->calls.clear();
  fe.ProcessCommandQueue(false);
  EXPECT_EQ(backEnd->count("play "), 1);  // the chime
  FEGameMessage m;
  ManualFrameClock::advance(5999);
  fe.ProcessCommandQueue(false);
  EXPECT_FALSE(fe.ReadGameMessage(&m));
  ManualFrameClock::advance(1);
  fe.ProcessCommandQueue(false);
  ASSERT_TRUE(fe.ReadGameMessage(&m));
  EXPECT_EQ(m.Code, FE_EXITFRONTEND);
}

}  // namespace

}  // namespace disclaimer_test
