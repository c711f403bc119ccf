// Random poses against independent references, outside a band around touching where
// float rounding decides: FCL for sphere pairs, numpy for the ray's entry into a sphere,
// CGAL for rays and segments against triangles.
#include "CollisionFixture.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <fcl/geometry/shape/sphere.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/collision_object.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace collision_reference_test {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

// Widening float to double is exact, so CGAL judges the very coordinates that the tested shapes
// hold.
Kernel::Point_3 cgalPoint(const Vector3& v) { return Kernel::Point_3(v.x, v.y, v.z); }

// Three normal draws, normalised, favour no direction; draws from a cube would crowd towards its
// corners.
Vector3 randomUnit(std::mt19937& rng) {
  std::normal_distribution<float> g;
  Vector3 v(g(rng), g(rng), g(rng));
  v.normalise();
  return v;
}

// A random rotation as a row-major matrix whose rows are the turned axes.
Matrix3x3 randomTurn(std::mt19937& rng) {
  std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f);
  // Applied to a column vector, the X turn acts first, then Y, then Z. The product is taken in
  // double and narrowed only when it is copied below.
  const Eigen::Matrix3d r = (Eigen::AngleAxisd(angle(rng), Eigen::Vector3d::UnitZ()) *
                             Eigen::AngleAxisd(angle(rng), Eigen::Vector3d::UnitY()) *
                             Eigen::AngleAxisd(angle(rng), Eigen::Vector3d::UnitX()))
                                .toRotationMatrix();
  Matrix3x3 m;
  // Column-vector rotation R acts as v x R^T on row vectors: the rows are R's columns.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(i, j) = static_cast<float>(r(j, i));
  return m;
}

}  // namespace

// Only the yes or no of each pair is compared with FCL; the contact point and normal go unchecked
// here.
TEST_F(CollisionTest, SpherePairsAgreeWithFCL) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> place(-8.0f, 8.0f), size(0.1f, 4.0f), reach(-3.0f, 3.0f);
  int compared = 0, hits = 0;
  for (int i = 0; i < 3000; ++i) {
    // A sphere keeps its computed centre for the rest of a world frame, so each pair gets a frame
    // of its own.
    nextFrame();
    Vector3 pa(place(rng), place(rng), place(rng)), pb(place(rng), place(rng), place(rng));
    Matrix3x3 ta = randomTurn(rng), tb = randomTurn(rng);
    CCollisionSphere* a = sphere(&pa, size(rng));
    CCollisionSphere* b = sphere(&pb, size(rng));
    // The spheres keep pointers to pa, pb, ta and tb, so these locals must live until the releases
    // at the end of the pass.
    a->orientation = &ta;
    b->orientation = &tb;
    a->offset = Vector3(reach(rng), reach(rng), reach(rng));
    b->offset = Vector3(reach(rng), reach(rng), reach(rng));
    // FCL places each sphere by its owner's pose composed with the offset.
    auto place3 = [](const Vector3& pos, const Matrix3x3& turn, const Vector3& offset) {
      Eigen::Matrix3d rotation;
      // The indices are swapped to undo the transposition made in randomTurn: Eigen needs the
      // column-vector rotation again.
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) rotation(r, c) = turn(c, r);
      fcl::Transform3d t = fcl::Transform3d::Identity();
      // Eigen appends each step on the right, so a point meets them in reverse: the offset is
      // added first, then turned, then moved by the owner's position. The centre becomes pos + R *
      // offset, and another order of calls would leave the offset unturned.
      t.translate(Eigen::Vector3d(pos.x, pos.y, pos.z));
      t.rotate(rotation);
      t.translate(Eigen::Vector3d(offset.x, offset.y, offset.z));
      return t;
    };
    fcl::CollisionObjectd fa(std::make_shared<fcl::Sphered>(a->radius), place3(pa, ta, a->offset));
    fcl::CollisionObjectd fb(std::make_shared<fcl::Sphered>(b->radius), place3(pb, tb, b->offset));
    fcl::CollisionRequestd request;
    fcl::CollisionResultd result;
    fcl::collide(&fa, &fb, request, result);
    // Signed distance between the surfaces: centres 5 apart with radii 2 and 2 give 1, centres 3
    // apart give -1. It is taken from FCL's placement, so an error in our own centre cannot move a
    // pair into the skipped band.
    const double gap = (fa.getTranslation() - fb.getTranslation()).norm() - (a->radius + b->radius);
    Vector3 p, n;
    const bool ours = a->intersect(b, &p, &n, nullptr);
    if (std::fabs(gap) > 1e-3) {
      EXPECT_EQ(ours, result.isCollision()) << "pair " << i << " gap " << gap;
      ++compared;
      hits += ours;
    }
    manager->releaseResource(a->getResourceHandle());
    manager->releaseResource(b->getResourceHandle());
  }
  // Guards against a test that passes by skipping: at most 99 of the 3000 pairs may fall in the
  // band, and enough of the rest must be real contacts.
  EXPECT_GT(compared, 2900);
  EXPECT_GT(hits, 100);
}

// Works in two passes. The first asks our test about each ray and writes the same case as one line
// of text; the script then answers the whole file at once, and the second pass compares the
// answers row by row in the order written.
TEST_F(CollisionTest, RayEntryIntoSpheresAgreesWithNumpy) {
#if !defined(QUARNEL_NUMPY_PYTHON) || !defined(QUARNEL_RAY_ENTRY_ORACLE)
  // Without the interpreter or the script configured, the test shows up as skipped and not as
  // passed.
  GTEST_SKIP() << "Python with numpy not found";
#else
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> place(-20.0f, 20.0f), size(0.5f, 8.0f);
  // Holds the inputs along with our answer, since the second pass needs the geometry again to work
  // out the band.
  struct Row {
    Vector3 o, d, c;
    float r;
    bool hit;
    float t;
  };
  std::vector<Row> rows;
  std::ofstream out(dir.path() + "/rays.txt");
  // Nine significant digits are enough to tell any float from its neighbours, so the script works
  // on the same values.
  out.precision(9);
  for (int i = 0; i < 2000; ++i) {
    nextFrame();
    Row row{Vector3(place(rng), place(rng), place(rng)), Vector3(), Vector3(place(rng), place(rng), place(rng)),
            size(rng), false, 0.0f};
    // Aimed near the sphere, so hits and misses both come often.
    std::uniform_real_distribution<float> aim(-1.5f * row.r, 1.5f * row.r);
    row.d = unit(row.c + Vector3(aim(rng), aim(rng), aim(rng)) - row.o);
    CCollisionSphere* s = sphere(&row.c, row.r);
    CCollisionInfiniteRay* ray = infiniteRay(&row.o, row.d);
    Vector3 p, n;
    row.hit = s->intersect(ray, &p, &n, nullptr);
    // The direction has unit length, so this is the distance from the origin to the contact. After
    // a miss the value means nothing, and the second pass moves on before reading it.
    row.t = (p - row.o).dot(row.d);
    rows.push_back(row);
    out << row.o.x << ' ' << row.o.y << ' ' << row.o.z << ' ' << row.d.x << ' ' << row.d.y << ' ' << row.d.z << ' '
        << row.c.x << ' ' << row.c.y << ' ' << row.c.z << ' ' << row.r << '\n';
    manager->releaseResource(s->getResourceHandle());
    manager->releaseResource(ray->getResourceHandle());
  }
  // Flushes the buffered lines; the script would otherwise read a file that may lack its end.
  out.close();
  const std::string command = std::string(QUARNEL_NUMPY_PYTHON) + " " + QUARNEL_RAY_ENTRY_ORACLE + " " + dir.path() +
                              "/rays.txt > " + dir.path() + "/entries.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir.path() + "/entries.txt");
  std::string answer;
  int compared = 0, hits = 0;
  for (const Row& row : rows) {
    // Read before the band is checked, so that skipped rows use up their answer too and the later
    // rows stay matched with theirs.
    ASSERT_TRUE(std::getline(in, answer));
    // The band: rays grazing the surface, and origins on it.
    const Vector3 oc = row.c - row.o;
    const float along = oc.dot(row.d);
    // Distance from the centre to the ray's line, by Pythagoras: for oc = (3, 4, 0) and direction
    // (1, 0, 0), along is 3 and miss is sqrt(25 - 9) = 4. Rounding can push the difference just
    // below zero, where the root would be NaN, hence the max.
    const float miss = std::sqrt(std::max(0.0f, oc.lengthSquared() - along * along));
    // The line runs both ways, so a sphere behind the origin is skipped as well when the line
    // grazes it.
    if (std::fabs(miss - row.r) < 1e-2f || std::fabs(oc.length() - row.r) < 1e-2f) continue;
    ++compared;
    if (answer == "miss") {
      EXPECT_FALSE(row.hit);
      continue;
    }
    EXPECT_TRUE(row.hit);
    if (!row.hit) continue;
    ++hits;
    const double t = std::stod(answer);
    // From inside the sphere our ray leaves through the far side: the reference's 0 is the start.
    if (t == 0.0) continue;
    // The tolerance is absolute up to a distance of 1 and grows with it beyond: 0.002 at t = 0.5,
    // 0.06 at t = 30.
    EXPECT_NEAR(row.t, t, 2e-3 * std::max(1.0, t));
  }
  EXPECT_GT(compared, 1800);
  EXPECT_GT(hits, 200);
#endif
}

// One finite and one infinite ray share a start and direction, so each triangle checks both the
// length limit and the unlimited case.
TEST_F(CollisionTest, RaysAndSegmentsAgainstTrianglesAgreeWithCGAL) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> place(-10.0f, 10.0f), length(1.0f, 30.0f);
  int compared = 0, hits = 0;
  for (int i = 0; i < 3000; ++i) {
    const Vector3 corners[3] = {Vector3(place(rng), place(rng), place(rng)), Vector3(place(rng), place(rng), place(rng)),
                                Vector3(place(rng), place(rng), place(rng))};
    // The length of the cross product is twice the area, so triangles under 0.5 are dropped. This
    // comes before any shape is made, so there is nothing to release.
    if ((corners[1] - corners[0]).cross(corners[2] - corners[0]).length() < 1.0f) continue;  // slivers
    CCollisionPoly* tri = poly(corners);
    Vector3 start(place(rng), place(rng), place(rng)), dir = randomUnit(rng);
    const float len = length(rng);
    CCollisionRay* seg = finiteRay(&start, &dir, len);
    CCollisionInfiniteRay* ray = infiniteRay(&start, dir);
    const Kernel::Triangle_3 t(cgalPoint(corners[0]), cgalPoint(corners[1]), cgalPoint(corners[2]));
    const Kernel::Point_3 s = cgalPoint(start);
    // The band: starts or ends near the plane, and crossings near an edge.
    const float startSide = (start - corners[0]).dot(tri->planeNormal);
    const float endSide = (start + dir * len - corners[0]).dot(tri->planeNormal);
    const float facing = dir.dot(tri->planeNormal);
    bool nearEdge = false;
    if (std::fabs(facing) > 1e-6f) {
      // Where the line meets the plane: startSide 4 and facing -0.5 give start + dir * 8. The
      // check on facing keeps the division away from zero; the directions it leaves out are
      // dropped by the band below in any case.
      const Vector3 crossing = start - dir * (startSide / facing);
      for (int e = 0; e < 3; ++e) {
        const Kernel::Segment_3 edge(cgalPoint(corners[e]), cgalPoint(corners[(e + 1) % 3]));
        // A squared distance, so 1e-4 means within 0.01 of the edge, in line with the other limits
        // of the band.
        if (CGAL::squared_distance(cgalPoint(crossing), edge) < 1e-4) nearEdge = true;
      }
    }
    // This exit bypasses the releases at the end of the pass, so it has to make its own.
    if (std::fabs(startSide) < 1e-2f || std::fabs(endSide) < 1e-2f || std::fabs(facing) < 1e-2f || nearEdge) {
      manager->releaseResource(tri->getResourceHandle());
      manager->releaseResource(seg->getResourceHandle());
      manager->releaseResource(ray->getResourceHandle());
      continue;
    }
    Vector3 p, n;
    const bool segmentHit = seg->intersect(tri, &p, &n, nullptr);
    const bool rayHit = ray->intersect(tri, &p, &n, nullptr);
    EXPECT_EQ(segmentHit, CGAL::do_intersect(Kernel::Segment_3(s, cgalPoint(start + dir * len)), t)) << "pair " << i;
    // CGAL's ray runs from its first point through the second and on without end, so start + dir
    // only sets the direction.
    EXPECT_EQ(rayHit, CGAL::do_intersect(Kernel::Ray_3(s, cgalPoint(start + dir)), t)) << "pair " << i;
    ++compared;
    hits += rayHit;
    manager->releaseResource(tri->getResourceHandle());
    manager->releaseResource(seg->getResourceHandle());
    manager->releaseResource(ray->getResourceHandle());
  }
  // Slivers and the band take many of the 3000 triangles, so the floor is far lower than in the
  // sphere test.
  EXPECT_GT(compared, 1000);
  EXPECT_GT(hits, 50);
}

// Slots 28-31 against numpy samples of the true extents: containment must agree exactly
// (outside a band at the edges); a sampled overlap must be reported (the shapes' own test
// may also answer true near corners, where it goes by the bounding square).
TEST_F(CollisionTest, FilingQueriesAgreeWithSampledExtents) {
#if !defined(QUARNEL_NUMPY_PYTHON) || !defined(QUARNEL_EXTENT_ORACLE)
  GTEST_SKIP() << "Python with numpy not found";
#else
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> place(-20.0f, 20.0f), size(0.5f, 10.0f), margin(0.0f, 3.0f),
      span(2.0f, 40.0f), length(1.0f, 30.0f);
  struct Row {
    bool inside, overlaps, inBand;
  };
  std::vector<Row> rows;
  std::ofstream out(dir.path() + "/extents.txt");
  out.precision(9);
  for (int i = 0; i < 600; ++i) {
    nextFrame();
    const float x0 = place(rng), y0 = place(rng);
    const float x1 = x0 + span(rng), y1 = y0 + span(rng), m = margin(rng);
    Row row{};
    // Every six rows hold two of each shape: for i = 0 to 5 they are sphere, ray, cylinder, ray,
    // sphere, cylinder.
    if (i % 3 == 2) {
      // Cylinders go by the true extent of their rims, at any tilt.
      Vector3 base(place(rng), place(rng), place(rng));
      // One cylinder in three stands upright, as random directions would hardly ever give that
      // case.
      const Vector3 axis = i % 9 == 2 ? Vector3(0, 0, 1) : randomUnit(rng);
      const float r = size(rng) * 0.5f, h = size(rng) * 2.0f;
      CCollisionCylinder* c = cylinder(&base, axis, r, h);
      row.inside = c->isInsideRect(x0, y0, x1, y1, m);
      row.overlaps = c->overlapsRect(x0, y0, x1, y1, m);
      const Vector3 lo(x0, y0, 0), hi(x1, y1, 0);
      // Both corners have z = 0 while the shape lies at any height, so equal answers also show
      // that height does not count.
      EXPECT_EQ(c->isInsideRectCorners(&lo, &hi, m), row.inside);
      // The script gets the axis as the cylinder reports it, so both sides work from the same
      // numbers.
      const Vector3 a = c->axis();
      float e[6];
      c->worldExtent(e);
      // The first four gaps say how far the extent lies inside the rectangle shrunk by the margin,
      // the last four how far it reaches into the rectangle grown by it. Here e holds min x, max
      // x, min y, max y. With x0 = 0 and m = 1, a lowest x of 1.005 leaves a gap of 0.005 and puts
      // the row in the band.
      const float gaps[] = {e[0] - (x0 + m), e[2] - (y0 + m), (x1 - m) - e[1], (y1 - m) - e[3],
                            e[1] - (x0 - m), e[3] - (y0 - m), (x1 + m) - e[0], (y1 + m) - e[2]};
      for (float g : gaps) row.inBand |= std::fabs(g) < 1e-2f;
      out << "cylinder " << base.x << ' ' << base.y << ' ' << base.z << ' ' << a.x << ' ' << a.y << ' ' << a.z << ' '
          << r << ' ' << h;
      manager->releaseResource(c->getResourceHandle());
    } else if (i % 2 == 0) {
      Vector3 c(place(rng), place(rng), place(rng));
      const float r = size(rng);
      CCollisionSphere* s = sphere(&c, r);
      row.inside = s->isInsideRect(x0, y0, x1, y1, m);
      row.overlaps = s->overlapsRect(x0, y0, x1, y1, m);
      const Vector3 lo(x0, y0, 0), hi(x1, y1, 0);
      EXPECT_EQ(s->isInsideRectCorners(&lo, &hi, m), row.inside);
      const float gaps[] = {c.x - r - (x0 + m), c.y - r - (y0 + m), (x1 - m) - (c.x + r), (y1 - m) - (c.y + r),
                            c.x + r - (x0 - m), c.y + r - (y0 - m), (x1 + m) - (c.x - r), (y1 + m) - (c.y - r)};
      for (float g : gaps) row.inBand |= std::fabs(g) < 1e-2f;
      out << "sphere " << c.x << ' ' << c.y << ' ' << c.z << ' ' << r;
      manager->releaseResource(s->getResourceHandle());
    } else {
      Vector3 start(place(rng), place(rng), place(rng)), dir = randomUnit(rng);
      const float len = length(rng);
      CCollisionRay* ray = finiteRay(&start, &dir, len);
      row.inside = ray->isInsideRect(x0, y0, x1, y1, m);
      row.overlaps = ray->overlapsRect(x0, y0, x1, y1, m);
      const Vector3 end = start + dir * len;
      for (const Vector3& p : {start, end})
        for (float g : {p.x - x0, p.y - y0, x1 - p.x, y1 - p.y}) row.inBand |= std::fabs(g) < 1e-2f;
      out << "ray " << start.x << ' ' << start.y << ' ' << start.z << ' ' << dir.x << ' ' << dir.y << ' ' << dir.z
          << ' ' << len;
      manager->releaseResource(ray->getResourceHandle());
    }
    out << ' ' << x0 << ' ' << y0 << ' ' << x1 << ' ' << y1 << ' ' << m << '\n';
    rows.push_back(row);
  }
  out.close();
  const std::string command = std::string(QUARNEL_NUMPY_PYTHON) + " " + QUARNEL_EXTENT_ORACLE + " " + dir.path() +
                              "/extents.txt > " + dir.path() + "/sampled.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir.path() + "/sampled.txt");
  int compared = 0, inside = 0, overlaps = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    int sampledInside = 0, sampledOverlap = 0;
    ASSERT_TRUE(in >> sampledInside >> sampledOverlap);
    if (rows[i].inBand) continue;
    ++compared;
    EXPECT_EQ(rows[i].inside, sampledInside != 0) << "row " << i;
    if (sampledOverlap) {
      EXPECT_TRUE(rows[i].overlaps) << "row " << i;
    }
    // These count the script's answers and not ours, so the floors below prove that the samples
    // themselves held enough cases of both kinds.
    inside += sampledInside;
    overlaps += sampledOverlap;
  }
  EXPECT_GT(compared, 540);
  EXPECT_GT(inside, 15);
  EXPECT_GT(overlaps, 100);
#endif
}

}  // namespace collision_reference_test
