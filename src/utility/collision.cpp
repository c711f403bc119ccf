/*
 * Tests rays and segments against planes, triangles, spheres and capped cylinders, tests a sphere
 * against a triangle, and measures points against lines. The hit tests return true on a hit, and
 * their reference results count only then. Both ray-sphere forms end in one shared routine, while
 * the ray and segment tests on triangles find the plane hit first and then check it against the
 * edge normals. The sphere and cylinder tests need a direction of unit length; segments pass their
 * whole displacement, so their t runs from 0 to 1.
 */
#include "utility/collision.h"

#include <cmath>

namespace {

bool isValidVector(const Vector3& v) { return isValidFloat(v.x) && isValidFloat(v.y) && isValidFloat(v.z); }

bool isNonFinite(float f) { return !isValidFloat(f) || f == floatPositiveInfinity || f == floatNegativeInfinity; }

// The ray-sphere test proper, shared by the infinite and finite forms.
// An origin inside or exactly on the sphere reports the exit point.
bool raySphereFromOutsideOrInside(const Vector3& o, const Vector3& d, const Vector3& c, float r, float& t,
                                  Vector3& point, Vector3& normal) {
  // tca is the distance along the ray to the point nearest the centre, m2 the squared distance
  // there. From the origin along +x toward a sphere at x = 5 with radius 2: tca is 5, m2 0 and h
  // 2, so t is 3 and the normal (-1, 0, 0).
  Vector3 L = c - o;
  float tca = L.dot(d);
  float L2 = L.dot(L);
  float r2 = r * r;
  bool outside = L2 > r2;
  if (tca < 0.0f && outside) return false;
  float m2 = L2 - tca * tca;
  if (m2 > r2) return false;
  float h2 = r2 - m2;
  if (h2 < 1e-6f) return false;  // grazing rays miss
  float h = fastSqrt(h2);
  // A NaN makes every comparison above false and so gets this far; this is where it is stopped.
  if (isNonFinite(h)) {
    crushCurrentContactPair();
    return false;
  }
  t = outside ? tca - h : tca + h;
  point = o + d * t;
  normal = (point - c) * (1.0f / r);
  return true;
}

}  // namespace

void segmentPlaneParameter(const Vector3& p0, const Vector3& p1, const Vector3& n, float d, float& t) {
  // The plane is n.p + d = 0. For z = 2 (d = -2) and a segment from z = 0 to z = 4, t is 2 / 4 =
  // 0.5. t is not clamped, and a segment parallel to the plane must be ruled out beforehand, as
  // the divisor is then zero.
  t = (-d - n.dot(p0)) / (n.dot(p1) - n.dot(p0));
}

bool intersectRayPlane(const Vector3& origin, const Vector3& direction, const Vector3& n, const Vector3& q,
                       Vector3& point) {
  float den = n.dot(direction);
  // A parallel ray misses even when it lies in the plane. The length of n cancels out in t, so it
  // need not be a unit vector.
  if (den == 0.0f) return false;
  float t = (n.dot(q) - n.dot(origin)) / den;
  if (t < 0.0f) return false;
  point = origin + direction * t;
  return true;
}

bool intersectSegmentPlane(const Vector3& start, const Vector3& displacement, const Vector3& n, const Vector3& q,
                           Vector3& point) {
  float den = n.dot(displacement);
  if (den == 0.0f) return false;
  float t = (n.dot(q) - n.dot(start)) / den;
  if (t < 0.0f || t > 1.0f) return false;
  point = start + displacement * t;
  return true;
}

bool intersectInfiniteRaySphere(const Vector3& origin, const Vector3& direction, const Vector3& centre, float radius,
                                Vector3& point, Vector3& normal) {
  float t;
  return raySphereFromOutsideOrInside(origin, direction, centre, radius, t, point, normal);
}

bool intersectFiniteRaySphere(const Vector3& start, const Vector3& direction, const Vector3& centre, float radius,
                              float& t, Vector3& point, Vector3& normal) {
  if (!isValidVector(direction) || !isValidVector(start) || !isValidVector(centre)) {
    crushCurrentContactPair();
    return false;
  }
  Vector3 L = centre - start;
  // A start strictly inside is a hit at once, unlike in the infinite form, which reports the exit
  // point. Otherwise t has no upper limit here; holding it to a length is left to the caller.
  if (radius * radius > L.dot(L)) {
    t = 0.0f;
    point = start;
    // From the very centre there is no outward direction: the one the ray came from.
    const float l2 = L.dot(L);
    normal = l2 > 1e-12f ? (start - centre) * (1.0f / std::sqrt(l2)) : -direction;
    return true;
  }
  return raySphereFromOutsideOrInside(start, direction, centre, radius, t, point, normal);
}

namespace {
bool insidePoly(const Vector3& point, const Vector3& cornerA, const Vector3& cornerB, const Vector3& e1,
                const Vector3& e2, const Vector3& e3) {
  // The edge normals point outward, so a point is inside when no distance is positive, and the
  // border counts as inside. cornerA has to lie on the first two edges and cornerB on the third.
  return (point - cornerA).dot(e1) <= 0.0f && (point - cornerA).dot(e2) <= 0.0f && (point - cornerB).dot(e3) <= 0.0f;
}
}  // namespace

bool intersectSegmentPoly(const Vector3& start, const Vector3& displacement, const Vector3& planeNormal,
                          const Vector3& planePoint, const Vector3& cornerA, const Vector3& cornerB, const Vector3& e1,
                          const Vector3& e2, const Vector3& e3, Vector3& point) {
  Vector3 hit;
  if (!intersectSegmentPlane(start, displacement, planeNormal, planePoint, hit)) return false;
  if (!insidePoly(hit, cornerA, cornerB, e1, e2, e3)) return false;
  point = hit;
  return true;
}

bool rayIntersectsTriangle(const Vector3& origin, const Vector3& direction, const Vector3& planeNormal,
                           const Vector3& planePoint, const Vector3& cornerA, const Vector3& cornerB, const Vector3& e1,
                           const Vector3& e2, const Vector3& e3, Vector3& point) {
  Vector3 hit;
  if (!intersectRayPlane(origin, direction, planeNormal, planePoint, hit)) return false;
  if (!insidePoly(hit, cornerA, cornerB, e1, e2, e3)) return false;
  point = hit;
  return true;
}

bool intersectSpherePoly(const Vector3& centre, float radius, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                         const Vector3& n, const Vector3& e1, const Vector3& e2, const Vector3& e3, Vector3& point,
                         Vector3& normal) {
  float plane = (centre - p0).dot(n);
  float out1 = (centre - p0).dot(e1);
  float out2 = (centre - p2).dot(e2);
  float out3 = (centre - p2).dot(e3);
  // The normals must be unit vectors for these signed distances to compare with the radius.
  if (plane > radius || out1 > radius || out2 > radius || out3 > radius) return false;

  struct Edge {
    bool flagged;
    const Vector3& edgeNormal;
    const Vector3& start;
    Vector3 dir;
  };
  // Each start lies on its edge's line, which is all the projection below needs. The reversed
  // direction of the third edge cancels out, because it enters both t and the step.
  Edge edges[3] = {{out1 > 0.0f, e1, p0, p1 - p0}, {out2 > 0.0f, e2, p1, p2 - p1}, {out3 > 0.0f, e3, p2, p2 - p0}};
  Vector3 sum = n;
  bool anyFlagged = false;
  Vector3 hit = centre - n * plane;
  for (const Edge& e : edges) {
    if (!e.flagged) continue;
    anyFlagged = true;
    sum += e.edgeNormal;
    float t = (centre - e.start).dot(e.dir) / e.dir.dot(e.dir);
    hit = e.start + e.dir * t;  // a later flagged edge overrides an earlier one
  }
  if (anyFlagged) sum.normalise();
  point = hit;
  normal = sum;
  return true;
}

bool intersectRayCylinder(const Vector3& origin, const Vector3& direction, const Vector3& base, Matrix3x3 orientation,
                          float radius, float height, float& t, Vector3& point, Vector3& normal) {
  const Vector3 a = orientation.getRow(0);
  const Vector3 top = base + a * height;
  const float r2 = radius * radius;
  const float ad = a.dot(direction);
  const Vector3 rel = origin - base;
  const float along = rel.dot(a);

  // Parallel to the axis: only the caps can be struck.
  if (std::fabs(ad) >= 0.999999f) {
    if (rel.dot(rel) - along * along <= r2 && along > 0.0f && along < height) {
      t = 0.0f;
      point = origin;
      normal = -direction;
      return true;
    }
    // Heading against the axis, the ray enters at the top: with height 4, an origin 10 above the
    // base and ad = -1, tc is (4 - 10) / -1 = 6.
    const bool towardTop = ad < 0.0f;
    const Vector3& cap = towardTop ? top : base;
    float tc = (a.dot(cap) - a.dot(origin)) / ad;
    if (tc < 0.0f) return false;  // the cap lies behind the origin
    Vector3 p = origin + direction * tc;
    if ((p - cap).lengthSquared() > r2) return false;
    t = tc;
    point = p;
    normal = towardTop ? a : -a;
    return true;
  }

  Vector3 dxa = direction.cross(a);
  Vector3 n = dxa;
  n.normalise();
  float dist = std::fabs(rel.dot(n));
  if (dist > radius) return false;
  // tc is where the ray passes closest to the axis, and s below is half the chord measured along
  // the ray. Radius 5 at distance 3 gives a half chord of 4, so a ray square to the axis is inside
  // from tc - 4 to tc + 4.
  float tc = -(rel.cross(a).dot(dxa)) / dxa.lengthSquared();
  Vector3 O = n.cross(a);
  O.normalise();
  float s = std::fabs(fastSqrt(r2 - dist * dist) / direction.dot(O));
  float tin = tc - s;
  float tout = tc + s;
  if (tin < 0.0f && tout < 0.0f) return false;

  // The ray is inside the infinite cylinder over [tin, tout] and between the
  // cap planes over [slabIn, slabOut]; it meets the solid where both hold.
  float slabIn = floatNegativeInfinity;
  float slabOut = floatPositiveInfinity;
  bool enterAtBase = false;
  if (std::fabs(ad) < 1e-6f) {
    if (along < -1e-6f || along > height + 1e-6f) return false;
  } else {
    float tBase = (a.dot(base) - a.dot(origin)) / ad;
    float tTop = (a.dot(top) - a.dot(origin)) / ad;
    enterAtBase = tBase < tTop;
    slabIn = enterAtBase ? tBase : tTop;
    slabOut = enterAtBase ? tTop : tBase;
  }
  float entry = tin > slabIn ? tin : slabIn;
  float exit = tout < slabOut ? tout : slabOut;
  // A side interval [2, 10] and a cap interval [4, 12] overlap in [4, 10], so that ray enters
  // through a cap at 4.
  if (entry > exit || exit < 0.0f) return false;

  if (tin >= slabIn) {
    Vector3 P = origin + direction * tin;
    Vector3 fromBase = P - base;
    t = tin < 0.0f ? 0.0f : tin;
    point = P;
    normal = (fromBase - a * fromBase.dot(a)) * (1.0f / radius);
    return true;
  }
  t = slabIn < 0.0f ? 0.0f : slabIn;
  point = origin + direction * slabIn;
  normal = enterAtBase ? -a : a;
  return true;
}

float signedOffsetFromLine2D(const Vector3& a, const Vector3& b, float px, float py) {
  float dx = b.x - a.x;
  float dy = b.y - a.y;
  if (dx != 0.0f) {
    float m = dy / dx;
    // v is the line's y at px minus py. The sign is turned so that a positive result means left of
    // the direction from a to b: from (0, 0) to (2, 2), the point (1, 3) gives 2. The size is
    // measured along y, not square to the line.
    float v = m * px + (a.y - m * a.x) - py;
    return dx < 0.0f ? v : -v;
  }
  if (dy > 0.0f) return a.x - px;
  if (dy < 0.0f) return px - a.x;
  return 0.0f;
}

float pointLineDistanceSquared(const Vector3& p, const Vector3& linePoint, const Vector3& unitDirection) {
  Vector3 rel = p - linePoint;
  float along = rel.dot(unitDirection);
  // Pythagoras: rel (3, 4, 0) against the x axis gives 25 - 9 = 16. Rounding can bring a point on
  // the line slightly below zero, which matters before taking a square root.
  return rel.dot(rel) - along * along;
}
