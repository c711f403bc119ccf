// The HUD's shield pips, backdrop and health digits (see the header).
#include "Fenwold/hud/HudShieldDisplay.h"

#include "Fenwold/hud/HudFrame.h"
#include "Fenwold/hud/HudMachineLink.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/HudOverlayPage.h"
#include "GameManagement/GameObjectManager.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr std::uint32_t MODEL_OBJECT_MANAGER = 0x83000000;
constexpr char LAYOUT_MODEL[] = "data\\hudII\\shield.RSM";
constexpr std::uint32_t HUD_SHIELD_DISPLAY_PULSE_PERIOD_MS = 300;
constexpr float LOW_HEALTH = 0.1f;
constexpr float LOW_ENERGY = 0.01f;
constexpr std::int32_t HUD_SHIELD_DISPLAY_BACKDROP_SPRITE = 10;
constexpr std::int32_t GREY_BACKDROP_SPRITE = 9;
constexpr std::uint32_t EVEN_PIP_COLOUR = 0xFF04F8FEu;
constexpr std::uint32_t ODD_PIP_COLOUR = 0xFFCFF8FEu;
constexpr float DIGITS_DROP = 15.0f;

// Clamping first keeps a negative or oversized alpha from wrapping into a wrong opacity.
std::uint32_t hudShieldDisplayWithAlpha(std::uint32_t colour, std::int32_t alpha) {
  return (colour & 0x00FFFFFFu) | (static_cast<std::uint32_t>(std::clamp(alpha, 0, 255)) << 24);
}

// a / b, 0 when b is 0 (no machine data yet).
float hudShieldDisplayRatio(float a, float b) { return b != 0.0f ? a / b : 0.0f; }
}  // namespace

void HudShieldDisplay::init(HudFrame* owner) {
  HudElement::init(owner);
  const bool mp = hudIsMultiplayerGame();
  shieldPage = loadHudPage(mp ? "data\\hudII\\shield_mp.tga" : "data\\hudII\\shield.tga", "data\\hudII\\pips.mtl",
                           "data\\HUDII\\pips.txt", false);
  backdropPage = loadHudOverlayPage("data\\hudii", "hud1.tga", "pips.mtl", "cursor.txt", nullptr);
  digitsPage = loadHudPage(mp ? "data\\hudII\\fonts\\reserve23_mp.tga" : "data\\hudII\\fonts\\reserve23.tga",
                           "data\\hudII\\fonts\\font.mtl", "data\\HUDII\\fonts\\reserve23.txt", true);
  greyPage = loadHudPage(mp ? "data\\hudII\\shieldgrey_mp.tga" : "data\\hudII\\shieldgrey.tga",
                         "data\\hudII\\pips.mtl", "data\\HUDII\\pips.txt", false);
  loadLayoutModel();
  modeTimer = 0;
  baseColour = BASE_COLOUR;
  lowHealthPulse.init(1, HUD_SHIELD_DISPLAY_PULSE_PERIOD_MS);
  hitPulse.init(1, HUD_SHIELD_DISPLAY_PULSE_PERIOD_MS);
  maxAlpha = 255;
}

// The model instance is needed only while layoutPips copies its offsets into pipX and pipY, so it
// is released at once. A resource that is not a model instance skips the layout but is still
// released.
void HudShieldDisplay::loadLayoutModel() {
  std::uint32_t handle = 0;
  CResource* resource = nullptr;
  if (!theObjectManager || !theObjectManager->instantiateByName(MODEL_OBJECT_MANAGER, LAYOUT_MODEL, &handle) ||
      !theObjectManager->acquireResource(handle, &resource)) {
    ASSERT(0);
    return;
  }
  auto* instance = dynamic_cast<CModelInst*>(resource);
  CModel* model = instance ? instance->GetModel() : nullptr;
  if (model) layoutPips(model->GetRootLodModel(0), hudGlobalScale());
  theObjectManager->releaseResource(handle);
}

// Walks the chain and sums the offsets, turning each one by the rotations of the elements before
// it. If the first element sits at (10, 0) and carries a quarter turn, the second one's offset of
// (5, 0) is added sideways instead of further along x. A chain shorter than ten elements leaves
// the remaining pips where they were.
bool HudShieldDisplay::layoutPips(const CModelElement* root, float gs) {
  if (!root) return false;
  const CModelElement* e = root->firstChild;
  Matrix3x3 accumulated;
  float x = 0.0f, y = 0.0f;
  // Each element places a pair of pips; the ring has room for ten pairs.
  for (std::int32_t j = 0; e && j < MAX_LAYOUT_ELEMENTS; ++j, e = e->firstChild) {
    const Vector3 t = e->local.translation;
    if (j == 0) {
      accumulated = e->local.rotation;
      x = gs * t.x;
      y = gs * t.y;
    } else {
      const Vector3 turned = accumulated.transformRowVector(Vector3(t.x, t.y, 0.0f));
      x += gs * turned.x;
      y += gs * turned.y;
      // An element's own rotation joins only after its offset was added, so it bends the elements
      // further down and not its own place.
      accumulated = e->local.rotation.multiply(accumulated);
    }
    pipX[2 * j] = pipX[2 * j + 1] = x;
    pipY[2 * j] = pipY[2 * j + 1] = y;
  }
  return true;
}

void HudShieldDisplay::update(AnimalVadad* machine) {
  // Read before moveMode is cleared below, since a change of direction shows only by comparing the
  // two.
  const std::int32_t previousMode = moveMode;
  energy = maxEnergy = 0.0f;
  moveMode = 0;
  baseColour = BASE_COLOUR;
  HudMachineState m;
  // Without readable machine data the energy stays zero and the mode 0, while healthRatio and the
  // change times keep their last values.
  if (!readHudMachine(machine, &m)) return;
  energy = m.energy;
  maxEnergy = m.maxEnergy;
  moveMode = m.moveMode;
  toJetTime = static_cast<std::int32_t>(1000.0f * m.toPlaneTime);
  toMechTime = static_cast<std::int32_t>(1000.0f * m.toMechTime);
  // A change turned back halfway resumes from the matching fill.
  if (previousMode == 1 && moveMode == 2) modeTimer = toMechTime - modeTimer;
  // With both times at 1000 ms, a change to the walker turned back at 300 ms resumes the jet
  // change at 700 ms. The lit ring then stands at 30 percent on both sides of the switch, so the
  // pips do not jump.
  if (previousMode == 2 && moveMode == 1) modeTimer = toJetTime - modeTimer;
  healthRatio = hudShieldDisplayRatio(static_cast<float>(m.health), static_cast<float>(m.maxHealth));
  // Triggered on each update while health is below a tenth, which keeps the pulse going until
  // health recovers.
  if (healthRatio < LOW_HEALTH) lowHealthPulse.trigger();
  if (m.hit) {
    hitPulse.trigger();
    hitColour = HIT_COLOUR;
  }
}

void HudShieldDisplay::render(std::uint32_t dt) {
  // Advances in every mode; the settled modes put it back to 0 below, so a new change starts
  // counting from its beginning.
  modeTimer += static_cast<std::int32_t>(dt);
  lowHealthPulse.update(dt);
  hitPulse.update(dt);
  const HudLayout& layout = hudLayout();
  anchorX = layout.bottomRightX;
  anchorY = layout.bottomRightY;
  const float ax = frame->toPixelX(anchorX), ay = frame->toPixelY(anchorY);
  const float tA = static_cast<float>(lowHealthPulse.value) / 255.0f;
  const float tB = static_cast<float>(hitPulse.value) / 255.0f;
  // The hit flash blends first and the low-health pulse goes on top, so either one at its peak
  // gives the full hitColour and with both at rest baseColour remains.
  const std::uint32_t warning = lerpColour(lerpColour(baseColour, hitColour, tB), hitColour, tA);
  // A maximum of 0 makes the ratio 0 and so counts as low energy.
  const bool lowEnergy = hudShieldDisplayRatio(energy, maxEnergy) < LOW_ENERGY;
  const bool alert = lowEnergy || healthRatio < LOW_HEALTH;
  switch (moveMode) {
    case 0:
      modeTimer = 0;
      drawBackdrop(ax, ay, alert ? warning : baseColour);
      drawGreyPips(ax, ay);
      drawLitPips(ax, ay, MAX_ENERGY_UNITS - 1, tB);
      break;
    case 1: {
      // The timer runs on until the machine reports another mode, so p can pass 1; the limits on
      // the alpha and the pip index below hold the picture at its end state.
      const float p = hudShieldDisplayRatio(static_cast<float>(modeTimer), static_cast<float>(toJetTime));
      const std::int32_t a = std::min(static_cast<std::int32_t>(p * 255.0f), 255);
      drawBackdrop(ax, ay, hudShieldDisplayWithAlpha(baseColour, 255 - a));
      drawGreyLayer(ax, ay, hudShieldDisplayWithAlpha(baseColour, a));
      // Gives the highest pip to draw, and it falls as p grows: 20 capped to 19 at the start, 10
      // halfway, and 0 at the end.
      drawLitPips(ax, ay, std::min(static_cast<std::int32_t>((1.0f - std::min(p, 1.0f)) * 20.0f), 19), tB);
      break;
    }
    case 2: {
      const float p = hudShieldDisplayRatio(static_cast<float>(modeTimer), static_cast<float>(toMechTime));
      const std::int32_t a = std::min(static_cast<std::int32_t>(p * 255.0f), 255);
      // The backdrop stays at full strength while the grey layer fades off it, the pips returning
      // from index 0 upward.
      drawBackdrop(ax, ay, alert ? warning : baseColour);
      drawGreyLayer(ax, ay, hudShieldDisplayWithAlpha(baseColour, 255 - a));
      drawLitPips(ax, ay, std::min(static_cast<std::int32_t>(std::min(p, 1.0f) * 20.0f), 19), tB);
      break;
    }
    default:
      modeTimer = 0;
      drawGreyLayer(ax, ay, warning);
      break;
  }
  // In mode 3 no lit pips are drawn, so the digits carry the hit flash along with the grey layer.
  const bool hitTint = lowEnergy || moveMode == 3;
  drawHealthDigits(ax, ay, hitTint ? lerpColour(baseColour, hitColour, tB) : baseColour);
}

void HudShieldDisplay::drawBackdrop(float ax, float ay, std::uint32_t colour) const {
  MatCore.BeginOverlay(backdropPage);
  // The casts drop the fraction so the sprite lands on whole pixels.
  MatCore.DrawSpriteCentred(HUD_SHIELD_DISPLAY_BACKDROP_SPRITE, static_cast<float>(static_cast<std::int32_t>(ax)),
                            static_cast<float>(static_cast<std::int32_t>(ay)), 1.0f, 1.0f,
                            frame->applyOpacity(colour));
  MatCore.EndOverlay();
}

void HudShieldDisplay::drawGreyPips(float ax, float ay) const {
  MatCore.BeginOverlay(greyPage);
  const float s = frame->getScale();
  // Goes from the highest index down, so where neighbouring pips overlap the lower one lies on
  // top; drawLitPips keeps the same order. pipY points up and screen y down, hence the minus.
  for (std::int32_t k = MAX_ENERGY_UNITS - 1; k >= 0; --k)
    MatCore.DrawSpriteCentred(k, ax + s * pipX[k], ay - pipY[k] * frame->heightFactor, s, 1.0f,
                              frame->applyOpacity(0xFFFFFFFFu));
  MatCore.EndOverlay();
}

// Only the backdrop sprite takes the colour and its alpha; the grey pips over it are drawn in
// plain white.
void HudShieldDisplay::drawGreyLayer(float ax, float ay, std::uint32_t colour) const {
  MatCore.BeginOverlay(backdropPage);
  MatCore.DrawSpriteCentred(GREY_BACKDROP_SPRITE, ax, ay, 1.0f, 1.0f, frame->applyOpacity(colour));
  MatCore.EndOverlay();
  drawGreyPips(ax, ay);
}

void HudShieldDisplay::drawLitPips(float ax, float ay, std::int32_t upTo, float tB) const {
  ASSERT_TEXT(upTo < MAX_ENERGY_UNITS, "numpips< MAX_ENERGY_UNITS");
  // Keeps k inside the 20 entries of pipX and pipY even where the assertion does not stop the
  // program.
  upTo = std::min(upTo, MAX_ENERGY_UNITS - 1);
  const float unit = maxEnergy * 0.05f;
  // f is the missing energy counted in pips. With a maximum of 100 and 63 left, a pip is worth 5
  // and f is 7.4: pips 0 to 6 are empty, pip 7 keeps about 0.6 of its alpha, and 8 to 19 are fully
  // lit. At full energy f is 0 and pip 0 keeps its whole alpha.
  const float f = unit > 0.0f ? 20.0f - energy / unit : 0.0f;
  const auto m = static_cast<std::int32_t>(f);
  const float s = frame->getScale();
  MatCore.BeginOverlay(shieldPage);
  for (std::int32_t k = upTo; k >= 0; --k) {
    const std::uint32_t lit = lerpColour(k % 2 == 0 ? EVEN_PIP_COLOUR : ODD_PIP_COLOUR, hitColour, tB);
    std::uint32_t colour = lit;
    if (k <= m) {
      // Emptied pips are transparent; the boundary pip fades with the fraction left.
      colour = lerpColour(lerpColour(lit & 0x00FFFFFFu, hitColour, tB), hitColour, tB);
      if (k == m) colour = hudShieldDisplayWithAlpha(colour, static_cast<std::int32_t>((1.0f - (f - static_cast<float>(m))) * 255.0f));
    }
    MatCore.DrawSpriteCentred(k, static_cast<float>(static_cast<std::int32_t>(ax + s * pipX[k])),
                              static_cast<float>(static_cast<std::int32_t>(ay - pipY[k])), s, 1.0f,
                              frame->applyOpacity(colour));
  }
  MatCore.EndOverlay();
}

void HudShieldDisplay::drawHealthDigits(float ax, float ay, std::uint32_t colour) const {
  char text[16];
  // Rounds to the nearest percent, so 0.456 reads 46 and anything under half a percent reads 0.
  std::snprintf(text, sizeof text, "%ld", std::lround(healthRatio * 100.0f));
  MatCore.BeginOverlay(digitsPage);
  const float x = ax - static_cast<float>(frame->textWidth(digitsPage, text)) / 2.0f;
  MatCore.DrawOverlayText(text, x, ay + DIGITS_DROP * hudGlobalScale(), frame->getScale(), 1.0f,
                          frame->applyOpacity(colour));
  MatCore.EndOverlay();
}

// Stops only the pulses; the energy, mode and health are read anew by the next update.
void HudShieldDisplay::reset() {
  lowHealthPulse.reset();
  hitPulse.reset();
}

void HudShieldDisplay::free() {
  // Walks the members by pointer so that each page can be set to -1 after it is freed, which keeps
  // a repeated call from freeing it twice.
  for (std::int32_t* page : {&shieldPage, &backdropPage, &digitsPage, &greyPage}) {
    if (*page >= 0) MatCore.FreeOverlayPage(*page);
    *page = -1;
  }
}
