#pragma once
// ===========================================================================================
// HudRadar: the HUD's radar, a small tilted 3D disc drawn in a viewport of its own at the top
// of the HUD. Every radar contact of the player machine stands on it as a coloured icon on a
// stem above or below the disc, heading-up: the machine's front always points up the disc.
// Contacts beyond the disc's reach sit on its rim, dark and flattened.
//
// What the machine acts on (a hostile missile closing in, the re-energiser in view, an
// ammunition source on the radar) the machine's own logic step finds; the radar reads it
// with the contacts and never hands anything back, so a frame not drawn changes nothing.
//
//   radar.init(&frame);  radar.readSettings(firstBlockOfHudIni);   // level load
//   radar.update(machine);                                         // every drawn frame
//   radar.render(dt);                     // inside the HUD's radar pass, in its viewport
// ===========================================================================================
#include "Fenwold/hud/HudElement.h"
#include "Fenwold/hud/HudPulse.h"
#include "MatCore8/HWBaseObject.h"
#include "utility/vectormath.h"

#include <cstdint>
#include <vector>

class CBlock;
class CGameObject;
class CModelInst;

class HudRadar : public HudElement {
 public:
  static constexpr std::int32_t MAX_CONTACTS = 500;
  // The disc's tilt toward the viewer, radians (36 degrees).
  static constexpr float TILT = 0.6283185f;

  // Icon classes.
  enum : std::int32_t {
    CLASS_NONE = 0,
    CLASS_VEHICLE = 1,
    CLASS_REENERGISER = 2,
    CLASS_OTHER = 3,
    CLASS_PICKUP = 5,
    CLASS_HOSTILE_SHOT = 6,
    CLASS_INFANTRY = 7,
  };

  void init(HudFrame* owner) override;
  void render(std::uint32_t frameTimeMs) override;
  void update(AnimalVadad* machine) override;
  void free() override;
  // The Radar sub-block's keys, read in order up to the first missing one; false then.
  bool readSettings(CBlock* first);
  void reset() { pulse.reset(); }
  // The radar always draws in the HUD's radar pass.
  bool drawsInPass() const { return true; }

  // The icon class of an object for this radar's machine (0 to 7).
  std::int32_t classify(CGameObject* object) const;
  // The icon colour of a team, halved when dark.
  static std::uint32_t teamColour(std::int32_t team, bool dark);

  struct TContact {
    std::uint32_t handle = 0;
    std::int32_t squaredDistance = 0;
  };
  TContact contacts[MAX_CONTACTS];
  std::int32_t entryCount = 0;
  CModelInst* ring = nullptr;
  CModelInst* wedge = nullptr;
  CModelInst* grid = nullptr;
  std::uint32_t ringHandle = 0, wedgeHandle = 0, gridHandle = 0;
  float yaw = 0.0f;
  float gridRadius = 0.0f;
  std::int32_t closeRangeDistance = 1000;
  // Neutral until hud.ini is read: no height exaggeration, no missile reach. The reach is read
  // here with the rest of the block so a damaged file is reported; the warning itself is the
  // machine's.
  float heightModifier = 1.0f;
  float missileCloseRadiusSquared = 0.0f;
  std::uint32_t ownerHandle = 0;
  Vector3 centre{0.0f, 0.0f, 0.0f};
  CHudPulse pulse;
  std::int32_t iconPage = -1;
  Matrix3x3 gridTextureMatrix;
  bool overlayNotBegun = true, overlayBegun = false;
  // The machine's findings as the last update read them.
  bool missileClose = false;
  std::uint32_t reEnergiser = 0;
  bool ammunitionSource = false;

 private:
  // One contact's place on the disc (model units) and whether it lies inside the disc.
  struct TPlacement {
    CGameObject* object = nullptr;
    Vector3 position;
    std::int32_t squaredDistance = 0;
    bool inside = false;
    bool flashing = false;
  };
  // rim: 0 never held on the rim, 1 held at or beyond the radius, 2 held beyond it.
  bool place(std::uint32_t handle, std::int32_t rim, TPlacement* out) const;
  void drawPass();
  void drawIcon(const TPlacement& p, bool dark);
  void releaseModels();

  std::vector<std::uint32_t> m_inside, m_special;
};
