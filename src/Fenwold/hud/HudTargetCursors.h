#pragma once
// ===========================================================================================
// HudTargetCursors: the HUD element that shows targets in the player's view: the main aiming
// cursor where the machine's torso aims, turned by the machine's roll, opened by the weapon's
// inaccuracy and closed in by its charge; pulsing bracket boxes around the objects the
// weapons lock on to or register with the HUD; the big-target ring, the charge gauge, the aim
// indicator and the too-high label.
//
// Three cursor sets track registered objects across frames: set 0 (the first HUD only) for a
// secondary trigger's targets, set 1 for every HUD's aimed-at objects, set 2 for the current
// weapon's locks, rebuilt each update with brackets that shrink onto newly locked objects.
//
//   cursors.init(&frame);                                   // level load
//   AddTargetCursorToAllHuds(handle);                       // the weapons, any time
//   cursors.update(machine);  cursors.render(dt);           // every drawn frame
// ===========================================================================================
#include "Fenwold/hud/HudElement.h"
#include "Fenwold/hud/HudPulse.h"
#include "weapons/WeaponLimits.h"

#include <cstdint>

class CGameObject;
class WeaponDesc;

constexpr std::int32_t MAX_SECONDARY_CURSORS = 10;


struct HudCursorEntry {
  // The object's centre in screen pixels; depth below 1 is in front of the camera.
  float x = 0.0f, y = 0.0f, depth = 0.0f;
  // The bracket's animated size, pixels.
  float size = 0.0f;
  float rate = 3.0f;
  float epsilon = 0.001f;
  // The object's projected diameter, pixels.
  float targetSize = 0.0f;
  std::uint8_t present = 0;
  std::uint32_t handle = 0;  // 0: free
};

// Projects an object into an entry as the player's camera sees it; true when in front.
// width is the HUD's width, for the two-player squeeze.
bool projectCursorEntry(HudCursorEntry* entry, std::uint32_t handle, std::int32_t playerIndex, float width);

class HudCursorSet {
 public:
  void setup(std::int32_t playerIndex, float width);
  // False for a handle already held, and (reported) when the set is full.
  bool add(std::uint32_t handle);
  bool remove(std::uint32_t handle);
  void clear();
  HudCursorEntry& getEntry(std::int32_t i);
  // Projects every held entry; an entry whose object is gone is freed. True when any is in
  // front of the camera.
  bool update();
  // Entries held last frame keep their animation; new ones start at half the set's width.
  void carryOver();

  HudCursorEntry entries[MAX_SECONDARY_CURSORS];
  HudCursorEntry previous[MAX_SECONDARY_CURSORS];
  std::int32_t playerIndex = 0;
  float width = 0.0f;
};

class HudTargetCursors : public HudElement {
 public:
  static constexpr std::uint32_t COLOUR_FRIEND = 0xFF89FFFFu;
  static constexpr std::uint32_t COLOUR_ENEMY = 0xFFFF0000u;
  static constexpr std::uint32_t COLOUR_NEUTRAL = 0x3FFFFFFFu;

  void init(HudFrame* owner) override;
  void render(std::uint32_t frameTimeMs) override;
  void update(AnimalVadad* machine) override;
  void free() override;
  void reset();
  // The load's warm-up: the parts only some weapons show (the charge gauge, which the jet's
  // weapons show and the walker's do not, slides its fill by a texture matrix: a program of
  // its own), drawn once at the frame's middle whatever the machine shows now, so that play
  // does not link their programs. What the cursors keep is left as it was.
  void warmUpDraw();

  // The main cursor's colour for a targeted object's team.
  static std::uint32_t teamColour(CGameObject* target);

  float ringAngle = 0.0f;
  HudCursorSet sets[3];
  HudCursorEntry lockOn[MAX_AIMED_AT_OBJECTS];
  CHudPulse slowPulse, fastPulse;
  std::int32_t lockCount = 0;
  bool showMain = false, anyLockVisible = false, weaponLockVisible = false, chargeAllowed = false;
  float aimX = 0.0f, aimY = 0.0f, aimDepth = 0.0f;
  float shownX = 0.0f, shownY = 0.0f, shownDepth = 0.0f;
  float spreadTarget = 0.0f, spread = 0.0f, spreadRate = 3.0f, spreadEpsilon = 0.001f;
  std::uint32_t targetColour = COLOUR_NEUTRAL;
  float roll = 0.0f;
  float chargeFraction = 1.0f;
  std::int32_t lockState = 0;
  float charge = 1.0f;
  std::int32_t playerIndex = 0;
  float indicator = 0.0f, indicatorRate = 3.0f, indicatorEpsilon = 0.001f, indicatorTarget = 0.0f;
  std::int32_t cursorPage = -1, chargePage = -1, secondariesPage = -1, labelFontPage = -1, bigTargetPage = -1;
  std::uint8_t aimTooHigh = 0;

 private:
  // Drawing (HudTargetCursorsDraw.cpp).
  void drawBrackets(std::uint32_t colour);
  void drawBox(const HudCursorEntry& e, float sx, float sy, std::uint32_t colour, bool second);
  void drawMainCursor();
  void drawAimIndicator(float X, float Y, std::uint32_t colour);
  void drawBigTargetRing();
  void drawChargeGauge();
  void drawTooHighLabel(std::uint32_t colour);
  std::uint32_t cornerColour() const;
  // The shown point halves its distance to the aim point.
  void followAim();
  float unit() const;
};

// The weapons' registrations with the HUDs (sets 0 and 1).
void AddTargetCursorToAllHuds(std::uint32_t handle);
void AddTargetCursorToMainHud(std::uint32_t handle);
void RemoveTargetCursorFromMainHud(std::uint32_t handle);
void RemoveTargetCursorFromAllHuds(std::uint32_t handle);

// value moved toward target by (target - value) x rate x seconds; it snaps to the target when
// it comes within epsilon or passes it.
float hudApproach(float value, float target, float rate, float epsilon, float seconds);
