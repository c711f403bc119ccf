// The collision hierarchy over a 2000-tree clump: the closest contact of a probe sphere
// beside a brute-force loop over the leaves and beside FCL's dynamic AABB tree (its broad
// phase and narrow phase, the closest contact picked from what it reports); and the build
// of the tree beside the literal ordering by insertion into a list.
#include "GameObjects/CollisionHierarchy.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionSphere.h"
#include "CollisionBenchScope.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "support/RatioReport.h"
#include "utility/LList.h"
#include "utility/blockFile.h"

#include <benchmark/benchmark.h>
#include <fcl/broadphase/broadphase_dynamic_AABB_tree.h>
#include <fcl/geometry/shape/sphere.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/collision_object.h>

#include <cfloat>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace {

// 2000 trees on a field of 4000 by 4000 leave 8000 square units for each. A probe touches a tree
// when their centres lie within 25 plus a tree radius of 8 to 30, so 33 to 55 units, and a query
// usually meets few trees or none.
constexpr int TREES = 2000;
constexpr int PROBES = 512;
constexpr float FIELD = 4000.0f;
constexpr float PROBE_RADIUS = 25.0f;

struct Forest {
  std::vector<Vector3> trees, probes;
  std::vector<float> radii;
  // The fixed seed gives each benchmark the same trees, radii and probes, so the timings compare
  // like with like. Places and radii come from one generator in turn, so changing the order or
  // number of draws changes the whole scene.
  Forest() {
    std::mt19937 rng(51);
    std::uniform_real_distribution<float> place(0.0f, FIELD), size(8.0f, 30.0f);
    for (int i = 0; i < TREES; ++i) {
      trees.emplace_back(place(rng), place(rng), 0.0f);
      radii.push_back(size(rng));
    }
    // Probes sit 10 units above the plane of the tree centres, so a contact is never purely
    // horizontal.
    for (int i = 0; i < PROBES; ++i) probes.emplace_back(place(rng), place(rng), 10.0f);
  }
};

// A manager whose sphere pool outlasts many builds (bounding spheres stay until it goes).
struct Scope {
  // Members are built in declaration order: the forest first, then the collision scope, whose
  // manager pointer is copied next. The temporary limits block lives until the collision scope's
  // constructor returns, long enough to be written to file.
  Scope() : collision("quarnel-hierarchy-bench", limits().get()), manager(collision.manager) {
    for (int i = 0; i < TREES; ++i) {
      auto* s = collision.make<CCollisionSphere>(CCollisionObject::COLLISION_SPHERE);
      // The sphere points at the forest's vector instead of holding a position, so the trees must
      // not be resized while leaves exist. The forest is declared before the collision scope and
      // so outlives the manager.
      s->position = &forest.trees[i];
      s->orientation = &getProjData()->m3Ident;
      s->radius = forest.radii[i];
      leaves.push_back(s);
    }
  }
  static std::unique_ptr<CBlock> limits() {
    auto block = std::make_unique<CBlock>();
    // The 2000 leaves come out of this number too, which leaves 998,000 for the bounding spheres
    // of repeated builds.
    block->addInt("max_collision_spheres", 1000000);
    block->addInt("max_collision_objects", 1000);
    block->addInt("max_collision_hierarchies", 100000);
    return block;
  }
  // Both orderings get the same leaves and ids, and filling the two arrays is part of either timed
  // build. The caller deletes the returned root.
  CCollisionHierarchy* build(bool byInsertion) {
    std::vector<CCollisionObject*> objects(leaves.begin(), leaves.end());
    std::vector<std::uint32_t> ids(TREES);
    for (int i = 0; i < TREES; ++i) ids[i] = static_cast<std::uint32_t>(i);
    if (byInsertion) return buildHierarchyByInsertion(objects.data(), ids.data(), TREES, 10, nullptr, nullptr);
    return CCollisionHierarchy::buildHierarchyFromObjects(objects.data(), ids.data(), TREES, 10, nullptr, nullptr,
                                                          nullptr);
  }
  Forest forest;
  CollisionBenchScope collision;
  CCollisionObjectResourceManager* manager;
  std::vector<CCollisionSphere*> leaves;
};

void BM_HierarchyClosestContact(benchmark::State& state) {
  Scope scope;
  CCollisionHierarchy* root = scope.build(false);
  Vector3 at = scope.forest.probes[0];
  // The probe keeps the address of the local, so assigning a new place to it in the loop moves the
  // probe without making a new one.
  CCollisionSphere probe(&at, PROBE_RADIUS);
  Vector3 point, normal;
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    at = scope.forest.probes[i++ % PROBES];
    getWorldMgr()->setFrameCount(static_cast<std::uint32_t>(i));
    hits += probe.intersect(root, &point, &normal, nullptr);
    benchmark::DoNotOptimize(point);
  }
  // One query runs per iteration, so this is the share of queries that found a contact.
  state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(i);
  // The root goes while the scope still holds the manager and the leaves.
  delete root;
}
BENCHMARK(BM_HierarchyClosestContact);

// Every leaf tested, the contact nearest the probe's centre kept.
void BM_BruteForceLeaves(benchmark::State& state) {
  Scope scope;
  Vector3 at = scope.forest.probes[0];
  CCollisionSphere probe(&at, PROBE_RADIUS);
  std::size_t i = 0;
  for (auto _ : state) {
    at = scope.forest.probes[i++ % PROBES];
    getWorldMgr()->setFrameCount(static_cast<std::uint32_t>(i));
    float best = FLT_MAX;
    Vector3 point, normal, closest;
    for (CCollisionSphere* leaf : scope.leaves) {
      if (!probe.intersect(leaf, &point, &normal, nullptr)) continue;
      // Squared distances order contacts as true distances do, without a root. On a tie the
      // earlier leaf stays.
      const float d = (point - at).lengthSquared();
      if (d < best) {
        best = d;
        closest = point;
      }
    }
    benchmark::DoNotOptimize(closest);
  }
}
BENCHMARK(BM_BruteForceLeaves);

struct FclQuery {
  fcl::CollisionObjectd* probe;
  Eigen::Vector3d centre;
  double best;
  Eigen::Vector3d closest;
};

bool nearestContact(fcl::CollisionObjectd* a, fcl::CollisionObjectd* b, void* data) {
  auto* q = static_cast<FclQuery*>(data);
  fcl::CollisionRequestd request;
  // FCL fills in contact positions only when asked, and the distance below needs one.
  request.enable_contact = true;
  fcl::CollisionResultd result;
  if (fcl::collide(a, b, request, result) > 0) {
    const Eigen::Vector3d p = result.getContact(0).pos;
    const double d = (p - q->centre).squaredNorm();
    if (d < q->best) {
      q->best = d;
      q->closest = p;
    }
  }
  return false;  // go on: every contact is looked at
}

void BM_FCLDynamicAABBTree(benchmark::State& state) {
  Forest forest;
  std::vector<std::unique_ptr<fcl::CollisionObjectd>> objects;
  std::vector<fcl::CollisionObjectd*> raw;
  for (int i = 0; i < TREES; ++i) {
    fcl::Transform3d t = fcl::Transform3d::Identity();
    t.translate(Eigen::Vector3d(forest.trees[i].x, forest.trees[i].y, forest.trees[i].z));
    objects.push_back(std::make_unique<fcl::CollisionObjectd>(std::make_shared<fcl::Sphered>(forest.radii[i]), t));
    // The tree takes bare pointers; the objects vector owns them and, declared earlier, outlives
    // the tree.
    raw.push_back(objects.back().get());
  }
  fcl::DynamicAABBTreeCollisionManagerd tree;
  tree.registerObjects(raw);
  tree.setup();
  fcl::CollisionObjectd probe(std::make_shared<fcl::Sphered>(PROBE_RADIUS));
  std::size_t i = 0;
  for (auto _ : state) {
    const Vector3& at = forest.probes[i++ % PROBES];
    fcl::Transform3d t = fcl::Transform3d::Identity();
    t.translate(Eigen::Vector3d(at.x, at.y, at.z));
    probe.setTransform(t);
    // Setting the transform leaves the bounding box where it was, and the broad phase would search
    // around the previous probe without this call.
    probe.computeAABB();
    // Each query starts afresh at DBL_MAX, so its first contact is always taken.
    FclQuery q{&probe, Eigen::Vector3d(at.x, at.y, at.z), DBL_MAX, Eigen::Vector3d::Zero()};
    tree.collide(&probe, &q, nearestContact);
    benchmark::DoNotOptimize(q.closest);
  }
}
BENCHMARK(BM_FCLDynamicAABBTree);

void BM_Build2000(benchmark::State& state) {
  Scope scope;
  // Each iteration times the build and the deletion of its tree; the leaves are made once, outside
  // the loop.
  for (auto _ : state) delete scope.build(false);
}
BENCHMARK(BM_Build2000)->Unit(benchmark::kMillisecond);

void BM_BuildByInsertion2000(benchmark::State& state) {
  Scope scope;
  for (auto _ : state) delete scope.build(true);
}
// A fixed iteration count becomes part of the benchmark's name, so the ratio in main must name it
// with "/iterations:3".
BENCHMARK(BM_BuildByInsertion2000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // The scopes here do not set up the list pool themselves, so it is done once before any
  // benchmark runs.
  initListElementPool();
  bench_support::addRatio("BM_HierarchyClosestContact", "BM_BruteForceLeaves", 1.0);
  bench_support::addRatio("BM_HierarchyClosestContact", "BM_FCLDynamicAABBTree", 1.0);
  // Ratios are anchor time over measured time: 2.0 asks that a build take at most half as long as
  // insertion, say 5 ms against 10 ms.
  bench_support::addRatio("BM_Build2000", "BM_BuildByInsertion2000/iterations:3", 2.0);
  return bench_support::runWithRatios(argc, argv);
}
