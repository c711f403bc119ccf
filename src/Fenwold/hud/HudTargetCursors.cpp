// The target cursors' pages, reset and per-frame state (see the header); the drawing is in
// HudTargetCursorsDraw.cpp.
#include "Fenwold/hud/HudTargetCursors.h"

#include "Fenwold/hud/HudFrame.h"
#include "Fenwold/hud/HudMachineLink.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/HudOverlayPage.h"
#include "Fenwold/vadad/weapons/VadadWeaponList.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/SceneCore.h"
#include "global/ProjectData.h"
#include "weapons/ElementTargeting.h"
#include "weapons/WeaponDesc.h"

#include <algorithm>

namespace {

constexpr std::int32_t MOVE_JET = 3;
constexpr std::int32_t HAND_TWIN = 3;

// The frame time comes in milliseconds, while the easing rates used with it work per second.
float stepSeconds() { return static_cast<float>(getProjData()->getFrameTime()) / 1000.0f; }

}  // namespace

// Team 1 is the friend, 0 and 3 to 6 are enemies; no target, team 2 and any other number stay
// neutral.
std::uint32_t HudTargetCursors::teamColour(CGameObject* target) {
  if (!target) return COLOUR_NEUTRAL;
  switch (target->d_team) {
    case 1: return COLOUR_FRIEND;
    case 0:
    case 3:
    case 4:
    case 5:
    case 6: return COLOUR_ENEMY;
    default: return COLOUR_NEUTRAL;
  }
}

void HudTargetCursors::init(HudFrame* owner) {
  HudElement::init(owner);
  shownX = static_cast<float>(frame->width) / 2.0f;
  shownY = static_cast<float>(frame->height) / 2.0f;
  shownDepth = 0.0f;
  const bool multiplayer = hudIsMultiplayerGame();
  cursorPage = loadHudOverlayPage("data\\hudii", "hud1.tga", "cursor.mtl", "cursor.txt", nullptr);
  chargePage = loadHudOverlayPage("data\\hudii", "hud1.tga", "charge_cursor.mtl", "cursor.txt", "charge.tga");
  secondariesPage = loadHudOverlayPage("data\\hudii", "hud1.tga", "secondaries.mtl", "cursor.txt", nullptr);
  labelFontPage = loadHudPage(multiplayer ? "data\\hudII\\fonts\\reserve12_mp.tga" : "data\\hudII\\fonts\\reserve12.tga",
                              "data\\hudii\\fonts\\font.mtl", "data\\HUDii\\fonts\\reserve12.txt", true);
  // Multiplayer loads no big target page; its -1 makes free pass over it.
  bigTargetPage =
      multiplayer ? -1 : loadHudOverlayPage("data\\hudii", "hud1.tga", "BigTarget.mtl", "cursor.txt", nullptr);
  ringAngle = 0.0f;
  playerIndex = 0;
  spreadRate = 3.0f;
  spreadEpsilon = 0.001f;
  for (HudCursorEntry& e : lockOn) {
    e.rate = 3.0f;
    e.epsilon = 0.001f;
  }
  for (HudCursorSet& s : sets) s.setup(0, static_cast<float>(frame->width));
  slowPulse.init(0, 300);
  fastPulse.init(0, 40);
  lockState = 0;
  charge = 1.0f;
  indicatorRate = 3.0f;
  indicatorEpsilon = 0.001f;
  aimTooHigh = 0;
}

// Works before init as well: without a frame the shown position is kept and the sets get a width
// of 0. The third set is left out because update clears it whenever the machine can be read.
void HudTargetCursors::reset() {
  slowPulse.reset();
  fastPulse.reset();
  if (frame) {
    shownX = static_cast<float>(frame->width) / 2.0f;
    shownY = static_cast<float>(frame->height) / 2.0f;
  }
  shownDepth = 0.0f;
  const float width = frame ? static_cast<float>(frame->width) : 0.0f;
  sets[0].setup(playerIndex, width);
  sets[1].setup(playerIndex, width);
}

void HudTargetCursors::free() {
  for (std::int32_t* page : {&cursorPage, &chargePage, &secondariesPage, &labelFontPage, &bigTargetPage}) {
    if (*page >= 0) MatCore.FreeOverlayPage(*page);
    *page = -1;
  }
}

void HudTargetCursors::update(AnimalVadad* machine) {
  // Cleared before the machine is read, so a failed read leaves no cursor flagged as visible from
  // the frame before.
  showMain = anyLockVisible = weaponLockVisible = chargeAllowed = false;
  HudMachineState m;
  if (!readHudMachine(machine, &m)) {
    // Nothing aims: no ring either.
    aimDepth = 1.0f;
    // The depth of 1 set above fails the aimDepth < 1 test that showMain needs.
    return;
  }
  playerIndex = m.playerIndex;
  indicatorTarget = m.aimIndicator ? 1.0f : -0.1f;
  roll = m.roll;
  const HudWeaponState& w = m.weapons;
  const CVadadWeaponList* list = m.moveMode == MOVE_JET ? w.jet : w.mech;
  WeaponDesc* weapon = list ? list->currentWeapon() : nullptr;
  aimTooHigh = m.aimTooHigh ? 1 : 0;

  // Without a weapon the cursor shows nothing locked, charged or aimed at.
  lockState = 0;
  charge = 1.0f;
  chargeFraction = 1.0f;
  // Emptied on each update and filled again only while the weapon reports a full lock, so targets
  // of a lost lock do not linger.
  sets[2].clear();
  if (weapon) {
    float remaining = 0.0f;
    std::uint32_t locked = 0;
    // The remaining charge is taken only if the weapon answers; otherwise the neutral 1 set above
    // stands.
    if (weapon->getLockState(&lockState, 0, &remaining, &locked)) charge = remaining;
    float fraction = 1.0f;
    if (weapon->getChargeFraction(&fraction)) chargeFraction = fraction;
    // A weapon that draws no lock-on cursor shows the neutral charge, whatever its lock state
    // returned.
    if (!weapon->drawLockOnCursor) charge = 1.0f;
    if (lockState == WeaponDesc::LOCK_LOCKED) {
      weaponLockVisible = weapon->drawLockOnCursor;
      WeaponElementDef* element = weapon->getElement(0);
      ElementTargeting* targeting = element ? element->getTargeting() : nullptr;
      const std::int32_t n = targeting ? targeting->getNumAimedAtObjects() : 0;
      for (std::int32_t k = 0; k < n; ++k) sets[2].add(targeting->getAimedAtObject(k));
      sets[2].carryOver();
    }
  }

  Vector3 aim;
  WorldToScreen(m.aimPosition, &aim);
  aimX = aim.x;
  aimY = aim.y;
  aimDepth = aim.z;

  std::uint32_t target = weapon ? weapon->currentTarget : 0;
  // With no target of its own, a twin pair falls back on the partner of the walker list's weapon,
  // so a lock held by the other hand still colours the cursor.
  if (!target && w.handMode == HAND_TWIN && w.mech && w.mech->twinPartner) target = w.mech->twinPartner->currentTarget;
  CResource* resource = nullptr;
  CGameObject* targeted = nullptr;
  // The handle may be stale or name something other than a game object; targeted then stays null
  // and the colour neutral.
  if (target && theObjectManager && theObjectManager->acquireResource(target, &resource) && resource &&
      resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT)
    targeted = static_cast<CGameObject*>(resource);
  targetColour = teamColour(targeted);

  chargeAllowed = weapon && !weapon->wideCursorMode && !aimTooHigh;
  showMain = aimDepth < 1.0f && !m.dead && !HudIsInhibited();
  float accuracy = 1.0f;
  if (weapon) weapon->getAccuracy(&accuracy);
  // Spread is the inverse of accuracy with a floor: 0.6 gives 0.4, while a perfect 1, or no weapon
  // at all, gives 0.15 so the cursor never closes fully.
  spreadTarget = std::max(0.15f, 1.0f - accuracy);

  WeaponDesc* secondary = m.moveMode == MOVE_JET ? w.jetSecondary : w.mechSecondary;
  // lockCount keeps the full number, while only the first MAX_AIMED_AT_OBJECTS are projected,
  // which keeps the index inside lockOn. Without a secondary it is 0 and the loop below never
  // touches the null pointer.
  lockCount = secondary ? secondary->getLockedTargetCount() : 0;
  const std::int32_t shown = std::min(lockCount, MAX_AIMED_AT_OBJECTS);
  for (std::int32_t i = 0; i < shown; ++i)
    if (projectCursorEntry(&lockOn[i], secondary->getAimedAtObject(i, 0), playerIndex, static_cast<float>(frame->width)))
      anyLockVisible = true;

  const float step = stepSeconds();
  // Eases each used slot toward half its target size by the frame's time step; slots with handle 0
  // are empty and skipped.
  for (HudCursorEntry& e : sets[2].entries)
    if (e.handle) e.size = hudApproach(e.size, e.targetSize / 2.0f, 3.0f, 0.001f, step);

  if (sets[1].update()) weaponLockVisible = true;
  // Both updates run into locals first, because calling them inside the || would skip the third
  // set whenever the first returned true.
  const bool set0 = sets[0].update();
  const bool set2 = sets[2].update();
  if (set0 || set2) anyLockVisible = true;
}
