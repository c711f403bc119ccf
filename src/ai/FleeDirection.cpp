#include "ai/FleeDirection.h"

#include "Fenwold/landscape/LandValidate.h"
#include "GameManagement/TreeInterface.h"
#include "ai/WorldMgr.h"

#include <algorithm>
#include <cmath>

float mapSide() {
  CWorldMgr* world = getWorldMgr();
  CTreeInterface* tree = world ? world->getTree() : nullptr;
  const CLandValidate* land = tree ? tree->getLandValidate() : nullptr;
  return land ? static_cast<float>(land->mapLength) : 0.0f;
}

namespace {

// One axis of the run: the component, dropped when a run of the whole reach that way would
// end beyond the margin on the side it points to (whole, so the direction may be normalised
// again afterwards without reaching further).
float keptComponent(float from, float component, float reach, float low, float high) {
  if (component < 0.0f && from - reach < low) return 0.0f;
  if (component > 0.0f && from + reach > high) return 0.0f;
  return component;
}

float towards(float from, float to) { return to >= from ? 1.0f : -1.0f; }

// Within the margin, the least inward component of a run before it is normalised.
constexpr float INWARD_SHARE = 0.5f;

}  // namespace

Vector3 fleeDirectionOnMap(const Vector3& position, const Vector3& away, float reach, float side) {
  Vector3 flat(away.x, away.y, 0.0f);
  if (!(flat.lengthSquared() > 1e-12f)) flat = Vector3(1.0f, 0.0f, 0.0f);
  // A unit direction over the ground is kept as it is (normalising again would round it).
  if (std::fabs(flat.lengthSquared() - 1.0f) > 1e-6f) flat.normalise();
  if (!(side > 0.0f)) return flat;
  const float low = side * FLEE_EDGE_MARGIN, high = side - low;
  const float x = keptComponent(position.x, flat.x, reach, low, high);
  const float y = keptComponent(position.y, flat.y, reach, low, high);
  const bool inBand = position.x < low || position.x > high || position.y < low || position.y > high;
  if (x == flat.x && y == flat.y && !inBand) return flat;
  // What is left runs along the edge, unless it is hardly anything: then, straight at one
  // edge, along it towards the middle of the other axis; into a corner (or along an edge that
  // ends there), to the map's middle.
  const float middle = side * 0.5f;
  Vector3 out(x, y, 0.0f);
  if (!(x * x + y * y > 0.01f)) {
    const bool droppedX = x != flat.x, droppedY = y != flat.y;
    out = Vector3(middle - position.x, middle - position.y, 0.0f);
    if (droppedY && !droppedX && keptComponent(position.x, towards(position.x, middle), reach, low, high) != 0.0f)
      out = Vector3(towards(position.x, middle), 0.0f, 0.0f);
    else if (droppedX && !droppedY && keptComponent(position.y, towards(position.y, middle), reach, low, high) != 0.0f)
      out = Vector3(0.0f, towards(position.y, middle), 0.0f);
    if (!(out.lengthSquared() > 1e-12f)) return flat;
    out.normalise();
  }
  // Already within the margin: the run also leads back inwards, by more than a running body
  // strays from its heading (a herd animal walks up to some 18 degrees off it), so runs along
  // the edge do not creep out over the edge one after another.
  if (position.x < low) out.x = std::max(out.x, INWARD_SHARE);
  if (position.x > high) out.x = std::min(out.x, -INWARD_SHARE);
  if (position.y < low) out.y = std::max(out.y, INWARD_SHARE);
  if (position.y > high) out.y = std::min(out.y, -INWARD_SHARE);
  return out.normalise();
}

Vector3 stepAsideOnMap(const Vector3& position, const Vector3& dir, float reach, float side) {
  const float over = std::hypot(dir.x, dir.y);
  if (!(over > 1e-6f)) return dir;
  const Vector3 flat = fleeDirectionOnMap(position, dir, reach, side);
  Vector3 out(flat.x * over, flat.y * over, dir.z);
  return out.normalise();
}
