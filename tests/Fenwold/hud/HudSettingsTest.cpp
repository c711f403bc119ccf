// The settings files of the HUD and the radio: good ones are read, missing or malformed ones
// leave the defaults and say which file they were.
#include "HudFixture.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace hud_settings_test {

// Loads the HUD and radio settings through their normal start-up calls and checks the resulting
// fields, along with the messages captured from failed asserts. The failure tests rewrite a
// settings file in the fixture's directory, reset the module, open a fresh capture and only then
// initialise, so each round sees its own reports. Each of those rounds ends by freeing the HUD or
// shutting the radio down before the next starts.
class HudSettings : public HudTest {};

TEST_F(HudSettings, HudIniFeedsTheThreeReaders) {
  testing_support::AssertCapture asserts;
  initHuds(2);
  for (std::uint32_t i = 0; i < 2; ++i) {
    const CHud& hud = *hudAt(i);
    EXPECT_EQ(hud.redOut.maxDamage, 400);
    EXPECT_EQ(hud.healthBar.switchOffTimeDuration, 3000);
    EXPECT_EQ(hud.healthBar.switchOnTimeDuration, 500);
    EXPECT_EQ(hud.radar.closeRangeDistance, 1500);
    EXPECT_FLOAT_EQ(hud.radar.heightModifier, 0.5f);
    EXPECT_FLOAT_EQ(hud.radar.missileCloseRadiusSquared, 6400.0f);  // (2 x 40) squared
  }
  EXPECT_FALSE(asserts.sawMessage("Failed to parse data\\hudii\\HUD.ini"));
}

TEST_F(HudSettings, BadHudIniLeavesTheDefaultsAndNamesTheFile) {
  // Each of the three readers reports for itself, so a missing, broken or empty file gives 3. A
  // file holding only RedOut satisfies one reader and gives 2, and that reader's 250 is kept.
  const struct {
    const char* text;  // null: no file
    std::size_t reports;
  } cases[] = {
      {nullptr, 3},
      {"Hud\n{\n\tRedOut\n\t{\n\t\tMaxDamage\t250\n\t}\n}\n", 2},                  // one reader's block only
      {"Hud\n{\n\tRedOut\n\t{\n\t\tMaxDamage\tlots\n\t}\n\tRadar\n\t{\n}\n", 3},  // malformed
      {"", 3},
  };
  for (const auto& c : cases) {
    const std::string path = dir.path() + "/data/hudii/hud.ini";
    std::remove(path.c_str());
    // The temporary stream closes at the end of the statement, so the text is written out before
    // initHuds reads it.
    if (c.text) std::ofstream(path) << c.text;
    resetHudModule();
    testing_support::AssertCapture asserts;
    initHuds(1);
    std::size_t reports = 0;
    for (const auto& f : asserts.failures()) reports += f.message == "Failed to parse data\\hudii\\HUD.ini";
    EXPECT_EQ(reports, c.reports) << (c.text ? c.text : "(none)");
    EXPECT_EQ(hudAt(0)->healthBar.switchOffTimeDuration, 0);
    EXPECT_EQ(hudAt(0)->redOut.maxDamage, c.reports == 2 ? 250 : 100);
    HudFree();
  }
}

TEST_F(HudSettings, ComsManagerTxtIsReadAndABadOneLeavesTheDefaultsWithItsName) {
  initHuds(1);
  {
    testing_support::AssertCapture asserts;
    InitComs("data\\coms", "english");
    EXPECT_EQ(asserts.count(), 0u);
    EXPECT_FLOAT_EQ(comsState().scrollingTextBarYpos, 0.8f);
    EXPECT_EQ(comsState().scrollingTextSpeed, 6000);
  }
  const std::string path = dir.path() + "/data/coms/ComsManager.txt";
  // The cast gives the list one element type; a bare nullptr beside string literals would not
  // deduce. The second text carries 0.3 but 0.5 is expected, so a rejected file must leave none of
  // its values behind.
  for (const char* text : {static_cast<const char*>(nullptr), "Coms\n{\n\tScrollingTextBarYpos\t0.3\n}\n", "{{{"}) {
    std::remove(path.c_str());
    if (text) std::ofstream(path) << text;
    resetComsManager();
    testing_support::AssertCapture asserts;
    InitComs("data\\coms", "english");
    EXPECT_TRUE(asserts.sawMessage("Failed to parse data\\coms\\ComsManager.txt")) << (text ? text : "(none)");
    EXPECT_FLOAT_EQ(comsState().scrollingTextBarYpos, 0.5f);
    EXPECT_EQ(comsState().scrollingTextSpeed, 0);
    ShutdownComs();
  }
}

TEST_F(HudSettings, TooLongALanguageIsReportedAndCut) {
  initHuds(1);
  testing_support::AssertCapture asserts;
  InitComs("data\\coms", "a-language-name-far-too-long");
  EXPECT_TRUE(asserts.sawMessage("Language Strign too long"));
  // 28 characters go in and 19 stay.
  EXPECT_EQ(std::string(comsState().language).size(), 19u);
  ShutdownComs();
}

}  // namespace hud_settings_test
