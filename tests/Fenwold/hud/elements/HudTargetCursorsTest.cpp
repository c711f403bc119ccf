// The target cursors: cursor sets, the weapons' registrations, projection with the two-player
// squeeze, and what is drawn: bracket boxes, the main cursor following the aim, the ring,
// the charge corners and the multiplayer restrictions.
#include "HudElementsFixture.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/hud/Hud.h"
#include "Fenwold/hud/HudTargetCursors.h"
#include "support/AssertCapture.h"

namespace hud_target_cursors_test {

using namespace hud_elements_test;
using overlay_recorder::Call;

class HudTargetCursorsTest : public HudElementsTest {
 protected:
  void SetUp() override {
    HudElementsTest::SetUp();
    resetFELink();
    cursors.init(&frame);
    cursorPage = overlay_recorder::pageOf("cursor.mtl");
    auto& m = overlay_recorder::machine();
    m.state.aimPosition = Vector3(80.0f, -40.0f, 0.5f);  // screen (400, 280), in front
  }
  void TearDown() override {
    cursors.free();
    resetFELink();
    HudElementsTest::TearDown();
  }
  std::vector<Call> frameOf(std::uint32_t dt = 20) {
    overlay_recorder::calls().clear();
    cursors.update(&vadad);
    cursors.render(dt);
    return overlay_recorder::calls();
  }
  static std::vector<Call> sprites(const std::vector<Call>& calls, std::int32_t sprite) {
    std::vector<Call> out;
    for (const Call& c : calls)
      if ((c.kind == Call::SPRITE || c.kind == Call::ROTATED) && c.sprite == sprite) out.push_back(c);
    return out;
  }

  HudTargetCursors cursors;
  std::int32_t cursorPage = -1;
};

TEST_F(HudTargetCursorsTest, SetsHoldEachHandleOnceAndReportWhenFull) {
  HudCursorSet set;
  set.setup(0, 640.0f);
  EXPECT_TRUE(set.add(7));
  EXPECT_FALSE(set.add(7));
  EXPECT_FALSE(set.remove(8));
  EXPECT_FALSE(set.remove(0));  // 0 marks a free entry
  EXPECT_TRUE(set.remove(7));
  EXPECT_FALSE(set.remove(7));
  for (std::uint32_t h = 1; h <= MAX_SECONDARY_CURSORS; ++h) EXPECT_TRUE(set.add(h));
  testing_support::AssertCapture asserts;
  EXPECT_FALSE(set.add(99));
  EXPECT_TRUE(asserts.sawMessage("target cursor buffer full"));
  EXPECT_TRUE(asserts.sawExpression("i < MAX_SECONDARY_CURSORS"));
  for (std::int32_t i = 0; i < MAX_SECONDARY_CURSORS; ++i) EXPECT_EQ(set.entries[i].handle, static_cast<std::uint32_t>(i + 1));
}

TEST_F(HudTargetCursorsTest, MainHudRegistrationsReachOnlyTheFirstOfThreeHuds) {
  CGameLogic* logic = getProjData()->getGameLogic();
  const std::uint32_t* refs[MAX_NUM_HUDS] = {};
  for (std::uint32_t i = 0; i < MAX_NUM_HUDS; ++i) refs[i] = &logic->players[i].vadadHandle;
  testing_support::AssertCapture quiet;  // no hud.ini here
  HudLevelInit(3, refs);
  AddTargetCursorToMainHud(41);
  AddTargetCursorToAllHuds(42);
  for (std::uint32_t i = 0; i < 3; ++i) {
    const HudTargetCursors& c = hudAt(i)->targetCursors;
    EXPECT_EQ(c.sets[0].entries[0].handle, i == 0 ? 41u : 0u) << i;
    EXPECT_EQ(c.sets[1].entries[0].handle, 42u) << i;
  }
  RemoveTargetCursorFromMainHud(41);
  RemoveTargetCursorFromAllHuds(42);
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(hudAt(i)->targetCursors.sets[0].entries[0].handle, 0u) << i;
    EXPECT_EQ(hudAt(i)->targetCursors.sets[1].entries[0].handle, 0u) << i;
  }
}

TEST_F(HudTargetCursorsTest, ANewBracketStartsAtHalfTheWidthAndClosesAtThreePerSecond) {
  HudCursorSet set;
  set.setup(0, 640.0f);
  set.add(5);
  set.carryOver();
  EXPECT_EQ(set.entries[0].size, 320.0f);
  set.entries[0].targetSize = 40.0f;
  set.update();  // the object is gone here: the entry is freed, but the copy keeps its size
  set.entries[0] = set.previous[0];
  set.add(5);
  set.carryOver();
  EXPECT_EQ(set.entries[0].size, 320.0f);  // carried over from the previous frame
  float size = set.entries[0].size;
  for (int step = 0; step < 3; ++step) {
    const float expected = size + (20.0f - size) * 3.0f * 0.02f;
    size = hudApproach(size, 20.0f, 3.0f, 0.001f, 0.02f);
    EXPECT_FLOAT_EQ(size, expected);
  }
  // Within the snap distance, or past the target, it lands on it.
  EXPECT_EQ(hudApproach(20.0004f, 20.0f, 3.0f, 0.001f, 0.02f), 20.0f);
  EXPECT_EQ(hudApproach(10.0f, 20.0f, 3.0f, 0.001f, 1.0f), 20.0f);
}

TEST_F(HudTargetCursorsTest, TwoPlayerViewsSqueezeTheProjection) {
  Thing* t = thing(0x2000006, Vector3(-120.0f, 0.0f, 0.5f), 0);  // screen x 200
  t->sphere.radius = 10.0f;
  CGameLogic* logic = getProjData()->getGameLogic();
  struct Case {
    std::uint32_t players;
    std::int32_t aspect, split;
    float x;
  } cases[] = {
      {1, 6, 0, 200.0f},                   // one player: as projected
      {2, 0, 0, 200.0f},                   // a fixed aspect: as projected
      {2, 6, 0, 200.0f / 2 + 320.0f / 4},  // above each other: x/2 + w/4 of the view's width
      {2, 6, 1, 2 * 200.0f - 320.0f},      // side by side: 2x - w
  };
  for (const Case& c : cases) {
    logic->numPlayers = c.players;
    getProjData()->aspectCode = c.aspect;
    feLink().TwoPlayerSplit = c.split;
    HudCursorEntry e;
    EXPECT_TRUE(projectCursorEntry(&e, handleOf(t), 0, 320.0f));
    EXPECT_FLOAT_EQ(e.x, c.x) << c.players << " " << c.aspect << " " << c.split;
    // The size point moves with the centre: the size stays the sphere's.
    EXPECT_FLOAT_EQ(e.targetSize, 10.0f);
    EXPECT_EQ(e.handle, handleOf(t));
    EXPECT_EQ(e.present, 1);
  }
  HudCursorEntry gone;
  EXPECT_FALSE(projectCursorEntry(&gone, 0xDEAD, 0, 320.0f));
  EXPECT_EQ(gone.present, 0);
}

TEST_F(HudTargetCursorsTest, BracketsNeedTheTargetStrictlyOnScreen) {
  Thing* edge = thing(0x2000006, Vector3(-320.0f, 0.0f, 0.5f), 0);    // x = 0
  Thing* inside = thing(0x2000006, Vector3(-319.0f, 10.0f, 0.5f), 0);  // x = 1, y = 230
  Thing* behind = thing(0x2000006, Vector3(0.0f, 0.0f, 1.5f), 0);
  for (Thing* t : {edge, inside, behind}) cursors.sets[0].add(handleOf(t));
  const std::vector<Call> calls = frameOf();
  const std::int32_t brackets = overlay_recorder::pageOf("secondaries.mtl");
  const std::vector<Call> boxes = overlay_recorder::spritesOn(brackets);
  ASSERT_EQ(boxes.size(), 4u);  // one box: the target at x = 1
  // Top-left, bottom-left, top-right, bottom-right around (1, 230), spread 0; 31 is 9 x 7.
  const float expected[4][3] = {{31, 1 - 9, 230 - 7}, {33, 1 - 9, 230}, {32, 1, 230 - 7}, {34, 1, 230}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(boxes[i].sprite, static_cast<std::int32_t>(expected[i][0])) << i;
    EXPECT_EQ(boxes[i].x, expected[i][1]) << i;
    EXPECT_EQ(boxes[i].y, expected[i][2]) << i;
    // The slow pulse's first frame: alpha 128 over red.
    EXPECT_EQ(boxes[i].colour, 0x80FF0000u) << i;
  }
}

TEST_F(HudTargetCursorsTest, TheCursorAndRingCloseInOnTheAim) {
  const std::vector<Call> calls = frameOf();
  // The main cursor halves the way from the centre (320, 240) to the aim (400, 280), the ring
  // halves it again.
  const std::vector<Call> centre = sprites(calls, 0);
  ASSERT_EQ(centre.size(), 1u);
  EXPECT_EQ(centre[0].x, 360.0f - 4.0f);
  EXPECT_EQ(centre[0].y, 260.0f - 3.0f);
  EXPECT_EQ(centre[0].colour, 0xFFFFFFFFu);  // the neutral colour made opaque
  const std::vector<Call> ring = sprites(calls, 39);
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_FLOAT_EQ(ring[0].x, 380.0f);
  EXPECT_FLOAT_EQ(ring[0].y, 270.0f);
  EXPECT_FLOAT_EQ(cursors.ringAngle, 0.02f * 3.14f);

  // Without a weapon the spread opens to its floor: the side pieces stand (2 x 0.15 + 2) x
  // 25.6 less half of sprite 4 to either side once the spread has settled.
  for (int i = 0; i < 200; ++i) frameOf();
  EXPECT_FLOAT_EQ(cursors.spread, 0.15f);
  const std::vector<Call> last = frameOf();
  const std::vector<Call> left = sprites(last, 4), right = sprites(last, 7);
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(right.size(), 1u);
  const float side = 12.0f / 2.0f - 2.3f * 25.6f;
  EXPECT_NEAR(left[0].x, cursors.shownX + side, 1e-3f);
  EXPECT_NEAR(right[0].x, cursors.shownX - side, 1e-3f);
}

TEST_F(HudTargetCursorsTest, ChargeCornersTellEmptyPartAndFull) {
  cursors.update(&vadad);
  struct Case {
    float charge;
    std::uint32_t colour;  // 0: the flashing yellow-to-red
  } cases[] = {{1.0f, HudTargetCursors::COLOUR_NEUTRAL}, {0.5f, 0xFFFF0000u}, {1e-8f, 0xFFFF0000u}, {0.0f, 0u}};
  for (const Case& c : cases) {
    bool sawYellow = false, sawRed = false;
    for (int f = 0; f < 8; ++f) {
      overlay_recorder::calls().clear();
      cursors.charge = c.charge;
      cursors.render(10);
      const std::vector<Call> corners = sprites(overlay_recorder::calls(), 3);
      ASSERT_EQ(corners.size(), 1u);
      if (c.colour) {
        EXPECT_EQ(corners[0].colour, c.colour) << c.charge;
        continue;
      }
      // Red rises over 20 ms and falls back to yellow over 40: green = 255 - pulse.
      const std::uint32_t green = (corners[0].colour >> 8) & 0xFF;
      EXPECT_EQ(corners[0].colour & 0xFFFF00FFu, 0xFFFF0000u);
      EXPECT_NEAR(static_cast<float>(green), 255.0f - cursors.fastPulse.value, 1.0f);
      sawYellow = sawYellow || green == 255;
      sawRed = sawRed || green == 0;
    }
    if (!c.colour) {
      EXPECT_TRUE(sawYellow && sawRed);
    }
  }
}

TEST_F(HudTargetCursorsTest, MultiplayerGamesHaveNoRingAndNoAimIndicator) {
  overlay_recorder::machine().state.aimIndicator = true;
  std::vector<Call> single;
  for (int i = 0; i < 20; ++i) single = frameOf();
  EXPECT_EQ(sprites(single, 39).size(), 1u);
  EXPECT_EQ(sprites(single, 27).size(), 4u);  // four bars, four arrows
  EXPECT_EQ(sprites(single, 28).size(), 4u);

  cursors.free();
  getProjData()->getGameLogic()->multiplayerInfo.gameType = 1;
  overlay_recorder::calls().clear();
  cursors.init(&frame);
  std::vector<Call> multi;
  for (int i = 0; i < 20; ++i) multi = frameOf();
  EXPECT_EQ(cursors.bigTargetPage, -1);
  EXPECT_EQ(sprites(multi, 39).size(), 0u);
  EXPECT_EQ(sprites(multi, 27).size(), 0u);
  EXPECT_EQ(sprites(multi, 28).size(), 0u);
  EXPECT_EQ(sprites(multi, 0).size(), 1u);  // the cursor itself still shows
}

TEST_F(HudTargetCursorsTest, NothingShowsWhileDeadInhibitedOrAimingBehind) {
  struct Case {
    bool dead, inhibited;
    float depth;
  } cases[] = {{true, false, 0.5f}, {false, true, 0.5f}, {false, false, 1.0f}};
  for (const Case& c : cases) {
    overlay_recorder::machine().state.dead = c.dead;
    overlay_recorder::machine().state.aimPosition.z = c.depth;
    if (c.inhibited) HudSetInhibit();
    const std::vector<Call> calls = frameOf();
    EXPECT_FALSE(cursors.showMain);
    EXPECT_EQ(sprites(calls, 0).size(), 0u);
    HudClearInhibit();
  }
}

}  // namespace hud_target_cursors_test
