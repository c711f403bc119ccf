// The HUD's drawing layer without a device: frame measures, colours, the pulse, the HUD's
// fade and the text displays' timing.
#include "Fenwold/hud/Hud.h"
#include "Fenwold/hud/HudFrame.h"
#include "Fenwold/hud/HudPulse.h"
#include "Fenwold/hud/HudTextDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace hud_drawing_test {

TEST(HudFrame, OpacityModulatesOnlyAlphaAndFullOpacityLosesOneStep) {
  struct Case {
    std::uint32_t colour;
    std::uint8_t opacity;
    std::uint32_t expect;
  } cases[] = {
      {0xFFFFFFFFu, 255, 0xFEFFFFFFu},  // 255 x 255 / 256 truncates to 254
      {0xFF123456u, 0, 0x00123456u},
      {0x80ABCDEFu, 128, 0x40ABCDEFu},
      {0x01000000u, 255, 0x00000000u},
  };
  for (const Case& c : cases) {
    HudFrame f;
    f.opacity = &c.opacity;
    EXPECT_EQ(f.applyOpacity(c.colour), c.expect) << std::hex << c.colour << " " << int(c.opacity);
  }
}

TEST(HudFrame, LerpTruncatesEachChannelAndKeepsTheFirstAlpha) {
  EXPECT_EQ(lerpColour(0xFF89FFFFu, 0xFFFF0000u, 0.5f), 0xFFC47F7Fu);
  EXPECT_EQ(lerpColour(0xFF89FFFFu, 0x00FF0000u, 0.5f), 0xFFC47F7Fu);  // the second alpha is ignored
  EXPECT_EQ(lerpColour(0x80000000u, 0x00FFFFFFu, 1.0f), 0x80FFFFFFu);
  EXPECT_EQ(lerpColour(0x80102030u, 0x00FFFFFFu, 0.0f), 0x80102030u);
}

TEST(HudFrame, FractionsAndSizesTurnIntoPixels) {
  HudFrame f;
  f.originX = 320;
  f.originY = 240;
  f.width = 320;
  f.height = 240;
  f.scale = HUD_WIDESCREEN_SCALE;
  f.widthFactor = 0.5f;
  f.heightFactor = 0.5f;
  EXPECT_FLOAT_EQ(f.toPixelX(0.5f), 480.0f);
  EXPECT_FLOAT_EQ(f.toPixelY(1.0f), 480.0f);
  EXPECT_FLOAT_EQ(f.scaledWidth(100.0f), HUD_WIDESCREEN_SCALE * 0.5f * 100.0f);
  EXPECT_FLOAT_EQ(f.scaledHeight(100.0f), 50.0f);  // the height is not scaled by the frame
}

namespace {

struct PulseTrace {
  std::uint32_t at255 = 0, peakUpdates = 0, backToZero = 0;
};

// Runs the pulse in 10 ms updates and notes when it peaks and when it is back at 0 and idle.
PulseTrace trace(CHudPulse& p, std::uint32_t total) {
  PulseTrace t;
  for (std::uint32_t ms = 10; ms <= total; ms += 10) {
    p.update(10);
    if (p.value == 255 && !t.at255) t.at255 = ms;
    if (p.state == CHudPulse::AT_PEAK) ++t.peakUpdates;
    if (t.at255 && !t.backToZero && p.value == 0 && p.state == CHudPulse::IDLE) t.backToZero = ms;
  }
  return t;
}

}  // namespace

TEST(HudPulse, OneShotRisesInHalfItsPeriodPausesOnceAndFallsOverItsPeriod) {
  CHudPulse p;
  p.init(1, 300);
  p.trigger();
  const PulseTrace t = trace(p, 1000);
  EXPECT_EQ(t.at255, 150u);
  EXPECT_EQ(t.peakUpdates, 1u);
  EXPECT_EQ(t.backToZero, 150u + 10u + 300u);  // the peak update, then the fall
  EXPECT_EQ(p.state, CHudPulse::IDLE);
  EXPECT_EQ(p.value, 0);
}

TEST(HudPulse, RepeatingPulseRisesAgainAndTriggerDoesNotRestartARunningPulse) {
  CHudPulse p;
  p.init(0, 100);
  p.trigger();
  for (int i = 0; i < 3; ++i) p.update(10);
  const std::uint8_t rising = p.value;
  p.trigger();  // no restart
  EXPECT_EQ(p.state, CHudPulse::RISING);
  EXPECT_EQ(p.value, rising);
  // Up (50 ms), the peak, down (100 ms): idle, then rising again on the next update.
  while (p.state != CHudPulse::IDLE) p.update(10);
  p.update(10);
  EXPECT_EQ(p.state, CHudPulse::RISING);
  p.update(10);
  EXPECT_GT(p.value, 0);
}

TEST(HudFade, RisesByEightPerFrameAndHoldsWhileHidden) {
  CHud hud;
  hud.opacity = 0;
  hud.fadingIn = true;
  hud.updateFade(33);
  EXPECT_EQ(hud.opacity, 8);
  hud.hidden = true;  // the camera held control in the last frame
  hud.updateFade(33);
  EXPECT_EQ(hud.opacity, 8);
  hud.hidden = false;
  int frames = 1;
  while (hud.fadingIn && frames < 100) hud.updateFade(33), ++frames;
  EXPECT_EQ(hud.opacity, 255);
  EXPECT_EQ(frames, 32);  // 31 frames of 8 reach 248, the 32nd stops at 255
  hud.fadingOut = true;
  for (int i = 0; i < 40; ++i) hud.updateFade(33);
  EXPECT_EQ(hud.opacity, 0);
  EXPECT_FALSE(hud.fadingOut);
}

TEST(HudText, ReadingTimeCountsSpacesAndFallsBackToTheDuration) {
  struct Case {
    const char16_t* text;
    std::int32_t wpm, duration, expect;
  } cases[] = {
      {u"one two three", 60, 2000, 3000}, {u"", 60, 2000, 0},       {u"word", 120, 2000, 500},
      {u"a  b", 60, 2000, 3000},           // every space counts
      {u"two words", 0, 2500, 2500},       // no speed to read at: the duration
      {u"two words", -5, 2500, 2500},      {nullptr, 60, 2000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(hudReadingTime(c.text, c.wpm, c.duration), c.expect) << c.wpm;
}

TEST(HudText, MessagesFadeInAndOutOverHalfASecondAndShortOnesNeverPeak) {
  // 2000 ms message: in at 250 ms half alpha, full in the middle, half 250 ms before the end.
  EXPECT_EQ(hudFadeColour(0xFF00FF00u, 250, 0, 2000) >> 24, 127u);
  EXPECT_EQ(hudFadeColour(0xFF00FF00u, 1000, 0, 2000), 0xFF00FF00u);
  EXPECT_EQ(hudFadeColour(0xFF00FF00u, 1750, 0, 2000) >> 24, 127u);
  EXPECT_EQ(hudFadeColour(0x80112233u, 1000, 0, 2000), 0x80112233u);  // the colour's own alpha
  std::uint32_t brightest = 0;
  for (std::uint32_t clock = 0; clock < 800; ++clock)
    brightest = std::max(brightest, hudFadeColour(0xFFFFFFFFu, clock, 0, 800) >> 24);
  EXPECT_LT(brightest, 255u);
}

}  // namespace hud_drawing_test
