// The vehicle body's fit to the ground under its four corners.
#include "Physics/VehiclePhysics.h"

#include "GameObjects/GameObjectBase.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "utility/Assert.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float CORNER_SINK = 0.05f;  // share of a corner's excess height lost per step
// A settling corner this close above its hover height has touched down: the sink takes a share
// of the excess and would never bring it all the way.
constexpr float TOUCH_DOWN = 1.0f;
constexpr float BODY_SLERP = 0.1f;    // share of the way to the fitted body per step

void checkValid(const Matrix3x3& m) {
  for (float element : m.M) ASSERT_TEXT(isValidFloat(element), "isValidFloat(M[i])");
}

Matrix3x3 toMatrix(const Quaternion& q) {
  Matrix3x3 m;
  quaternionToMatrix(q, m);
  return m;
}

const char* ownerName(const CGameObject* owner) {
  if (!owner) return "unnamed object";
  if (owner->getInstanceName()) return owner->getInstanceName();
  return owner->getTypeName();
}

void reportBadPosition(const CGameObject* owner, const char* expression, const char* suffix) {
  char message[256];
  std::snprintf(message, sizeof message, "bad object position on %s during physics update%s", ownerName(owner),
                suffix);
  assertFailedMsg(message, expression, __FILE__, __LINE__);
}

}  // namespace

float CVehiclePhysics::groundHeightAt(float x, float y) const {
  // Points left of or below the map read as off the grid.
  if (!(x >= 0.0f) || !(y >= 0.0f) || x >= 4294967296.0f || y >= 4294967296.0f) return 0.0f;
  const CAIMap* map = getWorldMgr()->getAIMap();
  if (!map) return 0.0f;
  // The ground's triangles, the surface the landscape shows: a cell's corner height is the
  // height of its low corner alone, a tile's rise off the surface on a hillside, and a body
  // resting on it stands that far above the slope or sunk into it.
  const float surface = map->getGroundHeight(x, y, nullptr);
  if (surface >= 0.0f) return surface;
  // The last rows and columns have no triangles: their cells' heights.
  return static_cast<float>(map->getHeightAtPos(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
}

Matrix3x3 CVehiclePhysics::basisOf(const Vector3 p[4]) {
  d_position = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
  Vector3 forward = (p[0] + p[1]) - (p[2] + p[3]);
  forward.normalise();
  const Vector3 side = (p[3] + p[0]) - (p[1] + p[2]);
  Vector3 up = forward.cross(side);
  up.normalise();
  Matrix3x3 basis;
  basis.setRow(0, forward);
  basis.setRow(1, up.cross(forward));
  basis.setRow(2, up);
  return basis;
}

void CVehiclePhysics::fitToGroundSmooth() {
  checkValid(d_body);
  Quaternion before;
  matrixToQuaternion(d_body, before);
  const float hover = d_definition.hoverheight;
  Vector3 points[4];
  for (int i = 0; i < 4; ++i) {
    Vector3 p = d_position + d_definition.corners[i].multiplyByMatrix(d_body);
    // Corners off the low edges of the map are held on it; only a corner that is not a number is wrong.
    ASSERT_TEXT(!std::isnan(p.x) && !std::isnan(p.y), "Pos[i].x>=0 && Pos[i].y>=0");
    if (!(p.x >= 0.0f)) p.x = 0.0f;
    if (!(p.y >= 0.0f)) p.y = 0.0f;
    const float h = groundHeightAt(p.x, p.y);
    float e = p.z - h;
    // Higher ground lifts a corner at once. Lower ground under a corner that rested on the
    // ground is the ground falling away as the vehicle drives on: the corner follows it. A
    // corner in the air sinks a share of its excess.
    if (!(e > hover) || d_cornerOnGround[i]) {
      e = hover;
    } else {
      e -= (e - hover) * CORNER_SINK;
      if (e - hover < TOUCH_DOWN) e = hover;
    }
    d_cornerOnGround[i] = e == hover;
    p.z = h + e;
    points[i] = p;
  }
  Quaternion fitted;
  matrixToQuaternion(basisOf(points), fitted);
  Quaternion q;
  quaternionSlerp(before, fitted, BODY_SLERP, q);
  q.normalise();
  d_body = toMatrix(q);
  lean();
  checkValid(d_body);
}

void CVehiclePhysics::fitToGround() {
  checkValid(d_body);
  const CGameObject* owner = d_definition.owner;
  if (!(d_position.x >= 0.0f && d_position.y >= 0.0f))
    reportBadPosition(owner, "Position.x>=0 && Position.y>=0", "");
  const float hover = d_definition.hoverheight;
  Vector3 points[4];
  for (int i = 0; i < 4; ++i) {
    Vector3 p = d_position + d_definition.corners[i].multiplyByMatrix(d_body);
    if (!(p.x >= 0.0f && p.y >= 0.0f))
      reportBadPosition(owner, "Pos[i].x>=0 && Pos[i].y>=0", " as a result of orientation");
    const float ground = groundHeightAt(p.x, p.y) + hover;
    p.z = std::fmax(ground, d_position.z);
    d_cornerOnGround[i] = !(d_position.z > ground);
    points[i] = p;
  }
  d_body = basisOf(points);
  lean();
  checkValid(d_body);
}
