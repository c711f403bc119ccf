// One object-manager step (updates, contact pairs through the landscape's leaf lists,
// movement and filing) over 200, 2000 and 20,000 moving spheres, beside the same step over
// a uniform-grid broad phase as the anchor: cells as wide as the largest sphere, objects
// filed by centre, pairs from an object's cell and its neighbours whose bounds overlap, each given the
// same pair work (the collidable and moving checks, then the contact call), and the same
// movement with refiling when an object changes cells. The contact calls per step and the
// touching pairs among them are counted; the ratio needs equal touching pairs.
#include "Fenwold/landscape/Tree.h"
#include "Fenwold/landscape/TreeObjectsFixture.h"
#include "GameManagement/GameObjectManager.h"
#include "support/TestResourceManager.h"
#include "support/RatioReport.h"
#include "global/ProjectData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <random>
#include <vector>

namespace {

using tree_objects_test::SphereObject;

class Mover : public SphereObject {
 public:
  explicit Mover(std::uint32_t typeId) : SphereObject(typeId, Vector3(), 10.0f, false) {}
  const char* getTypeName() const override { return "Mover"; }
  // Each side hands its candidate pairs to the contact call, which tests the spheres as
  // the game's objects do: the touching pairs are the answer both sides must agree on.
  void onContact(CGameObject* other) override {
    ++s_contacts;
    const auto* o = static_cast<const Mover*>(other);
    const float dx = position.x - o->position.x, dy = position.y - o->position.y, dz = position.z - o->position.z;
    const float reach = sphere.radius + o->sphere.radius;
    if (dx * dx + dy * dy + dz * dz <= reach * reach) ++s_touching;
  }
  // Wanders back and forth so that some objects change leaves every step.
  bool animate(std::uint32_t) override {
    phase = -phase;
    position = Vector3(position.x + phase, position.y, position.z);
    return true;
  }
  float phase = 3.0f;
  static std::uint64_t s_contacts, s_touching;
};
std::uint64_t Mover::s_contacts = 0;
std::uint64_t Mover::s_touching = 0;

CResource* makeMover(std::uint32_t typeId) { return new (std::nothrow) Mover(typeId); }

constexpr float TILE = 400.0f;  // 16 x 16 tiles of 400 units: a 6400-unit square map

struct Scene {
  explicit Scene(int count) {
    if (!pElementMem) initListElementPool();
    resetProjData();
    manager = std::make_unique<CGameObjectManager>();
    auto* kinds = new CTestResourceManager(0x82000000, static_cast<std::uint32_t>(count) + 1, false);
    kinds->addKind("Mover", 1, makeMover);
    manager->registerResourceManager(kinds);
    manager->initialiseResourceManagers();
    std::vector<CLeaf> leaves;
    tree_objects_test::buildLeaves(leaves, 16, 5);
    tree_objects_test::installLeaves(tree, leaves, TILE);
    getProjData()->setTree(&tree);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(50.0f, 6350.0f), radius(5.0f, 30.0f), speed(0.0f, 2.0f);
    for (int i = 0; i < count; ++i) {
      std::uint32_t handle = 0;
      if (!manager->createObjectOfTypeWithHandle(&handle, 0x82000001, 0)) break;
      CResource* resource = nullptr;
      manager->acquireResource(handle, &resource);
      auto* m = static_cast<Mover*>(resource);
      m->position = Vector3(pos(rng), pos(rng), 0.0f);
      m->sphere.radius = radius(rng);
      m->speed = speed(rng);
      movers.push_back(m);
    }
    manager->update();
    manager->update();
  }
  ~Scene() {
    manager->releaseAllObjects();
    manager.reset();
    getProjData()->setTree(nullptr);
    resetProjData();
  }
  std::unique_ptr<CGameObjectManager> manager;
  CTree tree;
  std::vector<Mover*> movers;
};

struct Counts {
  std::uint64_t contacts = Mover::s_contacts, touching = Mover::s_touching;
};

// Contact calls and touching pairs per step. The calls differ by design: the manager hands
// every pair of a leaf list (and of the lists above it) to the contact call, the grid only
// pairs whose bounds overlap; the touching pairs are the same.
void contactsPerStep(benchmark::State& state, const Counts& before) {
  const double steps = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["contacts"] = static_cast<double>(Mover::s_contacts - before.contacts) / steps;
  state.counters["touching"] = static_cast<double>(Mover::s_touching - before.touching) / steps;
}

void BM_UpdateStep(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  const Counts before;
  for (auto _ : state) scene.manager->update();
  contactsPerStep(state, before);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The broad phase of the anchor: square cells as wide as the largest sphere, so that
// overlapping spheres sit in the same or neighbouring cells.
class UniformGrid {
 public:
  UniformGrid(const std::vector<Mover*>& movers, float extent) : movers_(movers) {
    for (const Mover* m : movers) cell_ = std::max(cell_, 2.0f * m->sphere.radius);
    side_ = static_cast<int>(std::ceil(extent / cell_));
    cells_.resize(static_cast<std::size_t>(side_) * side_);
    for (std::uint32_t i = 0; i < movers.size(); ++i) {
      homes_.push_back(cellOf(movers[i]->position));
      cells_[homes_.back()].push_back(i);
    }
  }

  // The pairs of one step: each object against the later objects of its own and the eight
  // neighbouring cells.
  template <typename PairWork>
  void forEachPair(PairWork work) const {
    for (std::uint32_t i = 0; i < movers_.size(); ++i) {
      Mover* a = movers_[i];
      const int x = static_cast<int>(homes_[i] % side_), y = static_cast<int>(homes_[i] / side_);
      for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, side_ - 1); ++ny)
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, side_ - 1); ++nx)
          for (std::uint32_t j : cells_[static_cast<std::size_t>(ny) * side_ + nx]) {
            if (j <= i) continue;
            Mover* b = movers_[j];
            const float dx = a->position.x - b->position.x, dy = a->position.y - b->position.y;
            const float reach = a->sphere.radius + b->sphere.radius;
            if (std::fabs(dx) <= reach && std::fabs(dy) <= reach) work(a, b);
          }
    }
  }

  // Files mover `index` again after it moved, when it changed cells.
  void refile(std::uint32_t index) {
    const std::size_t home = cellOf(movers_[index]->position);
    if (home == homes_[index]) return;
    std::vector<std::uint32_t>& old = cells_[homes_[index]];
    old.erase(std::find(old.begin(), old.end(), index));
    cells_[home].push_back(index);
    homes_[index] = home;
  }

 private:
  std::size_t cellOf(const Vector3& p) const {
    const int x = std::clamp(static_cast<int>(p.x / cell_), 0, side_ - 1);
    const int y = std::clamp(static_cast<int>(p.y / cell_), 0, side_ - 1);
    return static_cast<std::size_t>(y) * side_ + x;
  }

  const std::vector<Mover*>& movers_;
  float cell_ = 1.0f;
  int side_ = 1;
  std::vector<std::vector<std::uint32_t>> cells_;
  std::vector<std::size_t> homes_;
};

bool collidable(const CGameObject* o) { return o->d_enabled && o->d_collisionFlags.d_collidable; }

void BM_UniformGridStep(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  UniformGrid grid(scene.movers, 16 * TILE);
  const Counts before;
  for (auto _ : state) {
    for (Mover* m : scene.movers)
      if (m->d_enabled && m->d_collisionFlags.d_updateWhenActive) m->update(0);
    grid.forEachPair([](Mover* x, Mover* y) {
      if (!collidable(x) || !collidable(y)) return;
      if (CGameObjectManager::isMoving(x) || CGameObjectManager::isMoving(y)) x->onContact(y);
    });
    for (std::uint32_t i = 0; i < scene.movers.size(); ++i) {
      Mover* m = scene.movers[i];
      if (m->d_enabled && m->animate(0)) grid.refile(i);
    }
  }
  contactsPerStep(state, before);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_UpdateStep)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UniformGridStep)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  for (const char* n : {"200", "2000", "20000"}) {
    bench_support::addRatio(std::string("BM_UpdateStep/") + n, std::string("BM_UniformGridStep/") + n, 0.5);
    bench_support::requireSameCounts(std::string("BM_UpdateStep/") + n, {"touching"});
  }
  return bench_support::runWithRatios(argc, argv);
}
