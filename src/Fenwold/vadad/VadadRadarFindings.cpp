// The radar's findings for the machine's own step (see the header).
#include "Fenwold/vadad/VadadRadarFindings.h"

#include "Fenwold/vadad/VadadRadarList.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/Component.h"
#include "ai/GenericStaticObject.h"
#include "global/WorldObjectBuffer.h"
#include "utility/blockFile.h"
#include "weapons/ElementDrawData.h"
#include "weapons/WeaponElement.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr std::uint32_t FIRED_ELEMENT_TYPE = 0x1000004;
// Shots of this team are the enemy's to every player machine.
constexpr std::int32_t HOSTILE_TEAM = 0;

// Gives null for a zero handle, a missing object manager, a failed lookup or a resource of another
// kind. The resource type test is what permits the static_cast, so it must stay ahead of it.
CGameObject* radarFindingsAcquireGameObject(std::uint32_t handle) {
  CResource* resource = nullptr;
  if (!handle || !theObjectManager || !theObjectManager->acquireResource(handle, &resource) || !resource)
    return nullptr;
  return resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT ? static_cast<CGameObject*>(resource)
                                                                            : nullptr;
}

// Projects p onto the line through a and b, then clamps to the segment's ends. With a = (0,0,0), b
// = (10,0,0) and p = (13,4,0), t is 130 / 100 = 1.3, cut to 1, and the result is 9 + 16 = 25. A
// segment of no length takes t = 0, which avoids dividing by zero and measures from a.
float segmentApproachSquared(const Vector3& a, const Vector3& b, const Vector3& p) {
  const Vector3 ab = b - a;
  const float length = ab.lengthSquared();
  float t = length > 0.0f ? (p - a).dot(ab) / length : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return (a + ab * t - p).lengthSquared();
}

}  // namespace

float closestApproachSquared(const TFlightSpan& span, const Vector3& point) {
  return std::min(segmentApproachSquared(span.from, span.at, point), segmentApproachSquared(span.at, span.to, point));
}

// On true, out is always filled: it starts as three copies of the position, and later steps only
// widen it. On false, out is untouched.
bool flightSpanOf(CGameObject* object, float stepSeconds, TFlightSpan* out) {
  Vector3 at;
  if (!object || !object->GetCurrentPosition(at)) return false;
  *out = TFlightSpan{at, at, at};
  auto* element = object->GetType() == FIRED_ELEMENT_TYPE ? dynamic_cast<WeaponElement*>(object) : nullptr;
  const ElementDrawData* d = element ? element->getDrawData() : nullptr;
  if (!d) return true;
  out->from = d->previousPosition;
  // A shot that has struck or run out moves no further.
  if (d->stopped || d->expired) return true;
  Vector3 heading = d->direction;
  const float length = heading.length();
  // Written as a negated comparison so that a NaN length is turned away along with zero; to then
  // stays at the current position.
  if (!(length > 0.0f) || !std::isfinite(d->speed) || !std::isfinite(stepSeconds)) return true;
  // Dividing by length makes the heading's own size irrelevant. A heading of (0,3,4) at speed 100
  // over 0.1 seconds moves 10 units, by (0,6,8).
  out->to = at + heading * (d->speed * stepSeconds / length);
  return true;
}

// A handle without a track keeps the start that came in with the span, so a missile's first step
// relies on flightSpanOf alone.
TFlightSpan CMissileTracks::follow(std::uint32_t handle, const TFlightSpan& span) {
  TFlightSpan followed = span;
  for (TTrack& t : tracks) {
    if (t.handle != handle) continue;
    // The old point must be read before the next line overwrites it.
    followed.from = t.at;
    t.at = span.at;
    t.seen = true;
    return followed;
  }
  tracks.push_back(TTrack{handle, span.at, true});
  return followed;
}

// Must run once after the step's follow calls. Clearing the marks makes each track earn its place
// again: one followed in step 1 but not in step 2 goes at the end of step 2.
void CMissileTracks::endStep() {
  std::erase_if(tracks, [](const TTrack& t) { return !t.seen; });
  for (TTrack& t : tracks) t.seen = false;
}

void CMissileTracks::onObjectReleased(std::uint32_t handle) {
  std::erase_if(tracks, [handle](const TTrack& t) { return t.handle == handle; });
}

// The reach is zeroed first, so every failing return leaves the warning off, even after an earlier
// successful read.
bool CVadadRadarFindings::readSettings(const char* hudSettingsFile) {
  missileCloseRadiusSquared = 0.0f;
  CBlock* raw = nullptr;
  if (!hudSettingsFile || !loadFirstBlock(hudSettingsFile, &raw, MAX_BLOCK_NESTING) || !raw) return false;
  std::unique_ptr<CBlock> first(raw);
  CBlock* radar = nullptr;
  float radius = 0.0f;
  if (!first->findSubBlock("Radar", &radar) || !radar->parseFloat("RadarMissileCloseRadius", &radius)) return false;
  // A reach that is not a number or is too wide to square would warn of nothing or of
  // everything: the warning stays off.
  const float squared = (2.0f * radius) * (2.0f * radius);
  if (!std::isfinite(squared)) return false;
  // A radius of 50 is kept as 100 x 100 = 10000, ready to compare with squared distances.
  missileCloseRadiusSquared = squared;
  return true;
}

// contactsFor also demands that the shot is enabled, radar-visible and has health above zero.
bool CVadadRadarFindings::isHostileMissile(CGameObject* object) {
  return object && object->GetType() == FIRED_ELEMENT_TYPE && object->d_team == HOSTILE_TEAM &&
         CVadadRadarList::contactsFor(object) > 0;
}

bool CVadadRadarFindings::isReEnergiserFor(CGameObject* object, std::int32_t ownerTeam) {
  auto* station = dynamic_cast<CGenericStaticObject*>(object);
  return station && station->regeneratesTeam(ownerTeam);
}

bool CVadadRadarFindings::isAmmunitionSource(CGameObject* object) {
  if (!object || object->GetType() != CGenericStaticObject::TYPE_ID) return false;
  auto* component = dynamic_cast<CComponent*>(object);
  return component && component->givesAmmoOnDeath();
}

// Writes at for any hostile missile with a position, even when the answer is false. A missile
// exactly at the reach does not count as close.
bool CVadadRadarFindings::closesIn(std::uint32_t handle, const Vector3& centre, float stepSeconds, Vector3* at) {
  CGameObject* object = radarFindingsAcquireGameObject(handle);
  TFlightSpan span;
  if (!isHostileMissile(object) || !flightSpanOf(object, stepSeconds, &span)) return false;
  *at = span.at;
  span = tracks.follow(handle, span);
  return closestApproachSquared(span, centre) < missileCloseRadiusSquared;
}

TVadadRadarFindings CVadadRadarFindings::find(const CVadadRadarList& contacts, const CWorldObjectBuffer& gathered,
                                              std::int32_t ownerTeam, const Vector3& centre,
                                              float stepSeconds) {
  TVadadRadarFindings found;
  for (std::int32_t i = 0; i < contacts.getCount(); ++i) {
    CGameObject* object = radarFindingsAcquireGameObject(contacts.getEntry(i).handle);
    Vector3 at;
    if (!object || !object->GetCurrentPosition(at)) continue;
    // The last re-energiser of the list is the one in view, as the disc draws them.
    if (isReEnergiserFor(object, ownerTeam))
      found.reEnergiser = object->getResourceHandle();
    else if (isAmmunitionSource(object))
      found.ammunitionSource = true;
  }
  if (missileCloseRadiusSquared > 0.0f) {
    // Every missile is followed, even once one warns, so each keeps its track for the next step.
    TWorldObjectEntry entry;
    for (std::int32_t i = 0; gathered.getEntry(i, &entry); ++i) {
      Vector3 at;
      // closesIn has to stand first: were found.missileClose tested before it, short-circuiting
      // would skip the tracking of later missiles.
      if (!closesIn(entry.handle, centre, stepSeconds, &at) || found.missileClose) continue;
      found.missileClose = true;
      found.closingMissileAt = at;
    }
  }
  // Runs with the warning off too, which drops tracks left from when it was on.
  tracks.endStep();
  return found;
}
