// Name look-ups of the object manager over 5000 named objects, beside a std::unordered_map
// of the same names as the anchor: exact names, names in other letter case (found through
// the name table's side index, beside a map of case-folded names that folds each query
// first) and absent names. The ratio table at the end gives anchor time / look-up time; the
// aim is 0.25 or more.
#include "GameManagement/GameObjectManager.h"
#include "support/TestResourceManager.h"
#include "GameObjects/InertGameObject.h"
#include "global/ProjectData.h"
#include "support/RatioReport.h"
#include "utility/blockFile.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int NUM_OBJECTS = 5000;

class NamedObject : public CInertGameObject {
 public:
  using CInertGameObject::CInertGameObject;
  const char* getTypeName() const override { return "NamedObject"; }
};

CResource* makeNamed(std::uint32_t typeId) { return new (std::nothrow) NamedObject(typeId); }

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (int i = 0; i < NUM_OBJECTS; ++i) out.push_back("unit_" + std::to_string(i * 7919 % 100000));
  return out;
}

// One manager with 5000 active named objects for the whole program.
CGameObjectManager* world() {
  static CGameObjectManager* manager = [] {
    initListElementPool();
    auto* m = new CGameObjectManager;
    auto* kinds = new CTestResourceManager(0x01000000, NUM_OBJECTS, false);
    kinds->addKind("Named", 1, makeNamed);
    m->registerResourceManager(kinds);
    m->initialiseResourceManagers();
    for (const std::string& name : names()) {
      CBlock block("Named");
      block.addString("instancename", name.c_str());
      m->createObjectByName("Named", &block, 0);
    }
    m->update();
    return m;
  }();
  return manager;
}

// Looks the names up in turn, one per iteration.
void lookUpInTurn(benchmark::State& state, const std::vector<std::string>& all) {
  CGameObjectManager* manager = world();
  std::size_t i = 0;
  std::uint32_t handle = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(manager->findHandleByName(all[i++ % all.size()].c_str(), &handle));
  }
  state.SetItemsProcessed(state.iterations());
}

void FindHandleByName(benchmark::State& state) { lookUpInTurn(state, names()); }
BENCHMARK(FindHandleByName);

void FindHandleByNameOtherCase(benchmark::State& state) {
  std::vector<std::string> all = names();
  for (std::string& n : all)
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  lookUpInTurn(state, all);
}
BENCHMARK(FindHandleByNameOtherCase);

void FindHandleByNameAbsent(benchmark::State& state) {
  std::vector<std::string> all = names();
  for (std::string& n : all) n += "_gone";
  lookUpInTurn(state, all);
}
BENCHMARK(FindHandleByNameAbsent);

void UnorderedMapAnchor(benchmark::State& state) {
  const std::vector<std::string> all = names();
  std::unordered_map<std::string, std::uint32_t> table;
  for (std::size_t k = 0; k < all.size(); ++k) table.emplace(all[k], static_cast<std::uint32_t>(k));
  std::size_t i = 0;
  for (auto _ : state) {
    // Built from the C string each time, as a caller holding a name would.
    auto found = table.find(std::string(all[i++ % all.size()].c_str()));
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(UnorderedMapAnchor);

// The same lookups in other case against a map of case-folded names: each query is folded
// first, as a case-blind table must.
void UnorderedMapFoldedAnchor(benchmark::State& state) {
  const std::vector<std::string> all = names();
  std::vector<std::string> upper = all;
  for (std::string& n : upper)
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::unordered_map<std::string, std::uint32_t> table;
  for (std::size_t k = 0; k < all.size(); ++k) table.emplace(all[k], static_cast<std::uint32_t>(k));
  std::size_t i = 0;
  for (auto _ : state) {
    std::string key(upper[i++ % upper.size()].c_str());
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto found = table.find(key);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(UnorderedMapFoldedAnchor);

}  // namespace

int main(int argc, char** argv) {
  bench_support::addRatio("FindHandleByName", "UnorderedMapAnchor", 0.25);
  bench_support::addRatio("FindHandleByNameOtherCase", "UnorderedMapFoldedAnchor", 0.25);
  bench_support::addRatio("FindHandleByNameAbsent", "UnorderedMapAnchor", 0.25);
  return bench_support::runWithRatios(argc, argv);
}
