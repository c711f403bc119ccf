#pragma once
// ===========================================================================================
// HudWeaponPanes: the HUD element that shows the player machine's weapons: a carousel of
// weapon icons under a panel at the bottom centre, each with a small ammunition bar and the
// selected weapon's name above, and at the bottom left a permanent readout of the current
// weapon's ammunition with a line of information text.
//
// The machine has a walker list and a jet list; the panes show the one that matches its
// mode and switch lists when it transforms. The carousel and name (the banner) appear when
// the selection changes or a transformation ends and fade out three seconds later; the
// carousel slides forward a whole slot per unit of scroll, never backwards. With
// QUARNEL_TRACE=1 each new information text is logged as "trace: hud weapon <text>".
//
//   panes.init(&frame);                          // level load
//   panes.update(machine);  panes.render(dt);    // every drawn frame
//   panes.showBanner();                          // a refused selection (HudShowWeaponBanner)
// ===========================================================================================
#include "Fenwold/hud/HudElement.h"

#include <cstdint>

class Weapon;
class WeaponDesc;

class HudWeaponPanes : public HudElement {
 public:
  static constexpr std::int32_t TOTAL_WEAPON_DATA_SIZE = 20;
  // Weapons shown on each side of the selected one.
  static constexpr std::int32_t NumUnselectedVisible = 1;
  static constexpr std::int32_t RING_SIZE = 2 * NumUnselectedVisible + 2;
  static constexpr std::int32_t UNLIMITED_MAGAZINES = 99999;
  static constexpr std::int32_t SWITCH_TO_JET = 2, SWITCH_TO_MECH = 3;
  static constexpr std::int32_t SHOWN_JET = 0, SHOWN_MECH = 1;

  struct PaneRecord {
    std::int32_t capacity = 1;
    float shots = 1.0f;
    std::int32_t icon = 0;
    bool selected = false;
    bool infinite = false;
  };

  void init(HudFrame* owner) override;
  void render(std::uint32_t frameTimeMs) override;
  void update(AnimalVadad* machine) override;
  void free() override;
  void showBanner();

  void setSwitchRequest(std::int32_t value) { switchRequest = value; }
  void select(std::int32_t index, const PaneRecord* records, std::int32_t count);
  void buildRing(std::int32_t index, const PaneRecord* records, std::int32_t count);
  // Shots left in the magazine as shown; capacity = magazine size x magazines, or the shots
  // when the magazines are unlimited.
  static float ammoReadout(Weapon* weapon, std::int32_t* capacity);

  PaneRecord mechRecords[TOTAL_WEAPON_DATA_SIZE];
  PaneRecord jetRecords[TOTAL_WEAPON_DATA_SIZE];
  PaneRecord current;
  std::int32_t totalWeapons = 0;
  std::int32_t mechCount = 0;
  std::int32_t jetCount = 0;
  std::int32_t lastSelected = 0;
  float panelX = 0.0f, panelY = 0.0f;
  float spacing = 0.0f;
  float scrollCurrent = 0.0f, scrollTarget = 0.0f;
  float scrollRate = 3.0f, scrollSnap = 0.001f;
  float scrollPrevious = 0.0f, scrollAccumulated = 0.0f;
  float scrollOffset = 0.0f;
  std::int32_t ringCentre = 0;
  std::int32_t ring[RING_SIZE] = {};
  std::int32_t machineMode = 0;
  std::int32_t lastPath = 0;
  std::int32_t previousTransformState = 1;
  bool firstUpdate = true;
  std::int32_t shownList = SHOWN_MECH;
  std::int32_t switchRequest = 0;
  std::int32_t switchIndex = 0;
  bool bannerVisible = false;
  std::uint32_t bannerTimer = 0;
  float bannerTargetAlpha = 0.0f, bannerAlpha = 0.0f;
  float bannerRate = 8.0f, bannerSnap = 0.001f;
  float bottomLeftX = 0.0f, bottomLeftY = 0.0f;
  char weaponName[256] = {};
  char infoText[256] = {};
  // Whether the last update had a machine: without one there are no weapons to show.
  bool hasMachine = false;
  std::int32_t cursorPage = -1, largeIconPage = -1, digitsPage = -1, infoFontPage = -1, nameFontPage = -1;

 private:
  static void fillRecord(WeaponDesc* weapon, PaneRecord* record, bool withAmmo);
  void drawPanes(std::uint32_t frameTimeMs, const PaneRecord* records, std::int32_t count);
  void drawPaneIcon(std::int32_t slot, const PaneRecord* records, std::uint32_t colour);
  void drawAmmoBar(std::int32_t slot, const PaneRecord* records, std::uint32_t colour);
  void drawCurrentAmmo(const PaneRecord& record, std::uint32_t colour);
  std::uint32_t slotColour(std::int32_t slot) const;
  float readoutTextX() const;
};
