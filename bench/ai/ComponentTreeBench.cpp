// Component trees: one transform pass over a tree of 10, 100 and 1000 components (a root with
// chains of four below it, each component asking for the pass as the kinds do every step, so
// only the first call in a world update works), beside a bare loop of the same row-vector and
// matrix products over plain arrays.
#include "ai/Component.h"
#include "ai/WorldMgr.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class BenchComponent : public CComponent {
 public:
  BenchComponent() { d_pRealNode = &transform; }
  const char* getTypeName() const override { return "BenchComponent"; }
  void destroy(bool) override {}
  bool isAvailable(std::int32_t, std::int32_t) override { return true; }
  void setStatic(bool) override {}
  TTransformRecord transform;
};

constexpr std::size_t CHAIN = 4;

void BM_UpdatePositionTree(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<std::unique_ptr<BenchComponent>> nodes;
  for (std::size_t i = 0; i < n; ++i) {
    nodes.push_back(std::make_unique<BenchComponent>());
    BenchComponent& c = *nodes.back();
    c.d_localOffset = Vector3(static_cast<float>(i % 7), 1.0f, 0.5f);
    eulerXYZToMatrix(0.0f, 0.0f, 0.01f * static_cast<float>(i % 13), c.d_localRotation);
    if (i == 0) continue;
    // Chains of CHAIN below the root.
    BenchComponent& parent = *nodes[(i - 1) % CHAIN == 0 ? 0 : i - 1];
    c.d_pParent = &parent;
    parent.d_children.push_back(&c);
  }
  std::uint32_t frame = 1;
  for (auto _ : state) {
    getWorldMgr()->setFrameCount(frame++);
    nodes[0]->transform.position.x += 1.0f;
    for (auto& c : nodes) c->updatePositionTree(false);
  }
  benchmark::DoNotOptimize(nodes.back()->transform.position);
  for (auto& c : nodes) c->d_children.clear();
}
BENCHMARK(BM_UpdatePositionTree)->Arg(10)->Arg(100)->Arg(1000);

// Anchor: the same products in the same order over arrays indexed by parent.
void BM_BareMatrixProducts(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<Matrix3x3> local(n), world(n);
  std::vector<Vector3> offset(n), position(n);
  std::vector<std::size_t> parent(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    offset[i] = Vector3(static_cast<float>(i % 7), 1.0f, 0.5f);
    eulerXYZToMatrix(0.0f, 0.0f, 0.01f * static_cast<float>(i % 13), local[i]);
    if (i > 0) parent[i] = (i - 1) % CHAIN == 0 ? 0 : i - 1;
  }
  for (auto _ : state) {
    position[0].x += 1.0f;
    for (std::size_t i = 1; i < n; ++i) {
      const std::size_t p = parent[i];
      position[i] = position[p] + world[p].transformRowVector(offset[i]);
      world[i] = local[i].multiply(world[p]);
    }
  }
  benchmark::DoNotOptimize(position.back());
}
BENCHMARK(BM_BareMatrixProducts)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

int main(int argc, char** argv) {
  for (const char* n : {"10", "100", "1000"})
    bench_support::addRatio(std::string("BM_UpdatePositionTree/") + n, std::string("BM_BareMatrixProducts/") + n, 0.2);
  return bench_support::runWithRatios(argc, argv);
}
