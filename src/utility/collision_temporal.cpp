#include "utility/collision_temporal.h"

#include "utility/Assert.h"
#include "utility/collision.h"
#include "utility/collision_volume.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float NEGLIGIBLE_MOTION = 0.001f;

Matrix3x3 withAxis(const Vector3& axis) {
  Matrix3x3 m;
  m.setRow(0, axis);
  return m;
}

}  // namespace

bool sweptRaySphere(const Vector3& start, const Vector3& direction, float length, const Vector3& centre, float radius,
                    const Vector3&, const Vector3&, Vector3& point, Vector3& normal, float& time) {
  float t;
  Vector3 p, n;
  if (!intersectFiniteRaySphere(start, direction, centre, radius, t, p, n) || t > length) return false;
  point = p;
  normal = n;
  time = 0.0f;
  return true;
}

bool sweptRayCylinder(const Vector3& start, const Vector3& direction, float length, const Vector3& base,
                      const Matrix3x3& orientation, float height, float radius, const Vector3&, const Vector3&,
                      Vector3& point, Vector3& normal, float& time) {
  float t;
  Vector3 p, n;
  if (!intersectRayCylinder(start, direction, base, orientation, radius, height, t, p, n) || t > length) return false;
  point = p;
  normal = n;
  time = 0.0f;
  return true;
}

bool sweptRayConvexHull(const Vector3& start, const Vector3& direction, float length, const Vector3& hullPosition,
                        const Matrix3x3& hullOrientation, std::uint32_t numHullPlanes, const Vector3* normals,
                        const float* distances, const Vector3&, const Vector3&, bool flip, Vector3& point,
                        Vector3& normal, float& time) {
  ASSERT(numHullPlanes < 256);
  float t;
  Vector3 p, n;
  if (!intersectRayConvexHull(start, direction, hullPosition, hullOrientation, numHullPlanes, normals, distances, flip,
                              t, p, n) ||
      t > length)
    return false;
  point = p;
  normal = n;
  time = 0.0f;
  return true;
}

bool sweptSphereSphere(const Vector3& staticCentre, float staticRadius, const Vector3& movingCentre,
                       float movingRadius, const Vector3& motionStart, const Vector3& motionEnd, Vector3& point,
                       Vector3& normal, float& time) {
  Vector3 M = motionEnd - motionStart;
  float m2 = M.dot(M);
  if (m2 < NEGLIGIBLE_MOTION) {
    // Static sphere first: this normal points from the moving sphere toward the static one.
    if (!intersectSphereSphere(staticCentre, staticRadius, movingCentre, movingRadius, point, normal)) return false;
    time = 0.0f;
    return true;
  }
  float len = fastSqrt(m2);
  Vector3 dir = M * (1.0f / len);
  float t;
  Vector3 centreAtImpact, n;
  if (!intersectFiniteRaySphere(movingCentre, dir, staticCentre, staticRadius + movingRadius, t, centreAtImpact, n))
    return false;
  if (t < 0.0f || t > len) return false;
  time = t / len;
  normal = n;
  point = centreAtImpact - n * movingRadius;
  return true;
}

bool sweptSphereCylinder(const Vector3& centre, float sphereRadius, const Vector3& base, const Matrix3x3& orientation,
                         float height, float cylinderRadius, const Vector3& motionEnd, const Vector3& motionStart,
                         Vector3& point, Vector3& normal, float& time) {
  Vector3 M = motionEnd - motionStart;
  float m2 = M.dot(M);
  if (m2 < NEGLIGIBLE_MOTION) {
    if (!intersectSphereCylinder(centre, sphereRadius, base, orientation, cylinderRadius, height, point, normal))
      return false;
    time = 0.0f;
    return true;
  }
  const Vector3 axis = orientation.getRow(0);
  float len = fastSqrt(m2);
  Vector3 dir = M * (1.0f / len);
  // The sphere's centre against the cylinder grown by the sphere's radius.
  float R = cylinderRadius + sphereRadius;
  Vector3 grownBase = base - axis * sphereRadius;
  float grownHeight = height + 2.0f * sphereRadius;
  // A centre already inside the grown cylinder: the bodies overlap at the start. The ray
  // test reports such a start at t = 0 with the exit face's point, which lies behind the
  // sphere, so this is decided here from the start position itself.
  const float along = (centre - grownBase).dot(axis);
  if (along > 0.0f && along < grownHeight && pointLineDistanceSquared(centre, grownBase, axis) < R * R) {
    normal = -dir;
    point = centre;
    time = 0.0f;
    return true;
  }
  float t;
  Vector3 p, n;
  if (!intersectRayCylinder(centre, dir, grownBase, withAxis(axis), R, grownHeight, t, p, n)) return false;
  if (std::fabs(t) > len) return false;
  point = p - n * sphereRadius;
  normal = n;
  time = t / len;
  return true;
}

bool sweptSphereCylinder(const Vector3& centre, float sphereRadius, const Vector3& base, const Vector3& axis,
                         float height, float cylinderRadius, const Vector3& motionEnd, const Vector3& motionStart,
                         Vector3& point, Vector3& normal, float& time) {
  return sweptSphereCylinder(centre, sphereRadius, base, cylinderFrame(axis), height, cylinderRadius, motionEnd,
                             motionStart, point, normal, time);
}

bool sweptSphereConvexHull(const Vector3& centre, float radius, const Vector3& hullPosition,
                           const Matrix3x3& hullOrientation, std::uint32_t numPlanes, const Vector3* normals,
                           const float* distances, const Vector3& motionEnd, const Vector3& motionStart,
                           Vector3& point, Vector3& normal, float& time, bool flip, CCollisionObject* objectA,
                           CCollisionObject* objectB, LList* list) {
  Vector3 M = motionEnd - motionStart;
  float m2 = M.dot(M);
  if (m2 < NEGLIGIBLE_MOTION) {
    time = 0.0f;
    normal = Vector3(0, 0, 0);
    return intersectSphereConvexHull(centre, radius, hullPosition, hullOrientation, numPlanes, normals, distances,
                                     point, normal, flip, objectA, objectB, list);
  }
  float len = fastSqrt(m2);
  Vector3 q = worldToHullVector(centre - hullPosition, hullOrientation);
  Vector3 d = worldToHullVector(M * (1.0f / len), hullOrientation);
  auto toWorldNormal = [&](const Vector3& n) {
    Vector3 w = hullToWorldVector(n, hullOrientation);
    return flip ? -w : w;
  };
  auto toWorldPoint = [&](const Vector3& p) { return hullToWorldVector(p, hullOrientation) + hullPosition; };
  // Most tests ask for no records: no call then.
  auto forgetRecords = [&] {
    if (list) deleteIntersectionList(list);
  };
  // Records sit where the sphere touches the face at the moment of entry.
  auto record = [&](const Vector3& n, float t) {
    if (!list) return;
    CIntersection* pIntersection =
        createIntersectionRecord(toWorldPoint(q + d * t - n * radius), toWorldNormal(n), objectA, objectB);
    if (pIntersection) insertIntersectionAtTail(list, pIntersection);
  };

  float tEnter = floatNegativeInfinity;
  Vector3 N(0, 0, 0);
  bool startsOutside = false;
  for (std::uint32_t i = 0; i < numPlanes; ++i) {
    const Vector3& n = normals[i];
    float s = n.dot(q) + distances[i] - radius;
    if (s > 1e-6f) startsOutside = true;
    float den = n.dot(d);
    if (den < -1e-6f) {
      float t = -s / den;
      if (t > len) {
        forgetRecords();
        return false;
      }
      if (t > tEnter) {
        tEnter = t;
        N = n;
        forgetRecords();
        record(n, t);
      } else if (t >= tEnter - 0.001f) {
        tEnter = t;
        N += n;
        record(n, t);
      }
    } else if (s > 1e-6f) {
      forgetRecords();
      return false;
    }
  }

  if (!startsOutside) {
    // Overlapping already: the direction of the face (or faces) it came in through; against
    // the motion when it faces none of them. Faces sharing a plane sum to more than a unit.
    time = 0.0f;
    point = centre;
    N = N.lengthSquared() > 1e-6f ? N * (1.0f / std::sqrt(N.lengthSquared())) : -d;
    normal = toWorldNormal(N);
    return true;
  }
  if (tEnter == floatNegativeInfinity || tEnter <= 0.0f) {
    forgetRecords();
    return false;
  }
  Vector3 P = q + d * tEnter;
  for (std::uint32_t i = 0; i < numPlanes; ++i) {
    if (normals[i].dot(P) + distances[i] - radius > 0.1f) {
      forgetRecords();
      return false;
    }
  }
  N *= fastInvSqrt(N.lengthSquared());
  point = toWorldPoint(P - N * radius);
  normal = toWorldNormal(N);
  time = tEnter / len;
  return true;
}

void cylinderPlaneInterval(const Vector3& base, const Vector3& axis, float radius, float height, const Vector3& n,
                           float d, float interval[2]) {
  float k = axis.dot(n);
  float s = k < 0.0f ? -1.0f : 1.0f;
  float reach = cylinderDiscReach(radius, k);
  float dist = n.dot(base) + d;
  interval[0] = dist - s * reach;
  interval[1] = dist + k * height + s * reach;
}

void intervalOverlapTimes(float a, float b, float p0, float q0, float p1, float q1, float& tIn, float& tOut,
                          int& side) {
  const float lo = std::min(a, b);
  const float hi = std::max(a, b);
  auto inside = [&](float v) { return v > lo && v < hi; };
  if (inside(p0) && inside(q0) && inside(p1) && inside(q1)) {
    tIn = 0.0f;
    tOut = 1.0f;
    side = 0;
    return;
  }
  // Below the static extent when it starts under its top: one that crosses
  // the whole static extent within the step still came from below. The end
  // facing the static extent is followed; the extents overlap while that end
  // lies within [from, to], from its touching the near bound until the other
  // end (width away) clears the far bound.
  const float width = std::fabs(p0 - q0);
  float u0, u1, from, to;
  if (p0 < hi && q0 < hi) {
    side = 0;
    const bool pUpper = p0 > q0;
    u0 = pUpper ? p0 : q0;
    u1 = pUpper ? p1 : q1;
    from = lo;
    to = hi + width;
  } else {
    side = 1;
    const bool pLower = p0 < q0;
    u0 = pLower ? p0 : q0;
    u1 = pLower ? p1 : q1;
    from = lo - width;
    to = hi;
  }
  // The end moves from u0 at the start of the step to u1 at its end.
  const float v = u1 - u0;
  if (v > 0.0f) {
    tIn = (from - u0) / v;
    tOut = (to - u0) / v;
  } else if (v < 0.0f) {
    tIn = (to - u0) / v;
    tOut = (from - u0) / v;
  } else if (u0 >= from && u0 <= to) {
    // At rest and overlapping: no bound along this direction.
    tIn = floatNegativeInfinity;
    tOut = floatPositiveInfinity;
  } else {
    tIn = floatPositiveInfinity;
    tOut = floatNegativeInfinity;
  }
}

bool sweptCylinderCylinder(const Vector3& baseA, const Matrix3x3& orientationA, float heightA, float radiusA,
                           const Vector3& baseB, const Matrix3x3& orientationB, float heightB, float radiusB,
                           Vector3 motionA, Vector3 motionB, Vector3& point, Vector3& normal, float& time) {
  const Vector3 M = motionB - motionA;  // B's motion as seen from A
  const float m2 = M.dot(M);
  if (m2 < NEGLIGIBLE_MOTION) {
    if (!intersectCylinderCylinder(baseA, orientationA, heightA, radiusA, baseB, orientationB, heightB, radiusB, point,
                                   normal))
      return false;
    time = 0.0f;
    return true;
  }
  const Vector3 a = orientationA.getRow(0);
  const Vector3 b = orientationB.getRow(0);
  const Vector3 d = M * fastInvSqrt(m2);

  Vector3 dirs[11];
  int numDirs = 0;
  dirs[numDirs++] = a;
  dirs[numDirs++] = b;
  dirs[numDirs++] = d;
  Vector3 c = a.cross(b);
  if (c.lengthSquared() > 1e-6f) {
    for (Vector3 e : {c.cross(a), c.cross(b)}) {
      float len2 = e.lengthSquared();
      if (len2 > 1e-6f) dirs[numDirs++] = e * fastInvSqrt(len2);
    }
    dirs[numDirs++] = c * fastInvSqrt(c.lengthSquared());
  }
  // Across A's axis towards B's, where B starts and where it ends: two upright cylinders side
  // by side are apart only along that line, and B moving across it would otherwise overlap
  // A in every direction tried and touch it from any distance.
  for (const Vector3& from : {baseB, baseB + M}) {
    const Vector3 v = from - baseA;
    const Vector3 e = v - a * v.dot(a);
    const float len2 = e.lengthSquared();
    if (len2 > 1e-6f) dirs[numDirs++] = e * fastInvSqrt(len2);
  }
  // B passing by: between its start and its end it comes closest to A's axis, and there
  // the two may be apart only across the line between them (the directions at the start
  // and the end see it overlap A from afar). When it comes within reach, the lines at its
  // first and last touch bound the time it spends there.
  const Vector3 offset = baseB - baseA;
  const Vector3 across = offset - a * offset.dot(a);
  const Vector3 pass = M - a * M.dot(a);
  const float pass2 = pass.lengthSquared();
  if (pass2 > 1e-6f) {
    const float closestTime = -across.dot(pass) / pass2;
    const Vector3 closest = across + pass * closestTime;
    const float closest2 = closest.lengthSquared();
    if (closest2 > 1e-6f) dirs[numDirs++] = closest * fastInvSqrt(closest2);
    const float reach = radiusA + radiusB;
    if (closest2 < reach * reach) {
      const float halfSpan = std::sqrt((reach * reach - closest2) / pass2);
      for (float touch : {closestTime - halfSpan, closestTime + halfSpan}) {
        const Vector3 e = across + pass * touch;
        const float len2 = e.lengthSquared();
        if (len2 > 1e-6f) dirs[numDirs++] = e * fastInvSqrt(len2);
      }
    }
  }

  auto extent = [](const Vector3& base, const Vector3& axis, float h, float r, const Vector3& u, float& first,
                   float& second) {
    float k = axis.dot(u);
    float s = k >= 0.0f ? 1.0f : -1.0f;
    float reach = cylinderDiscReach(r, k);
    first = u.dot(base) - s * reach;
    second = u.dot(base) + k * h + s * reach;
  };

  float tEnter = floatNegativeInfinity, tExit = floatPositiveInfinity;
  Vector3 enterDir = a;
  int enterSide = 0;
  const Vector3 baseBEnd = baseB + M;
  for (int i = 0; i < numDirs; ++i) {
    const Vector3& u = dirs[i];
    float first, second, p0, q0, p1, q1;
    extent(baseA, a, heightA, radiusA, u, first, second);
    extent(baseB, b, heightB, radiusB, u, p0, q0);
    extent(baseBEnd, b, heightB, radiusB, u, p1, q1);
    const float lo = std::min(first, second), hi = std::max(first, second);
    if (p0 < lo && q0 < lo && p1 < lo && q1 < lo) return false;
    if (p0 > hi && q0 > hi && p1 > hi && q1 > hi) return false;
    float tIn, tOut;
    int side;
    intervalOverlapTimes(first, second, p0, q0, p1, q1, tIn, tOut, side);
    if (tIn > tEnter) {
      tEnter = tIn;
      enterDir = u;
      enterSide = side;
    }
    if (tOut < tExit) tExit = tOut;
  }
  if (tExit < tEnter || tExit < 0.0f || tEnter > 1.0f) return false;

  time = tEnter < 0.0f ? 0.0f : tEnter;
  normal = enterSide == 1 ? enterDir : -enterDir;
  // The contact region at the moment of contact gives the point.
  const Vector3 baseAtContact = baseB + M * time;
  Vector3 staticPoint, staticNormal;
  if (intersectCylinderCylinder(baseA, orientationA, heightA, radiusA, baseAtContact, orientationB, heightB, radiusB,
                                staticPoint, staticNormal)) {
    point = staticPoint;
  } else {
    // Touching only along a direction the static test does not try: the
    // middle between the two surfaces along the normal.
    Vector3 centreA = baseA + a * (heightA * 0.5f);
    Vector3 centreB = baseAtContact + b * (heightB * 0.5f);
    float aLo, aHi, bLo, bHi;
    extent(baseA, a, heightA, radiusA, normal, aLo, aHi);
    extent(baseAtContact, b, heightB, radiusB, normal, bLo, bHi);
    float surfaceA = std::max(aLo, aHi), surfaceB = std::min(bLo, bHi);
    Vector3 mid = (centreA + centreB) * 0.5f;
    point = mid + normal * ((surfaceA + surfaceB) * 0.5f - mid.dot(normal));
  }
  return true;
}

namespace {

struct HullCandidate {
  float t;
  Vector3 point;
  bool flat;
};

}  // namespace

bool sweptCylinderConvexHull(const Vector3& base, const Matrix3x3& orientation, float radius, float height,
                             const Vector3& hullPosition, const Matrix3x3& hullOrientation, std::uint32_t numPlanes,
                             const Vector3* normals, const float* distances, const Vector3& motionEnd,
                             const Vector3& motionStart, Vector3& point, Vector3& normal, float& time,
                             CCollisionObject* objectA, CCollisionObject* objectB, LList* list) {
  ASSERTMSG(numPlanes <= MAX_SWEPT_HULL_PLANES, "numPlanes < 256");
  if (numPlanes > MAX_SWEPT_HULL_PLANES) return false;
  const Vector3 worldMotion = motionEnd - motionStart;
  if (worldMotion.dot(worldMotion) < NEGLIGIBLE_MOTION) {
    time = 0.0f;
    return intersectCylinderConvexHull(base, orientation, height, radius, hullPosition, hullOrientation, numPlanes,
                                       normals, distances, point, normal, objectA, objectB, list);
  }
  ASSERTMSG(numPlanes > 0, "hull without planes");
  if (numPlanes == 0) return false;

  const Vector3 q0 = worldToHullVector(base - hullPosition, hullOrientation);
  const Vector3 a = worldToHullVector(orientation.getRow(0), hullOrientation);
  const Vector3 m = worldToHullVector(worldMotion, hullOrientation);
  const Vector3 q1 = q0 + m;

  float spanStart[MAX_SWEPT_HULL_PLANES][2];
  HullCandidate candidates[MAX_SWEPT_HULL_PLANES];
  std::uint32_t listed[MAX_SWEPT_HULL_PLANES];
  std::uint32_t numListed = 0;
  float tMax = 0.0f;
  float tLeave = floatPositiveInfinity;  // when the cylinder comes clear of some face again

  for (std::uint32_t i = 0; i < numPlanes; ++i) {
    const Vector3& n = normals[i];
    float s0[2], s1[2];
    cylinderPlaneInterval(q0, a, radius, height, n, distances[i], s0);
    cylinderPlaneInterval(q1, a, radius, height, n, distances[i], s1);
    spanStart[i][0] = s0[0];
    spanStart[i][1] = s0[1];
    const float a0 = s0[0], b0 = s0[1], a1 = s1[0], b1 = s1[1];
    if (a0 > 0.0f && b0 > 0.0f && a1 > 0.0f && b1 > 0.0f) return false;

    const float nearStart = std::min(a0, b0), nearEnd = std::min(a1, b1);
    if (nearStart <= 0.0f && nearEnd > 0.0f) tLeave = std::min(tLeave, nearStart / (nearStart - nearEnd));

    if (a0 >= 1e-6f && b0 > 1e-6f) {
      const float y0 = a0 < b0 ? a0 : b0;
      const float y1 = a0 < b0 ? a1 : b1;
      const float t = y0 == y1 ? 0.0f : y0 / (y0 - y1);
      const float k = std::fabs(a.dot(n));
      candidates[i] = {t, n * ((y0 - (y0 - y1) * t) - distances[i]), k < 0.001f || k > 0.999f};
      if (t > tMax) {
        tMax = t;
        numListed = 0;
        listed[numListed++] = i;
      } else if (std::fabs(t - tMax) < 0.1f) {
        listed[numListed++] = i;
      }
    }
  }

  auto worldNormal = [&](const Vector3& n) { return hullToWorldVector(n, hullOrientation); };
  auto worldPoint = [&](const Vector3& p) { return hullToWorldVector(p, hullOrientation) + hullPosition; };

  if (numListed > 0) {
    // Entering a face after coming clear of another one means passing by.
    if (tMax > tLeave + 1e-4f) return false;
    Vector3 N(0, 0, 0), S(0, 0, 0), L(0, 0, 0);
    std::uint32_t nS = 0;
    bool flatSeen = false;
    float recordMax = floatNegativeInfinity;
    auto record = [&](std::uint32_t i) {
      if (!list) return;
      CIntersection* pIntersection =
          createIntersectionRecord(worldPoint(candidates[i].point), worldNormal(normals[i]), objectA, objectB);
      if (!pIntersection) return;
      if (candidates[i].t > recordMax) {
        recordMax = candidates[i].t;
        insertIntersectionAtHead(list, pIntersection);
      } else {
        insertIntersectionAtTail(list, pIntersection);
      }
    };
    for (std::uint32_t k = 0; k < numListed; ++k) {
      const std::uint32_t i = listed[k];
      N += normals[i];
      if (candidates[i].flat) {
        nS = 0;
        flatSeen = true;
        N = normals[i];
        L = candidates[i].point;
        record(i);
      } else if (!flatSeen) {
        S += candidates[i].point;
        ++nS;
        record(i);
      }
    }
    N *= fastInvSqrt(N.lengthSquared());
    Vector3 contact = L;
    if (nS > 0) {
      // Push the summed face points back onto the listed faces, deepest first.
      float excess[MAX_SWEPT_HULL_PLANES];
      std::uint32_t order[MAX_SWEPT_HULL_PLANES];
      for (std::uint32_t k = 0; k < numListed; ++k) {
        excess[k] = S.dot(normals[listed[k]]) + distances[listed[k]];
        order[k] = k;
      }
      std::sort(order, order + numListed, [&](std::uint32_t x, std::uint32_t y) { return excess[x] > excess[y]; });
      for (std::uint32_t k = 0; k < numListed; ++k)
        if (excess[order[k]] >= 0.0f) S -= normals[listed[order[k]]] * excess[order[k]];
      contact = S;
    }
    normal = worldNormal(N);
    point = worldPoint(contact);
    time = tMax;
    return true;
  }

  // No face entered: the cylinder overlaps the hull at the start of the step.
  time = 0.0f;
  float referenceValue = floatNegativeInfinity, straddleValue = floatNegativeInfinity;
  float nearestValue = floatNegativeInfinity;
  std::uint32_t reference = numPlanes, nearest = 0;
  for (std::uint32_t i = 0; i < numPlanes; ++i) {
    const float a0 = spanStart[i][0], b0 = spanStart[i][1];
    if (std::min(a0, b0) > nearestValue) {
      nearestValue = std::min(a0, b0);
      nearest = i;
    }
    const bool aNeg = a0 < 0.0f, bNeg = b0 < 0.0f;
    if (aNeg && bNeg) {
      if (a0 > referenceValue) {
        referenceValue = a0;
        reference = i;
      } else if (b0 > referenceValue) {
        referenceValue = b0;
        reference = i;
      }
    } else if (aNeg != bNeg) {
      const float v = aNeg ? a0 : b0;
      const Vector3 nw = worldNormal(normals[i]);
      const Vector3 pw = worldPoint(normals[i] * -distances[i]);
      if (v > straddleValue) {
        straddleValue = v;
        normal = nw;
        point = pw;
      }
      if (list) {
        CIntersection* pIntersection = createIntersectionRecord(pw, nw, objectA, objectB);
        if (pIntersection) list->insertAfterCurrent(pIntersection);
      }
    }
  }
  // Without a straddled face the point and normal stay as they were; a list
  // gets the face it lies nearest behind (or, touching only, the nearest face).
  const std::uint32_t face = reference < numPlanes ? reference : nearest;
  if (list && list->Empty()) {
    CIntersection* pIntersection =
        createIntersectionRecord(worldPoint(normals[face] * -distances[face]), worldNormal(normals[face]), objectA,
                                 objectB);
    if (pIntersection) list->insertAfterCurrent(pIntersection);
  }
  return true;
}
