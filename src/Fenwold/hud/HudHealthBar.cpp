// The health-bar element (see the header): the indicator table and its drawing.
#include "Fenwold/hud/HudHealthBar.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/camera/CameraRig.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/hud/HudFrame.h"
#include "Fenwold/hud/HudOverlayPage.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/GameObjectBase.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/SceneCore.h"
#include "ai/Animal.h"
#include "global/ProjectData.h"
#include "utility/blockFile.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float WORLD_UNITS_PER_METRE = 17.0f;
constexpr std::uint32_t TEAM0_TEXT = 0xC9FB7D04, OTHER_TEXT = 0xC989FFFF;
constexpr std::uint32_t BAR_BACKGROUND = 0xFFFF0000;

// Indicators store handles, not pointers, so the object is looked up on each draw. Null for handle
// 0, for a handle that cannot be acquired and for a resource that is not a game object; the target
// is then skipped.
CGameObject* hudHealthBarAcquireObject(std::uint32_t handle) {
  CGameLogic* logic = getProjData()->getGameLogic();
  if (!logic || !logic->theObjectManager || handle == 0) return nullptr;
  CResource* resource = nullptr;
  if (!logic->theObjectManager->acquireResource(handle, &resource) || !resource) return nullptr;
  return dynamic_cast<CGameObject*>(resource);
}

// Maximum health is an animal's; other objects count as having none, which draws nothing.
std::int32_t maximumHealthOf(CGameObject* object) {
  auto* animal = dynamic_cast<CAnimal*>(object);
  return animal ? animal->d_maxHealth : 0;
}

}  // namespace

// A distance of 170 world units prints as "10.0 M"; text longer than the capacity is cut.
void formatHealthBarDistance(float distance, char* out, std::size_t capacity) {
  std::snprintf(out, capacity, "%.1f M", static_cast<double>(distance / WORLD_UNITS_PER_METRE));
}

// Both sprite pages use the same layout file with different materials: healthPage supplies the
// measurements and additivePage is the one drawn from. Their sprite numbers must therefore keep
// matching.
void HudHealthBar::init(HudFrame* owner) {
  HudElement::init(owner);
  healthPage = loadHudOverlayPage("data\\hudii", "hud1.tga", "pips.mtl", "health.txt", nullptr);
  additivePage = loadHudOverlayPage("data\\hudii", "hud1.tga", "addtrans.mtl", "health.txt", nullptr);
  distanceFont = loadHudPage("data\\hudII\\fonts\\tahoma13.tga", "data\\hudII\\fonts\\font.mtl",
                             "data\\HUDII\\fonts\\tahoma13.txt", true);
  reset();
}

// The second key is not read when the first fails. With a switch-off time of 0 an indicator
// expires at the moment it is added, so nothing is shown.
bool HudHealthBar::readSettings(CBlock* first) {
  CBlock* block = nullptr;
  if (!first || !first->findSubBlock("HealthBar", &block)) return false;
  return block->parseInt("SwitchOnTimeDuration", &switchOnTimeDuration) &&
         block->parseInt("SwitchOffTimeDuration", &switchOffTimeDuration);
}

void HudHealthBar::reset() {
  next = 0;
  clock = 0;
  // Both weapons start over: a dwell left from before the reset would tag at once.
  firstDwell = secondDwell = 0;
  firstTarget = secondTarget = 0;
  // Expiry times belong to the old clock, so they must go when it returns to 0: one set to 60000
  // would otherwise stay up for another minute.
  for (Indicator& i : indicators) i = Indicator{};
}

void HudHealthBar::free() {
  for (std::int32_t* page : {&healthPage, &additivePage, &distanceFont}) {
    if (*page >= 0) MatCore.FreeOverlayPage(*page);
    *page = -1;
  }
}

void HudHealthBar::trackTargets(std::uint32_t first, std::uint32_t second) {
  // Runs once per weapon with that weapon's own target and dwell. A new target restarts the dwell;
  // a t of 0 takes neither branch, so a brief loss of aim leaves both as they are. The dwell
  // itself grows in render, and the test is strict: with a switch-on time of 1000 and frames of 16
  // ms, 62 frames (992) are too few and the 63rd (1008) lets the next update tag the target.
  const auto held = [this](std::uint32_t t, std::uint32_t& target, std::uint32_t& dwell) {
    if (t != 0 && t != target) {
      target = t;
      dwell = 0;
    } else if (dwell > static_cast<std::uint32_t>(switchOnTimeDuration) && target != 0 && t != 0) {
      addIndicator(target);
    }
  };
  held(first, firstTarget, firstDwell);
  held(second, secondTarget, secondDwell);
}

// A target with a live indicator gets no second one and no extension, so two weapons on one target
// share a tag. Once it expires, the next update with the target still held adds a new one.
void HudHealthBar::addIndicator(std::uint32_t handle) {
  for (const Indicator& i : indicators)
    if (i.handle == handle && i.expiry > clock) return;
  indicators[next] = Indicator{handle, clock + static_cast<std::uint32_t>(switchOffTimeDuration)};
  // After slot 19 the index returns to 0, and the next indicator replaces whatever that slot
  // holds, expired or not.
  next = (next + 1) % MAX_INDICATORS;
}

// Time advances before the expiry test. The dwells grow even while nothing is aimed at, which does
// no harm because trackTargets zeroes them on a new target.
void HudHealthBar::render(std::uint32_t frameTimeMs) {
  firstDwell += frameTimeMs;
  secondDwell += frameTimeMs;
  clock += frameTimeMs;
  for (const Indicator& i : indicators)
    if (i.handle != 0 && i.expiry > clock) drawTarget(i.handle);
}

// Projects the target's centre and a second point one bounding radius to the side; their distance
// on screen sizes the brackets. It uses the player and centre that update stored last.
void HudHealthBar::drawTarget(std::uint32_t handle) {
  CGameObject* object = hudHealthBarAcquireObject(handle);
  if (!object || !frame) return;
  Vector3 P;
  object->GetCurrentPosition(P);
  const float distance = (P - centre).length();
  const std::int32_t maximum = maximumHealthOf(object);
  if (maximum <= 0) return;
  const float fraction = static_cast<float>(object->d_health) / static_cast<float>(maximum);
  // A target with no health left gets no indicator, even if its time has not run out.
  if (fraction <= 0.0f) return;

  CGlobal* proj = getProjData();
  CGameLogic* logic = proj->getGameLogic();
  Vector3 v(1.0f, 0.0f, 0.0f);
  // The range check guards the array index, since playerId is copied from the machine; without a
  // valid player the default direction is used.
  if (logic && playerId >= 0 && playerId < static_cast<std::int32_t>(CGameLogic::MAX_PLAYERS))
    logic->players[playerId].cameraRig.getViewDirection(&v);
  // The view direction turned a quarter in the x-y plane: (0, 1, 0) becomes (1, 0, 0). A point
  // moved along it shifts across the view, so the full radius shows on screen.
  Vector3 side(v.y, -v.x, 0.0f);
  side.normalise();

  float r = 0.0f;
  Vector3 anchor = P;
  // The anchor is the shape's own centre if it has one, else the position plus the shape's offset.
  // An object without a shape keeps its position and a radius of 0.
  if (CCollisionObject* shape = object->d_pCollisionObject) {
    shape->getBoundingRadius(&r);
    Vector3 offset;
    shape->getOffset(&offset);
    anchor = P + offset;
    Vector3 worldCentre;
    if (shape->getCentre(&worldCentre)) anchor = worldCentre;
  }
  Vector3 S1, S2;
  WorldToScreen(anchor, &S1);
  WorldToScreen(anchor + side * r, &S2);

  // Two players side by side on a picture that fills its viewport: the projection is the full
  // screen's, so move the points into this HUD's half.
  if (proj->aspectCode == 6 && logic && logic->numPlayers == 2) {
    const float W = static_cast<float>(frame->width);
    // For W = 640, split 0 maps x from 0..640 to 160..480, leaving 320 in place; any other split
    // maps 320..640 to 0..640, so 480 becomes 320. Adding the same amount to both points keeps
    // their distance, and so the bracket size, unchanged.
    const float a = feLink().TwoPlayerSplit == 0 ? 0.5f * W * (1.0f - (S1.x + 0.5f * W) / W) : S1.x - W;
    S1.x += a;
    S2.x += a;
  }
  const float screenWidth = static_cast<float>(D3DCore.GetScreenWidth());
  const float screenHeight = static_cast<float>(D3DCore.GetScreenHeight());
  float w = (S2 - S1).length();
  // Keeps the size above zero when both points fall together, as they do for a radius of 0.
  if (w < 0.015625f / screenWidth) w = 0.015625f / screenWidth;
  // Written as negated comparisons so that a NaN coordinate is rejected too. The test follows the
  // split shift, so it judges the moved point.
  if (!(S1.z < 1.0f) || !(S1.y > 0.0f && S1.y < screenHeight) || !(S1.x > 0.0f && S1.x < screenWidth)) return;
  // Twice the projected radius, so width and height span the target's bounding sphere.
  drawIndicator(S1, fraction, 0xFFFFFFFF, 2.0f * frame->getScale() * frame->widthFactor * w,
                2.0f * frame->heightFactor * w, distance, object->d_team);
}

// Sizes are measured on the set starting at sprite 0 even when team 0's set is drawn, so both sets
// need matching dimensions. For the fill, a sprite 40 high at fraction 0.25 starts 30 lower and is
// drawn 10 high, which leaves its bottom edge in place.
void HudHealthBar::drawIndicator(const Vector3& S, float fraction, std::uint32_t colour, float width, float height,
                                 float distance, std::int32_t team) {
  const HudFrame& f = *frame;
  const std::int32_t b = team == 0 ? TEAM0_SPRITES : 0;
  // Brackets stand a quarter of the size either side of the middle: a width of 80 leaves an
  // opening of 40 between them.
  const float qw = width / 4.0f, qh = height / 4.0f;
  const float screenWidth = static_cast<float>(D3DCore.GetScreenWidth());
  const float screenHeight = static_cast<float>(D3DCore.GetScreenHeight());
  // The screen position as a fraction, mapped into the HUD's area: x 320 of 640 in a HUD with
  // origin 320 and width 320 lands at 480. Xd below uses the size factor instead and agrees when
  // the width equals widthFactor times the screen width.
  const float X = f.toPixelX(S.x / screenWidth), Y = f.toPixelY(S.y / screenHeight);
  const float Xd = static_cast<float>(f.originX) + f.widthFactor * S.x;
  const float Yd = static_cast<float>(f.originY) + f.heightFactor * S.y;
  const float w0 = f.glyphWidth(healthPage, 0), h0 = f.glyphHeight(healthPage, 0);

  MatCore.BeginOverlay(additivePage);
  // The right-hand brackets mirror the left-hand ones about the target, in the HUD's own
  // pixels, so they stay around it in every split of the screen.
  hudDrawSprite(f, b + 0, X - qw - w0, Y - qh - h0, f.scaledWidth(1.0f), f.scaledHeight(1.0f), colour);
  hudDrawSprite(f, b + 2, X - qw - w0, Y + qh, f.scaledWidth(1.0f), f.scaledHeight(1.0f), colour);
  hudDrawSprite(f, b + 1, X + qw, Y - h0 - qh, f.scaledWidth(1.0f), f.scaledHeight(1.0f), colour);
  hudDrawSprite(f, b + 3, X + qw, Y + qh, f.scaledWidth(1.0f), f.scaledHeight(1.0f), colour);

  const float barX = X + qw + f.glyphWidth(healthPage, 3);
  const float yb = Y + qw + f.glyphHeight(healthPage, 3) - f.glyphHeight(healthPage, 4);
  hudDrawSprite(f, b + 4, barX + f.scaledWidth(3.0f), yb, f.scaledWidth(1.0f), f.scaledHeight(1.0f), BAR_BACKGROUND);
  // The fill grows upwards from the bar's bottom.
  hudDrawSprite(f, b + 5, barX + f.scaledWidth(9.0f),
                yb + f.glyphHeight(healthPage, 5) * (1.0f - fraction) + f.scaledHeight(6.0f), f.scaledWidth(1.0f),
                f.scaledHeight(fraction), 0xFFFFFFFF);
  MatCore.EndOverlay();

  MatCore.BeginOverlay(distanceFont);
  char text[32];
  formatHealthBarDistance(distance, text, sizeof text);
  // Truncated to whole pixels, as hudDrawSprite does for the sprites.
  MatCore.DrawOverlayText(text, std::trunc(Xd - qw - f.glyphWidth(healthPage, 1)),
                          std::trunc(Yd + qw + f.glyphHeight(healthPage, 1) + f.scaledHeight(1.0f)),
                          f.scaledWidth(1.0f), f.scaledHeight(1.0f),
                          f.applyOpacity(team == 0 ? TEAM0_TEXT : OTHER_TEXT));
  MatCore.EndOverlay();
}
