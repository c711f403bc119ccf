// The HUD's energy bar (see the header).
#include "Fenwold/hud/HudFuelGauge.h"

#include "Fenwold/hud/HudFrame.h"
#include "Fenwold/hud/HudMachineLink.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/HudOverlayPage.h"
#include "MatCore8/MatCore.h"
#include "TextDatabase/TextDB.h"
#include "utility/vectormath.h"

#include <algorithm>

namespace {
constexpr std::uint32_t PULSE_PERIOD_MS = 300;
constexpr std::int32_t BACKDROP_SPRITE = 26;
constexpr float TEXTURE_SHIFT_UNITS = 128.0f;
constexpr std::size_t HUD_FUEL_GAUGE_LABEL_CAPACITY = 50;
constexpr std::uint32_t HIT_COLOUR = 0xFFFF0000u;

// A zero maximum reads as an empty bar, so no infinity or NaN reaches the texture shift.
float ratio(float a, float b) { return b != 0.0f ? a / b : 0.0f; }
}  // namespace

// Fills the three page ids that free gives back. Calling it again without free in between
// overwrites them, and the earlier pages can no longer be released from here.
void HudFuelGauge::init(HudFrame* owner) {
  HudElement::init(owner);
  const bool mp = hudIsMultiplayerGame();
  const float gs = hudGlobalScale();
  backdropPage = loadHudOverlayPage("data\\hudii", "hud1.tga", "pips.mtl", "cursor.txt", nullptr);
  barPage = MatCore.LoadOverlayPage(mp ? "data\\hudII\\fuel_bar_alpha_mp.tga" : "data\\hudII\\fuel_bar_alpha.tga",
                                    "data\\hudII\\fuelbar.mtl", "data\\HUDII\\fuelbar.txt", false,
                                    "data\\hudII\\fuel_bar.tga", gs);
  labelPage = loadHudPage(mp ? "data\\hudII\\fonts\\reserve12_mp.tga" : "data\\hudII\\fonts\\reserve12.tga",
                          "data\\hudii\\fonts\\font.mtl", "data\\HUDii\\fonts\\reserve12.txt", true);
  fadingIn = true;
  fadeDuration = 300;
  fadeTimer = 0;
  pulse.init(1, PULSE_PERIOD_MS);
}

// Restarts only the fade-in; the fill, the pulse and the remembered move modes stay as they are.
void HudFuelGauge::reset() {
  fadeTimer = 0;
  fadingIn = true;
}

void HudFuelGauge::update(AnimalVadad* machine) {
  // Cleared before the machine is read, so the bar stands empty when there is none to read.
  fill = 0.0f;
  HudMachineState m;
  if (!readHudMachine(machine, &m)) return;
  moveMode = static_cast<std::uint32_t>(m.moveMode);
  if (m.hit) pulse.trigger();
  // The fade restarts only on the frame the mode becomes 1 (out) or 2 (in). Without the comparison
  // the timer would return to 0 on every update spent in that mode. Other modes let the current
  // fade run on.
  if (moveMode != previousMoveMode && (moveMode == 1 || moveMode == 2)) {
    fadingIn = moveMode == 2;
    fadeTimer = 0;
  }
  fill = ratio(m.energy, m.maxEnergy);
  lowThreshold = m.flyingBoostThreshold;
  // Hover fuel replaces the energy ratio, while the threshold it is compared with in render stays
  // the boost threshold.
  if (m.actuation == HUD_MACHINE_HOVER_STATE) fill = ratio(m.hoverFuel, m.hoverFuelMax);
  previousMoveMode = moveMode;
}

// Relies on render capping the timer at the duration, which keeps the result within 0 to 255. At
// 75 of 300 ms it gives 63 fading in and 191 fading out. The max avoids dividing by a zero
// duration.
std::int32_t HudFuelGauge::fadeAlpha() const {
  const float a = static_cast<float>(fadeTimer) / static_cast<float>(std::max(fadeDuration, 1u)) * 255.0f;
  return fadingIn ? static_cast<std::int32_t>(a) : static_cast<std::int32_t>(255.0f - a);
}

// A sprite 64 wide at fill 0.75 gives 64 x 0.25 / 128 = 0.125. It needs the frame set by init.
float HudFuelGauge::textureShift() const { return frame->glyphWidth(barPage, 0) * (1.0f - fill) / TEXTURE_SHIFT_UNITS; }

void HudFuelGauge::render(std::uint32_t dt) {
  pulse.update(dt);
  const HudLayout& layout = hudLayout();
  const float X = frame->toPixelX(layout.bottomLeftX), Y = frame->toPixelY(layout.bottomLeftY);
  const float gs = hudGlobalScale(), s = frame->getScale();
  // Advanced and capped before the alpha is read; a larger value would lose its upper bits in the
  // shift to the top byte.
  fadeTimer = std::min(fadeTimer + dt, fadeDuration);
  const auto alpha = static_cast<std::uint32_t>(fadeAlpha());

  MatCore.BeginOverlay(backdropPage);
  hudDrawSprite(*frame, BACKDROP_SPRITE, X, Y, frame->scaledWidth(1.0f), frame->scaledHeight(1.0f),
                frame->applyOpacity((alpha << 24) | 0xFFFFFFu));
  MatCore.EndOverlay();

  MatCore.BeginOverlay(barPage);
  Matrix3x3 shift;
  shift.setIdentity();
  shift.M[6] = textureShift();  // the horizontal translation of a 2D texture transform
  MatCore.SetOverlayTextureMatrix(1, shift);
  // Triggered again on each frame the fill is low, so the flashing lasts as long as the shortage.
  if (fill < lowThreshold) pulse.trigger();
  // A pulse value of 0 leaves the base colour and 255 gives full red. The alpha kept by lerpColour
  // is replaced by the fade's alpha in the draw below.
  const std::uint32_t tint = lerpColour(BASE_COLOUR, HIT_COLOUR, static_cast<float>(pulse.value) / 255.0f);
  MatCore.DrawSprite(0, X + 8.0f * gs * s, Y + 3.0f * gs, s, 1.0f,
                     frame->applyOpacity((tint & 0x00FFFFFFu) | (alpha << 24)));
  // Removes the shift set for the bar, so it does not carry over to later drawing.
  MatCore.ClearOverlayTextureMatrix(1);
  MatCore.EndOverlay();

  // One byte more than the capacity for the terminator; zeroed, so a missing text draws as an
  // empty label.
  char label[HUD_FUEL_GAUGE_LABEL_CAPACITY + 1] = {};
  const char16_t* text = TextDB::getText("COMSTEXTID", LABEL_TEXT_ID);
  if (text) hudNarrow(text, HUD_FUEL_GAUGE_LABEL_CAPACITY, label, sizeof label);
  MatCore.BeginOverlay(labelPage);
  // The label is kept clear of the backdrop sprite, which is the widest thing it is measured
  // against, not of the bar.
  const float labelX = hudTextBesideIcon(*frame, X, frame->glyphWidth(backdropPage, BACKDROP_SPRITE), gs);
  MatCore.DrawOverlayText(label, static_cast<float>(static_cast<std::int32_t>(labelX)),
                          static_cast<float>(static_cast<std::int32_t>(Y + 2.0f * gs)), s, 1.0f,
                          frame->applyOpacity((alpha << 24) | 0x89FFFFu));
  MatCore.EndOverlay();
}

// Setting the ids to -1 makes a second call do nothing and lets init load afresh.
void HudFuelGauge::free() {
  for (std::int32_t* page : {&backdropPage, &barPage, &labelPage}) {
    if (*page >= 0) MatCore.FreeOverlayPage(*page);
    *page = -1;
  }
}
