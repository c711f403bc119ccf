// The health-bar element: how long a target must be held before it is tagged, the ring of
// indicators, the settings block, and the indicator's sprites and text as the headless device
// records them (against a numpy model of where they go in a split screen).
#include "Fenwold/hud/HudHealthBar.h"
#include "HudFixture.h"
#include "platform/d3d8/D3D8Headless.h"
#include "utility/blockFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace hud_health_bar_test {

namespace {

struct Sprite {
  float x0, y0, u0, v0;
  std::uint32_t colour;
};

// Every quad of the recorded overlay draws: its top-left corner (the pixel-centre offset taken
// off), texture corner and colour.
std::vector<Sprite> recordedSprites() {
  std::vector<Sprite> out;
  for (const auto& d : d3d8::headless().lastDevice()->draws()) {
    const auto& stream = d.state.streams[0];
    if (!stream.data || stream.stride != 28) continue;
    const UINT first = d.state.baseVertexIndex + d.call.minIndex;
    for (UINT v = 0; v + 3 < d.call.numVertices; v += 4) {
      const std::uint8_t* p = stream.data + static_cast<std::size_t>(first + v) * stream.stride;
      Sprite s{};
      std::memcpy(&s.x0, p, 4);
      std::memcpy(&s.y0, p + 4, 4);
      std::memcpy(&s.colour, p + 16, 4);
      std::memcpy(&s.u0, p + 20, 4);
      std::memcpy(&s.v0, p + 24, 4);
      s.x0 -= 0.5f;
      s.y0 -= 0.5f;
      out.push_back(s);
    }
  }
  return out;
}

class HudHealthBarTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    bar.init(&frame);
    bar.switchOnTimeDuration = 500;
    bar.switchOffTimeDuration = 3000;
  }
  void TearDown() override {
    bar.free();
    HudTest::TearDown();
  }
  // One drawn frame of dt with the weapons on these targets.
  void frameWith(std::uint32_t first, std::uint32_t dt, std::uint32_t second = 0) {
    bar.trackTargets(first, second);
    bar.render(dt);
  }
  std::uint32_t live() const {
    std::uint32_t n = 0;
    for (const auto& i : bar.indicators) n += i.handle != 0 && i.expiry > bar.clock;
    return n;
  }

  HudFrame frame;
  HudHealthBar bar;
};

TEST_F(HudHealthBarTest, ATargetIsTaggedOnlyOnceHeldLongerThanTheSwitchOnTime) {
  frameWith(0x2000001, 100);  // picked: the dwell starts
  for (int i = 0; i < 4; ++i) frameWith(0x2000001, 100);
  EXPECT_EQ(bar.firstDwell, 500u);
  frameWith(0x2000001, 100);  // exactly the switch-on time: not yet
  EXPECT_EQ(live(), 0u);
  frameWith(0x2000001, 100);  // one frame later it is
  EXPECT_EQ(live(), 1u);
  EXPECT_EQ(bar.indicators[0].handle, 0x2000001u);
  EXPECT_EQ(bar.indicators[0].expiry, 600u + 3000u);
  // Held on, the indicator is not doubled; it is raised again once it expires.
  for (int i = 0; i < 29; ++i) frameWith(0x2000001, 100);
  EXPECT_EQ(bar.next, 1);
  frameWith(0x2000001, 100);
  frameWith(0x2000001, 100);
  EXPECT_EQ(bar.next, 2);
  // Dropped, the indicator raised at 3600 stays until it expires at 6600.
  for (int i = 0; i < 27; ++i) frameWith(0, 100);
  EXPECT_EQ(bar.clock, 6500u);
  EXPECT_EQ(live(), 1u);
  frameWith(0, 100);
  EXPECT_EQ(live(), 0u);
}

TEST_F(HudHealthBarTest, SwitchingTargetsFasterThanTheSwitchOnTimeRaisesNone) {
  for (int i = 0; i < 50; ++i) frameWith(0x2000001 + static_cast<std::uint32_t>(i % 3), 400, 0x2000010 + i % 2);
  EXPECT_EQ(live(), 0u);
  // The second weapon's target is timed on its own.
  for (int i = 0; i < 7; ++i) frameWith(0x2000001 + static_cast<std::uint32_t>(i % 2), 100, 0x2000020);
  EXPECT_EQ(live(), 1u);
  EXPECT_EQ(bar.indicators[bar.next - 1].handle, 0x2000020u);
}

TEST_F(HudHealthBarTest, TheTwentyFirstIndicatorTakesTheOldestSlotAndResetClearsEverything) {
  for (std::uint32_t h = 1; h <= 20; ++h) bar.addIndicator(0x2000000 + h);
  EXPECT_EQ(bar.next, 0);
  bar.addIndicator(0x2000000 + 21);
  EXPECT_EQ(bar.indicators[0].handle, 0x2000000u + 21);
  EXPECT_EQ(bar.indicators[1].handle, 0x2000000u + 2);
  EXPECT_EQ(bar.next, 1);

  frameWith(0x2000001, 100, 0x2000002);
  frameWith(0x2000001, 100, 0x2000002);
  bar.reset();
  EXPECT_EQ(bar.firstDwell, 0u);
  EXPECT_EQ(bar.secondDwell, 0u);
  EXPECT_EQ(bar.firstTarget, 0u);
  EXPECT_EQ(bar.secondTarget, 0u);
  EXPECT_EQ(bar.clock, 0u);
  EXPECT_EQ(live(), 0u);
  // Nothing of before the reset tags the next target early.
  frameWith(0x2000002, 100, 0x2000002);
  frameWith(0x2000002, 100, 0x2000002);
  EXPECT_EQ(live(), 0u);
}

TEST_F(HudHealthBarTest, SettingsNeedTheBlockAndBothKeys) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"Hud\n{\n\tHealthBar\n\t{\n\t\tSwitchOnTimeDuration\t250\n\t\tSwitchOffTimeDuration\t900\n\t}\n}\n", true},
      {"Hud\n{\n\tHealthBar\n\t{\n\t\tSwitchOnTimeDuration\t250\n\t}\n}\n", false},
      {"Hud\n{\n\tHealthBar\n\t{\n\t\tSwitchOffTimeDuration\t900\n\t}\n}\n", false},
      {"Hud\n{\n\tRadar\n\t{\n\t}\n}\n", false},
  };
  for (const auto& c : cases) {
    dir.writeFile("hb.ini", c.text);
    SimpleList<CBlock*> blocks;
    ASSERT_TRUE(loadBlockFile("hb.ini", blocks, 8));
    blocks.rewind();
    CBlock* first = nullptr;
    blocks.getCurrentListItem(&first);
    HudHealthBar fresh;
    EXPECT_EQ(fresh.readSettings(first), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(fresh.switchOnTimeDuration, 250);
      EXPECT_EQ(fresh.switchOffTimeDuration, 900);
    }
    blocks.deleteAllItems();
  }
  HudHealthBar none;
  EXPECT_FALSE(none.readSettings(nullptr));
}

TEST_F(HudHealthBarTest, DistanceReadsInMetres) {
  const struct {
    float units;
    const char* text;
  } cases[] = {{170.0f, "10.0 M"}, {0.0f, "0.0 M"}, {1700.0f + 0.9f * 17.0f, "100.9 M"}, {16.0f, "0.9 M"}};
  for (const auto& c : cases) {
    char text[32];
    formatHealthBarDistance(c.units, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.units;
  }
}

TEST_F(HudHealthBarTest, IndicatorSpritesSitAroundTheTargetInEverySplitAndTeamZeroHasItsOwnSet) {
  ASSERT_GE(bar.healthPage, 0);
  ASSERT_GE(bar.additivePage, 0);
  ASSERT_GE(bar.distanceFont, 0);
  const std::uint32_t W = D3DCore.GetScreenWidth(), H = D3DCore.GetScreenHeight();
  const struct {
    std::int32_t ox, oy, fw, fh;
    float sx, sy, w, h, fraction;
    std::int32_t team;
  } cases[] = {
      {0, 0, 640, 480, 300.0f, 200.0f, 40.0f, 40.0f, 1.0f, 1},
      {320, 240, 320, 240, 300.0f, 200.0f, 24.0f, 30.0f, 0.5f, 0},  // lower right quarter
      {0, 240, 640, 240, 500.0f, 100.0f, 16.0f, 60.0f, 0.25f, 2},    // lower half
  };
  // The fixture's frame outlives this body: its opacity must too.
  static std::uint8_t opacity = 255;
  frame.opacity = &opacity;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame at " << c.ox << "," << c.oy << " team " << c.team);
    frame.originX = c.ox, frame.originY = c.oy, frame.width = c.fw, frame.height = c.fh;
    D3DCore.BeginScene(false, false);
    d3d8::headless().lastDevice()->clearRecords();
    bar.drawIndicator(Vector3(c.sx, c.sy, 0.5f), c.fraction, 0xFFFFFFFF, c.w, c.h, 170.0f, c.team);
    const std::vector<Sprite> sprites = recordedSprites();
    D3DCore.EndScene(false);
    // Six sprites, then the glyphs of "10.0 M" (the space draws nothing or a blank).
    ASSERT_GE(sprites.size(), 6u + 5u);
    // Team 0 takes the lower row of the sheet (128 pixels a side), the others the upper.
    const float row = c.team == 0 ? 8.0f / 128.0f : 0.0f;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(sprites[static_cast<std::size_t>(i)].v0, row, 1e-4f) << i;
    const std::uint32_t textColour = frame.applyOpacity(c.team == 0 ? 0xC9FB7D04 : 0xC989FFFF);
    for (std::size_t i = 6; i < sprites.size(); ++i) EXPECT_EQ(sprites[i].colour, textColour) << i;
    EXPECT_EQ(sprites[4].colour, 0xFFFF0000u);  // the bar's background

    std::ostringstream args;
    args << c.ox << ' ' << c.oy << ' ' << c.fw << ' ' << c.fh << ' ' << W << ' ' << H << ' ' << c.sx << ' ' << c.sy
         << ' ' << c.w << ' ' << c.h << ' ' << c.fraction << ' ' << quoted(dir.path() + "/data/hudii/english/health.txt");
    std::vector<std::string> model;
#if defined(QUARNEL_PYTHON3)
    {
      const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_HEALTH_BAR_ORACLE + " " + args.str();
      std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
      char line[128];
      while (pipe && std::fgets(line, sizeof line, pipe.get())) model.emplace_back(line);
    }
#endif
    if (model.empty()) GTEST_SKIP() << "no Python with numpy";
    ASSERT_EQ(model.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
      std::istringstream in(model[i]);
      float x = 0, y = 0;
      in >> x >> y;
      EXPECT_NEAR(sprites[i].x0, x, 0.01f) << i;
      EXPECT_NEAR(sprites[i].y0, y, 0.01f) << i;
    }
  }
}

}  // namespace

}  // namespace hud_health_bar_test
