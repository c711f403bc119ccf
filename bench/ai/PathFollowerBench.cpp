// Path following: one step of 10, 100 and 1000 followers on a 16-waypoint ring (each object then
// moved along its direction), beside a bare loop that does the same segment projection per
// object and steers to the foot or the segment's end.
#include "GameObjects/InertGameObject.h"
#include "ai/PathFollower.h"
#include "ai/PathMgr.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "support/RatioReport.h"
#include "utility/LList.h"
#include "utility/blockFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The path text, startPoint and the anchor's targets all share this count. With RADIUS 1000,
// neighbouring waypoints lie 2 * 1000 * sin(pi / 16), about 390 units, apart, or some 56 steps at
// SPEED 7.
constexpr int RING = 16;
constexpr float RADIUS = 1000.0f;
constexpr float SPEED = 7.0f;

class Walker : public CInertGameObject {
 public:
  const char* getTypeName() const override { return "Walker"; }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  Vector3 position{0.0f, 0.0f, 0.0f};
};

// Point 0 is (3000, 2000, 0) and point 4 is about (2000, 3000, 0), so rising k turns from +x
// towards +y round the centre (2000, 2000).
Vector3 ringPoint(int k) {
  const float a = 6.2831853f * static_cast<float>(k) / RING;
  return Vector3(2000.0f + RADIUS * std::cos(a), 2000.0f + RADIUS * std::sin(a), 0.0f);
}

// The library enters a benchmark function again for each argument and while it settles the
// iteration count, so the flag keeps the ring from being loaded twice.
void loadRing() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  std::string text = "class_super_path\n{\nring\n{\ninstancename\tring\nPosition_Parent\tSYS_NONE\n"
                     "Position\t0, 0, 0\nOrientation\t0, 0, 0\nGround_Relative_Waypoints\t0\nPositive_steps\t1\n"
                     "Path_params\t3\nStop_moving\t0\nStop_turning\t0\nFull_death\t0\nWaypoints\n{\n"
                     "num_array_items\t" + std::to_string(RING) + "\n";
  for (int k = 0; k < RING; ++k) {
    const Vector3 p = ringPoint(k);
    text += "Waypoints" + std::to_string(k) + "\n{\nPosition\t" + std::to_string(p.x) + ", " + std::to_string(p.y) +
            ", 0\nOrientation\t0, 0, 0\nRadius\t40\nCan_fire\t0\nSlave_all_guns\t0\nFollow_only\t0\nSpeed\t0\n"
            "Can_Spawn_air\t0\nCan_Spawn_ground\t0\nStop_to_spawn\t0\n}\n";
  }
  text += "}\n}\n}\n";
  if (!pElementMem) initListElementPool();
  char* cursor = text.data();
  CBlock* block = nullptr;
  parseBlock(&cursor, &block, 0, 8);
  getWorldMgr()->getPathMgr()->loadPaths(block);
  delete block;
}

// Object i starts 37% along the segment from waypoint i to i + 1, shifted by up to 6 in x and 4 in
// y. Object 16 is back on segment 0, shifted by (2, 1); the pattern repeats after 560 objects.
Vector3 startPoint(std::size_t i) {
  const Vector3 a = ringPoint(static_cast<int>(i % RING)), b = ringPoint(static_cast<int>((i + 1) % RING));
  return a + (b - a) * 0.37f + Vector3(static_cast<float>(i % 7), static_cast<float>(i % 5), 0.0f);
}

void BM_FollowerUpdate(benchmark::State& state) {
  loadRing();
  const auto n = static_cast<std::size_t>(state.range(0));
  // Each follower is built on a raw pointer to its walker. Separate heap objects keep their
  // address when the vector grows, and declaring walkers first means they are destroyed after the
  // followers.
  std::vector<std::unique_ptr<Walker>> walkers;
  std::vector<std::unique_ptr<CPathFollower>> followers;
  for (std::size_t i = 0; i < n; ++i) {
    walkers.push_back(std::make_unique<Walker>());
    walkers.back()->position = startPoint(i);
    followers.push_back(std::make_unique<CPathFollower>(walkers.back().get()));
    followers.back()->followPath(0, static_cast<std::int32_t>(i % RING), -1);
  }
  std::uint32_t frame = 1;
  for (auto _ : state) {
    // The frame number moves on once per pass, before the first update, so the followers of one
    // pass share it.
    getWorldMgr()->setFrameCount(frame++);
    for (std::size_t i = 0; i < n; ++i) {
      followers[i]->update();
      walkers[i]->position += followers[i]->d_desiredDirection * SPEED;
    }
  }
  benchmark::DoNotOptimize(walkers.front()->position);
}
BENCHMARK(BM_FollowerUpdate)->Arg(10)->Arg(100)->Arg(1000);

// Anchor: per object, the projection onto its segment, the foot or the end as the steer point,
// and the move; the target advances when the end is within the radius.
void BM_BareSegmentProjection(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<Vector3> points(RING), positions(n);
  std::vector<int> targets(n);
  for (int k = 0; k < RING; ++k) points[static_cast<std::size_t>(k)] = ringPoint(k);
  for (std::size_t i = 0; i < n; ++i) {
    positions[i] = startPoint(i);
    targets[i] = static_cast<int>((i + 1) % RING);
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) {
      const Vector3& b = points[static_cast<std::size_t>(targets[i])];
      // Adding RING - 1 before the modulus keeps the index from going negative: target 0 gives
      // waypoint 15.
      const Vector3& a = points[static_cast<std::size_t>((targets[i] + RING - 1) % RING)];
      const Vector3 ab = b - a;
      const float length = std::sqrt(ab.lengthSquared());
      const Vector3 u = ab * (1.0f / length);
      const float t = (positions[i] - a).dot(u);
      // The clamp keeps the foot on the segment: an object behind a gets a itself, one beyond b
      // gets b.
      const Vector3 foot = a + u * std::fmin(std::fmax(t, 0.0f), length);
      const float off = std::sqrt((foot - positions[i]).lengthSquared());
      // More than 40 units off the line, the object heads straight back to it; nearer, it heads
      // for the end. The ring's waypoints have the same 40 as their Radius.
      Vector3 d = (off > 40.0f ? foot : b) - positions[i];
      const float dl = std::sqrt(d.lengthSquared());
      if (dl > 1e-6f) d = d * (1.0f / dl);
      positions[i] += d * SPEED;
      // Tested after the move, in squares to save a root. A step of 7 cannot jump over a radius of
      // 40, and target 15 wraps to 0.
      if ((b - positions[i]).lengthSquared() < 40.0f * 40.0f) targets[i] = (targets[i] + 1) % RING;
    }
  }
  benchmark::DoNotOptimize(positions.front());
}
BENCHMARK(BM_BareSegmentProjection)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

// The names must match the registered ones with their argument, as in BM_FollowerUpdate/10, and
// the pairs are added before the run starts.
int main(int argc, char** argv) {
  for (const char* n : {"10", "100", "1000"})
    bench_support::addRatio(std::string("BM_FollowerUpdate/") + n, std::string("BM_BareSegmentProjection/") + n, 0.2);
  return bench_support::runWithRatios(argc, argv);
}
