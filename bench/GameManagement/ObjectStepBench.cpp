// One object-manager step (updates, contact pairs through the landscape's leaf lists,
// movement and filing) over 200, 2000 and 20,000 moving spheres, beside two anchors:
// - the same step over plain leaf lists: the same quadtree, each object filed in the
//   smallest leaf whose square holds it with the tree's margin, every pair of a leaf list
//   and every object against the lists above it handed to the contact test, as the manager
//   does, but in plain arrays with the test called directly. Both sides make the same
//   contact calls, which the ratio requires, and the aim is held against it;
// - the same step over a uniform-grid broad phase: cells as wide as the largest sphere,
//   objects filed by centre, pairs from an object's cell and its neighbours whose bounds
//   overlap. It makes far fewer contact calls (the same touching pairs, which the ratio
//   requires): its ratio says what a bounds-first pairing would save, not what the step
//   wastes, and has no aim.
// Each side counts its contact calls and touching pairs over two untimed steps after its
// timed ones (the movers go back and forth, so two steps are the whole cycle).
#include "Fenwold/landscape/Tree.h"
#include "Fenwold/landscape/TreeObjectsFixture.h"
#include "GameManagement/GameObjectManager.h"
#include "support/TestResourceManager.h"
#include "support/RatioReport.h"
#include "global/ProjectData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using tree_objects_test::SphereObject;

class Mover : public SphereObject {
 public:
  explicit Mover(std::uint32_t typeId) : SphereObject(typeId, Vector3(), 10.0f, false) {}
  const char* getTypeName() const override { return "Mover"; }
  // Each side hands its candidate pairs to the contact test, which tests the spheres as
  // the game's objects do: the touching pairs are the answer both sides must agree on.
  void onContact(CGameObject* other) override { contactTest(*this, *static_cast<const Mover*>(other)); }
  static void contactTest(const Mover& a, const Mover& b) {
    ++s_contacts;
    const float dx = a.position.x - b.position.x, dy = a.position.y - b.position.y, dz = a.position.z - b.position.z;
    const float reach = a.sphere.radius + b.sphere.radius;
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
  std::vector<CLeaf> leaves;
  CTree tree;
  std::vector<Mover*> movers;
};

// Contact calls and touching pairs per step, counted over two more steps after the timed
// ones: the movers' cycle, so both sides count the same pairs whatever their iteration count.
// Counted in a side's first round only (the same every round): a step of 20,000 takes seconds.
template <typename Step>
void countContacts(benchmark::State& state, const char* side, Step step) {
  static std::map<std::string, std::pair<double, double>> counted;
  const std::string key = side + std::to_string(state.range(0));
  if (!counted.count(key)) {
    const std::uint64_t contacts = Mover::s_contacts, touching = Mover::s_touching;
    step();
    step();
    counted[key] = {static_cast<double>(Mover::s_contacts - contacts) / 2.0,
                    static_cast<double>(Mover::s_touching - touching) / 2.0};
  }
  state.counters["contacts"] = counted[key].first;
  state.counters["touching"] = counted[key].second;
}

void BM_UpdateStep(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) scene.manager->update();
  state.SetItemsProcessed(state.iterations() * state.range(0));
  countContacts(state, "manager", [&] { scene.manager->update(); });
}

bool collidable(const CGameObject* o) { return o->d_enabled && o->d_collisionFlags.d_collidable; }

// The manager's filing and pairing in plain arrays: the tree's squares with their parents
// and children, one vector of objects per leaf, and each object's leaf.
class PlainLeafLists {
 public:
  PlainLeafLists(const std::vector<CLeaf>& leaves, float L, const std::vector<Mover*>& movers) : movers_(movers) {
    for (const CLeaf& leaf : leaves) {
      Square q{leaf.x * L, leaf.y * L, (leaf.x + leaf.size) * L, (leaf.y + leaf.size) * L, leaf.parent, {}};
      for (int k = 0; k < 4; ++k) q.children[k] = leaf.childLeafIdxs[k];
      squares_.push_back(q);
    }
    members_.resize(squares_.size());
    for (std::uint32_t i = 0; i < movers.size(); ++i) {
      homes_.push_back(leafFor(*movers[i]));
      members_[homes_.back()].push_back(i);
    }
  }

  // Every pair of a leaf list, and every object against the lists of the leaves above its
  // own, in the manager's order and with its checks.
  void contactPairs() const {
    for (std::size_t leaf = 0; leaf < members_.size(); ++leaf) {
      const std::vector<std::uint32_t>& list = members_[leaf];
      for (std::size_t i = 0; i < list.size(); ++i) {
        Mover* x = movers_[list[i]];
        if (!collidable(x)) continue;
        const bool xMoving = CGameObjectManager::isMoving(x);
        for (std::uint16_t a = squares_[leaf].parent; a != NO_LEAF; a = squares_[a].parent)
          for (std::uint32_t j : members_[a]) {
            Mover* y = movers_[j];
            if (collidable(y) && (xMoving || CGameObjectManager::isMoving(y))) Mover::contactTest(*y, *x);
          }
        for (std::size_t k = i + 1; k < list.size(); ++k) {
          Mover* y = movers_[list[k]];
          if (collidable(y) && (xMoving || CGameObjectManager::isMoving(y))) Mover::contactTest(*x, *y);
        }
      }
    }
  }

  // Files mover `index` again after it moved, when its leaf changed.
  void refile(std::uint32_t index) {
    const std::uint16_t home = leafFor(*movers_[index]);
    if (home == homes_[index]) return;
    std::vector<std::uint32_t>& old = members_[homes_[index]];
    old.erase(std::find(old.begin(), old.end(), index));
    members_[home].push_back(index);
    homes_[index] = home;
  }

 private:
  static constexpr std::uint16_t NO_LEAF = 0xFFFF;
  static constexpr float MARGIN = 120.0f;  // the tree's margin for moving objects

  struct Square {
    float x0, y0, x1, y1;
    std::uint16_t parent;
    std::uint16_t children[4];
  };

  bool holds(const Square& q, const Mover& m) const {
    const float reach = MARGIN + m.sphere.radius;
    const Vector3& c = m.position;
    return c.x - q.x0 >= reach && c.y - q.y0 >= reach && q.x1 - c.x >= reach && q.y1 - c.y >= reach;
  }

  // The smallest leaf whose square holds the sphere; the root holds anything on the map.
  std::uint16_t leafFor(const Mover& m) const {
    std::uint16_t leaf = 0;
    for (bool deeper = holds(squares_[0], m); deeper;) {
      deeper = false;
      for (std::uint16_t child : squares_[leaf].children)
        if (child != 0 && holds(squares_[child], m)) {
          leaf = child;
          deeper = true;
          break;
        }
    }
    return leaf;
  }

  const std::vector<Mover*>& movers_;
  std::vector<Square> squares_;
  std::vector<std::vector<std::uint32_t>> members_;
  std::vector<std::uint16_t> homes_;
};

void BM_PlainLeafListStep(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  PlainLeafLists lists(scene.leaves, TILE, scene.movers);
  auto step = [&] {
    for (Mover* m : scene.movers)
      if (m->d_enabled && m->d_collisionFlags.d_updateWhenActive) m->update(0);
    lists.contactPairs();
    for (std::uint32_t i = 0; i < scene.movers.size(); ++i) {
      Mover* m = scene.movers[i];
      if (m->d_enabled && m->animate(0)) lists.refile(i);
    }
  };
  for (auto _ : state) step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
  countContacts(state, "lists", step);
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

void BM_UniformGridStep(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  UniformGrid grid(scene.movers, 16 * TILE);
  auto step = [&] {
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
  };
  for (auto _ : state) step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
  countContacts(state, "grid", step);
}

BENCHMARK(BM_UpdateStep)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLeafListStep)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UniformGridStep)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // A step of 20,000 takes seconds on a loaded machine: five rounds.
  for (const char* name : {"BM_UpdateStep/20000", "BM_PlainLeafListStep/20000", "BM_UniformGridStep/20000"})
    bench_support::limitRounds(name, 5);
  for (const char* n : {"200", "2000", "20000"}) {
    const std::string step = std::string("BM_UpdateStep/") + n;
    // The manager does what the plain lists do in ways they do not: it hands each pair to
    // the object's handler through its virtual table (one more cache line an object and an
    // indirect call a pair), walks linked lists from the shared list pool (each element
    // found through the one before; a handler may change the lists under the walk, so they
    // cannot be copied into arrays first), and files each object through its collision
    // shape, keeping the near-query extents of every leaf above it. At 20,000 objects the
    // lists above an object hold some 3,000 objects (four lines each), more than the near
    // caches: the chained walk then waits for memory at every element, where the arrays'
    // reads overlap.
    const double aim = std::string(n) == "20000" ? 0.15 : 0.2;
    bench_support::addRatio(step, std::string("BM_PlainLeafListStep/") + n, aim);
    bench_support::requireSameCounts(step, std::string("BM_PlainLeafListStep/") + n, {"contacts", "touching"});
    bench_support::addRatio(step, std::string("BM_UniformGridStep/") + n, 0.0);
    bench_support::requireSameCounts(step, std::string("BM_UniformGridStep/") + n, {"touching"});
  }
  return bench_support::runWithRatios(argc, argv);
}
