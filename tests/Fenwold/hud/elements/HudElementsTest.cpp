// The HUD's shield pips, red-out, energy bar and rounds panel: their overlay draw calls,
// recorded in place of the material system's, for scripted readings of the machine.
#include "Fenwold/hud/HudAmmoScore.h"
#include "Fenwold/hud/HudFuelGauge.h"
#include "Fenwold/hud/HudMachineLink.h"
#include "Fenwold/hud/HudRedOut.h"
#include "Fenwold/hud/HudShieldDisplay.h"
#include "HudFixture.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/ModelUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// ---- the overlay calls, recorded instead of drawn ----
namespace {
struct TDraw {
  enum Kind { SPRITE, CENTRED, TEXT, MATRIX, CLEAR } kind;
  std::int32_t page = -1;
  std::int32_t sprite = 0;
  float x = 0.0f, y = 0.0f, sx = 0.0f, sy = 0.0f;
  std::uint32_t colour = 0;
  std::string text;
  Matrix3x3 matrix;
};
std::vector<TDraw> g_draws;

// The machine's readings for the tests; null machine reads as none.
HudMachineState g_view;
}  // namespace

void MatCore::DrawSprite(std::int32_t n, float x, float y, float sx, float sy, std::uint32_t c) {
  g_draws.push_back({TDraw::SPRITE, CurrentOverlayPage, n, x, y, sx, sy, c, {}, {}});
}
void MatCore::DrawSpriteCentred(std::int32_t n, float x, float y, float sx, float sy, std::uint32_t c) {
  g_draws.push_back({TDraw::CENTRED, CurrentOverlayPage, n, x, y, sx, sy, c, {}, {}});
}
void MatCore::DrawOverlayText(char* text, float x, float y, float sx, float sy, std::uint32_t c) {
  g_draws.push_back({TDraw::TEXT, CurrentOverlayPage, 0, x, y, sx, sy, c, text ? text : "", {}});
}
void MatCore::SetOverlayTextureMatrix(std::int32_t coord, const Matrix3x3& m) {
  g_draws.push_back({TDraw::MATRIX, CurrentOverlayPage, coord, 0, 0, 0, 0, 0, {}, m});
}
void MatCore::ClearOverlayTextureMatrix(std::int32_t coord) {
  g_draws.push_back({TDraw::CLEAR, CurrentOverlayPage, coord, 0, 0, 0, 0, 0, {}, {}});
}

bool readHudMachine(AnimalVadad* machine, HudMachineState* out) {
  if (!machine) return false;
  *out = g_view;
  return true;
}

namespace {

std::uint32_t alphaOf(std::uint32_t c) { return c >> 24; }

class HudElementsTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    g_draws.clear();
    g_view = HudMachineState{};
    frame.width = 640;
    frame.height = 480;
    frame.opacity = nullptr;  // fully opaque: colours arrive as the elements make them
  }
  void TearDown() override {
    g_draws.clear();
    HudTest::TearDown();
  }

  // A machine pointer the scripted reading answers for; it is never dereferenced.
  AnimalVadad* machine() { return reinterpret_cast<AnimalVadad*>(&token); }

  // One frame of an element: update with the machine (or none), then render dt.
  void frameOf(HudElement& e, bool withMachine, std::uint32_t dt = 33) {
    g_draws.clear();
    e.update(withMachine ? machine() : nullptr);
    e.render(dt);
  }

  // A colour as the frame hands it on: a full opacity loses one step of alpha.
  std::uint32_t op(std::uint32_t c) const { return frame.applyOpacity(c); }

  std::vector<TDraw> on(std::int32_t page, TDraw::Kind kind) const {
    std::vector<TDraw> out;
    for (const TDraw& d : g_draws)
      if (d.page == page && d.kind == kind) out.push_back(d);
    return out;
  }

  const TDraw* text() const {
    for (const TDraw& d : g_draws)
      if (d.kind == TDraw::TEXT) return &d;
    return nullptr;
  }

  HudFrame frame;
  char token = 0;
};

// ---------------------------------------------------------------- shield display

TEST_F(HudElementsTest, ShieldPipsEmptyFromPipZeroAndTheBoundaryPipFades) {
  HudShieldDisplay shield;
  shield.init(&frame);
  g_view.health = g_view.maxHealth = 100;
  struct TCase {
    const char* name;
    float energy, maxEnergy;
    std::int32_t firstLit;        // pips from here to 19 are opaque
    std::int32_t boundaryAlpha;   // alpha of the pip below firstLit before the opacity (-1: none)
  } cases[] = {
      {"half", 50.0f, 100.0f, 11, 255},
      {"47.5 percent", 47.5f, 100.0f, 11, 127},
      {"empty", 0.0f, 100.0f, 20, -1},
      {"full", 100.0f, 100.0f, 1, 255},
      {"no shield", 0.0f, 0.0f, 1, 255},  // no maximum: every pip lit
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.name);
    g_view.energy = k.energy;
    g_view.maxEnergy = k.maxEnergy;
    frameOf(shield, true);
    const auto pips = on(shield.shieldPage, TDraw::CENTRED);
    ASSERT_EQ(pips.size(), 20u);
    for (const TDraw& d : pips) {
      const std::uint32_t a = alphaOf(d.colour);
      if (d.sprite >= k.firstLit) {
        EXPECT_EQ(d.colour, op(d.sprite % 2 == 0 ? 0xFF04F8FEu : 0xFFCFF8FEu)) << d.sprite;
      } else if (d.sprite == k.firstLit - 1 && k.boundaryAlpha >= 0) {
        EXPECT_EQ(a, alphaOf(op(static_cast<std::uint32_t>(k.boundaryAlpha) << 24))) << d.sprite;
      } else {
        EXPECT_EQ(a, 0u) << d.sprite;
      }
    }
  }
  shield.free();
}

TEST_F(HudElementsTest, TheJetShowsOnlyTheGreyLayerInTheWarningColourAndHitTintedDigits) {
  HudShieldDisplay shield;
  shield.init(&frame);
  g_view.health = 7;
  g_view.maxHealth = 1000;  // 0.7 percent: the digits read 1 and the low-health pulse runs
  g_view.energy = g_view.maxEnergy = 100.0f;
  g_view.moveMode = 3;
  g_view.hit = 1;
  frameOf(shield, true, 100);
  EXPECT_TRUE(on(shield.shieldPage, TDraw::CENTRED).empty());
  const auto backdrop = on(shield.backdropPage, TDraw::CENTRED);
  ASSERT_EQ(backdrop.size(), 1u);
  EXPECT_EQ(backdrop[0].sprite, 9);
  // Both pulses run: the warning colour has moved from the base toward red.
  const float tA = shield.lowHealthPulse.value / 255.0f, tB = shield.hitPulse.value / 255.0f;
  EXPECT_GT(tA, 0.0f);
  EXPECT_EQ(backdrop[0].colour, op(lerpColour(lerpColour(0xFF89FFFFu, 0xFFFF0000u, tB), 0xFFFF0000u, tA)));
  EXPECT_EQ(on(shield.greyPage, TDraw::CENTRED).size(), 20u);
  ASSERT_NE(text(), nullptr);
  EXPECT_EQ(text()->text, "1");
  EXPECT_EQ(text()->colour, op(lerpColour(0xFF89FFFFu, 0xFFFF0000u, tB)));

  g_view = HudMachineState{};
  g_view.health = g_view.maxHealth = 250;
  g_view.energy = g_view.maxEnergy = 10.0f;
  frameOf(shield, true);
  EXPECT_EQ(text()->text, "100");
  // No machine: the last health stays, the shield reads empty of maximum (all lit).
  frameOf(shield, false);
  EXPECT_EQ(text()->text, "100");
  shield.free();
}

TEST_F(HudElementsTest, AChangeTurnedBackHalfwayResumesAtTheSameFill) {
  HudShieldDisplay shield;
  shield.init(&frame);
  g_view.health = g_view.maxHealth = 100;
  g_view.energy = g_view.maxEnergy = 100.0f;
  g_view.toPlaneTime = g_view.toMechTime = 1.0f;
  frameOf(shield, true, 0);  // walking
  g_view.moveMode = 1;
  for (int i = 0; i < 5; ++i) frameOf(shield, true, 100);  // 500 of 1000 ms into the jet
  const std::size_t litGoing = on(shield.shieldPage, TDraw::CENTRED).size();
  const std::uint32_t greyGoing = alphaOf(on(shield.backdropPage, TDraw::CENTRED)[1].colour);
  g_view.moveMode = 2;
  frameOf(shield, true, 0);
  EXPECT_EQ(on(shield.shieldPage, TDraw::CENTRED).size(), litGoing);
  // The grey layer's alpha is truncated from either end, so it may differ by one.
  EXPECT_NEAR(static_cast<int>(alphaOf(on(shield.backdropPage, TDraw::CENTRED)[1].colour)),
              static_cast<int>(greyGoing), 1);
  EXPECT_EQ(litGoing, 11u);  // pips 10 down to 0
  shield.free();
}

TEST_F(HudElementsTest, PipLayoutFollowsTheModelsAccumulatedTurns) {
  HudShieldDisplay shield;
  ModelManager::Init();
  CModel* model = CModelUtil::LoadModel("data\\hudii\\shield.rsm");
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(shield.layoutPips(model->GetRootLodModel(0), 0.5f));
  DestroyModel(model, true);
#if defined(QUARNEL_PYTHON3)
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_PIP_ORACLE + " " +
                              QUARNEL_SAMPLEWORLD_TOOLS + " 0.5";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[128];
  int k = 0;
  while (std::fgets(line, sizeof line, pipe) && k < HudShieldDisplay::MAX_ENERGY_UNITS) {
    float x = 0.0f, y = 0.0f;
    std::istringstream(line) >> x >> y;
    EXPECT_NEAR(shield.pipX[k], x, 1e-3f) << k;
    EXPECT_NEAR(shield.pipY[k], y, 1e-3f) << k;
    ++k;
  }
  pclose(pipe);
  EXPECT_EQ(k, 20);
#endif
  resetModelManager();
}

TEST_F(HudElementsTest, AChainLongerThanTenElementsPlacesOnlyTwentyPips) {
  ModelManager::Init();
  CModelElement* root = CreateModelElement();
  CModelElement* parent = root;
  for (int i = 0; i < 12; ++i) {
    CModelElement* e = CreateModelElement();
    e->local.translation = Vector3(1.0f, 2.0f, 0.0f);
    parent->AddChild(e);
    parent = e;
  }
  HudShieldDisplay shield;
  ASSERT_TRUE(shield.layoutPips(root, 1.0f));
  EXPECT_FLOAT_EQ(shield.pipX[19], 10.0f);
  EXPECT_FLOAT_EQ(shield.pipY[19], 20.0f);
  // An eleventh pair would land on the first pips' heights, right after the x row.
  EXPECT_FLOAT_EQ(shield.pipY[0], 2.0f);
  EXPECT_FLOAT_EQ(shield.pipY[1], 2.0f);
  EXPECT_FALSE(shield.layoutPips(nullptr, 1.0f));
  resetModelManager();
}

// ---------------------------------------------------------------- red-out

TEST_F(HudElementsTest, RedOutStrengthHasAFloorAndTheFlashLastsLongerForHarderHits) {
  HudRedOut redOut;
  redOut.init(&frame);
  redOut.maxDamage = 400;
  struct TCase {
    std::int32_t amount, maxDamage;
    float strength;
    std::uint32_t period;
  } cases[] = {{40, 400, 95.0f, 349},   // a tenth: raised to the floor
               {1000, 400, 255.0f, 600},  // above the maximum: full
               {200, 400, 127.5f, 400},
               {10, 0, 255.0f, 600},      // no usable maximum: a full flash
               {10, -5, 255.0f, 600}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.amount);
    redOut.reset();
    redOut.maxDamage = k.maxDamage;
    g_view.bodyHit = 1;
    g_view.lastHitAmount = k.amount;
    frameOf(redOut, true, 0);
    EXPECT_FLOAT_EQ(redOut.strength(), k.strength);
    EXPECT_EQ(redOut.pulse.period, k.period);
    // Run the flash out, noting its peak alpha.
    g_view.bodyHit = 0;
    std::uint32_t peak = 0;
    for (int i = 0; i < 100; ++i) {
      frameOf(redOut, true, 10);
      for (const TDraw& d : on(redOut.page, TDraw::SPRITE)) {
        peak = std::max(peak, alphaOf(d.colour));
        EXPECT_EQ(d.colour & 0xFFFFFFu, 0xFF0000u);
      }
    }
    EXPECT_EQ(peak, alphaOf(op(static_cast<std::uint32_t>(k.strength) << 24)));
    EXPECT_EQ(redOut.pulse.state, CHudPulse::IDLE);
  }
  redOut.free();
}

TEST_F(HudElementsTest, ASecondHitDuringAFlashDoesNotRestartIt) {
  HudRedOut redOut;
  redOut.init(&frame);
  redOut.maxDamage = 100;
  g_view.bodyHit = 1;
  g_view.lastHitAmount = 10;
  frameOf(redOut, true, 0);
  for (int i = 0; i < 10; ++i) frameOf(redOut, true, 10);
  const std::uint32_t timer = redOut.pulse.timer;
  g_view.lastHitAmount = 100;
  frameOf(redOut, true, 10);
  EXPECT_EQ(redOut.pulse.timer, timer + 10);  // the same course
  EXPECT_EQ(redOut.pulse.period, 600u);        // but the new hit sets the strength
  redOut.free();
}

// ---------------------------------------------------------------- energy bar

TEST_F(HudElementsTest, TheBarsTextureSlidesByTheEmptyShareAndFadesWithTheModeChange) {
  HudFuelGauge fuel;
  fuel.init(&frame);
  const float width = frame.glyphWidth(fuel.barPage, 0);
  ASSERT_GT(width, 0.0f);
  g_view.maxEnergy = 200.0f;
  struct TCase {
    float energy, shift;
  } cases[] = {{200.0f, 0.0f}, {0.0f, width / 128.0f}, {50.0f, width * 0.75f / 128.0f}};
  for (const TCase& k : cases) {
    g_view.energy = k.energy;
    frameOf(fuel, true);
    const auto m = on(fuel.barPage, TDraw::MATRIX);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].sprite, 1);  // the second texture's coordinates
    EXPECT_FLOAT_EQ(m[0].matrix.M[6], k.shift) << k.energy;
    EXPECT_EQ(on(fuel.barPage, TDraw::CLEAR).size(), 1u);
  }
  // Hovering shows the jet fuel instead.
  g_view.actuation = HUD_MACHINE_HOVER_STATE;
  g_view.hoverFuel = 30.0f;
  g_view.hoverFuelMax = 60.0f;
  frameOf(fuel, true);
  EXPECT_FLOAT_EQ(fuel.fill, 0.5f);

  // Fading: in over 300 ms from the reset, out over 300 ms once the change into the jet
  // starts; a change to the jet itself keeps the direction and the timer.
  g_view = HudMachineState{};
  g_view.energy = g_view.maxEnergy = 1.0f;
  fuel.reset();
  frameOf(fuel, true, 150);
  EXPECT_EQ(fuel.fadeAlpha(), 127);
  frameOf(fuel, true, 300);
  EXPECT_EQ(on(fuel.backdropPage, TDraw::SPRITE)[0].colour, op(0xFFFFFFFFu));
  g_view.moveMode = 1;
  frameOf(fuel, true, 300);
  EXPECT_EQ(alphaOf(on(fuel.barPage, TDraw::SPRITE)[0].colour), 0u);
  g_view.moveMode = 3;
  frameOf(fuel, true, 33);
  EXPECT_FALSE(fuel.fadingIn);
  EXPECT_EQ(fuel.fadeAlpha(), 0);
  g_view.moveMode = 2;
  frameOf(fuel, true, 0);
  EXPECT_TRUE(fuel.fadingIn);
  EXPECT_EQ(fuel.fadeTimer, 0u);
  fuel.free();
}

TEST_F(HudElementsTest, AHitAndALowFillInOneFrameGiveOnePulse) {
  HudFuelGauge fuel;
  fuel.init(&frame);
  g_view.energy = 1.0f;
  g_view.maxEnergy = 10.0f;
  g_view.flyingBoostThreshold = 0.5f;
  g_view.hit = 1;
  frameOf(fuel, true, 10);
  EXPECT_EQ(fuel.pulse.state, CHudPulse::RISING);
  const std::uint32_t timer = fuel.pulse.timer;
  frameOf(fuel, true, 10);
  EXPECT_EQ(fuel.pulse.timer, timer + 10);
  fuel.free();
}

// ---------------------------------------------------------------- rounds and scores

TEST_F(HudElementsTest, RoundsCountSpareMagazinesAndScoresShowOnlyInMultiplayer) {
  HudAmmoScore ammo;
  ammo.init(&frame);
  g_view.mechSecondary = {true, 30, 2, 7};
  g_view.planeSecondary = {true, 4, 1, 1};
  CGameLogic* logic = getProjData()->getGameLogic();
  logic->players[1].score = 12;
  logic->players[1].deaths = 3;
  g_view.playerIndex = 1;
  frameOf(ammo, true);
  auto texts = on(ammo.digitsPage, TDraw::TEXT);
  ASSERT_EQ(texts.size(), 1u);  // single player: no score block
  EXPECT_EQ(texts[0].text, "67");
  EXPECT_EQ(on(ammo.iconPage, TDraw::SPRITE).size(), 1u);

  g_view.moveMode = 3;
  frameOf(ammo, true);
  EXPECT_EQ(on(ammo.digitsPage, TDraw::TEXT)[0].text, "5");
  // A jet without a secondary shows none; no machine keeps the last values.
  g_view.planeSecondary = THudWeaponRounds{};
  frameOf(ammo, true);
  EXPECT_EQ(on(ammo.digitsPage, TDraw::TEXT)[0].text, "0");
  g_view.planeSecondary = {true, 4, 1, 1};
  frameOf(ammo, true);
  frameOf(ammo, false);
  EXPECT_EQ(on(ammo.digitsPage, TDraw::TEXT)[0].text, "5");

  logic->multiplayerInfo.gameType = 1;
  frameOf(ammo, true);
  texts = on(ammo.digitsPage, TDraw::TEXT);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1].text, "12");
  EXPECT_EQ(texts[2].text, "3");
  const auto icons = on(ammo.iconPage, TDraw::SPRITE);
  ASSERT_EQ(icons.size(), 3u);
  EXPECT_EQ(icons[1].sprite, 29);
  EXPECT_EQ(icons[2].sprite, 30);
  logic->multiplayerInfo.gameType = 0;
  ammo.free();
}

}  // namespace
