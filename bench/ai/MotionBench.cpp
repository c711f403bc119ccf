// One update of 10, 100 and 1000 bodies of each motion-controller kind over a sinusoid AI
// height map, beside a bare loop that only moves positions along their forward vectors.
#include "Fenwold/landscape/LandTileLength.h"
#include "Fenwold/landscape/LandValidate.h"
#include "Physics/VehiclePhysics.h"
#include "ai/AIMap.h"
#include "ai/FlightMotion.h"
#include "ai/Motion.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "support/NullTree.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t MAP_WIDTH = 128;

// Gives the walking controllers a fixed footprint and a fixed motion for every animation id. Its
// animate and render calls do no work, so the timing shows the controllers and not the animation.
class WalkGroup : public CObjAnimGroup {
 public:
  WalkGroup() {
    d_staticPhysical.d_numPhysicalPos = 4;
    // Four points in order round a rectangle 80 long and 50 wide, all at height 5.
    d_staticPhysical.d_positions[0] = Vector3(40.0f, 25.0f, 5.0f);
    d_staticPhysical.d_positions[1] = Vector3(40.0f, -25.0f, 5.0f);
    d_staticPhysical.d_positions[2] = Vector3(-40.0f, -25.0f, 5.0f);
    d_staticPhysical.d_positions[3] = Vector3(-40.0f, 25.0f, 5.0f);
  }
  class Instance : public CAnimInstance {
   public:
    void hold() override {}
    void playOnce(std::int32_t) override {}
    void playLoop(std::int32_t) override {}
    void animate() override {}
    std::int32_t renderInstance(const TCascadedNode*) override { return -2; }
    void setSpeedProportion(float) override {}
    void setMoveDistance(float) override {}
    void setTurnAngle(float) override {}
  };
  bool addAnimation(const char*, std::int32_t, const char*) override { return false; }
  CAnimInstance* createInstance() override {
    // The slot belongs to the group's own table. With no slot to be had, nothing is allocated and
    // the caller gets null; otherwise the new instance is linked to its group and then stored in
    // the slot.
    CAnimInstance** slot = allocInstanceSlot();
    if (!slot) return nullptr;
    auto* inst = new Instance;
    inst->d_pMyGroup = this;
    inst->d_animationParam.currentAnimId = 0;
    *slot = inst;
    return inst;
  }
  std::int32_t findAnimation(std::int32_t) override { return 0; }
  std::int32_t renderInstance(CAnimInstance*, const TCascadedNode*) override { return -2; }
  void animateInstance(CAnimationParam*) override {}
  bool getAnimMotion(std::int32_t, float* angle, float* distance) override {
    *angle = 90.0f;
    *distance = 120.0f;
    return true;
  }
};

// A tree that answers only the question of map size. getLandValidate returns the address of a
// member, so the caller must not free it and it lives as long as the tree.
class SizedTree : public testing_support::NullTree {
 public:
  SizedTree() { valid.mapLength = 12000; }
  CLandValidate* getLandValidate() override { return &valid; }
  CLandValidate valid;
};

// At namespace scope because setTree is given a plain pointer, which must stay good for a whole
// run.
SizedTree g_tree;

// Called at the start of every BM_MotionUpdate run, so each one gets a new height map, whose
// ownership passes to the world manager. The cell values stay between 170 and 430, so the cast to
// unsigned never meets a negative number.
void makeWorld() {
  resetTileLength();
  auto map = std::make_unique<CAIMap>(MAP_WIDTH);
  for (std::uint32_t y = 0; y < MAP_WIDTH; ++y)
    for (std::uint32_t x = 0; x < MAP_WIDTH; ++x)
      map->setCell(x, y, static_cast<std::uint16_t>(300.0f + 80.0f * std::sin(x * 0.5f) + 50.0f * std::cos(y * 0.7f)));
  getWorldMgr()->setAIMap(std::move(map));
  getProjData()->setTree(&g_tree);
}

// One definition serves both vehicle kinds, 3 and 4; the hover kind adds its vertical limits
// separately.
TVehicleDefinition vehicle() {
  TVehicleDefinition d;
  d.topspeed = 12.0f;
  d.maxacceleration = 1.0f;
  d.maxdeceleration = 2.0f;
  d.hoverheight = 20.0f;
  d.skidfactor = 0.5f;
  d.maxangularvelocity = 0.05f;
  d.maxangularacceleration = 0.01f;
  d.corners[0] = Vector3(60.0f, 40.0f, 0.0f);
  d.corners[1] = Vector3(60.0f, -40.0f, 0.0f);
  d.corners[2] = Vector3(-60.0f, -40.0f, 0.0f);
  d.corners[3] = Vector3(-60.0f, 40.0f, 0.0f);
  return d;
}

// Lays the bodies out 32 to a row, 250 apart. Body 999 is in column 7 of row 31, at (3750, 9750,
// 1500), so even the largest run starts inside the tree's map length of 12000.
Vector3 start(std::size_t i) {
  return Vector3(2000.0f + static_cast<float>(i % 32) * 250.0f, 2000.0f + static_cast<float>(i / 32) * 250.0f, 1500.0f);
}

// Kinds 0 to 2 walk and take an instance from the group; 3 is the ground vehicle, 4 the hover
// vehicle, and any other number makes the flier. The caller owns the body, but the group must
// outlive its use of the instance.
std::unique_ptr<CObjAnimInstance> makeBody(int kind, WalkGroup& group, std::size_t i) {
  std::unique_ptr<CObjAnimInstance> m;
  switch (kind) {
    case 0: m = std::make_unique<CGroundNormalMotion>(group.createInstance()); break;
    case 1: m = std::make_unique<CFourPointMotion>(group.createInstance()); break;
    case 2: m = std::make_unique<CUprightMotion>(group.createInstance()); break;
    case 3: {
      auto v = std::make_unique<CGroundVehicleMotion>();
      v->d_pVehiclePhysics->setDefinition(vehicle());
      m = std::move(v);
      break;
    }
    case 4: {
      auto v = std::make_unique<CHoverVehicleMotion>();
      v->d_pVehiclePhysics->setDefinition(vehicle());
      v->setVerticalLimits(2.0f, 0.2f);
      m = std::move(v);
      break;
    }
    default: {
      auto f = std::make_unique<CFlightMotion>();
      CFlightDef d;
      d.maxturnspeed = 30.0f;
      d.maxrollangle = 20.0f;
      f->setFlightDef(d);
      m = std::move(f);
      break;
    }
  }
  m->place(start(i), Vector3(), Vector3(1.0f, 1.0f, 1.0f));
  // Each body turns 0.37 radians further than the one before, so headings are spread; the anchor
  // uses the same angles.
  const float a = 0.37f * static_cast<float>(i);
  const Vector3 dir(std::cos(a), std::sin(a), 0.0f);
  // Walkers are given a speed of 150, as in the anchor, and a turn rate. The rest are steered
  // instead: for the flier this is the only order, while the vehicles are steered again before
  // each update.
  if (kind <= 2) {
    m->setMove(MOVE_FORWARD, 150.0f);
    m->setTurnRates(15.0f, 0.0f, 0.0f);
  } else {
    m->steer(dir, 1.0f);
  }
  return m;
}

// The vehicles' actuators steer them about a point near their start, so that they stay on
// the map however long the benchmark runs.
Vector3 homePoint(std::size_t i) {
  // Home lies 500 from the start along the body's first heading and 50 higher: body 0 starts at
  // (2000, 2000, 1500) and its home is (2500, 2000, 1550).
  const float a = 0.37f * static_cast<float>(i);
  return start(i) + Vector3(std::cos(a), std::sin(a), 0.0f) * 500.0f + Vector3(0.0f, 0.0f, 50.0f);
}

void steerHome(int kind, CObjAnimInstance& body, std::size_t i) {
  const Vector3 home = homePoint(i);
  Vector3 toward = home - body.d_physical.position;
  // The direction is made level, so height doesn't affect the heading. Only the hover kind is told
  // the height, through the home point itself; kinds other than 3 and 4 get no order here.
  toward.z = 0.0f;
  if (kind == 3) body.steer(toward, 1.0f);
  if (kind == 4) body.steerToPoint(toward, 1.0f, home);
}

void BM_MotionUpdate(benchmark::State& state) {
  makeWorld();
  const int kind = static_cast<int>(state.range(0));
  const auto n = static_cast<std::size_t>(state.range(1));
  // Declared before the bodies, so that the group is still there when they are destroyed, even on
  // an early exit.
  WalkGroup group;
  std::vector<std::unique_ptr<CObjAnimInstance>> bodies;
  for (std::size_t i = 0; i < n; ++i) bodies.push_back(makeBody(kind, group, i));
  std::uint32_t now = 1000;
  for (auto _ : state) {
    now += 33;
    getProjData()->setTime(now);
    for (std::size_t i = 0; i < n; ++i) {
      // The steering is inside the timed loop, so the two vehicle kinds also pay for the sine and
      // cosine in homePoint.
      if (kind == 3 || kind == 4) steerHome(kind, *bodies[i], i);
      bodies[i]->update();
    }
  }
  benchmark::DoNotOptimize(bodies.front()->d_physical.position);
  state.SetItemsProcessed(state.iterations() * state.range(1));
  // The bodies go first, while the tree and the group still exist; only then is the global tree
  // pointer cleared.
  bodies.clear();
  getProjData()->setTree(nullptr);
}
// Six kinds by three counts make 18 runs, named kind first: BM_MotionUpdate/3/100 is a hundred
// ground vehicles. main builds its names in that order.
BENCHMARK(BM_MotionUpdate)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {10, 100, 1000}});

// The anchor: position += forward x speed x dt over the same number of bodies.
void BM_BarePositionStep(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<Vector3> position(n), forward(n);
  for (std::size_t i = 0; i < n; ++i) {
    position[i] = start(i);
    forward[i] = Vector3(std::cos(0.37f * static_cast<float>(i)), std::sin(0.37f * static_cast<float>(i)), 0.0f);
  }
  // Each step moves a body 150 * 0.033 = 4.95 units, using the 33 ms step of the controllers'
  // loop.
  const float speed = 150.0f, dt = 0.033f;
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) position[i] += forward[i] * (speed * dt);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(position.front());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BarePositionStep)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

// Every kind is set against the anchor with the same number of bodies, since the anchor's name has
// only the count. A kind or count added to the registration needs adding to these lists too, or it
// gets no ratio.
int main(int argc, char** argv) {
  // Each controller asks the height map for its ground (four times for the four-point kind's
  // fit, a vehicle's physics four corners and a slerp, the flier two eulers and two slerps);
  // the anchor moves a position and nothing else, about 0.4 ns a body.
  for (const char* kind : {"0", "1", "2", "3", "4", "5"})
    for (const char* n : {"10", "100", "1000"})
      bench_support::addRatio(std::string("BM_MotionUpdate/") + kind + "/" + n, std::string("BM_BarePositionStep/") + n,
                              0.0005);
  return bench_support::runWithRatios(argc, argv);
}
