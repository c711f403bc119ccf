// The player machine's weapon set: choosing a weapon (by the selection actions, by cycling,
// by the hand that goes with it), posting fire requests, and what the HUD, the camera and
// the motion object read.
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"

#include "Fenwold/hud/HudManager.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/weapons/MeleeWeapon.h"
#include "Fenwold/vadad/weapons/TwinWeaponAim.h"
#include "Fenwold/vadad/VadadControls.h"
#include "utility/Assert.h"
#include "weapons/WeaponDesc.h"

namespace {

// The selection actions, first to fourth primary.
constexpr std::int32_t SELECT_SLOTS[4] = {VC_SELECT_WEAPON_1, VC_SELECT_WEAPON_2, VC_SELECT_WEAPON_3,
                                          VC_SELECT_WEAPON_4};
// The front-end style whose walker reads no analog selection.
constexpr std::int32_t LINK_STYLE_NO_WALKER_ANALOG = 4;

}  // namespace

// A machine in transform state 1 counts as a jet already, even while its move mode is still 0 or
// 2, so selection goes to the plane list.
bool CVadadWeaponSet::mechSelectionMode(const TVadadWeaponPose& pose) const {
  return (pose.moveMode == 0 || pose.moveMode == 2) && pose.transformState != 1;
}

// Reads the list's next index, not its current one, so a choice shows before it is committed. An
// index outside the list, as with an empty one, gives null.
WeaponDesc* CVadadWeaponSet::selectedPlaneWeapon() const {
  const std::int32_t i = planeList.next;
  return i >= 0 && i < planeList.count ? planeList.weapons[i] : nullptr;
}

// Turns input into one index, applies it to the list of the present mode, and answers with a sound
// or the HUD banner. Without controls in the pose nothing happens.
void CVadadWeaponSet::selectWeaponByInput(const CInputMap& input) {
  TVadadWeaponPose pose;
  machine->readPose(&pose);
  if (!pose.controls) return;
  const CVadadControlRecord& c = *pose.controls;
  // Presses: later rules win, and the third and fourth actions select in swapped order.
  std::int32_t k = 0;
  bool pressed = false;
  // The call stands before the || so that every action is queried, even after one has been found
  // pressed. The first action needs no rule of its own below, since k starts at 0.
  for (std::int32_t slot : SELECT_SLOTS) pressed = c.pressed(input, slot) || pressed;
  if (c.pressed(input, VC_SELECT_WEAPON_2)) k = 1;
  if (c.pressed(input, VC_SELECT_WEAPON_3)) k = 3;
  if (c.pressed(input, VC_SELECT_WEAPON_4)) k = 2;
  bool analog = false;
  const bool jetOrChanging = pose.moveMode == 3 || pose.moveMode == 1;
  if (pose.linkControlStyle != LINK_STYLE_NO_WALKER_ANALOG || jetOrChanging) {
    // The last match wins here, so the order of the table is a priority: with the first and second
    // actions both pushed past 450, the first is checked last and index 0 is selected. A push also
    // replaces the index a press chose.
    const struct {
      std::int32_t slot, index;
    } pushes[4] = {{VC_SELECT_WEAPON_2, 1}, {VC_SELECT_WEAPON_4, 3}, {VC_SELECT_WEAPON_3, 2}, {VC_SELECT_WEAPON_1, 0}};
    for (const auto& p : pushes) {
      if (c.value(input, p.slot) > SELECTION_PUSH) {
        k = p.index;
        analog = true;
      }
    }
  }
  // An analog push selects once: the update holds the released flag down while it lasts.
  if (!pressed && !(analog && selectionReleased)) return;
  selectionReleased = 0;

  CVadadWeaponList& list = mechSelectionMode(pose) ? mechList : planeList;
  // The old index is kept so that choosing the weapon already selected succeeds without a sound.
  // Only a refused choice brings up the banner.
  const std::int32_t before = list.next;
  if (list.selectIndex(k)) {
    if (list.next != before) machine->playSound(SFX_SELECTED, pose.position);
  } else {
    HudShowWeaponBanner(pose.handle);
    machine->playSound(SFX_REFUSED, pose.position);
  }
  // The jet's choice is committed and applied at once, hand mode and published weapons included. A
  // choice in the walker's list only moves its next index here.
  if (&list == &planeList) {
    planeList.commitSelection();
    reselectCurrentWeapon();
  }
}

// Follows the same split as selectWeaponByInput, with the jet's choice committed at once, but
// plays the selection sound whether or not another weapon was found.
void CVadadWeaponSet::cycleWeapon() {
  TVadadWeaponPose pose;
  machine->readPose(&pose);
  if (mechSelectionMode(pose)) {
    mechList.selectNextWithAmmo();
  } else {
    planeList.selectNextWithAmmo();
    planeList.commitSelection();
    reselectCurrentWeapon();
  }
  machine->playSound(SFX_SELECTED, pose.position);
}

void CVadadWeaponSet::setHandMode(std::int32_t mode) {
  // Stored before the melee object is looked up, so the hand mode changes even when that lookup
  // fails.
  handMode = mode;
  MeleeWeapon* melee = nullptr;
  if (!acquireMeleeObject(meleeObject, &melee)) {
    ASSERT_TEXT(false, "ret");
    return;
  }
  // The melee weapon is live only while it is in hand.
  melee->active = mode == HAND_MELEE ? 1 : 0;
}

// Derives the hand mode from the walker list's current index: with current 2 and meleeIndex 2 the
// hand becomes HAND_MELEE. Move mode 3 gives HAND_GUNS, and other modes leave the hand as it was.
// The machine then receives the auto-aim settings and current weapons that match.
void CVadadWeaponSet::reselectCurrentWeapon() {
  TVadadWeaponPose pose;
  machine->readPose(&pose);
  if (pose.moveMode == 0 || pose.moveMode == 2) {
    std::int32_t mode = HAND_GUNS;
    if (mechList.current == mechList.meleeIndex) mode = HAND_MELEE;
    else if (mechList.current == mechList.twinIndex) mode = HAND_TWIN;
    setHandMode(mode);
  } else if (pose.moveMode == 3) {
    setHandMode(HAND_GUNS);
  }
  if (WeaponDesc* current = mechList.currentWeapon()) machine->setAutoAimParams(current->autoAim);
  publishCurrentWeapons();
}

void CVadadWeaponSet::stopPlaneWeaponEffects() {
  if (WeaponDesc* w = planeList.currentWeapon()) w->stopEffects();
}

// Only posts the request. There is a single slot, so a later request before the next update
// replaces this one.
void CVadadWeaponSet::requestPrimaryFire() { fireRequest = handMode == HAND_TWIN ? FIRE_TWIN : FIRE_PRIMARY; }

void CVadadWeaponSet::fireSecondary() {
  TVadadWeaponPose pose;
  machine->readPose(&pose);
  // Move mode 3 is tested first, so a jet fires its secondary even if the hand mode still says
  // melee. On other modes with the blade in hand, the same button swings it instead.
  if (pose.moveMode == 3 || handMode != HAND_MELEE) {
    secondaryFireRequest = 1;
    return;
  }
  MeleeWeapon* melee = nullptr;
  if (!acquireMeleeObject(meleeObject, &melee)) {
    ASSERT_TEXT(false, "ret");
    return;
  }
  // The press goes straight to the melee object, while the request tells this set's update; the
  // request also makes isIdle return false, which a secondary request does not.
  melee->press();
  fireRequest = FIRE_MELEE;
}

// The HUD names come from the walker's list unless the machine is a jet or changing to one;
// with the melee weapon in hand the walker shows its left-hand weapon's name.
const char* CVadadWeaponSet::getCurrentWeaponName() {
  TVadadWeaponPose pose;
  machine->readPose(&pose);
  if (pose.moveMode != 3 && pose.transformState != 1) {
    if (pose.moveMode == 0 && mechList.current == mechList.meleeIndex) return machine->leftHandWeaponName();
    WeaponDesc* w = mechList.currentWeapon();
    return w ? w->getWeaponName() : nullptr;
  }
  // The jet side names the selected weapon, which may not be committed yet, whereas the walker
  // side names the current one.
  WeaponDesc* w = selectedPlaneWeapon();
  return w ? w->getWeaponName() : nullptr;
}

// Makes the same choices as getCurrentWeaponName but returns abbreviations, except for the
// left-hand weapon, whose name is returned as it is there.
const char* CVadadWeaponSet::getCurrentWeaponInfoText() {
  TVadadWeaponPose pose;
  machine->readPose(&pose);
  if (pose.moveMode != 3 && pose.transformState != 1) {
    if (pose.moveMode == 0 && mechList.current == mechList.meleeIndex) return machine->leftHandWeaponName();
    WeaponDesc* w = mechList.currentWeapon();
    return w ? w->getWeaponNameAbbr() : nullptr;
  }
  WeaponDesc* w = selectedPlaneWeapon();
  return w ? w->getWeaponNameAbbr() : nullptr;
}

Weapon* CVadadWeaponSet::currentGun() const { return currentMechWeapon(); }

// The first 100 units of free aim are a dead zone; from there zoom grows in a straight line and
// reaches maxCameraZoom at 500. With a maximum of 2, a value of 300 gives 2 * 200 * 0.0025 = 1.
// Nothing clamps values above 500.
float CVadadWeaponSet::getCameraZoom() {
  TVadadWeaponPose pose;
  machine->readPose(&pose);
  if (!pose.controls || !pose.input) return 0.0f;
  const float v = pose.controls->value(*pose.input, VC_FREE_AIM);
  WeaponDesc* w = mechList.currentWeapon();
  if (v < 100.0f || !w) return 0.0f;
  return w->maxCameraZoom * (v - 100.0f) * 0.0025f;
}

// Computes the mounts and transforms from a freshly read pose, then passes them through
// setWeaponTransforms. A machine without a model is skipped.
void CVadadWeaponSet::drawGuns() {
  TVadadWeaponPose pose;
  machine->readPose(&pose);
  if (!pose.hasModel) return;
  Vector3 right, left;
  mountPoints(pose, &right, &left);
  TCascadedNode r, l;
  gunTransforms(pose, right, left, &r, &l);
  setWeaponTransforms(0.0f, r, l);
}

// The frame value is ignored. Modes other than 0 and 3 leave the weapons' transforms untouched.
void CVadadWeaponSet::setWeaponTransforms(float, const TCascadedNode& right, const TCascadedNode& left) {
  TVadadWeaponPose pose;
  machine->readPose(&pose);
  if (pose.moveMode == 3) {
    if (WeaponDesc* w = planeList.currentWeapon()) w->setTransform(right, right);
    if (planeSecondary) planeSecondary->setTransform(right, right);
  } else if (pose.moveMode == 0) {
    if (WeaponDesc* w = mechList.currentWeapon()) w->setTransform(right, right);
    // The left transform is used only by the twin partner, and only while the twin weapon is
    // current; everything else hangs on the right one.
    if (mechList.current == mechList.twinIndex && mechList.twinPartner) mechList.twinPartner->setTransform(left, left);
    if (mechSecondary) mechSecondary->setTransform(right, right);
  }
}
