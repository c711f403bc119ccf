// Tests per second of the hottest collision routines.
#include "utility/collision.h"
#include "utility/collision_temporal.h"
#include "utility/collision_volume.h"

#include <benchmark/benchmark.h>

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
  for (auto _ : state) {
    benchmark::DoNotOptimize(intersectSphereSphere(a[i & 1023], 1.0f, b[i & 1023], 1.5f, point, normal));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SphereSphere);

void RayTriangle(benchmark::State& state) {
  auto o = randomPoints(3, 1024, 4), t = randomPoints(4, 3072, 2);
  std::size_t i = 0;
  float u, v, tt;
  for (auto _ : state) {
    std::size_t k = i & 1023;
    Vector3 d = (t[k] - o[k]).normalise();
    benchmark::DoNotOptimize(intersectRayTriangle(o[k], d, t[k], t[k + 1024], t[k + 2048], u, v, tt));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RayTriangle);

void SweptSphereHull(benchmark::State& state) {
  initFloatInfinities();
  const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const float distances[6] = {-1, -1, -2, -2, -0.5f, -0.5f};
  Matrix3x3 orientation;
  orientation.setRotationZ(0.3f);
  auto c = randomPoints(5, 1024, 6), m = randomPoints(6, 1024, 6);
  std::size_t i = 0;
  Vector3 point, normal;
  float time;
  for (auto _ : state) {
    std::size_t k = i & 1023;
    benchmark::DoNotOptimize(sweptSphereConvexHull(c[k], 0.7f, Vector3(), orientation, 6, normals, distances, m[k],
                                                   Vector3(), point, normal, time, false, nullptr, nullptr, nullptr));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SweptSphereHull);

}  // namespace
