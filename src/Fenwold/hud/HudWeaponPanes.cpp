// The weapon panes' pages, per-frame records, banner and carousel bookkeeping (see the
// header); the drawing is in HudWeaponPanesDraw.cpp.
#include "Fenwold/hud/HudWeaponPanes.h"

#include "Fenwold/hud/HudFrame.h"
#include "Fenwold/hud/HudMachineLink.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/HudOverlayPage.h"
#include "Fenwold/hud/HudTargetCursors.h"
#include "Fenwold/vadad/weapons/VadadWeaponList.h"
#include "MatCore8/MatCore.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "weapons/WeaponDesc.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// update and render share the work. update copies the machine's weapons into the walker and jet
// records and, when the machine changes form, posts a switch request with the selected weapon's
// index. render carries the request out by changing the shown list and rebuilding the ring of
// visible weapons through select, then eases the scroll and the banner and draws the shown list's
// records. The list on screen can therefore lag behind the machine's form until the next render.
constexpr std::int32_t HUD_WEAPON_PANES_MOVE_JET = 3;
constexpr std::int32_t TRANSFORMING_TO_JET = 1;
constexpr std::uint32_t BANNER_MS = 3000;

// A null source gives an empty string, and longer text is cut to fit with its terminator. The cast
// to unsigned char is needed because toupper is undefined for negative values.
void upperCopy(const char* from, char* to, std::size_t capacity) {
  std::size_t i = 0;
  for (; from && from[i] && i + 1 < capacity; ++i)
    to[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(from[i])));
  to[i] = '\0';
}

// Keeps every loop over a list inside the record tables. A missing list counts as 0, so the loops
// never touch its pointer.
std::int32_t listCount(const CVadadWeaponList* list) {
  return list ? std::clamp(list->count, 0, HudWeaponPanes::TOTAL_WEAPON_DATA_SIZE) : 0;
}

}  // namespace

void HudWeaponPanes::init(HudFrame* owner) {
  HudElement::init(owner);
  const bool multiplayer = hudIsMultiplayerGame();
  cursorPage = loadHudOverlayPage("data\\hudii", "hud1.tga", "pips.mtl", "cursor.txt", nullptr);
  largeIconPage = loadHudPage(multiplayer ? "data\\hudII\\weaponiconslarge_mp.tga" : "data\\hudII\\weaponiconslarge.tga",
                              "data\\hudii\\pips.mtl", "data\\HUDII\\weaponiconslarge.txt", false);
  digitsPage = loadHudPage(multiplayer ? "data\\hudII\\fonts\\reserve23_mp.tga" : "data\\hudII\\fonts\\reserve23.tga",
                           "data\\hudii\\fonts\\font.mtl", "data\\HUDii\\fonts\\reserve23.txt", true);
  const char* small = multiplayer ? "data\\hudII\\fonts\\reserve12_mp.tga" : "data\\hudII\\fonts\\reserve12.tga";
  infoFontPage = loadHudPage(small, "data\\hudii\\fonts\\font.mtl", "data\\HUDii\\fonts\\reserve12.txt", true);
  nameFontPage = loadHudPage(small, "data\\hudii\\fonts\\font.mtl", "data\\HUDii\\fonts\\reserve12.txt", true);
  spacing = frame->scaledHeight(44.0f);
  for (PaneRecord* table : {mechRecords, jetRecords})
    for (std::int32_t i = 0; i < TOTAL_WEAPON_DATA_SIZE; ++i) table[i] = PaneRecord{};
  current = PaneRecord{};
  totalWeapons = mechCount = jetCount = 0;
  lastSelected = 0;
  scrollCurrent = scrollTarget = scrollPrevious = scrollAccumulated = scrollOffset = 0.0f;
  scrollRate = 3.0f;
  scrollSnap = 0.001f;
  ringCentre = 0;
  std::fill(std::begin(ring), std::end(ring), 0);
  machineMode = 0;
  // 0 stands for the walker branch of update and 3 for the jet branch. Starting at 0 with the
  // walker list shown means that a machine that begins as a jet posts a switch on its first
  // update.
  lastPath = 0;
  // Not 0, so a first update with the machine at rest looks like the end of a transformation and
  // shows the banner.
  previousTransformState = 1;
  // The lists are not known yet here, so the first update builds the ring.
  firstUpdate = true;
  shownList = SHOWN_MECH;
  switchRequest = 0;
  switchIndex = 0;
  bannerVisible = false;
  bannerTimer = 0;
  bannerTargetAlpha = bannerAlpha = 0.0f;
  bannerRate = 8.0f;
  bannerSnap = 0.001f;
  weaponName[0] = infoText[0] = '\0';
}

void HudWeaponPanes::free() {
  for (std::int32_t* page : {&cursorPage, &largeIconPage, &digitsPage, &infoFontPage, &nameFontPage}) {
    if (*page >= 0) MatCore.FreeOverlayPage(*page);
    *page = -1;
  }
  bannerVisible = false;
}

// Restarts the display time even if the banner already shows. Only the target alpha is set; render
// eases the real one up to it.
void HudWeaponPanes::showBanner() {
  bannerVisible = true;
  bannerTimer = 0;
  bannerTargetAlpha = 255.0f;
}

// Capacity covers all magazines: 30 shots in each of 4 gives 120. With unlimited magazines it is
// set equal to the shots left. The weapon must not be null; fillRecord checks that.
float HudWeaponPanes::ammoReadout(Weapon* weapon, std::int32_t* capacity) {
  std::int32_t shots = 0, size = 0, magazines = 0;
  weapon->getShotsLeftForDisplay(&shots);
  weapon->getShotsPerMagazineForDisplay(&size);
  weapon->getTotalMagazines(&magazines);
  *capacity = magazines == UNLIMITED_MAGAZINES ? shots : size * magazines;
  return static_cast<float>(shots);
}

// A null weapon leaves the record as it was. Without withAmmo only the icon changes, and the
// earlier shots and capacity stay.
void HudWeaponPanes::fillRecord(WeaponDesc* weapon, PaneRecord* record, bool withAmmo) {
  if (!weapon) return;
  record->icon = weapon->uniqueWeaponIconID;
  if (withAmmo) record->shots = ammoReadout(weapon, &record->capacity);
}

void HudWeaponPanes::update(AnimalVadad* machine) {
  const HudLayout& layout = hudLayout();
  panelX = frame->toPixelX(layout.bottomCentreX);
  panelY = frame->toPixelY(layout.bottomCentreY) + frame->glyphHeight(cursorPage, 14) * 0.5f;
  bottomLeftX = frame->toPixelX(layout.bottomLeftX);
  bottomLeftY = frame->toPixelY(layout.bottomLeftY) + 2.0f * frame->glyphHeight(cursorPage, 12);
  HudMachineState m;
  hasMachine = readHudMachine(machine, &m);
  // The panel positions above are refreshed even without a machine. The records keep their last
  // contents, and render draws nothing while hasMachine is false.
  if (!hasMachine) return;
  const HudWeaponState& w = m.weapons;
  mechCount = listCount(w.mech);
  jetCount = listCount(w.jet);
  totalWeapons = mechCount + jetCount;
  machineMode = m.moveMode;

  // The jet list is used as soon as the change to jet begins, before the move mode follows.
  const bool useJet = m.moveMode == HUD_WEAPON_PANES_MOVE_JET || m.transformState == TRANSFORMING_TO_JET;
  std::int32_t sel = -1;
  const CVadadWeaponList* used = useJet ? w.jet : w.mech;
  if (!useJet) {
    for (std::int32_t i = 0; i < mechCount; ++i) {
      PaneRecord& r = mechRecords[i];
      fillRecord(w.mech->weapons[i], &r, false);
      r.selected = false;
      if (i == w.mech->current) {
        // Only the selected walker weapon's ammunition is refreshed; the others keep theirs.
        fillRecord(w.mech->weapons[i], &r, true);
        r.selected = true;
        sel = i;
        // lastPath is still 3 only in the first walker update after a jet one, so the switch is
        // requested once for each change of form.
        if (lastPath == 3) {
          switchIndex = i;
          switchRequest = SWITCH_TO_MECH;
        }
      }
    }
    if (firstUpdate) buildRing(0, mechRecords, mechCount);
    lastPath = 0;
  } else {
    if (w.mech && w.mech->count >= TOTAL_WEAPON_DATA_SIZE)
      assertFailedMsg("Too many vadad weapons defined", "this->NumVadadWeapons< TOTAL_WEAPON_DATA_SIZE", __FILE__,
                      __LINE__);
    for (std::int32_t i = 0; i < jetCount; ++i) {
      PaneRecord& r = jetRecords[i];
      // Unlike the walker's, every jet weapon has its ammunition refreshed on each update.
      fillRecord(w.jet->weapons[i], &r, true);
      r.selected = false;
      if (i == w.jet->current) {
        r.selected = true;
        sel = i;
        if (lastPath == 0) {
          switchRequest = SWITCH_TO_JET;
          switchIndex = i;
        }
      }
    }
    if (firstUpdate) buildRing(0, jetRecords, jetCount);
    lastPath = 3;
  }
  firstUpdate = false;
  upperCopy(w.name, weaponName, sizeof weaponName);
  char shownBefore[sizeof infoText];
  std::memcpy(shownBefore, infoText, sizeof infoText);
  upperCopy(w.infoText, infoText, sizeof infoText);
  // A run's log says which weapon the HUD names, each time that changes.
  if (std::strcmp(shownBefore, infoText) != 0) trace("hud weapon %s", infoText);

  // With no current weapon, the current record keeps the last one's values.
  if (WeaponDesc* weapon = used ? used->currentWeapon() : nullptr) {
    fillRecord(weapon, &current, true);
    current.infinite = weapon->showInfiniteAmmo;
  }

  // The banner comes up when the selection differs from the one the ring was last centred on, or
  // when a transformation has just ended.
  if (lastSelected != sel || (previousTransformState != 0 && m.transformState == 0)) showBanner();
  // This has to follow the showBanner call: a pending switch then overrides the target it set, and
  // the banner fades while the lists change.
  if (bannerTimer > BANNER_MS || switchRequest == SWITCH_TO_JET || switchRequest == SWITCH_TO_MECH)
    bannerTargetAlpha = 0.0f;
  // The banner is hidden only after its alpha has nearly reached 0 on the 0 to 255 scale, so the
  // fade is seen to its end.
  if (bannerTimer > BANNER_MS && bannerAlpha < 0.1f) bannerVisible = false;
  previousTransformState = m.transformState;
}

// Clearing the scroll values makes the newly shown list appear in place instead of sliding from
// the old list's position.
void HudWeaponPanes::select(std::int32_t index, const PaneRecord* records, std::int32_t count) {
  lastSelected = ringCentre = index;
  scrollCurrent = scrollTarget = scrollPrevious = scrollAccumulated = 0.0f;
  buildRing(index, records, count);
}

// Fills the slots around the centre by walking outward and wrapping at the list's ends, with one
// more slot after the centre than before it. If NumUnselectedVisible were 2, index 0 of four
// weapons would give 2 3 0 1 2 3. Short lists repeat: a single weapon fills every slot.
void HudWeaponPanes::buildRing(std::int32_t index, const PaneRecord*, std::int32_t count) {
  static_assert(NumUnselectedVisible < TOTAL_WEAPON_DATA_SIZE);
  // An empty list has no weapon to wrap over: nothing of it is drawn.
  if (count <= 0) {
    std::fill(std::begin(ring), std::end(ring), 0);
    return;
  }
  if (index >= count || index >= TOTAL_WEAPON_DATA_SIZE)
    assertFailedMsg("selected weapon ID is greater than number of weapons",
                    "selected < (signed)TotalWeapons && selected < TOTAL_WEAPON_DATA_SIZE", __FILE__, __LINE__);
  // A selection outside the list centres its first weapon.
  if (index < 0 || index >= count) index = 0;
  const std::int32_t n = NumUnselectedVisible;
  ring[n] = index;
  for (std::int32_t j = n - 1, k = index; j >= 0; --j) ring[j] = k = (k == 0 ? count - 1 : k - 1);
  for (std::int32_t j = n + 1, k = index; j <= 2 * n + 1; ++j) ring[j] = k = (k == count - 1 ? 0 : k + 1);
}

void HudWeaponPanes::render(std::uint32_t frameTimeMs) {
  const float s = static_cast<float>(frameTimeMs) * 0.001f;
  scrollCurrent = hudApproach(scrollCurrent, scrollTarget, scrollRate, scrollSnap, s);
  if (bannerVisible) bannerTimer += frameTimeMs;
  // At a rate of 8, a 16 ms frame takes the alpha from 0 to about 32.6 on its way to 255.
  bannerAlpha = hudApproach(bannerAlpha, static_cast<float>(static_cast<std::int32_t>(bannerTargetAlpha)), bannerRate,
                            bannerSnap, s);
  if (shownList == SHOWN_JET) {
    if (switchRequest == SWITCH_TO_MECH) {
      shownList = SHOWN_MECH;
      // The request is left standing here. The next render finds the list already matching and
      // clears it; until then update holds the banner's target at 0.
      select(switchIndex, mechRecords, mechCount);
    } else if (switchRequest == SWITCH_TO_JET) {
      switchRequest = 0;
    }
  } else {
    if (switchRequest == SWITCH_TO_JET) {
      shownList = SHOWN_JET;
      select(switchIndex, jetRecords, jetCount);
    } else if (switchRequest == SWITCH_TO_MECH) {
      switchRequest = 0;
    }
  }
  // Switches and easing above go on without a machine; only the drawing needs one.
  if (!hasMachine) return;
  if (shownList == SHOWN_JET)
    drawPanes(frameTimeMs, jetRecords, jetCount);
  else
    drawPanes(frameTimeMs, mechRecords, mechCount);
}
