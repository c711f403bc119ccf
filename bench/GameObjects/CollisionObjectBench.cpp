// Collision objects: sphere pair tests through the double dispatch beside FCL's narrow
// phase on the same poses, and filling and emptying the manager's slot table beside a plain
// free list of the same size.
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionSimpleShapes.h"
#include "GameObjects/CollisionSphere.h"
#include "CollisionBenchScope.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>
#include <fcl/geometry/shape/sphere.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/collision_object.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace {

// Must stay a power of two: the pair loops wrap their index with & (POSES - 1), so iteration 1024
// gives 1024 & 1023 = 0 and starts again at the first pose.
constexpr int POSES = 1024;

// Sphere pairs from a fixed seed, shared by both pair benchmarks. Centres lie in a cube from -6 to
// 6 and radii run from 0.5 to 3, which allows both touching and separate pairs; index i in the
// four vectors belongs to one pair.
struct Poses {
  std::vector<Vector3> a, b;
  std::vector<float> ra, rb;
  Poses() {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> place(-6.0f, 6.0f), size(0.5f, 3.0f);
    for (int i = 0; i < POSES; ++i) {
      a.emplace_back(place(rng), place(rng), place(rng));
      b.emplace_back(place(rng), place(rng), place(rng));
      ra.push_back(size(rng));
      rb.push_back(size(rng));
    }
  }
};
const Poses& poses() {
  static Poses p;
  return p;
}

// A manager of its own, with its limits file in a scratch folder.
struct ManagerScope : CollisionBenchScope {
  ManagerScope() : CollisionBenchScope("quarnel-collision-bench") {}
};

// The sphere keeps the address at, not a copy of the vector, so the caller's storage must stay in
// place while the sphere is used. The manager gives a handle first, and acquireResource turns it
// into the pointer.
CCollisionSphere* makeSphere(CCollisionObjectResourceManager* m, Vector3* at, float r) {
  std::uint32_t h = 0;
  CResource* res = nullptr;
  m->instantiateResource(CCollisionObject::COLLISION_SPHERE, &h, 1);
  m->acquireResource(h, &res);
  auto* s = static_cast<CCollisionSphere*>(res);
  s->position = at;
  s->radius = r;
  s->orientation = &getProjData()->m3Ident;
  return s;
}

// One pose per iteration, a new world frame each time (the centres are computed afresh).
void BM_SpherePairsDispatched(benchmark::State& state) {
  ManagerScope scope;
  // A copy, because makeSphere takes non-const pointers and poses() returns a const reference. The
  // spheres point into p.a and p.b, so these vectors must not grow after this.
  Poses p = poses();
  std::vector<CCollisionSphere*> sa, sb;
  for (int i = 0; i < POSES; ++i) {
    sa.push_back(makeSphere(scope.manager, &p.a[i], p.ra[i]));
    sb.push_back(makeSphere(scope.manager, &p.b[i], p.rb[i]));
  }
  std::uint32_t frame = 1;
  std::size_t i = 0;
  Vector3 point, normal;
  for (auto _ : state) {
    getWorldMgr()->setFrameCount(++frame);
    const std::size_t k = i++ & (POSES - 1);
    benchmark::DoNotOptimize(sa[k]->intersect(sb[k], &point, &normal, nullptr));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpherePairsDispatched);

void BM_SpherePairsFCL(benchmark::State& state) {
  const Poses& p = poses();
  // Shapes and objects are built before the timed loop, so their allocations stay out of the
  // measurement.
  std::vector<std::unique_ptr<fcl::CollisionObjectd>> fa, fb;
  for (int i = 0; i < POSES; ++i) {
    fcl::Transform3d ta = fcl::Transform3d::Identity(), tb = fcl::Transform3d::Identity();
    ta.translate(Eigen::Vector3d(p.a[i].x, p.a[i].y, p.a[i].z));
    tb.translate(Eigen::Vector3d(p.b[i].x, p.b[i].y, p.b[i].z));
    fa.push_back(std::make_unique<fcl::CollisionObjectd>(std::make_shared<fcl::Sphered>(p.ra[i]), ta));
    fb.push_back(std::make_unique<fcl::CollisionObjectd>(std::make_shared<fcl::Sphered>(p.rb[i]), tb));
  }
  fcl::CollisionRequestd request;  // contacts asked for, as ours reports point and normal
  request.enable_contact = true;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ & (POSES - 1);
    // Declared inside the loop because fcl::collide adds its contacts to the result it is given;
    // one kept across iterations would carry earlier pairs' contacts along.
    fcl::CollisionResultd result;
    benchmark::DoNotOptimize(fcl::collide(fa[k].get(), fb[k].get(), request, result));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpherePairsFCL);

// 20000 spheres and 20000 none objects into the 60000-slot table, then out in random order.
constexpr int SHAPES = 20000;

void BM_SlotsCreateRelease(benchmark::State& state) {
  ManagerScope scope;
  // Spheres take the even places and the others the odd ones until the shuffle mixes them;
  // releaseResource needs nothing but the handle. The next iteration overwrites the whole vector.
  std::vector<std::uint32_t> handles(2 * SHAPES);
  std::mt19937 rng(9);
  for (auto _ : state) {
    for (int i = 0; i < SHAPES; ++i) {
      scope.manager->instantiateResource(CCollisionObject::COLLISION_SPHERE, &handles[2 * i], 1);
      scope.manager->instantiateResource(CCollisionObject::COLLISION_NONE, &handles[2 * i + 1], 1);
    }
    // The shuffle is timed, and BM_PlainFreeList times the same shuffle with the same seed, so
    // both sides carry its cost.
    std::shuffle(handles.begin(), handles.end(), rng);
    for (std::uint32_t h : handles) scope.manager->releaseResource(h);
  }
  state.SetItemsProcessed(state.iterations() * 2 * SHAPES);
}
BENCHMARK(BM_SlotsCreateRelease)->Unit(benchmark::kMillisecond);

// The anchor: a stack of free indices over 60000 slots of the same two object sizes.
void BM_PlainFreeList(benchmark::State& state) {
  constexpr std::size_t SLOTS = 60000;
  struct alignas(16) Block {
    unsigned char bytes[sizeof(CCollisionSphere)];
  };
  std::vector<Block> sphereBlocks(SHAPES), otherBlocks(SHAPES);
  std::vector<void*> table(SLOTS, nullptr);
  std::vector<std::uint32_t> freeSlots(SLOTS), freeSpheres(SHAPES), freeOthers(SHAPES), handles(2 * SHAPES);
  // Filled downwards so that back() yields index 0 first: freeSlots[59999] is 0.
  for (std::size_t i = 0; i < SLOTS; ++i) freeSlots[i] = static_cast<std::uint32_t>(SLOTS - 1 - i);
  for (int i = 0; i < SHAPES; ++i) freeSpheres[i] = freeOthers[i] = static_cast<std::uint32_t>(SHAPES - 1 - i);
  std::mt19937 rng(9);
  for (auto _ : state) {
    for (int i = 0; i < SHAPES; ++i) {
      for (int kind = 0; kind < 2; ++kind) {
        auto& pool = kind ? freeOthers : freeSpheres;
        auto& blocks = kind ? otherBlocks : sphereBlocks;
        const std::uint32_t block = pool.back();
        pool.pop_back();
        const std::uint32_t slot = freeSlots.back();
        freeSlots.pop_back();
        table[slot] = &blocks[block];
        // The slot sits in the low 16 bits, which 60000 slots fit, and the pool number in bit 31:
        // slot 5 with a block of the second pool is 0x80000005.
        handles[2 * i + kind] = slot | (static_cast<std::uint32_t>(kind) << 31);
        benchmark::DoNotOptimize(table[slot]);
      }
    }
    std::shuffle(handles.begin(), handles.end(), rng);
    for (std::uint32_t h : handles) {
      const std::uint32_t slot = h & 0xFFFF;
      const bool other = h >> 31;
      auto* block = static_cast<Block*>(table[slot]);
      // The block's index is its distance from the start of its own pool, so bit 31 must choose
      // the pool it came from; subtracting pointers into different arrays is undefined.
      auto& blocks = other ? otherBlocks : sphereBlocks;
      (other ? freeOthers : freeSpheres).push_back(static_cast<std::uint32_t>(block - blocks.data()));
      table[slot] = nullptr;
      // By the end of an iteration every slot and block is back on its stack, so the next one can
      // pop 40000 slots without finding a stack empty.
      freeSlots.push_back(slot);
    }
  }
  state.SetItemsProcessed(state.iterations() * 2 * SHAPES);
}
BENCHMARK(BM_PlainFreeList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  initListElementPool();
  // The names must match the registered benchmarks, which carry their function names.
  bench_support::addRatio("BM_SpherePairsDispatched", "BM_SpherePairsFCL", 1.0);
  bench_support::addRatio("BM_SlotsCreateRelease", "BM_PlainFreeList", 0.1);
  return bench_support::runWithRatios(argc, argv);
}
