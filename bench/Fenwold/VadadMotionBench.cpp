// One logic step of the player machine's motion for 4 machines beside its anchor:
//   each machine gathers 100 contacts, processes its ground contact and runs a walking, a
//   hovering and a flying step (the plane answering its 100 contacts), with the physical
//   parameters and aim points after each
//   vs  CBehaveBody::step three times on 4 bare bodies
// The aim is a budget: 4 machines must stay well under 1 ms a step (addTiming prints it).
#include "support/BrainBody.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "support/NullTree.h"
#include "GameObjects/PhysicsObject.h"
#include "global/ProjectData.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int MACHINES = 4;
constexpr int CONTACTS = 100;

// Gentle hills: the ground height and normal of a smooth surface.
class HillTree final : public testing_support::NullTree {
 public:
  float getGroundHeight(const Vector3* p, std::uint32_t, Vector3* normal) override {
    const float h = 200.0f * std::sin(p->x * 0.001f) * std::cos(p->y * 0.001f);
    Vector3 n(-0.2f * std::cos(p->x * 0.001f) * std::cos(p->y * 0.001f),
              0.2f * std::sin(p->x * 0.001f) * std::sin(p->y * 0.001f), 1.0f);
    if (normal) *normal = n.normalise();
    return h;
  }
};

HillTree g_tree;

struct Machine {
  CBrainBody brainBody;
  CVadadBrain brain{&brainBody};
  CPhysicsParticle particle;
  std::unique_ptr<CVadadMotion> motion;
};

std::vector<std::unique_ptr<Machine>> makeMachines() {
  getProjData()->setFrameTime(33);
  getProjData()->setTree(&g_tree);
  std::vector<std::unique_ptr<Machine>> machines;
  for (int i = 0; i < MACHINES; ++i) {
    auto m = std::make_unique<Machine>();
    m->motion = std::make_unique<CVadadMotion>(nullptr, nullptr, &m->particle, &m->brain);
    m->brain.motion = m->motion.get();
    m->particle.position = &m->motion->worldPos();
    m->particle.mass = 0.1f;
    m->particle.inverseMass = 10.0f;
    m->particle.tangentialFactor = m->particle.bounceFactor = 1.0f;
    CMechData& r = m->motion->record;
    r.WorldUnitsPerMeter = 8.0f;
    r.Gravity = 9.8f;
    r.WalkingAboveGroundThreshold = 1.0f;
    r.WalkingMaxForwardElevation = 0.8f;
    r.WalkingMaxStrafeElevation = 0.6f;
    r.TemporaryWalkingSurfaceFrictionFwd = 0.1f;
    r.TemporaryWalkingSurfaceFrictionStrafe = 0.1f;
    r.HoveringDampening = 0.98f;
    r.HoveringJetMaxSpeed = 30.0f;
    r.HoveringMaxCeiling = 300.0f;
    r.HoveringGravity = 9.8f;
    r.HoveringGravityMaxSpeed = 20.0f;
    r.PlaneGravity = 1.0f;
    r.FlyingMaxVelocity = 60.0f;
    r.FlyingMinVelocity = 10.0f;
    r.CrashingPlaneVelocityModifier = 0.9f;
    r.MaxCeiling = 5000.0f;
    r.FlyingAccnInertia = 2.0f;
    r.FlyingYawSpeed = 2.0f;
    m->motion->setupFromMechData();
    for (int k = 0; k < 5; ++k) m->motion->collisionSet.addOffset(Vector3(40.0f * k - 80.0f, 0.0f, -10.0f));
    const Vector3 start(20000.0f + 3000.0f * i, 30000.0f, 500.0f);
    m->motion->inertiaMovement.setPosition(start);
    m->motion->worldPos() = start;
    m->motion->inertiaMovement.setForwardSpeed(8.0f);
    m->motion->inertiaMovement.setYawRate(0.3f);
    machines.push_back(std::move(m));
  }
  return machines;
}

void BM_MotionStep4Machines(benchmark::State& state) {
  auto machines = makeMachines();
  for (auto _ : state) {
    for (auto& m : machines) {
      CVadadMotion& motion = *m->motion;
      const Vector3 at = motion.inertiaMovement.getPosition();
      motion.groundContact.reset();
      motion.collisionSet.beginGathering();
      for (int k = 0; k < CONTACTS; ++k) {
        const float s = static_cast<float>(k) * 0.0628f;
        // 15 walkable planes, the rest steep faces of 8 hulls and other objects around it.
        const bool walkable = k % 7 == 0;
        const Vector3 n(std::cos(s) * 0.3f, std::sin(s) * 0.3f, walkable ? 0.95f : 0.05f);
        motion.groundContact.addCollision(walkable ? k + 1 : 1000 + k % 8,
                                          at + Vector3(std::cos(s) * 30.0f, std::sin(s) * 30.0f, -5.0f), n,
                                          !walkable && k % 2 ? 0x81000009 : 0, Vector3(), 0.0f);
        motion.collisionSet.addCollision(k + 1, n, 0);
      }
      motion.groundContact.process(at, 33);
      motion.moveMode = CVadadMotion::MOVE_WALKER;
      motion.walkUpdate();
      motion.updatePhysicalParams(false);
      motion.updateAimPoints();
      motion.hoverUpdate();
      motion.updatePhysicalParams(true);
      motion.updateAimPoints();
      motion.moveMode = CVadadMotion::MOVE_PLANE;
      motion.flyUpdate();
      motion.inertiaMovement.setPosition(motion.worldPos());
      motion.updatePhysicalParams(false);
      motion.updateAimPoints();
      // Back over the hills for the next round.
      motion.worldPos() = Vector3(at.x, at.y, 500.0f);
      motion.inertiaMovement.setPosition(motion.worldPos());
      motion.recovering = 0;
      benchmark::DoNotOptimize(motion.worldPos());
    }
  }
}
BENCHMARK(BM_MotionStep4Machines);

// The anchor: three bare body steps for each of 4 bodies.
void BM_BareBodyStep4(benchmark::State& state) {
  getProjData()->setFrameTime(33);
  CBehaveBody bodies[MACHINES];
  for (auto& b : bodies) {
    b.m_timeScale = 8.0f;
    b.setForwardSpeed(8.0f);
    b.setYawRate(0.3f);
  }
  for (auto _ : state) {
    for (auto& b : bodies) {
      for (int k = 0; k < 3; ++k) b.step(0.0f);
      benchmark::DoNotOptimize(b.getPosition());
    }
  }
}
BENCHMARK(BM_BareBodyStep4);

}  // namespace

int main(int argc, char** argv) {
  // The motion gathers 100 contacts per machine and walks them: some ten times the bare steps.
  bench_support::addRatio("BM_MotionStep4Machines", "BM_BareBodyStep4", 0.05);
  bench_support::addTiming("BM_MotionStep4Machines", "budget: under 1 ms for the 4 machines");
  return bench_support::runWithRatios(argc, argv);
}
