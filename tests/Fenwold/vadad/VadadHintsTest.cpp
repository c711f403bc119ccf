// The player machine's radio lines on a 640 x 480 screen, recorded instead of queued: the
// training-level test, the hint requests (on training levels only) and the auto-aim
// announcement with and without its speech.
#include "CoreFixture.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/vadad/VadadHints.h"
#include "global/ProjectData.h"
#include "support/ComsRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace vadad_hints_test {

namespace {

// Runs on a real device of 640 x 480. The recorder, the HUD module and the project data are
// global, so they are reset both before and after each test; otherwise requests or level names
// would carry over.
class VadadHintsTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_TRUE(start());
    ASSERT_TRUE(createDevice(640, 480, 32, false));
    resetProjData();
    resetHudModule();
    coms_recorder::reset();
    // The language becomes a folder in the sample paths that the tests expect.
    std::snprintf(getProjData()->Language, sizeof getProjData()->Language, "english");
    // Player 1's view: the lower half of the screen.
    ViewportInfo v;
    // Player 1's view starts at 240 and is 240 high, so a position worked out from the whole
    // screen instead of the view would give a different y.
    v.X = v.InnerX = 0;
    v.Y = v.InnerY = 240;
    v.Width = v.InnerWidth = 640;
    v.Height = v.InnerHeight = 240;
    HudSetViewport(&v, 1);
  }
  void TearDown() override {
    coms_recorder::reset();
    resetHudModule();
    resetProjData();
    CoreTest::TearDown();
  }
  static void onLevel(const char* path, const char* mission) {
    std::snprintf(getProjData()->currentlevelpath, sizeof getProjData()->currentlevelpath, "%s", path);
    std::snprintf(getProjData()->missionExtension, sizeof getProjData()->missionExtension, "%s", mission);
  }
};

// The mission letter matters for some levels and not for others: grass01 counts with "a" but not
// "b", desert01 with "d" but not "a", and grass02 both with a letter and without. A path lacking
// its final backslash does not match.
TEST_F(VadadHintsTest, TrainingLevelsAreKnownByPathAndMissionWhateverTheirCase) {
  const struct {
    const char* path;
    const char* mission;
    bool training;
  } cases[] = {
      {"data\\grass\\grass02\\", "", true},       {"data\\grass\\grass02\\", "a", true},
      {"DATA\\GRASS\\GRASS01\\", "A", true},      {"data\\grass\\grass01\\", "b", false},
      {"data\\grass\\desert01\\", "d", true},     {"data\\grass\\desert01\\", "a", false},
      {"data\\grass\\grass01", "", false},        {"data\\sampleworld\\vale\\", "", false},
  };
  for (const auto& c : cases) {
    onLevel(c.path, c.mission);
    EXPECT_EQ(isHintLevel(), c.training) << c.path << " " << c.mission;
  }
}

TEST_F(VadadHintsTest, HintsAreQueuedOnTrainingLevelsOnlyOverThePlayersView) {
  onLevel("data\\sampleworld\\vale\\", "");
  // A refused hint returns false and must leave the recorder empty.
  EXPECT_FALSE(queueVadadHint(HINT_MANOEUVRE, HINT_MANOEUVRE_SAMPLE, 1));
  EXPECT_TRUE(coms_recorder::requests().empty());

  onLevel("data\\grass\\grass01\\", "a");
  ASSERT_TRUE(queueVadadHint(HINT_PICKUPS, HINT_PICKUPS_SAMPLE, 1));
  ASSERT_EQ(coms_recorder::requests().size(), 1u);
  const ComsRequest& r = coms_recorder::requests()[0];
  EXPECT_EQ(r.type, ComsRequest::TYPE_GENERAL);
  EXPECT_EQ(r.scriptWavId, 0);
  EXPECT_EQ(r.textId, 162);
  EXPECT_EQ(r.callback, nullptr);
  EXPECT_EQ(r.interrupt, 0);
  EXPECT_STREQ(r.samplePath, "data\\coms\\samples\\english\\UsePickups.wav");
  EXPECT_FLOAT_EQ(r.x, 0.5f);
  // Three tenths down the view, as a share of the screen: (240 + 72) / 480 = 0.65.
  EXPECT_FLOAT_EQ(r.y, (240.0f + 0.3f * 240.0f) / 480.0f);
  EXPECT_EQ(r.centred, 1);
  EXPECT_EQ(r.wrapWidth, -1);
  EXPECT_EQ(r.largeText, 0);
}

TEST_F(VadadHintsTest, TheAutoAimAnnouncementSpeaksOnlyAfterAToggle) {
  int brain = 0;
  // The address serves only as a recognisable number that has to come back unchanged in
  // callbackArgument; nothing here reads through it.
  const auto argument = reinterpret_cast<std::uintptr_t>(&brain);
  queueAutoAimAnnouncement(true, true, 1, argument);   // the level's start
  queueAutoAimAnnouncement(false, false, 1, argument);  // switched off
  queueAutoAimAnnouncement(true, false, 1, argument);   // and on again
  ASSERT_EQ(coms_recorder::requests().size(), 3u);
  const ComsRequest* r = coms_recorder::requests().data();
  // No speech may be expressed as a null path or an empty one, and the null test has to come
  // first.
  EXPECT_TRUE(r[0].samplePath == nullptr || r[0].samplePath[0] == 0);
  EXPECT_STREQ(r[1].samplePath, "data\\coms\\samples\\english\\AutoAimOff.wav");
  EXPECT_STREQ(r[2].samplePath, "data\\coms\\samples\\english\\AutoAimOn.wav");
  // The text and its height depend on the new state alone: the first and third requests match
  // although only the third has speech.
  const struct {
    std::int32_t text;
    float y;
  } expected[] = {{167, (240.0f + 0.2f * 240.0f) / 480.0f},
                  {168, (240.0f + 0.23125f * 240.0f) / 480.0f},
                  {167, (240.0f + 0.2f * 240.0f) / 480.0f}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r[i].type, ComsRequest::TYPE_VITAL) << i;
    EXPECT_EQ(r[i].textId, expected[i].text) << i;
    EXPECT_FLOAT_EQ(r[i].y, expected[i].y) << i;
    EXPECT_FLOAT_EQ(r[i].x, 0.6671875f) << i;
    EXPECT_EQ(r[i].callbackArgument, argument) << i;
    EXPECT_EQ(r[i].interrupt, 0) << i;
    EXPECT_EQ(r[i].centred, 0) << i;
    EXPECT_EQ(r[i].wrapWidth, 180) << i;  // 640 x 0.28125
  }
}

}  // namespace

}  // namespace vadad_hints_test
