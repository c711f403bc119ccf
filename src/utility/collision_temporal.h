#pragma once
// Swept intersection tests: a body moves in a straight line over one update
// step and the test reports whether it strikes the other body, when (the
// fraction of the step, 0 at its start, 1 at its end), where and with which
// normal. A motion with M.M < 0.001 is negligible: the static test answers
// with time 0. Ray tests have no motion of their own: their time is always 0
// and an infinite ray passes floatPositiveInfinity as its length.
//
// The motion arguments are two points whose difference is the mover's motion
// relative to the static body, given as (motion end, motion start) or, for two
// cylinders, as each body's own motion (A's first, B's second).
#include "utility/intersection.h"
#include "utility/vectormath.h"

#include <cstdint>

// Convex hulls swept by a cylinder hold at most this many planes.
constexpr std::uint32_t MAX_SWEPT_HULL_PLANES = 255;

bool sweptRaySphere(const Vector3& start, const Vector3& direction, float length, const Vector3& centre, float radius,
                    const Vector3& motion0, const Vector3& motion1, Vector3& point, Vector3& normal, float& time);
bool sweptRayCylinder(const Vector3& start, const Vector3& direction, float length, const Vector3& base,
                      const Matrix3x3& orientation, float height, float radius, const Vector3& motion0,
                      const Vector3& motion1, Vector3& point, Vector3& normal, float& time);
bool sweptRayConvexHull(const Vector3& start, const Vector3& direction, float length, const Vector3& hullPosition,
                        const Matrix3x3& hullOrientation, std::uint32_t numHullPlanes, const Vector3* normals,
                        const float* distances, const Vector3& motion0, const Vector3& motion1, bool flip,
                        Vector3& point, Vector3& normal, float& time);

// The sphere at movingCentre moves by motionEnd - motionStart toward the
// static one; the normal points from the static sphere toward the moving one.
bool sweptSphereSphere(const Vector3& staticCentre, float staticRadius, const Vector3& movingCentre,
                       float movingRadius, const Vector3& motionStart, const Vector3& motionEnd, Vector3& point,
                       Vector3& normal, float& time);
// The cylinder's axis is row 0 of its orientation; row 1 is the sideways normal for a
// sphere centred on the axis. A sphere that overlaps the cylinder (grown by the sphere's
// radius) at the start reports time 0, its own centre and the normal against its motion.
bool sweptSphereCylinder(const Vector3& centre, float sphereRadius, const Vector3& base, const Matrix3x3& orientation,
                         float height, float cylinderRadius, const Vector3& motionEnd, const Vector3& motionStart,
                         Vector3& point, Vector3& normal, float& time);
// The same with a frame of cylinderFrame(axis).
bool sweptSphereCylinder(const Vector3& centre, float sphereRadius, const Vector3& base, const Vector3& axis,
                         float height, float cylinderRadius, const Vector3& motionEnd, const Vector3& motionStart,
                         Vector3& point, Vector3& normal, float& time);
// Records hold where the sphere touches each entered face. A sphere already
// overlapping the hull reports time 0, its centre, and the unit sum of the normals
// of the faces it came in through (against its motion when it faces none); normals are in
// world space and negated with flip on every path.
bool sweptSphereConvexHull(const Vector3& centre, float radius, const Vector3& hullPosition,
                           const Matrix3x3& hullOrientation, std::uint32_t numPlanes, const Vector3* normals,
                           const float* distances, const Vector3& motionEnd, const Vector3& motionStart,
                           Vector3& point, Vector3& normal, float& time, bool flip, CCollisionObject* objectA,
                           CCollisionObject* objectB, LList* list);
bool sweptCylinderConvexHull(const Vector3& base, const Matrix3x3& orientation, float radius, float height,
                             const Vector3& hullPosition, const Matrix3x3& hullOrientation, std::uint32_t numPlanes,
                             const Vector3* normals, const float* distances, const Vector3& motionEnd,
                             const Vector3& motionStart, Vector3& point, Vector3& normal, float& time,
                             CCollisionObject* objectA, CCollisionObject* objectB, LList* list);
// Each cylinder's own motion, A's first: the cylinder object passes (its own
// motion, the other's motion) with itself as A, so B moves by motionB - motionA
// relative to A. On a hit the time is the start of contact and the point lies
// in the contact region at that time; the normal points from A toward B.
bool sweptCylinderCylinder(const Vector3& baseA, const Matrix3x3& orientationA, float heightA, float radiusA,
                           const Vector3& baseB, const Matrix3x3& orientationB, float heightB, float radiusB,
                           Vector3 motionA, Vector3 motionB, Vector3& point, Vector3& normal, float& time);

// Extent of a cylinder along a plane normal, measured from the plane: the
// value at the base end first, then the value at the far end.
void cylinderPlaneInterval(const Vector3& base, const Vector3& axis, float radius, float height, const Vector3& n,
                           float d, float interval[2]);
// The times (fractions of the step) over which a moving extent, with ends p
// and q going from (p0, q0) to (p1, q1), overlaps the static extent [a, b].
// side is 0 when the moving extent starts below the static extent's top, else
// 1. A moving extent that stays strictly inside gives 0, 1 and side 0; one at
// rest over part of the static extent overlaps it without bound in time.
void intervalOverlapTimes(float a, float b, float p0, float q0, float p1, float q1, float& tIn, float& tOut,
                          int& side);
