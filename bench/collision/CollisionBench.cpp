// Tests per second of the hottest collision routines, each beside the same test written
// bare on plain floats (no vector types, no shared helpers) as its anchor:
//   intersectSphereSphere     vs  distance test, then normal and contact point
//   intersectRayTriangle      vs  the same two-sided barycentric test
//   sweptSphereConvexHull     vs  the sphere's path clipped by the hull's six planes
// Rays aim at points spread over and around their triangles (about a quarter hit), so
// every early exit of the test is taken, not only the hit at a corner.
#include "utility/collision.h"
#include "utility/collision_temporal.h"
#include "utility/collision_volume.h"

#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<Vector3> randomPoints(unsigned seed, std::size_t n, float spread) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(-spread, spread);
  std::vector<Vector3> v(n);
  for (Vector3& p : v) p = Vector3(pos(rng), pos(rng), pos(rng));
  return v;
}

void SphereSphere(benchmark::State& state) {
  auto a = randomPoints(1, 1024, 4), b = randomPoints(2, 1024, 4);
  std::size_t i = 0;
  Vector3 point, normal;
  std::int64_t hits = 0;
  for (auto _ : state) {
    const bool hit = intersectSphereSphere(a[i & 1023], 1.0f, b[i & 1023], 1.5f, point, normal);
    benchmark::DoNotOptimize(hit);
    benchmark::DoNotOptimize(point);
    benchmark::DoNotOptimize(normal);
    hits += hit;
    ++i;
  }
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SphereSphere);

// The game's inverse square root (a bit-pattern seed and four Newton steps) written bare:
// with the processor's square root the anchors would compute other numbers, faster.
float bareNewtonInvSqrt(float x) {
  std::uint32_t bits;
  std::memcpy(&bits, &x, 4);
  bits = 0x5F3759DFu - (bits >> 1);
  float y;
  std::memcpy(&y, &bits, 4);
  const float h = 0.5f * x;
  for (int step = 0; step < 4; ++step) y = y * (1.5f - h * y * y);
  return y;
}

float bareNewtonSqrt(float x) { return x * bareNewtonInvSqrt(x); }

void BareSphereSphere(benchmark::State& state) {
  auto a = randomPoints(1, 1024, 4), b = randomPoints(2, 1024, 4);
  std::size_t i = 0;
  float point[3], normal[3];
  std::int64_t hits = 0;
  for (auto _ : state) {
    const Vector3 &p = a[i & 1023], &q = b[i & 1023];
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    const float s2 = dx * dx + dy * dy + dz * dz, reach = 1.0f + 1.5f;
    bool hit = s2 <= reach * reach;
    if (hit) {
      const float len = bareNewtonSqrt(s2), inv = len > 0.0f ? 1.0f / len : 0.0f;
      normal[0] = dx * inv, normal[1] = dy * inv, normal[2] = dz * inv;
      const float k = (len - 1.0f) - ((len - 1.0f) - 1.5f) * 0.5f;
      point[0] = q.x + normal[0] * k, point[1] = q.y + normal[1] * k, point[2] = q.z + normal[2] * k;
    }
    benchmark::DoNotOptimize(hit);
    benchmark::DoNotOptimize(point);
    benchmark::DoNotOptimize(normal);
    hits += hit;
    ++i;
  }
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BareSphereSphere);

// 1024 rays: origins in a cube, each aimed at a point of the plane of its triangle at
// barycentric (u, v) drawn from [-0.3, 1]: inside, past an edge or past a corner.
struct Rays {
  std::vector<Vector3> origins, directions, corners;  // corners: three per triangle
  Rays() {
    origins = randomPoints(3, 1024, 4);
    corners = randomPoints(4, 3072, 2);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> bary(-0.3f, 1.0f);
    for (std::size_t k = 0; k < 1024; ++k) {
      const Vector3 &p0 = corners[3 * k], &p1 = corners[3 * k + 1], &p2 = corners[3 * k + 2];
      const float u = bary(rng), v = bary(rng);
      const Vector3 target = p0 + (p1 - p0) * u + (p2 - p0) * v;
      directions.push_back((target - origins[k]).normalise());
    }
  }
};

const Rays& rays() {
  static const Rays r;
  return r;
}

void RayTriangle(benchmark::State& state) {
  const Rays& r = rays();
  std::size_t i = 0;
  float u, v, t;
  std::int64_t hits = 0;
  for (auto _ : state) {
    const std::size_t k = i & 1023;
    const Vector3* c = &r.corners[3 * k];
    hits += intersectRayTriangle(r.origins[k], r.directions[k], c[0], c[1], c[2], u, v, t);
    ++i;
  }
  benchmark::DoNotOptimize(hits);
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RayTriangle);

bool bareRayTriangle(const float* o, const float* d, const float* p0, const float* p1, const float* p2, float& u,
                     float& v, float& t) {
  const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
  const float p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
  const float det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
  if (det > -1e-6f && det < 1e-6f) return false;
  const float inv = 1.0f / det;
  const float s[3] = {o[0] - p0[0], o[1] - p0[1], o[2] - p0[2]};
  u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * inv;
  if (u < 0.0f || u > 1.0f) return false;
  const float q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
  v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) * inv;
  if (v < 0.0f || u + v > 1.0f) return false;
  t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inv;
  return t >= 0.0f;
}

void BareRayTriangle(benchmark::State& state) {
  const Rays& r = rays();
  std::size_t i = 0;
  float u, v, t;
  std::int64_t hits = 0;
  for (auto _ : state) {
    const std::size_t k = i & 1023;
    const Vector3* c = &r.corners[3 * k];
    hits += bareRayTriangle(&r.origins[k].x, &r.directions[k].x, &c[0].x, &c[1].x, &c[2].x, u, v, t);
    ++i;
  }
  benchmark::DoNotOptimize(hits);
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BareRayTriangle);

// A box hull of six planes turned about z, and spheres moving between random points.
struct Hull {
  Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  float distances[6] = {-1, -1, -2, -2, -0.5f, -0.5f};
  Matrix3x3 orientation;
  std::vector<Vector3> centres = randomPoints(5, 1024, 6), ends = randomPoints(6, 1024, 6);
  Hull() { orientation.setRotationZ(0.3f); }
};

void SweptSphereHull(benchmark::State& state) {
  initFloatInfinities();
  const Hull h;
  std::size_t i = 0;
  Vector3 point, normal;
  float time;
  std::int64_t hits = 0;
  for (auto _ : state) {
    std::size_t k = i & 1023;
    const bool hit = sweptSphereConvexHull(h.centres[k], 0.7f, Vector3(), h.orientation, 6, h.normals, h.distances,
                                           h.ends[k], Vector3(), point, normal, time, false, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(hit);
    hits += hit;
    ++i;
  }
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SweptSphereHull);

// The same sweep bare: centre and direction into the hull's frame, the entry time over the
// six planes widened by the radius, the entry point checked against every plane, and the
// contact point and normal back in the world; a start inside the widened hull answers at
// once. Both sides count their hits, which must agree.
void BareSweptSphereHull(benchmark::State& state) {
  const Hull h;
  const float* R = h.orientation.M;
  std::size_t i = 0;
  float point[3], normal[3], time = 0.0f;
  std::int64_t hits = 0;
  for (auto _ : state) {
    const std::size_t k = i & 1023;
    const Vector3 &c = h.centres[k], &m = h.ends[k];
    const float r = 0.7f;
    const float len = bareNewtonSqrt(m.x * m.x + m.y * m.y + m.z * m.z), inv = 1.0f / len;
    float q[3], d[3];
    for (int row = 0; row < 3; ++row) {
      q[row] = R[3 * row] * c.x + R[3 * row + 1] * c.y + R[3 * row + 2] * c.z;
      d[row] = (R[3 * row] * m.x + R[3 * row + 1] * m.y + R[3 * row + 2] * m.z) * inv;
    }
    float tEnter = -INFINITY, n[3] = {0, 0, 0};
    bool outside = false, hit = true;
    for (int p = 0; p < 6 && hit; ++p) {
      const Vector3& pn = h.normals[p];
      const float s = pn.x * q[0] + pn.y * q[1] + pn.z * q[2] + h.distances[p] - r;
      outside |= s > 1e-6f;
      const float den = pn.x * d[0] + pn.y * d[1] + pn.z * d[2];
      if (den < -1e-6f) {
        const float t = -s / den;
        if (t > len) hit = false;
        else if (t > tEnter) tEnter = t, n[0] = pn.x, n[1] = pn.y, n[2] = pn.z;
      } else if (s > 1e-6f) {
        hit = false;
      }
    }
    bool found = false;
    if (hit && !outside) {
      // Overlapping at the start: time 0 at the centre, the normal of the faces it came in
      // through (or against the motion), in the world.
      const float l2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
      const float k = l2 > 1e-6f ? 1.0f / std::sqrt(l2) : 0.0f;
      const float local[3] = {l2 > 1e-6f ? n[0] * k : -d[0], l2 > 1e-6f ? n[1] * k : -d[1],
                              l2 > 1e-6f ? n[2] * k : -d[2]};
      for (int col = 0; col < 3; ++col) {
        point[col] = (&c.x)[col];
        normal[col] = local[0] * R[col] + local[1] * R[3 + col] + local[2] * R[6 + col];
      }
      time = 0.0f;
      found = true;
    } else if (hit && tEnter > 0.0f) {
      const float e[3] = {q[0] + d[0] * tEnter, q[1] + d[1] * tEnter, q[2] + d[2] * tEnter};
      for (int p = 0; p < 6 && hit; ++p) {
        const Vector3& pn = h.normals[p];
        hit = pn.x * e[0] + pn.y * e[1] + pn.z * e[2] + h.distances[p] - r <= 0.1f;
      }
      if (hit) {
        // The entry face's normal made unit as the game does (faces entered together sum).
        const float unit = bareNewtonInvSqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        n[0] *= unit, n[1] *= unit, n[2] *= unit;
        const float local[3] = {e[0] - n[0] * r, e[1] - n[1] * r, e[2] - n[2] * r};
        for (int col = 0; col < 3; ++col) {
          point[col] = local[0] * R[col] + local[1] * R[3 + col] + local[2] * R[6 + col];
          normal[col] = n[0] * R[col] + n[1] * R[3 + col] + n[2] * R[6 + col];
        }
        time = tEnter / len;
        found = true;
      }
    }
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(point);
    benchmark::DoNotOptimize(normal);
    benchmark::DoNotOptimize(time);
    hits += found;
    ++i;
  }
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BareSweptSphereHull);

}  // namespace

int main(int argc, char** argv) {
  bench_support::addRatio("SphereSphere", "BareSphereSphere", 0.8);
  bench_support::addRatio("RayTriangle", "BareRayTriangle", 0.8);
  // The share of hits depends on how many tests ran (a partial last round of the 1,024
  // cases), so a small tolerance.
  bench_support::requireSameCounts("SphereSphere", {"hit_share"}, 0.01);
  bench_support::requireSameCounts("RayTriangle", {"hit_share"}, 0.01);
  bench_support::requireSameCounts("SweptSphereHull", {"hit_share"}, 0.01);
  bench_support::addRatio("SweptSphereHull", "BareSweptSphereHull", 0.5);
  return bench_support::runWithRatios(argc, argv);
}
