#pragma once
// ===========================================================================================
// What the player machine's radar tells the machine itself, worked out in the machine's own
// logic step: a hostile missile closing in (the missile warning), the re-energiser in view
// and whether an ammunition source is on the radar. The HUD only shows these; nothing a draw
// does can change them, so a pass not drawn (skipped frames, a hidden HUD, a headless replay)
// leaves the logic where a drawn one would.
//
// A missile is judged by the stretch of flight around this step, not by one sampled point:
// where the machine's last step saw it, where it is and where one more step takes it. A fast
// missile crosses the warning radius between two steps, strikes before the next one, or is
// put down at a contact point on the machine's far side, and still warns.
//
//   CVadadRadarFindings findings;
//   findings.readSettings("data\\hudii\\hud.ini");                // machine set-up
//   TVadadRadarFindings f = findings.find(radarList, buffer, ownerTeam, centre, stepSeconds);  // each step
// ===========================================================================================
#include "GameManagement/ReleaseWatcher.h"
#include "utility/vectormath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CGameObject;
class CVadadRadarList;
class CWorldObjectBuffer;

struct TVadadRadarFindings {
  bool missileClose = false;
  Vector3 closingMissileAt;  // where the first missile that closes in is, while one does
  std::uint32_t reEnergiser = 0;  // 0: none in view
  bool ammunitionSource = false;
};

// A fired element's flight around one logic step: from where it was before its last move,
// through where it is, to where its next move takes it (at if it moves no more).
struct TFlightSpan {
  Vector3 from, at, to;
};

// The smallest squared distance between point and the span's two segments.
float closestApproachSquared(const TFlightSpan& span, const Vector3& point);
// The span of a fired element of the weapons code; an object without flight state (any
// other object of its type) spans only its current position. False when it has no position.
bool flightSpanOf(CGameObject* object, float stepSeconds, TFlightSpan* out);

// Where each missile was last seen, step to step: a missile's span reaches back to that
// point, whatever the weapons code did to it in between (a strike puts the missile at its
// contact point and its previous position with it). A track ends with its missile: the
// missile's handle, once released, names the next object made in its slot, which must not
// reach back to where the last one struck.
class CMissileTracks : public CReleaseWatcher {
 public:
  // The span with its start moved back to where the missile was seen last step, if it was;
  // notes where it is now.
  TFlightSpan follow(std::uint32_t handle, const TFlightSpan& span);
  // Forgets the missiles not followed since the last call: gone or out of reach.
  void endStep();
  std::size_t size() const { return tracks.size(); }
  void onObjectReleased(std::uint32_t handle) override;

 private:
  struct TTrack {
    std::uint32_t handle = 0;
    Vector3 at;
    bool seen = false;
  };
  std::vector<TTrack> tracks;
};

class CVadadRadarFindings {
 public:
  // The HUD settings' Radar block gives the warning's reach: RadarMissileCloseRadius, the
  // warning firing within twice that. A file or key missing leaves the warning off (the HUD
  // reports the file).
  bool readSettings(const char* hudSettingsFile);
  void setMissileCloseRadius(float radius) { missileCloseRadiusSquared = (2.0f * radius) * (2.0f * radius); }
  float getMissileCloseRadiusSquared() const { return missileCloseRadiusSquared; }

  // The findings for a machine of ownerTeam whose centre is centre. The re-energiser and the
  // ammunition source come from the radar's contacts (what the player sees on the disc); the
  // missiles from the world objects gathered this step, so the radar list's lag of a step
  // never hides a missile that lives only a step or two in reach. The gathering holds every
  // live missile the landscape tree has filed around the machine, so no missile is looked up
  // beyond it.
  TVadadRadarFindings find(const CVadadRadarList& contacts, const CWorldObjectBuffer& gathered,
                           std::int32_t ownerTeam, const Vector3& centre, float stepSeconds);

  // The objects each finding is about, as the radar sorts them.
  static bool isHostileMissile(CGameObject* object);
  static bool isReEnergiserFor(CGameObject* object, std::int32_t ownerTeam);
  static bool isAmmunitionSource(CGameObject* object);

 private:
  // Follows the missile of this handle; whether its span passes within the reach of centre
  // (then at is where the missile is).
  bool closesIn(std::uint32_t handle, const Vector3& centre, float stepSeconds, Vector3* at);

  float missileCloseRadiusSquared = 0.0f;
  CMissileTracks tracks;
};
