#pragma once
// Primitive intersection tests: rays, segments, spheres, planes, triangles,
// collision polygons and oriented cylinders.
//
// Conventions: a plane is a unit normal n with either a point on it or a
// distance d (n.x + d = 0); ray directions are unit vectors unless stated; a
// segment is its start and its full displacement (parameter 0 to 1). Tests
// write their outputs only on a hit. Contact normals point out of the struck
// solid, toward the side the querying object comes from.
#include "utility/intersection.h"
#include "utility/vectormath.h"

// Where the line through p0 and p1 meets the plane; the caller guarantees the
// line is not parallel to it (used for edges that cross the plane).
void segmentPlaneParameter(const Vector3& p0, const Vector3& p1, const Vector3& n, float d, float& t);

bool intersectRayPlane(const Vector3& origin, const Vector3& direction, const Vector3& n, const Vector3& q,
                       Vector3& point);
bool intersectSegmentPlane(const Vector3& start, const Vector3& displacement, const Vector3& n, const Vector3& q,
                           Vector3& point);

// Both ray-sphere tests treat a non-finite value as two objects stuck inside
// each other: the current contact pair goes to the crush rule and they miss.
bool intersectInfiniteRaySphere(const Vector3& origin, const Vector3& direction, const Vector3& centre, float radius,
                                Vector3& point, Vector3& normal);
// A start strictly inside the sphere reports t = 0 at the start.
bool intersectFiniteRaySphere(const Vector3& start, const Vector3& direction, const Vector3& centre, float radius,
                              float& t, Vector3& point, Vector3& normal);

// Touching spheres intersect. The normal points from B toward A; the point is
// the middle of the overlap along the line of centres.
// Inline: most calls reject on the distance test, where a call would cost as much as the test.
inline bool intersectSphereSphere(const Vector3& centreA, float radiusA, const Vector3& centreB, float radiusB,
                                  Vector3& point, Vector3& normal) {
  Vector3 D = centreA - centreB;
  float s2 = D.dot(D);
  float reach = radiusA + radiusB;
  if (s2 > reach * reach) return false;
  if (s2 == 0.0f) {
    point = centreA;
    normal = Vector3(0.0f, 1.0f, 0.0f);
    return true;
  }
  float len = fastSqrt(s2);
  normal = D * (1.0f / len);
  float k = (len - radiusA) - ((len - radiusA) - radiusB) * 0.5f;
  point = centreB + normal * k;
  return true;
}

// Two-sided ray-triangle test; u and v are barycentric along p1 - p0 and p2 - p0.
inline bool intersectRayTriangle(const Vector3& origin, const Vector3& direction, const Vector3& p0,
                                 const Vector3& p1, const Vector3& p2, float& u, float& v, float& t) {
  Vector3 E1 = p1 - p0;
  Vector3 E2 = p2 - p0;
  Vector3 P = direction.cross(E2);
  float det = E1.dot(P);
  if (det > -1e-6f && det < 1e-6f) return false;
  float inv = 1.0f / det;
  Vector3 s = origin - p0;
  u = s.dot(P) * inv;
  if (u < 0.0f || u > 1.0f) return false;
  Vector3 Q = s.cross(E1);
  v = direction.dot(Q) * inv;
  if (v < 0.0f || u + v > 1.0f) return false;
  t = E2.dot(Q) * inv;
  return t >= 0.0f;
}

// Collision polygons are triangles p0, p1, p2 with outward edge normals e1
// (edge p0-p1), e2 (p1-p2) and e3 (p2-p0). The segment and ray forms take p0
// as the plane point, p1 as corner A (on e1 and e2) and p2 as corner B (on e3).
bool intersectSegmentPoly(const Vector3& start, const Vector3& displacement, const Vector3& planeNormal,
                          const Vector3& planePoint, const Vector3& cornerA, const Vector3& cornerB, const Vector3& e1,
                          const Vector3& e2, const Vector3& e3, Vector3& point);
bool rayIntersectsTriangle(const Vector3& origin, const Vector3& direction, const Vector3& planeNormal,
                           const Vector3& planePoint, const Vector3& cornerA, const Vector3& cornerB, const Vector3& e1,
                           const Vector3& e2, const Vector3& e3, Vector3& point);
bool intersectSpherePoly(const Vector3& centre, float radius, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                         const Vector3& n, const Vector3& e1, const Vector3& e2, const Vector3& e3, Vector3& point,
                         Vector3& normal);

// The cylinder is every point within radius of the axis segment from base to
// base + height * axis, the axis being row 0 of orientation. A ray starting
// inside reports t = 0.
bool intersectRayCylinder(const Vector3& origin, const Vector3& direction, const Vector3& base, Matrix3x3 orientation,
                          float radius, float height, float& t, Vector3& point, Vector3& normal);

// Positive when (px, py) lies left of the directed line a -> b (x and y only).
float signedOffsetFromLine2D(const Vector3& a, const Vector3& b, float px, float py);
float pointLineDistanceSquared(const Vector3& p, const Vector3& linePoint, const Vector3& unitDirection);
