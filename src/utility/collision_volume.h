#pragma once
// Static tests between volumes: oriented cylinders against planes and convex
// hulls, spheres against hulls and cylinders, rays against hulls, cylinders
// against cylinders.
//
// A convex hull is a world position, an orientation whose rows are its local
// axes, and numPlanes planes in its local frame (outward unit normals and
// distances; a point p is inside when n.p + d < 0 for every plane). A cylinder
// is a base centre, a unit axis (row 0 of an orientation where one is passed),
// a radius and a height. Tests that make several contacts append CIntersection
// records to the caller's list (which may be null); a test that answers false
// leaves no records of its own behind.
#include "utility/intersection.h"
#include "utility/vectormath.h"

#include <cstdint>

// Largest clipped contact polygon; further points are dropped with a report.
constexpr std::uint32_t MAX_CONTACT_POLYGON_POINTS = 16;

// Most contacts intersectCylinderPlanes keeps at once (one per plane; hulls
// hold at most 255 planes). Contacts of further planes are dropped with a report.
constexpr std::uint32_t MAX_CYLINDER_PLANE_CONTACTS = 256;

// A contact of a cylinder with one hull plane, handed to the caller through
// the list of intersectCylinderPlanes; the caller deletes it.
struct CylinderPlaneContact {
  std::uint32_t planeIndex = 0;
  std::int32_t kind = 0;  // 1 a point, 2 a contact polygon, -1 an end-on contact
  std::uint32_t numPoints = 0;
  Vector3 points[MAX_CONTACT_POLYGON_POINTS];
};

bool cylinderPlaneContactRectangle(const Vector3& n, float d, const Vector3& base, const Vector3& axis, float radius,
                                   float height, Vector3 points[4]);
// 0 no contact, 1 a point, 2 the four corners of a contact rectangle, -1 end on.
int intersectCylinderPlane(const Vector3& n, float d, const Vector3& base, const Vector3& axis, float radius,
                           float height, Vector3 points[4]);
// Appends CylinderPlaneContact records (points in world space) to the list.
bool intersectCylinderPlanes(const Vector3& hullPosition, const Matrix3x3& hullOrientation, std::uint32_t numPlanes,
                             const Vector3* normals, const float* distances, const Vector3& cylinderBase,
                             const Matrix3x3& cylinderOrientation, float radius, float height,
                             LList* pIntersectionList);

// Signed distance of the cylinder's lowest point below the plane; false when
// the cylinder lies clear of it.
bool cylinderPlaneDepth(const Vector3& base, const Matrix3x3& orientation, float radius, float height,
                        const Vector3& n, float d, float& depth);
// Extent of the cylinder along n, measured from the plane.
void cylinderPlaneSpan(const Vector3& base, const Vector3& axis, float radius, float height, const Vector3& n, float d,
                       float& lo, float& hi);

bool intersectCylinderConvexHull(const Vector3& cylinderBase, const Matrix3x3& cylinderOrientation, float height,
                                 float radius, const Vector3& hullPosition, const Matrix3x3& hullOrientation,
                                 std::uint32_t numPlanes, const Vector3* normals, const float* distances,
                                 Vector3& point, Vector3& normal, CCollisionObject* objectA,
                                 CCollisionObject* objectB, LList* list);
// A ray starting inside the hull reports t = 0 at its origin.
bool intersectRayConvexHull(const Vector3& origin, const Vector3& direction, const Vector3& hullPosition,
                            const Matrix3x3& hullOrientation, std::uint32_t numPlanes, const Vector3* normals,
                            const float* distances, bool flip, float& t, Vector3& point, Vector3& normal);
// normal comes in as an accumulator (hull frame; it matters only to a hull
// without planes) and goes out as the unit contact normal in world space,
// negated with flip like the records' normals.
bool intersectSphereConvexHull(const Vector3& centre, float radius, const Vector3& hullPosition,
                               const Matrix3x3& hullOrientation, std::uint32_t numPlanes, const Vector3* normals,
                               const float* distances, Vector3& point, Vector3& normal, bool flip,
                               CCollisionObject* objectA, CCollisionObject* objectB, LList* list);

// The normal points out of the cylinder toward the sphere and is unit length (at a rim,
// half way between the side and the end). The orientation form
// uses row 1 as the outward direction for a centre on the axis; the axis form
// picks a perpendicular of its own.
bool intersectSphereCylinder(const Vector3& centre, float sphereRadius, const Vector3& base,
                             const Matrix3x3& orientation, float cylinderRadius, float height, Vector3& point,
                             Vector3& normal);
bool intersectSphereCylinder(const Vector3& centre, float sphereRadius, const Vector3& base, const Vector3& axis,
                             float cylinderRadius, float height, Vector3& point, Vector3& normal);
// A right-handed frame whose row 0 is the unit axis, for callers that know only the axis.
Matrix3x3 cylinderFrame(const Vector3& axis);

// Separating directions: each cylinder's axis and two side directions, and
// the common perpendicular of the axes. The point is the middle of the overlap
// in the frame of the cylinder with the narrower least overlap; the normal is
// that frame direction, pointing from cylinder A toward cylinder B.
bool intersectCylinderCylinder(const Vector3& baseA, const Matrix3x3& orientationA, float heightA, float radiusA,
                               const Vector3& baseB, const Matrix3x3& orientationB, float heightB, float radiusB,
                               Vector3& point, Vector3& normal);

bool intersectThreePlanes(const Vector3& P, float dP, const Vector3& Q, float dQ, const Vector3& R, float dR,
                          Vector3& point);

// Overlap along n of A's interval [baseA.n, baseA.n + extentA] (swapped tells
// whether extentA was negative) with cylinder B bounded by the square of half
// size radiusB around its base disc, spanned by its side directions and swept
// along its axis.
bool cylinderProjectionOverlap(const Vector3& baseA, const Vector3& n, float extentA, const Vector3& baseB,
                               const Vector3& axisB, float heightB, const Vector3& side1B, const Vector3& side2B,
                               float radiusB, float& lo, float& hi, bool& swapped);

// Hull-frame helpers shared with the swept tests.
inline Vector3 worldToHullVector(const Vector3& v, const Matrix3x3& R) {
  return Vector3(R.getRow(0).dot(v), R.getRow(1).dot(v), R.getRow(2).dot(v));
}
inline Vector3 hullToWorldVector(const Vector3& v, const Matrix3x3& R) { return v.multiplyByMatrix(R); }
// Exact half-extent of a cylinder's disc along a unit direction at axis cosine k.
float cylinderDiscReach(float radius, float k);
