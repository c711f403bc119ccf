// One player's HUD (see the header).
#include "Fenwold/hud/Hud.h"

#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/camera/PlayerCameraHold.h"
#include "GameManagement/GameObjectManager.h"
#include "R3Adudez/SceneCore.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <cmath>

namespace {

// Runs one player's HUD from level load to level end. init fills the frame and hands its address
// to every element, so a later change to the frame's origin, size or scale needs no second init.
// In each drawn frame updateFade moves the opacity, and updateAndRender then finds the machine,
// updates the elements, draws them and leaves the radar for last. The hidden flag links the two
// calls: updateAndRender sets it and the next updateFade obeys it.
constexpr char HUD_SETTINGS[] = "data\\hudii\\hud.ini";

bool widescreen() { return getProjData()->displayType == 1; }

}  // namespace

// The frame keeps the address of this object's opacity, so a CHud has to stay where it is in
// memory after init. Width and height start as the full screen, and wf and hf carry the player's
// share of it.
void CHud::init(float xf, float yf, float wf, float hf, const std::uint32_t* reference) {
  frame.opacity = &opacity;
  opacity = 0;
  fadingIn = fadingOut = hidden = false;
  frame.width = static_cast<std::int32_t>(GetScreenWidth());
  frame.height = static_cast<std::int32_t>(GetScreenHeight());
  // The origin is a fraction of the screen: with a width of 640 and xf 0.5 it lies at pixel 320.
  frame.originX = static_cast<std::int32_t>(static_cast<float>(frame.width) * xf);
  frame.originY = static_cast<std::int32_t>(static_cast<float>(frame.height) * yf);
  frame.widthFactor = wf;
  frame.heightFactor = hf;
  machineReference = reference;
  // The casts give the braced list a single element type, without which the range-for could not
  // deduce it.
  for (HudElement* e : {static_cast<HudElement*>(&shieldDisplay), static_cast<HudElement*>(&targetCursors),
                        static_cast<HudElement*>(&redOut), static_cast<HudElement*>(&fuelGauge),
                        static_cast<HudElement*>(&ammoScore), static_cast<HudElement*>(&radar),
                        static_cast<HudElement*>(&weaponPanes), static_cast<HudElement*>(&healthBar)})
    e->init(&frame);
  readSettings();
}

void CHud::readSettings() {
  // If the settings file can't be loaded, first stays null and is still passed to the three
  // readers, each of which reports its own success.
  SimpleList<CBlock*> blocks;
  CBlock* first = nullptr;
  if (loadBlockFile(HUD_SETTINGS, blocks, 64)) {
    blocks.rewind();
    blocks.getCurrentListItem(&first);
  }
  // All three readers run before any result is checked, so a failure in one doesn't keep the
  // others from reading. The list is emptied only afterwards, because first comes from it.
  const bool read[3] = {healthBar.readSettings(first), radar.readSettings(first), redOut.readSettings(first)};
  for (bool ok : read) ASSERTMSG(ok, "Failed to parse data\\hudii\\HUD.ini");
  blocks.deleteAllItems();
}

// The fade flags are left alone, so a fade-in under way carries on from 0.
void CHud::reset() {
  opacity = 0;
  redOut.reset();
  shieldDisplay.reset();
  targetCursors.reset();
  radar.reset();
  healthBar.reset();
  fuelGauge.reset();
}

// The viewport's size is already the player's share, so both factors become 1; keeping those from
// init would shrink the HUD twice.
void CHud::setViewport(const ViewportInfo& v) {
  frame.originX = static_cast<std::int32_t>(v.InnerX);
  frame.originY = static_cast<std::int32_t>(v.InnerY);
  frame.width = static_cast<std::int32_t>(v.InnerWidth);
  frame.height = static_cast<std::int32_t>(v.InnerHeight);
  frame.widthFactor = frame.heightFactor = 1.0f;
}

void CHud::updateFade(std::uint32_t frameTimeMs) {
  if (hidden) return;
  // The step is cut to a whole number: 20 ms gives 5.1, so 5, and 51 such frames take the opacity
  // from 0 to 255.
  const auto step = static_cast<std::int32_t>(255.0f * static_cast<float>(frameTimeMs) / 1000.0f);
  // The sum is done in a signed 32-bit value because a byte would wrap: 253 + 5 would become 2
  // instead of stopping at 255.
  std::int32_t o = opacity;
  if (fadingIn) {
    o += step;
    if (o >= 255) {
      o = 255;
      fadingIn = false;
    }
  }
  if (fadingOut) {
    o -= step;
    if (o <= 0) {
      o = 0;
      fadingOut = false;
    }
  }
  opacity = static_cast<std::uint8_t>(o < 0 ? 0 : (o > 255 ? 255 : o));
}

// The handle is read through the reference on each call, which is how a respawned machine is
// picked up. A missing reference, a zero handle, no game logic or a failed acquire all give null.
AnimalVadad* CHud::getPlayerMachine() const {
  if (!machineReference || *machineReference == 0) return nullptr;
  CGameLogic* logic = getProjData()->getGameLogic();
  if (!logic || !logic->theObjectManager) return nullptr;
  std::uint32_t handle = *machineReference;
  CResource* resource = nullptr;
  if (!logic->theObjectManager->acquireResource(handle, &resource)) return nullptr;
  ASSERTMSG(resource != nullptr, "pResource");
  // A handle to some other kind of resource also ends as null here.
  return dynamic_cast<AnimalVadad*>(resource);
}

void CHud::updateAndRender(std::uint32_t frameTimeMs, bool drawRadar, float scale) {
  frame.scale = (widescreen() ? HUD_WIDESCREEN_SCALE : 1.0f) * scale;
  // Cleared first, so a HUD without a machine is drawn rather than kept hidden by an earlier
  // frame.
  hidden = false;
  AnimalVadad* machine = getPlayerMachine();
  if (machine) {
    const std::uint32_t player = machine->getPlayerNumber();
    if (CGameLogic* logic = getProjData()->getGameLogic()) logic->applyPlayerCamera(player);
    hidden = playerCameraHoldsControl(player);
  }
  // A hidden HUD skips the updates as well as the drawing, so its elements keep their last values
  // until control returns.
  if (hidden && !warmingUp) return;
  for (HudElement* e : m_updateOrder) e->update(machine);
  // This is the drawing order, which differs from m_updateOrder. The radar is absent because it
  // needs its own viewport and camera.
  for (HudElement* e : {static_cast<HudElement*>(&healthBar), static_cast<HudElement*>(&targetCursors),
                        static_cast<HudElement*>(&shieldDisplay), static_cast<HudElement*>(&redOut),
                        static_cast<HudElement*>(&fuelGauge), static_cast<HudElement*>(&ammoScore),
                        static_cast<HudElement*>(&weaponPanes)})
    e->render(frameTimeMs);
  if (warmingUp) targetCursors.warmUpDraw();
  if (drawRadar && radar.drawsInPass()) renderRadar(frameTimeMs);
}

// Borrows the global viewport and camera for the radar's square, draws, then puts back the
// full-screen viewport and the current player's camera for whatever is drawn next.
void CHud::renderRadar(std::uint32_t frameTimeMs) {
  CGlobal* proj = getProjData();
  const std::uint32_t W = GetScreenWidth(), H = GetScreenHeight();
  const HudRadarSquare sq = computeRadarSquare(frame.originX, frame.originY, frame.width, HudGetViewport(0),
                                               hudGlobalScale(), static_cast<float>(W));
  // Leaves before the viewport is touched, so there is nothing to restore.
  if (sq.side <= 0) return;
  // A square reaching past the left edge has a negative x, which would not survive the cast to
  // unsigned, so it is held at 0.
  SetViewportAndProjection(0, GetAspectRatioValue(0), static_cast<std::uint32_t>(sq.x < 0 ? 0 : sq.x),
                           static_cast<std::uint32_t>(sq.y), static_cast<std::uint32_t>(sq.side),
                           static_cast<std::uint32_t>(sq.side), 20.0f, 26.0f, proj->nearZ, proj->farZ, false);
  // Looking along +x at the disc at the origin, z up: a roll or yaw of a quarter turn here
  // would show the disc on its side or look past it altogether.
  SetCameraEuler(Vector3{-proj->nearZ - 370.0f, 0.0f, -100.0f}, 0.0f, 0.0f, 0.0f);
  radar.render(frameTimeMs);
  const std::uint32_t mode = proj->displayType == 1 ? 1u : 0u;
  SetViewportAndProjection(mode, GetAspectRatioValue(mode == 1 ? 2u : 0u), 0, 0, W, H, 320.0f, 240.0f, proj->nearZ,
                           proj->farZ, false);
  if (CGameLogic* logic = proj->getGameLogic()) logic->applyCurrentPlayerCamera();
}

// Once the reference is null, getPlayerMachine returns null until init supplies another.
void CHud::free() {
  for (HudElement* e : {static_cast<HudElement*>(&targetCursors), static_cast<HudElement*>(&shieldDisplay),
                        static_cast<HudElement*>(&redOut), static_cast<HudElement*>(&fuelGauge),
                        static_cast<HudElement*>(&ammoScore), static_cast<HudElement*>(&radar),
                        static_cast<HudElement*>(&healthBar), static_cast<HudElement*>(&weaponPanes)})
    e->free();
  // The reference points into the level's game logic, which goes with the level.
  machineReference = nullptr;
}
