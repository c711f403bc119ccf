/*
 * Finds contacts between cylinders, spheres, rays and convex hulls by comparing signed distances
 * n.p + d and projections onto chosen directions. The hull tests first bring the other volume into
 * the hull's frame, work there against the planes as given, and turn only the results back into
 * world space. intersectCylinderPlanes gathers one contact per plane and then clips each against
 * all planes, while intersectCylinderConvexHull looks for the plane of least penetration. The
 * cylinder pair test projects both bodies onto frames built from their axes. Nothing is kept
 * between calls: results leave through reference parameters and the caller's list.
 */
#include "utility/collision_volume.h"

#include "utility/Assert.h"
#include "utility/collision.h"

#include <cmath>
#include <new>
#include <utility>

namespace {

// Stands for "no plane chosen yet"; it cannot collide with a real index, since indices stay below
// numPlanes.
constexpr std::uint32_t NO_PLANE = 0xffffffff;

// Fills row 0 only, which is enough for cylinderPlaneDepth because that reads nothing but the
// axis. Code that needs the side rows must use cylinderFrame instead.
Matrix3x3 collisionVolumeWithAxis(const Vector3& axis) {
  Matrix3x3 m;
  m.setRow(0, axis);
  return m;
}

// Any unit vector perpendicular to a unit axis, chosen the same way every time.
Vector3 perpendicularTo(const Vector3& axis) {
  // The helper must not be nearly parallel to the axis, or the cross product would be too short to
  // normalise. Below 0.9 in x the product with the x axis is at least about 0.43 long; otherwise y
  // is small and the y axis serves.
  Vector3 helper = std::fabs(axis.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
  Vector3 p = axis.cross(helper);
  p.normalise();
  return p;
}

// Exact extent of a cylinder along a unit direction.
void cylinderExtent(const Vector3& base, const Vector3& axis, float height, float radius, const Vector3& u, float& lo,
                    float& hi) {
  // The extent is the base disc's reach either way plus the sweep along the axis, which stretches
  // one end only. With k = -0.6, height 10 and radius 5 the reach is 4 and the sweep -6, so the
  // interval runs from c - 10 to c + 4.
  float k = axis.dot(u);
  float reach = cylinderDiscReach(radius, k);
  float c = base.dot(u);
  float along = k * height;
  lo = c + (along < 0.0f ? along : 0.0f) - reach;
  hi = c + (along > 0.0f ? along : 0.0f) + reach;
}

}  // namespace

float cylinderDiscReach(float radius, float k) {
  // Squared sine of the angle between axis and direction. Rounding can push k slightly past 1,
  // which would make this negative and the square root NaN, so such values give a reach of 0.
  float across = 1.0f - k * k;
  return across > 0.0f ? radius * std::sqrt(across) : 0.0f;
}

bool cylinderPlaneContactRectangle(const Vector3& n, float d, const Vector3& base, const Vector3& axis, float radius,
                                   float height, Vector3 points[4]) {
  // Expects a plane parallel to the axis: then the whole axis line lies at this one distance, and
  // n.cross(axis) below has unit length.
  float dist = n.dot(base) + d;
  // Square of half the chord the plane cuts from the disc. Radius 5 at distance 3 gives 16, so the
  // rectangle reaches 4 to each side.
  float q = radius * radius - dist * dist;
  if (q < 0.0f) return false;
  Vector3 up = axis * height;
  // The plane just touches the side, so the rectangle shrinks to a line. Four points are still
  // written, in coincident pairs, because callers read four whenever the code is 2.
  if (q == 0.0f) {
    points[0] = points[1] = base;
    points[2] = points[3] = base + up;
    return true;
  }
  Vector3 w = n.cross(axis) * fastSqrt(q);
  points[0] = base + w;
  points[1] = base - w;
  // The corners run round the rectangle, not across it, because clipPolygon treats consecutive
  // points as edges.
  points[2] = base - w + up;
  points[3] = base + w + up;
  return true;
}

int intersectCylinderPlane(const Vector3& n, float d, const Vector3& base, const Vector3& axis, float radius,
                           float height, Vector3 points[4]) {
  // The cosine between normal and axis selects the case: axis along n, against n, oblique, or
  // parallel to the plane. Both vectors must be unit length for the thresholds to hold.
  float k = n.dot(axis);
  float dist = n.dot(base) + d;
  if (k >= 0.999999f) {
    // The axis points along n, so the base is the low end and the top lies height further out. The
    // plane cuts the cylinder when the base is between 0 and height behind it: height 10 and dist
    // -3 put the top at 7, which is a contact.
    if (dist >= -height && dist <= 1e-6f) {
      points[0] = base;
      return -1;
    }
    return 0;
  }
  if (k <= -0.999999f) {
    if (dist >= -1e-6f && dist <= height) {
      points[0] = base + axis * height - n * dist;
      return -1;
    }
    return 0;
  }
  if (k > 1e-6f || k < -1e-6f) {
    Vector3 across = n.cross(axis);
    across.normalise();
    // This works out to the part of n perpendicular to the axis, at unit length, so it is the
    // radial direction that climbs fastest away from the plane.
    Vector3 u = axis.cross(across);
    // The lower end is the base when the axis leans along n and the top when it leans against it.
    Vector3 end = k > 1e-6f ? base : base + axis * height;
    // u leans along n, so the rim point lowest against the plane lies at -u.
    Vector3 p = end - u * radius;
    float s = n.dot(p) + d;
    // A point behind the plane is moved up onto it. One in front is left where it is and still
    // returned as a contact; intersectCylinderPlanes drops it later, because its clipping pass
    // includes the contact's own plane.
    if (s < 0.0f) p -= n * s;
    points[0] = p;
    return 1;
  }
  if (dist <= radius) {
    // With dist now within the radius on both sides, the chord exists, so the result of the
    // rectangle call needs no check.
    if (dist < -radius) return 0;
    cylinderPlaneContactRectangle(n, d, base, axis, radius, height, points);
    return 2;
  }
  if (dist < 0.1f) {
    points[0] = base - n * dist;
    points[1] = points[0] + axis * height;
    return 1;
  }
  return 0;
}

namespace {

// Clips a contact polygon to the side n.x + d < 1e-6 of a plane. Points past
// the fixed capacity are dropped with a report.
void clipPolygon(CylinderPlaneContact& c, const Vector3& n, float d) {
  static_assert(MAX_CONTACT_POLYGON_POINTS == 16, "the report below names the capacity");
  // The result is built apart from c.points because each step still reads the original neighbours.
  Vector3 out[MAX_CONTACT_POLYGON_POINTS];
  std::uint32_t numPoints = 0;
  auto add = [&](const Vector3& p) {
    ASSERT(numPoints < 16);
    if (numPoints < MAX_CONTACT_POLYGON_POINTS) out[numPoints++] = p;
  };
  for (std::uint32_t i = 0; i < c.numPoints; ++i) {
    // Adding numPoints before subtracting 1 keeps the unsigned index from wrapping: for i = 0 of 4
    // points this gives 3, the edge that closes the polygon.
    const Vector3& prev = c.points[(i + c.numPoints - 1) % c.numPoints];
    const Vector3& cur = c.points[i];
    bool prevIn = n.dot(prev) + d < 1e-6f;
    bool curIn = n.dot(cur) + d < 1e-6f;
    // An edge that changes side contributes its crossing point before cur, which keeps the output
    // in order round the polygon. An edge wholly outside contributes nothing, so a polygon fully
    // outside ends with no points.
    if (prevIn != curIn) {
      float t;
      segmentPlaneParameter(prev, cur, n, d, t);
      add(prev + (cur - prev) * t);
    }
    if (curIn) add(cur);
  }
  for (std::uint32_t i = 0; i < numPoints; ++i) c.points[i] = out[i];
  c.numPoints = numPoints;
}

}  // namespace

bool intersectCylinderPlanes(const Vector3& hullPosition, const Matrix3x3& hullOrientation, std::uint32_t numPlanes,
                             const Vector3* normals, const float* distances, const Vector3& cylinderBase,
                             const Matrix3x3& cylinderOrientation, float radius, float height,
                             LList* pIntersectionList) {
  // Base and axis go into the hull's frame once, so the planes can be used as they are. The base
  // is a position and needs the hull's position subtracted; the axis is a direction and does not.
  Vector3 q = worldToHullVector(cylinderBase - hullPosition, hullOrientation);
  Vector3 axis = worldToHullVector(cylinderOrientation.getRow(0), hullOrientation);

  // One contact per plane at most; hulls hold fewer planes than this.
  CylinderPlaneContact* working[MAX_CYLINDER_PLANE_CONTACTS];
  std::uint32_t numWorking = 0;
  for (std::uint32_t i = 0; i < numPlanes; ++i) {
    Vector3 pts[4];
    int code = intersectCylinderPlane(normals[i], distances[i], q, axis, radius, height, pts);
    if (code == 0) continue;
    ASSERT(numWorking < MAX_CYLINDER_PLANE_CONTACTS);
    if (numWorking >= MAX_CYLINDER_PLANE_CONTACTS) break;
    // From here the function owns the contact until it either deletes it or inserts it into the
    // list, so each early return must leave none behind.
    CylinderPlaneContact* c = new (std::nothrow) CylinderPlaneContact;
    ASSERT(c);
    if (!c) continue;
    c->planeIndex = i;
    c->kind = code;
    // Only a rectangle has four points; a point contact and an end-on contact both use points[0]
    // alone.
    c->numPoints = code == 2 ? 4 : 1;
    for (std::uint32_t k = 0; k < c->numPoints; ++k) c->points[k] = pts[k];
    working[numWorking++] = c;
  }

  // Each contact is tested against all planes, since touching one plane's infinite surface does
  // not mean touching the hull's face. This needs the complete first pass only for the contacts,
  // not for any order among the planes.
  for (std::uint32_t j = 0; j < numPlanes; ++j) {
    const Vector3& n = normals[j];
    float d = distances[j];
    for (std::uint32_t w = 0; w < numWorking; ++w) {
      CylinderPlaneContact*& c = working[w];
      if (!c) continue;
      // Starts true because an end-on contact (kind -1) matches neither branch and passes through
      // unclipped.
      bool keep = true;
      if (c->kind == 1) {
        keep = n.dot(c->points[0]) + d < 1e-6f;
      } else if (c->kind == 2) {
        bool anyInside = false;
        for (std::uint32_t k = 0; k < c->numPoints; ++k)
          if (n.dot(c->points[k]) + d < 1e-6f) anyInside = true;
        if (anyInside) {
          clipPolygon(*c, n, d);
          keep = c->numPoints > 0;
        } else {
          keep = false;
        }
      }
      if (!keep) {
        delete c;
        // The slot stays in the array as null, so later loops must skip it rather than rely on
        // numWorking.
        c = nullptr;
      }
    }
  }

  bool anyLeft = false;
  for (std::uint32_t w = 0; w < numWorking; ++w) anyLeft = anyLeft || working[w];
  // Every contact has been deleted by now, so returning here leaks nothing.
  if (!anyLeft) return false;
  ASSERT(pIntersectionList);
  if (!pIntersectionList) {
    // Nowhere to hand the contacts over: they are freed here.
    for (std::uint32_t w = 0; w < numWorking; ++w) delete working[w];
    return false;
  }

  for (std::uint32_t w = 0; w < numWorking; ++w) {
    CylinderPlaneContact* c = working[w];
    if (!c) continue;
    if (c->kind == 2) {
      // The two polygon points nearest the cylinder's axis line.
      std::uint32_t nearest = 0, second = 0;
      // Equal indices mean that no second point has been found yet. For squared distances 4, 9, 1
      // the second step takes the 9 only because of that test; the third then makes point 2 the
      // nearest and moves point 0 to second.
      float nearestD = pointLineDistanceSquared(c->points[0], q, axis);
      float secondD = nearestD;
      for (std::uint32_t k = 1; k < c->numPoints; ++k) {
        float dk = pointLineDistanceSquared(c->points[k], q, axis);
        if (dk < nearestD) {
          second = nearest;
          secondD = nearestD;
          nearest = k;
          nearestD = dk;
        } else if (dk < secondD || second == nearest) {
          second = k;
          secondD = dk;
        }
      }
      // Both points are copied first, because writing points[0] could overwrite the one chosen as
      // second. A polygon clipped down to one point yields that point twice.
      Vector3 p0 = c->points[nearest], p1 = c->points[second];
      c->points[0] = hullToWorldVector(p0, hullOrientation) + hullPosition;
      c->points[1] = hullToWorldVector(p1, hullOrientation) + hullPosition;
      c->numPoints = 2;
    } else {
      c->points[0] = hullToWorldVector(c->points[0], hullOrientation) + hullPosition;
    }
    // Ownership passes to the list here.
    pIntersectionList->insertAfterCurrent(c);
  }
  return true;
}

bool cylinderPlaneDepth(const Vector3& base, const Matrix3x3& orientation, float radius, float height,
                        const Vector3& n, float d, float& depth) {
  Vector3 a = orientation.getRow(0);
  float k = a.dot(n);
  float value;
  if (std::fabs(k) >= 0.999999f) {
    // The axis is along the normal, so the disc adds no reach and the lower end's centre is the
    // lowest point: the base when the axis points along n, otherwise the top.
    value = k > 1e-6f ? n.dot(base) + d : n.dot(base + a * height) + d;
  } else if (std::fabs(k) <= 1e-6f) {
    value = n.dot(base) + d;
    if (value > radius) return false;
    depth = value;
    return true;
  } else {
    Vector3 across = n.cross(a);
    across.normalise();
    Vector3 u = a.cross(across);
    // u.n is the sine of the angle between axis and normal, so this is how far the rim dips below
    // the disc's centre. With k = 0.6, radius 5 and the base 10 above the plane, lift is 4 and
    // value 6; with k = -0.6 and height 5 the lower top takes off 3 more, giving 3.
    float lift = radius * std::fabs(u.dot(n));
    value = k > 0.0f ? n.dot(base) + d - lift : n.dot(base) + d - lift - std::fabs(k) * height;
  }
  // A gap of up to 0.001 still counts as touching. depth is written only when the answer is true.
  if (value > 0.001f) return false;
  depth = value;
  return true;
}

void cylinderPlaneSpan(const Vector3& base, const Vector3& axis, float radius, float height, const Vector3& n, float d,
                       float& lo, float& hi) {
  cylinderExtent(base, axis, height, radius, n, lo, hi);
  // Projections onto n become signed distances from the plane once d is added.
  lo += d;
  hi += d;
}

bool intersectCylinderConvexHull(const Vector3& cylinderBase, const Matrix3x3& cylinderOrientation, float height,
                                 float radius, const Vector3& hullPosition, const Matrix3x3& hullOrientation,
                                 std::uint32_t numPlanes, const Vector3* normals, const float* distances,
                                 Vector3& point, Vector3& normal, CCollisionObject* objectA,
                                 CCollisionObject* objectB, LList* list) {
  Vector3 q = worldToHullVector(cylinderBase - hullPosition, hullOrientation);
  Vector3 axis = worldToHullVector(cylinderOrientation.getRow(0), hullOrientation);
  Matrix3x3 local = collisionVolumeWithAxis(axis);
  float best = floatNegativeInfinity;
  std::uint32_t collidePlane = NO_PLANE;
  float shallowest = floatNegativeInfinity;
  std::uint32_t shallowestPlane = NO_PLANE;
  for (std::uint32_t i = 0; i < numPlanes; ++i) {
    float depth;
    if (!cylinderPlaneDepth(q, local, radius, height, normals[i], distances[i], depth)) {
      // One plane with the cylinder clear in front of it separates the two, so records added for
      // earlier planes are withdrawn.
      deleteIntersectionList(list);
      return false;
    }
    float lo, hi;
    cylinderPlaneSpan(q, axis, radius, height, normals[i], distances[i], lo, hi);
    // Planes the cylinder lies wholly behind get no record; only those it reaches past do.
    if (!(lo < 1e-6f && hi <= 1e-6f) && list) {
      Vector3 nw = hullToWorldVector(normals[i], hullOrientation);
      CIntersection* pIntersection = createIntersectionRecord(nw * -distances[i] + hullPosition, nw, objectA, objectB);
      // best still holds the value from earlier planes here, so this must run before the update
      // below, or no record would go to the head.
      if (pIntersection) (depth > best ? insertIntersectionAtHead : insertIntersectionAtTail)(list, pIntersection);
    }
    // Depths are negative inside, so the greatest one is the least penetration: of -5, -2 and -8,
    // the plane with -2 wins.
    if (depth > best && depth < 1e-6f) {
      best = depth;
      collidePlane = i;
    }
    if (depth > shallowest) {
      shallowest = depth;
      shallowestPlane = i;
    }
  }
  ASSERT(collidePlane != 0xffffffff);
  // Only touching faces (depth up to 0.001) qualified: report the shallowest.
  if (collidePlane == NO_PLANE) collidePlane = shallowestPlane;
  if (collidePlane == NO_PLANE) return false;  // a hull without planes
  normal = hullToWorldVector(normals[collidePlane], hullOrientation);
  // This is the hull's own origin projected onto the chosen plane, in world space, rather than a
  // point computed from the cylinder.
  point = normal * -distances[collidePlane] + hullPosition;
  return true;
}

bool intersectRayConvexHull(const Vector3& origin, const Vector3& direction, const Vector3& hullPosition,
                            const Matrix3x3& hullOrientation, std::uint32_t numPlanes, const Vector3* normals,
                            const float* distances, bool flip, float& t, Vector3& point, Vector3& normal) {
  Vector3 o = worldToHullVector(origin - hullPosition, hullOrientation);
  // The direction is not normalised, so t counts in multiples of its length.
  Vector3 dir = worldToHullVector(direction, hullOrientation);
  float tEnter = floatNegativeInfinity;
  Vector3 N(0, 0, 0);
  float nearestS = floatNegativeInfinity;
  std::uint32_t nearest = NO_PLANE;
  for (std::uint32_t i = 0; i < numPlanes; ++i) {
    const Vector3& n = normals[i];
    float den = n.dot(dir);
    float s = n.dot(o) + distances[i];
    // For an origin inside the hull all s are negative, and the greatest belongs to the closest
    // face: of -4 and -1 it is the second.
    if (s > nearestS) {
      nearestS = s;
      nearest = i;
    }
    if (den < -1e-6f) {
      // The ray moves toward this plane and crosses it at ti; s = 6 and den = -0.5 give 12. It can
      // only be inside the hull after the last such crossing, hence the maximum.
      float ti = -s / den;
      if (ti > tEnter) {
        tEnter = ti;
        N = n;
      } else if (std::fabs(ti - tEnter) <= 1e-6f) {
        // Two faces entered at the same moment mean an edge or corner, so their normals are
        // summed; the sum is normalised at the end.
        N += n;
        tEnter = ti;
      }
    } else {
      // The ray runs along this plane or away from it, so an origin in front never gets behind it.
      if (s > 1e-6f) return false;
      if (tEnter == floatNegativeInfinity) tEnter = 0.0f;
    }
  }
  // Only a hull without planes gets here with no entry, and leaving now keeps nearest from being
  // used as an index while it is still NO_PLANE.
  if (tEnter == floatNegativeInfinity) return false;
  // An origin inside the hull (every entry behind it) meets the hull where it
  // stands; the face it lies nearest gives the normal.
  if (tEnter <= 0.0f) {
    tEnter = 0.0f;
    N = normals[nearest];
  }
  Vector3 P = o + dir * tEnter;
  // No exit distance is tracked, so the entry point itself is checked: a ray that misses crosses
  // its last facing plane at a point outside some other plane. The 0.1 slack lets hits near edges
  // through.
  for (std::uint32_t i = 0; i < numPlanes; ++i)
    if (normals[i].dot(P) + distances[i] > 0.1f) return false;
  Vector3 nw = hullToWorldVector(N, hullOrientation);
  nw *= fastInvSqrt(nw.lengthSquared());
  normal = flip ? -nw : nw;
  point = hullToWorldVector(P, hullOrientation) + hullPosition;
  t = tEnter;
  return true;
}

bool intersectSphereConvexHull(const Vector3& centre, float radius, const Vector3& hullPosition,
                               const Matrix3x3& hullOrientation, std::uint32_t numPlanes, const Vector3* normals,
                               const float* distances, Vector3& point, Vector3& normal, bool flip,
                               CCollisionObject* objectA, CCollisionObject* objectB, LList* list) {
  Vector3 q = worldToHullVector(centre - hullPosition, hullOrientation);
  float best = floatNegativeInfinity;
  Vector3 P = q;
  // The first plane always replaces this, since its s exceeds negative infinity.
  Vector3 N = normal;
  for (std::uint32_t i = 0; i < numPlanes; ++i) {
    const Vector3& n = normals[i];
    float above = n.dot(q) + distances[i];
    // Signed distance of the sphere's lowest point from the face: radius 2 with the centre 1
    // behind gives -3.
    float s = above - radius;
    if (s > 1e-6f) {
      deleteIntersectionList(list);
      return false;
    }
    Vector3 nw = hullToWorldVector(n, hullOrientation);
    if (flip) nw = -nw;
    if (s > best + 1e-6f) {
      // A face the sphere reaches less deeply: it becomes the contact face.
      P = q - n * above;
      if (list) {
        // Earlier records belong to faces penetrated more deeply, so they make way for this one.
        deleteIntersectionList(list);
        CIntersection* pIntersection =
            createIntersectionRecord(hullToWorldVector(P, hullOrientation) + hullPosition, nw, objectA, objectB);
        if (pIntersection) insertIntersectionAtTail(list, pIntersection);
      }
      N = n;
      best = s;
    } else if (s > best - 0.001f) {
      // An equally deep face: the contact lies on both, at their common edge.
      if (list) {
        Vector3 onFace = q - n * above;
        CIntersection* pIntersection = createIntersectionRecord(
            hullToWorldVector(onFace, hullOrientation) + hullPosition, nw, objectA, objectB);
        if (pIntersection) insertIntersectionAtTail(list, pIntersection);
      }
      // Slides the contact point along n onto this face too. When the faces are perpendicular the
      // move stays within the first face, so the point lands on their edge.
      P -= n * (n.dot(P) + distances[i]);
      N += n;
    }
  }
  point = hullToWorldVector(P, hullOrientation) + hullPosition;
  // Normals of opposite faces cancel, as when the centre lies midway through a slab, and a zero
  // sum has no direction. A fixed direction stands in so the result is still unit length.
  if (N.lengthSquared() > 1e-6f) {
    N.normalise();
    normal = hullToWorldVector(N, hullOrientation);
  } else {
    normal = Vector3(1.0f, 0.0f, 0.0f);
  }
  if (flip) normal = -normal;  // the same sense as the records
  return true;
}

bool intersectSphereCylinder(const Vector3& centre, float sphereRadius, const Vector3& base,
                             const Matrix3x3& orientation, float cylinderRadius, float height, Vector3& point,
                             Vector3& normal) {
  const Vector3 a = orientation.getRow(0);
  const Vector3 L = centre - base;
  const float along = L.dot(a);
  // Squared distance of the centre from the axis line, by Pythagoras, which avoids a square root
  // in the test below.
  const float perp2 = L.dot(L) - along * along;
  const Vector3 top = base + a * height;
  const float reach = sphereRadius + cylinderRadius;
  const float aboveTop = (centre - top).dot(a);
  if (perp2 > reach * reach || along < -sphereRadius || aboveTop > sphereRadius) return false;

  // The double cross product leaves the part of L perpendicular to the axis, pointing from the
  // axis to the sphere's centre.
  Vector3 out = a.cross(L).cross(a);
  if (along < 0.0f || aboveTop > 0.0f) {
    const bool below = along < 0.0f;
    const Vector3& disc = below ? base : top;
    const Vector3 capNormal = below ? -a : a;
    // The centre lies over the end disc, so the contact is its projection onto that disc.
    // Otherwise the closest point is on the rim, and out is long enough to normalise.
    if (perp2 - cylinderRadius * cylinderRadius < 1e-6f) {
      normal = capNormal;
      point = centre - a * (centre - disc).dot(a);
    } else {
      out.normalise();
      point = disc + out * cylinderRadius;
      // Half way between the side and the end: a contact normal is a unit direction.
      normal = (out + capNormal) * 0.70710678f;
    }
    return true;
  }
  // A centre on the axis has no outward direction of its own, so row 1 supplies one; it must be
  // perpendicular to the axis for the point to lie on the side.
  if (out.lengthSquared() < 1e-6f) out = orientation.getRow(1);
  out.normalise();
  point = base + a * along + out * cylinderRadius;
  normal = out;
  return true;
}

Matrix3x3 cylinderFrame(const Vector3& axis) {
  Matrix3x3 m;
  Vector3 side = perpendicularTo(axis);
  m.setRow(0, axis);
  m.setRow(1, side);
  // Axis and side are perpendicular unit vectors, so this product is already unit length.
  m.setRow(2, axis.cross(side));
  return m;
}

bool intersectSphereCylinder(const Vector3& centre, float sphereRadius, const Vector3& base, const Vector3& axis,
                             float cylinderRadius, float height, Vector3& point, Vector3& normal) {
  // The built frame matters beyond its axis only for a centre on the axis, where its row 1 becomes
  // the normal.
  return intersectSphereCylinder(centre, sphereRadius, base, cylinderFrame(axis), cylinderRadius, height, point,
                                 normal);
}

bool intersectThreePlanes(const Vector3& P, float dP, const Vector3& Q, float dQ, const Vector3& R, float dR,
                          Vector3& point) {
  Vector3 QxR = Q.cross(R);
  float det = P.dot(QxR);
  // A small determinant means nearly parallel planes with no single meeting point. A negative one
  // is refused as well, so the order of the planes matters: swapping two flips the sign. Written
  // this way the test also rejects NaN.
  if (!(det > 1e-6f)) return false;
  // Cramer's rule for n.x + d = 0 on each plane. With the x, y and z axes and distances -1, -2 and
  // -3 the bracket is (-1, -2, -3) and the point (1, 2, 3).
  point = (QxR * dP + R.cross(P) * dQ + P.cross(Q) * dR) * (-1.0f / det);
  return true;
}

bool cylinderProjectionOverlap(const Vector3& baseA, const Vector3& n, float extentA, const Vector3& baseB,
                               const Vector3& axisB, float heightB, const Vector3& side1B, const Vector3& side2B,
                               float radiusB, float& lo, float& hi, bool& swapped) {
  float a0 = baseA.dot(n);
  float a1 = a0 + extentA;
  swapped = a1 < a0;
  if (swapped) std::swap(a0, a1);
  // B spans the square around its base disc, swept along its axis: the
  // corners reaching furthest along n and against it bound the interval.
  const Vector3 corner = (side1B * (side1B.dot(n) < 0.0f ? -1.0f : 1.0f) +
                          side2B * (side2B.dot(n) < 0.0f ? -1.0f : 1.0f)) *
                         radiusB;
  const float along = axisB.dot(n) * heightB;
  const float b0 = (baseB - corner).dot(n) + (along < 0.0f ? along : 0.0f);
  const float b1 = (baseB + corner).dot(n) + (along > 0.0f ? along : 0.0f);
  // Intervals that merely touch still overlap, with zero width. For A from 2 to 7 and B from 5 to
  // 9 the result is 5 to 7.
  if (b1 < a0 || a1 < b0) return false;
  lo = a0 > b0 ? a0 : b0;
  hi = a1 < b1 ? a1 : b1;
  return true;
}

namespace {

// A cylinder's axis and two side directions: the first across the line
// between the bases (across the other axis when the axis lies along that line).
struct CylinderFrame {
  Vector3 dirs[3];  // axis, side 1, side 2
};

CylinderFrame cylinderFrame(const Vector3& axis, const Vector3& otherAxis, const Vector3& u) {
  Vector3 side = std::fabs(axis.dot(u)) >= 0.999f ? axis.cross(otherAxis) : axis.cross(u);
  // Coincident bases (or parallel axes along the line) leave no side
  // direction of their own: any perpendicular completes the frame.
  if (side.lengthSquared() <= 1e-12f) side = perpendicularTo(axis);
  side.normalise();
  // side.cross(axis) is the part of u perpendicular to the axis when side came from u, so side 2
  // points across toward the other base, the direction in which parallel cylinders separate.
  return {{axis, side, side.cross(axis)}};
}

// Overlap along each direction of X's frame of X's own extent (exact there:
// its axis [base, base + height], its sides base -+ radius) with Y's square
// bound. Midpoints and widths of the three overlaps; false when one is empty.
bool frameOverlaps(const Vector3& baseX, const CylinderFrame& fX, float heightX, float radiusX, const Vector3& baseY,
                   const CylinderFrame& fY, float heightY, float radiusY, float mid[3], float width[3]) {
  for (int k = 0; k < 3; ++k) {
    const Vector3& n = fX.dirs[k];
    const Vector3 start = k == 0 ? baseX : baseX - n * radiusX;
    const float extent = k == 0 ? heightX : 2.0f * radiusX;
    float lo, hi;
    bool swapped;
    if (!cylinderProjectionOverlap(start, n, extent, baseY, fY.dirs[0], heightY, fY.dirs[1], fY.dirs[2], radiusY, lo,
                                   hi, swapped))
      return false;
    // Measured from the world origin along n, which is why the caller can use its negative as a
    // plane distance.
    mid[k] = (lo + hi) * 0.5f;
    width[k] = hi - lo;
  }
  return true;
}

// The frame direction of least overlap; a tie keeps the earlier one.
int leastWidth(const float width[3]) {
  int least = 0;
  for (int k = 1; k < 3; ++k)
    if (width[k] < width[least]) least = k;
  return least;
}

}  // namespace

bool intersectCylinderCylinder(const Vector3& baseA, const Matrix3x3& orientationA, float heightA, float radiusA,
                               const Vector3& baseB, const Matrix3x3& orientationB, float heightB, float radiusB,
                               Vector3& point, Vector3& normal) {
  const Vector3 aA = orientationA.getRow(0);
  const Vector3 aB = orientationB.getRow(0);
  Vector3 u = baseB - baseA;
  u.normalise();

  // End to end on one line: a one-dimensional test along that line.
  if (std::fabs(aA.dot(u)) >= 0.999f && std::fabs(aB.dot(u)) >= 0.999f) {
    float a0 = baseA.dot(u), a1 = (baseA + aA * heightA).dot(u);
    float b0 = baseB.dot(u), b1 = (baseB + aB * heightB).dot(u);
    if (a0 > a1) std::swap(a0, a1);
    if (b0 > b1) std::swap(b0, b1);
    if (b1 < a0 || a1 < b0) return false;
    // Tells which end of A faces B: the top when A's axis runs toward B's base. That end's centre
    // and outward direction become the contact.
    const bool topTowardB = aA.dot(u) > 0.0f;
    point = topTowardB ? baseA + aA * heightA : baseA;
    normal = topTowardB ? aA : -aA;
    return true;
  }

  // Crossing cylinders can lie apart along the common perpendicular of their
  // axes only, which neither frame contains.
  Vector3 across = aA.cross(aB);
  // Nearly parallel axes give a product too short to normalise reliably, and the frames' side
  // directions cover that case.
  if (across.lengthSquared() > 1e-6f) {
    across.normalise();
    // The projection onto the common perpendicular is the gap between the two axis lines. Radii 2
    // and 3 with a gap of 5.5 cannot meet.
    if (std::fabs((baseB - baseA).dot(across)) > radiusA + radiusB) return false;
  }

  const CylinderFrame fA = cylinderFrame(aA, aB, u);
  const CylinderFrame fB = cylinderFrame(aB, aA, u);
  float midA[3], widthA[3], midB[3], widthB[3];
  // Both frames are needed: each treats its own cylinder's extent exactly but bounds the other by
  // a square, so either may find a gap that the other misses.
  if (!frameOverlaps(baseA, fA, heightA, radiusA, baseB, fB, heightB, radiusB, midA, widthA)) return false;
  if (!frameOverlaps(baseB, fB, heightB, radiusB, baseA, fA, heightA, radiusA, midB, widthB)) return false;

  // The middle of the overlap in each frame (axis, side 2, side 1: the order
  // with a positive determinant).
  Vector3 pointA, pointB;
  // The three mid-planes of the overlap meet in one point. Listed as axis, side 1, side 2 the
  // frame has determinant -1, which intersectThreePlanes would refuse.
  const bool hasA = intersectThreePlanes(fA.dirs[0], -midA[0], fA.dirs[2], -midA[2], fA.dirs[1], -midA[1], pointA);
  const bool hasB = intersectThreePlanes(fB.dirs[0], -midB[0], fB.dirs[2], -midB[2], fB.dirs[1], -midB[1], pointB);
  if (!hasA && !hasB) return false;
  const int leastA = leastWidth(widthA), leastB = leastWidth(widthB);
  // The narrower least overlap wins, and a tie goes to A's frame. A frame without a meeting point
  // is passed over.
  const bool useA = hasA && (!hasB || widthA[leastA] <= widthB[leastB]);
  Vector3 dir = useA ? fA.dirs[leastA] : fB.dirs[leastB];
  // Frame directions have no sense of their own: point from A toward B.
  const Vector3 centreA = baseA + aA * (heightA * 0.5f);
  const Vector3 centreB = baseB + aB * (heightB * 0.5f);
  // Centres are compared rather than bases, since a base may sit at either end of its cylinder and
  // give the wrong sense.
  if ((centreB - centreA).dot(dir) < 0.0f) dir = -dir;
  point = useA ? pointA : pointB;
  normal = dir;
  return true;
}
