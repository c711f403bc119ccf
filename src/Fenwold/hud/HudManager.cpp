// The HUD module (see the header).
#include "Fenwold/hud/HudManager.h"

#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/hud/Hud.h"
#include "Fenwold/hud/HudMessagePool.h"
#include "Fenwold/hud/HudScrollingBar.h"
#include "Fenwold/hud/MessageBar.h"
#include "R3Adudez/SceneCore.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <new>

namespace {

// Holds the HUDs, their viewports, the shared text displays and the clock in one object that every
// function here works on. A level start sets up the HUDs and the shared frame; then each frame
// HudUpdate stores the times, HudSetViewport stores the viewports, and the overlay pass turns both
// into drawing. The pass is registered by the first HudUpdate, not at level start. There is a
// single layout slot, rewritten for each HUD just before it draws, so what hudLayout returns
// depends on when it is asked.
struct HudModule {
  CHud huds[MAX_NUM_HUDS];
  std::uint32_t numHuds = 0;
  ViewportInfo viewports[MAX_NUM_HUDS];
  HudFrame sharedFrame;
  HudLayout layout;
  float globalScale = 1.0f;
  D3DCoreHandle pass{D3DCORE_OVERLAY, -1};
  bool registerPass = true;
  bool drawSwitch = true;
  bool menuShown = false;
  bool inhibit = false;
  std::uint32_t lastTime = 0, currentTime = 0, frameTime = 0;
  HudMessagePool pool;
  HudScrollingBar scrollingBar;
  HudMessageBar messageBar;
};

// Built on first use and never deleted, so pointers to the frame, the pool and the bars keep their
// address for the whole run. resetHudModule relies on this and rebuilds the object in the same
// storage.
HudModule& hud() {
  static HudModule* module = new HudModule;  // lives for the whole run
  return *module;
}

// The full-screen record the layout starts from before the first viewport arrives.
ViewportInfo fullScreenRecord(std::uint32_t W, std::uint32_t H) {
  ViewportInfo v;
  v.Width = v.InnerWidth = W;
  v.Height = v.InnerHeight = H;
  return v;
}

// The init-time fractions of the screen (x, y, width, height) of each HUD by player count.
void initFractions(std::uint32_t numHuds, std::uint32_t i, float f[4]) {
  static constexpr float QUADRANTS[4][4] = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}, {0, 0.5f, 0.5f, 0.5f},
                                            {0.5f, 0.5f, 0.5f, 0.5f}};
  static constexpr float HALVES[2][4] = {{0, 0, 1, 0.5f}, {0, 0.5f, 1, 0.5f}};
  // Two players split the height; three or four take quarters. With 3 HUDs, number 2 gets {0, 0.5,
  // 0.5, 0.5}, the bottom left, and the bottom right stays unassigned. Precondition: i is below
  // numHuds.
  const float* row = numHuds == 1 ? nullptr : (numHuds == 2 ? HALVES[i] : QUADRANTS[i]);
  static constexpr float WHOLE[4] = {0, 0, 1, 1};
  if (!row) row = WHOLE;
  for (int k = 0; k < 4; ++k) f[k] = row[k];
}

}  // namespace

float hudGlobalScale() { return hud().globalScale; }

bool hudIsMultiplayerGame() {
  CGameLogic* logic = getProjData()->getGameLogic();
  return logic && logic->multiplayerInfo.gameType != 0;
}

const HudLayout& hudLayout() { return hud().layout; }
std::uint32_t hudCount() { return hud().numHuds; }
// Bounded by the array and not by hudCount, so an index past the level's HUDs still gives a
// pointer, to a HUD this level has not set up.
CHud* hudAt(std::uint32_t i) { return i < MAX_NUM_HUDS ? &hud().huds[i] : nullptr; }
HudFrame* hudSharedFrame() { return &hud().sharedFrame; }
bool hudPassRegistered() { return hud().pass.Index >= 0; }
HudMessageBar* HudGetMessageBar() { return &hud().messageBar; }
HudMessagePool* HudGetMessagePool() { return &hud().pool; }
HudScrollingBar* HudGetScrollingBar() { return &hud().scrollingBar; }
void HudSetInhibit() { hud().inhibit = true; }
void HudClearInhibit() { hud().inhibit = false; }
bool HudIsInhibited() { return hud().inhibit; }
void HudToggleDrawSwitch() { hud().drawSwitch = !hud().drawSwitch; }

void HudSetMenuShown(bool shown) { hud().menuShown = shown; }

bool HudMenuShown() { return hud().menuShown; }

void HudLevelInit(std::uint32_t numHuds, const std::uint32_t* const* machineReferences) {
  HudModule& m = hud();
  ASSERTMSG(numHuds <= MAX_NUM_HUDS, "nhuds <= MAX_NUM_HUDS");
  // Clamped as well as asserted, because numHuds bounds the later loops over the fixed arrays.
  if (numHuds > MAX_NUM_HUDS) numHuds = MAX_NUM_HUDS;
  m.inhibit = false;
  m.menuShown = false;
  // Set at every level, so a single-player level after a multiplayer one draws at full size.
  m.globalScale = hudIsMultiplayerGame() ? 0.5f : 1.0f;
  m.numHuds = numHuds;
  for (std::uint32_t i = 0; i < numHuds; ++i) {
    float f[4];
    initFractions(numHuds, i, f);
    m.huds[i].init(f[0], f[1], f[2], f[3], machineReferences ? machineReferences[i] : nullptr);
  }
  const std::uint32_t W = GetScreenWidth(), H = GetScreenHeight();
  // The shared frame covers the whole screen, whatever the split between players. It is filled in
  // before the three displays below receive its address.
  m.sharedFrame.originX = m.sharedFrame.originY = 0;
  m.sharedFrame.width = static_cast<std::int32_t>(W);
  m.sharedFrame.height = static_cast<std::int32_t>(H);
  m.sharedFrame.widthFactor = m.sharedFrame.heightFactor = 1.0f;
  m.pool.init(&m.sharedFrame);
  m.scrollingBar.init(&m.sharedFrame);
  m.messageBar.init(&m.sharedFrame);
  // The shared displays fade with the first HUD.
  m.sharedFrame.opacity = &m.huds[0].opacity;
  HudLayoutInputs in;
  in.globalScale = m.globalScale;
  in.sharedScale = m.sharedFrame.scale;
  in.screenWidth = static_cast<float>(W);
  in.screenHeight = static_cast<float>(H);
  // A screen without a size leaves the layout as it was. frameScale keeps its default of 1 here,
  // since no particular HUD is being laid out.
  if (W && H) m.layout = computeHudLayout(fullScreenRecord(W, H), in);
}

void HudResetAll() {
  HudModule& m = hud();
  m.lastTime = 0;
  for (std::uint32_t i = 0; i < m.numHuds; ++i) m.huds[i].reset();
}

void HudUpdate(std::uint32_t gameTime) {
  HudModule& m = hud();
  // The flag drops after the first registration and only HudFree or a module reset raises it
  // again, so the pass is added once however many updates follow.
  if (m.registerPass) {
    D3DCore.AddCallback(&m.pass, D3DCORE_OVERLAY, &HudRenderPass);
    m.registerPass = false;
  }
  m.currentTime = gameTime;
  // The times are unsigned, so gameTime must not run backwards: 1016 after 1000 gives 16, but a
  // smaller value would wrap to a huge frame time.
  m.frameTime = gameTime - m.lastTime;
  m.lastTime = gameTime;
}

void HudSetViewport(const ViewportInfo* info, std::uint32_t hudId) {
  ASSERTMSG(hudId < MAX_NUM_HUDS, "hudid < MAX_NUM_HUDS");
  if (hudId >= MAX_NUM_HUDS || !info) return;
  // Kept twice: this copy serves the layout and HudGetViewport, while the HUD works from its own
  // call.
  hud().viewports[hudId] = *info;
  hud().huds[hudId].setViewport(*info);
}

ViewportInfo HudGetViewport(std::uint32_t playerId) {
  ASSERTMSG(playerId < MAX_NUM_HUDS, "playerid < MAX_NUM_HUDS");
  if (playerId >= MAX_NUM_HUDS) return ViewportInfo{};
  return hud().viewports[playerId];
}

void HudRenderPass() {
  HudModule& m = hud();
  // Leaving here also skips the updates below, so fades and messages stand still while the HUD is
  // hidden.
  if (!m.drawSwitch || m.menuShown) return;
  const float W = static_cast<float>(GetScreenWidth()), H = static_cast<float>(GetScreenHeight());
  for (std::uint32_t i = 0; i < m.numHuds; ++i) {
    const ViewportInfo& v = m.viewports[i];
    CHud& h = m.huds[i];
    // An empty viewport or screen gives no layout to work out; the HUD is still updated and drawn,
    // with the layout already in the slot.
    if (v.Width != 0 && v.Height != 0 && v.InnerWidth != 0 && v.InnerHeight != 0 && W > 0.0f && H > 0.0f) {
      HudLayoutInputs in;
      in.globalScale = m.globalScale;
      in.sharedScale = m.sharedFrame.scale;
      in.frameScale = h.frame.scale;
      in.screenWidth = W;
      in.screenHeight = H;
      // Has to come before this HUD's drawing, as its elements read the slot through hudLayout.
      // After the loop the slot holds the anchors of the last HUD laid out.
      m.layout = computeHudLayout(v, in);
    }
    h.updateFade(m.frameTime);
    h.updateAndRender(m.frameTime, true, 1.0f);
  }
  // Set after the HUD loop, so a changed display type reaches the layouts at the next pass.
  m.sharedFrame.scale = getProjData()->displayType == 1 ? HUD_WIDESCREEN_SCALE : 1.0f;
  // The shared displays follow no machine, hence the null. Updating before rendering frees a box
  // whose message has ended before it could be drawn again.
  m.pool.update(nullptr);
  m.pool.render(m.frameTime);
  m.scrollingBar.update(nullptr);
  m.scrollingBar.render(m.frameTime);
  m.messageBar.update(nullptr);
  // The message bar is handed the game time itself, unlike the two displays above, which get the
  // time elapsed.
  m.messageBar.render(m.currentTime);
}

void HudWarmUpDraw() {
  HudModule& m = hud();
  const std::uint32_t frameTime = m.frameTime;
  // With zero time the draw advances no fade or message by elapsed time; the real frame time is
  // put back at the end for the next pass. The pass keeps its own checks, so a shown menu or the
  // switch turned off still prevents drawing.
  m.frameTime = 0;
  for (std::uint32_t i = 0; i < m.numHuds; ++i) m.huds[i].warmingUp = true;
  HudRenderPass();
  for (std::uint32_t i = 0; i < m.numHuds; ++i) m.huds[i].warmingUp = false;
  m.frameTime = frameTime;
}

void HudFree() {
  HudModule& m = hud();
  for (std::uint32_t i = 0; i < m.numHuds; ++i) m.huds[i].free();
  m.pool.free();
  m.scrollingBar.free();
  m.messageBar.free();
  if (m.pass.Index >= 0) D3DCore.RemoveCallback(m.pass);
  // An index of -1 means not registered. Together with the flag below it makes the next level's
  // first HudUpdate add the pass again.
  m.pass = D3DCoreHandle{D3DCORE_OVERLAY, -1};
  m.registerPass = true;
  m.lastTime = m.frameTime = 0;
  m.drawSwitch = true;
  m.menuShown = false;
}

void HudFadeOut(std::uint32_t hudId) {
  ASSERTMSG(hudId < MAX_NUM_HUDS, "HUDID < MAX_NUM_HUDS");
  if (hudId < MAX_NUM_HUDS) hud().huds[hudId].fadingOut = true;
}

void HudFadeIn(std::uint32_t hudId) {
  ASSERTMSG(hudId < MAX_NUM_HUDS, "HUDID < MAX_NUM_HUDS");
  if (hudId < MAX_NUM_HUDS) hud().huds[hudId].fadingIn = true;
}

void HudShowWeaponBanner(std::uint32_t machineHandle) {
  HudModule& m = hud();
  for (std::uint32_t i = 0; i < m.numHuds; ++i) {
    // The reference is followed at each call, so a handle changed in place is picked up. The loop
    // goes on after a match because several HUDs may follow one machine.
    const std::uint32_t* ref = m.huds[i].machineReference;
    if (ref && *ref == machineHandle) m.huds[i].weaponPanes.showBanner();
  }
}

void resetHudModule() {
  HudModule& m = hud();
  // Removed first, since destroying the module loses the handle needed to remove the callback.
  if (m.pass.Index >= 0) D3DCore.RemoveCallback(m.pass);
  m.~HudModule();
  new (&m) HudModule;
}
