// The HUD's rounds, score and deaths (see the header).
#include "Fenwold/hud/HudAmmoScore.h"

#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/hud/HudFrame.h"
#include "Fenwold/hud/HudMachineLink.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/HudOverlayPage.h"
#include "MatCore8/MatCore.h"
#include "TextDatabase/TextDB.h"
#include "global/ProjectData.h"

#include <cstdio>

namespace {
// Shows the secondary weapon's rounds and, in multiplayer, the player's score and deaths. update
// copies the numbers from the machine and the player's record into fields, and render draws from
// those fields alone, so it needs no machine. init loads the three overlay pages render draws
// with, and free gives them back. Each page's overlay is ended before the next one begins.
constexpr std::int32_t ROUNDS_ICON = 17;
constexpr std::int32_t LABEL_HEIGHT_SPRITE = 12;
constexpr std::int32_t SCORE_ICON = 29;
constexpr std::int32_t DEATHS_ICON = 30;
constexpr std::size_t LABEL_CAPACITY = 50;

// Counts the loose shots on top of the full spare magazines: 3 spares of 20 with 7 left give 67.
// An absent weapon counts as 0.
std::int32_t roundsOf(const THudWeaponRounds& w) {
  return w.present ? w.spareMagazines * w.shotsPerMagazine + w.shotsLeft : 0;
}

// Drops the fraction, so 10.7 becomes 10 and text starts on a whole pixel.
float whole(float v) { return static_cast<float>(static_cast<std::int32_t>(v)); }
}  // namespace

// The multiplayer textures are chosen once, here, so the kind of game must be settled before init
// runs.
void HudAmmoScore::init(HudFrame* owner) {
  HudElement::init(owner);
  const bool mp = hudIsMultiplayerGame();
  iconPage = loadHudOverlayPage("data\\hudii", "hud1.tga", "pips.mtl", "cursor.txt", nullptr);
  digitsPage = loadHudPage(mp ? "data\\hudII\\fonts\\reserve23_mp.tga" : "data\\hudII\\fonts\\reserve23.tga",
                           "data\\hudII\\fonts\\font.mtl", "data\\HUDII\\fonts\\reserve23.txt", true);
  labelPage = loadHudPage(mp ? "data\\hudII\\fonts\\reserve12_mp.tga" : "data\\hudII\\fonts\\reserve12.tga",
                          "data\\hudii\\fonts\\font.mtl", "data\\HUDii\\fonts\\reserve12.txt", true);
}

void HudAmmoScore::update(AnimalVadad* machine) {
  HudMachineState m;
  // When the machine can't be read, the last rounds, score and deaths stay on display.
  if (!readHudMachine(machine, &m)) return;
  // A machine without that secondary shows no rounds rather than the last weapon's.
  rounds = roundsOf(m.moveMode == 3 ? m.planeSecondary : m.mechSecondary);
  CGameLogic* logic = getProjData()->getGameLogic();
  // The index is checked at both ends before it reaches the players array; outside it, score and
  // deaths keep their values.
  if (logic && m.playerIndex >= 0 && m.playerIndex < static_cast<std::int32_t>(CGameLogic::MAX_PLAYERS)) {
    score = logic->players[m.playerIndex].score;
    deaths = logic->players[m.playerIndex].deaths;
  }
}

void HudAmmoScore::render(std::uint32_t) {
  const HudLayout& layout = hudLayout();
  const float X = frame->toPixelX(layout.bottomLeftX), Y = frame->toPixelY(layout.bottomLeftY);
  const float gs = hudGlobalScale(), s = frame->getScale();
  // The label sprite's height pushes the icon, the number and the label by the same amount, which
  // keeps them aligned with each other.
  const float h12 = frame->glyphHeight(iconPage, LABEL_HEIGHT_SPRITE);
  const std::uint32_t colour = frame->applyOpacity(TEXT_COLOUR);

  MatCore.BeginOverlay(iconPage);
  hudDrawSprite(*frame, ROUNDS_ICON, X, Y + h12, frame->scaledWidth(1.0f), frame->scaledHeight(1.0f),
                frame->applyOpacity(0xFFFFFFFFu));
  MatCore.EndOverlay();

  char text[32];
  std::snprintf(text, sizeof text, "%d", rounds);
  MatCore.BeginOverlay(digitsPage);
  const float textX = hudTextBesideIcon(*frame, X, frame->glyphWidth(iconPage, ROUNDS_ICON), gs);
  // With Y 400, h12 10 and a global scale of 1, the number is drawn at 422 and the label below at
  // 412, both starting at textX.
  MatCore.DrawOverlayText(text, whole(textX), Y + h12 + 12.0f * gs, 1.0f, 1.0f, colour);
  MatCore.EndOverlay();

  // Zero-filled with one byte beyond the capacity for the terminator; if the text database has no
  // entry, an empty label is drawn.
  char label[LABEL_CAPACITY + 1] = {};
  if (const char16_t* t = TextDB::getText("COMSTEXTID", LABEL_TEXT_ID)) hudNarrow(t, LABEL_CAPACITY, label, sizeof label);
  MatCore.BeginOverlay(labelPage);
  MatCore.DrawOverlayText(label, whole(textX), whole(Y + h12 + 2.0f * gs), s, 1.0f, colour);
  MatCore.EndOverlay();

  // Everything after this is the top-left block, which only multiplayer games show.
  if (!hudIsMultiplayerGame()) return;
  const float TX = frame->toPixelX(layout.topLeftX), TY = frame->toPixelY(layout.topLeftY);
  const float w29 = frame->glyphWidth(iconPage, SCORE_ICON), h29 = frame->glyphHeight(iconPage, SCORE_ICON);
  MatCore.BeginOverlay(digitsPage);
  std::snprintf(text, sizeof text, "%d", score);
  // Score and deaths sit one icon width to the right, one icon height apart: with TY 20, h29 16
  // and scale 1 they are drawn at 28 and 44.
  MatCore.DrawOverlayText(text, TX + w29, TY + 8.0f * gs, 1.0f, 1.0f, colour);
  std::snprintf(text, sizeof text, "%d", static_cast<std::int32_t>(deaths));
  MatCore.DrawOverlayText(text, TX + w29, TY + h29 + 8.0f * gs, 1.0f, 1.0f, colour);
  MatCore.EndOverlay();
  MatCore.BeginOverlay(iconPage);
  // These two icons take the text colour, while the rounds icon is drawn in white.
  hudDrawSprite(*frame, SCORE_ICON, TX, TY, frame->scaledWidth(1.0f), frame->scaledHeight(1.0f), colour);
  hudDrawSprite(*frame, DEATHS_ICON, TX, TY + h29, frame->scaledWidth(1.0f), frame->scaledHeight(1.0f), colour);
  MatCore.EndOverlay();
}

// Page 0 counts as loaded and -1 as none. Resetting each page to -1 makes a second free do
// nothing.
void HudAmmoScore::free() {
  for (std::int32_t* page : {&iconPage, &digitsPage, &labelPage}) {
    if (*page >= 0) MatCore.FreeOverlayPage(*page);
    *page = -1;
  }
}
