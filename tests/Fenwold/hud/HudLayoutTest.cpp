// The HUDs' anchors for one to four players, laid out from the viewport records the device
// wrapper makes for the in-game frame's split screens, against the numpy model; and the
// module's entry points around them.
#include "HudFixture.h"
#include "R3Adudez/SceneCore.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace hud_layout_test {

namespace {

// Whole-screen pixels, with the origin at the top left.
struct Rect {
  std::uint32_t x, y, w, h;
};

// The in-game frame's viewports: 2 players stacked or side by side, 3 as top centre, bottom
// left and bottom right, 4 in quadrants.
std::vector<Rect> splits(std::uint32_t players, bool sideBySide, std::uint32_t W, std::uint32_t H) {
  // With three players on 640 x 480 the first gets {160, 0, 320, 240}, centred over the two lower
  // quarters. Player order is the order of the list, so index i is also the HUD id. Every other
  // count, 1 included, gets the whole screen.
  switch (players) {
    case 2:
      if (sideBySide) return {{0, 0, W / 2, H}, {W / 2, 0, W / 2, H}};
      return {{0, 0, W, H / 2}, {0, H / 2, W, H / 2}};
    case 3: return {{W / 4, 0, W / 2, H / 2}, {0, H / 2, W / 2, H / 2}, {W / 2, H / 2, W / 2, H / 2}};
    case 4: return {{0, 0, W / 2, H / 2}, {W / 2, 0, W / 2, H / 2}, {0, H / 2, W / 2, H / 2}, {W / 2, H / 2, W / 2, H / 2}};
    default: return {{0, 0, W, H}};
  }
}

// Sets the viewport on the device wrapper and hands back the record the wrapper worked out from
// it. The record is returned by value because the next SetViewport changes CurrentViewportInfo.
ViewportInfo recordFor(const Rect& r, bool widescreen) {
  TViewportSetup s{};
  s.displayType = widescreen ? 1 : 0;
  s.aspectRatio = widescreen ? 16.0f / 9.0f : 4.0f / 3.0f;
  s.x = r.x, s.y = r.y, s.width = r.w, s.height = r.h;
  s.nearPlaneHeight = 1.0f;
  s.nearZ = 27.0f;
  s.farZ = 64000.0f;
  SetViewport(s);
  return D3DCore.CurrentViewportInfo;
}

// One split to lay out; globalScale is 1 or the 0.5 that a multiplayer game type gives.
struct Scenario {
  std::uint32_t players;
  bool sideBySide, widescreen;
  float globalScale;
};

}  // namespace

// The trailing underscore keeps the fixture's name from hiding the HudLayout struct that the test
// bodies use.
class HudLayout_ : public HudTest {};

TEST_F(HudLayout_, AnchorsMatchTheModelForEverySplitWidescreenAndMultiplayerScale) {
  const Scenario scenarios[] = {{1, false, false, 1.0f}, {2, false, false, 1.0f}, {2, true, false, 1.0f},
                                {3, false, false, 1.0f}, {4, false, false, 1.0f}, {1, false, true, 1.0f},
                                {2, true, true, 0.5f},   {4, false, false, 0.5f}, {3, false, true, 0.5f}};
  const float W = static_cast<float>(GetScreenWidth()), H = static_cast<float>(GetScreenHeight());
  // The text rows and the computed rows grow together, one per viewport and 22 over all scenarios,
  // so row i of the model's output belongs to ours[i].
  std::ostringstream records;
  std::vector<std::vector<float>> ours;
  for (const Scenario& sc : scenarios) {
    for (const Rect& r : splits(sc.players, sc.sideBySide, GetScreenWidth(), GetScreenHeight())) {
      const ViewportInfo v = recordFor(r, sc.widescreen);
      HudLayoutInputs in;
      in.globalScale = sc.globalScale;
      in.sharedScale = sc.widescreen ? HUD_WIDESCREEN_SCALE : 1.0f;
      in.frameScale = in.sharedScale;
      in.screenWidth = W;
      in.screenHeight = H;
      const HudLayout l = computeHudLayout(v, in);
      // The order is a contract with the model: fields are compared by position, so a new or moved
      // anchor has to change in both places.
      ours.push_back({l.bottomLeftX, l.bottomLeftY, l.bottomCentreY, l.bottomCentreHeight, l.bottomRightX, l.bottomRightY,
                      l.bottomRightWidth, l.topLeftX, l.topLeftY, l.messageY, static_cast<float>(l.messageWidth)});
      // Each row holds five scale and screen values, then twelve from the viewport record, in the
      // order the model reads them.
      records << W << ' ' << H << ' ' << in.globalScale << ' ' << in.sharedScale << ' ' << in.frameScale;
      for (std::uint32_t f : {v.X, v.Y, v.Width, v.Height, v.InnerX, v.InnerY, v.InnerWidth, v.InnerHeight,
                              v.LetterboxSize, v.WindowboxSize, v.SafeAreaX, v.SafeAreaY})
        records << ' ' << f;
      records << '\n';
      // Every anchor stays on the screen inside the used part of the viewport.
      EXPECT_GT(l.bottomLeftY, 0.0f);
      EXPECT_LT(l.bottomLeftY, 1.0f);
      EXPECT_GT(l.messageWidth, 0);
    }
  }
  const std::string path = dir.path() + "/records.txt";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // model opens it.
  std::ofstream(path) << records.str();
  const std::vector<std::string> model = oracle("layout " + path);
#if defined(QUARNEL_PYTHON3)
  // Without Python the model is empty and the loop below compares nothing, leaving just the range
  // checks above. With Python, a failed or short run must fail here instead of passing unnoticed.
  ASSERT_EQ(model.size(), ours.size());
#endif
  for (std::size_t i = 0; i < model.size() && i < ours.size(); ++i) {
    std::istringstream in(model[i]);
    for (std::size_t k = 0; k < ours[i].size(); ++k) {
      double expect = 0;
      in >> expect;
      EXPECT_NEAR(ours[i][k], expect, 1e-5) << "record " << i << " field " << k;
    }
  }
}

TEST_F(HudLayout_, HudsFollowTheirViewportsAndTheMessageAnchorIsTheLastHuds) {
  initHuds(3);
  // Before the first viewport the HUDs hold the init-time quadrants.
  EXPECT_EQ(hudAt(0)->frame.originX, 0);
  // HUD 1 starts in the top right quadrant, but the three-player split then puts it at the bottom
  // left, so the checks below can't pass on leftover init values.
  EXPECT_EQ(hudAt(1)->frame.originX, 320);
  const std::vector<Rect> rects = splits(3, false, 640, 480);
  std::vector<ViewportInfo> records;
  for (std::uint32_t i = 0; i < 3; ++i) {
    records.push_back(recordFor(rects[i], false));
    HudSetViewport(&records.back(), i);
  }
  HudUpdate(1000);
  HudRenderPass();
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(hudAt(i)->frame.originX, static_cast<std::int32_t>(records[i].InnerX)) << i;
    EXPECT_EQ(hudAt(i)->frame.originY, static_cast<std::int32_t>(records[i].InnerY)) << i;
    EXPECT_EQ(hudAt(i)->frame.width, static_cast<std::int32_t>(records[i].InnerWidth)) << i;
    EXPECT_EQ(hudAt(i)->frame.widthFactor, 1.0f);
  }
  HudLayoutInputs in;
  in.screenWidth = 640;
  in.screenHeight = 480;
  // The module keeps one layout for all HUDs, so after the pass it holds the values of the last
  // one drawn, index 2.
  const HudLayout last = computeHudLayout(records[2], in);
  EXPECT_FLOAT_EQ(hudLayout().messageY, last.messageY);
  EXPECT_EQ(hudLayout().messageWidth, last.messageWidth);
  EXPECT_FLOAT_EQ(hudLayout().bottomLeftX, last.bottomLeftX);
}

TEST_F(HudLayout_, RadarSquareIsCentredOnTheHudsOwnArea) {
  ViewportInfo v;
  struct Case {
    std::int32_t originX, originY, width;
    float gs;
    std::int32_t x, side;
  } cases[] = {
      {0, 0, 640, 1.0f, 240, 160},   // whole screen: the screen's centre
      {320, 0, 320, 1.0f, 400, 160}, // right half: the half's centre, not the screen's right edge
      {320, 240, 320, 0.5f, 440, 80},
  };
  for (const Case& c : cases) {
    // The expected x is originX + width / 2 - side / 2, with a side of 160 times the scale: 320 +
    // 160 - 40 = 440 in the last case.
    const HudRadarSquare s = computeRadarSquare(c.originX, c.originY, c.width, v, c.gs, 640.0f);
    EXPECT_EQ(s.side, c.side);
    EXPECT_EQ(s.x, c.x) << c.originX;
    EXPECT_EQ(s.y, c.originY);
  }
  v.LetterboxSize = 30;
  EXPECT_EQ(computeRadarSquare(0, 0, 640, v, 1.0f, 640.0f).y, 30);  // kept below the bar
}

TEST_F(HudLayout_, GlobalScaleFollowsTheGameTypeAtEveryLevel) {
  // The multiplayer level comes first so that a 0.5 left over from it would show up in the second
  // level.
  getProjData()->getGameLogic()->multiplayerInfo.gameType = 1;
  initHuds(2);
  EXPECT_EQ(hudGlobalScale(), 0.5f);
  HudFree();
  getProjData()->getGameLogic()->multiplayerInfo.gameType = 0;
  initHuds(1);
  EXPECT_EQ(hudGlobalScale(), 1.0f);  // a single-player level after a multiplayer one
}

TEST_F(HudLayout_, IdsOfFourOrMoreAreReportedAndIgnored) {
  initHuds(4);
  // Created after initHuds, so it captures the messages of the calls below and none from set-up.
  testing_support::AssertCapture asserts;
  ViewportInfo v;
  v.Width = v.InnerWidth = 100;
  HudSetViewport(&v, 4);
  HudFadeIn(4);
  HudFadeOut(9);
  EXPECT_EQ(HudGetViewport(7).Width, 0u);
  EXPECT_TRUE(asserts.sawMessage("hudid < MAX_NUM_HUDS"));
  EXPECT_TRUE(asserts.sawMessage("HUDID < MAX_NUM_HUDS"));
  EXPECT_TRUE(asserts.sawMessage("playerid < MAX_NUM_HUDS"));
  // An id wrapped into range instead of ignored would show here: 4 would land on HUD 0 and 9 on
  // HUD 1.
  for (std::uint32_t i = 0; i < MAX_NUM_HUDS; ++i) EXPECT_FALSE(hudAt(i)->fadingIn || hudAt(i)->fadingOut);
  // A valid id still works after the rejected ones.
  HudSetViewport(&v, 2);
  EXPECT_EQ(HudGetViewport(2).Width, 100u);
}

TEST_F(HudLayout_, TheOverlayPassIsRegisteredOnceAndRemovedByFree) {
  initHuds(1);
  EXPECT_FALSE(hudPassRegistered());
  HudUpdate(0);
  EXPECT_TRUE(hudPassRegistered());
  HudFadeIn(0);
  for (std::uint32_t t = 33; t <= 330; t += 33) {
    HudUpdate(t);
    HudRenderPass();
  }
  EXPECT_EQ(hudAt(0)->opacity, 80);  // ten frames of 8
  // The reset drops the opacity from 80 to 0 at once, with no fade-out frames.
  HudResetAll();
  EXPECT_EQ(hudAt(0)->opacity, 0);
  // TearDown calls HudFree again, so it has to bear being called twice.
  HudFree();
  EXPECT_FALSE(hudPassRegistered());
}

}  // namespace hud_layout_test
