#pragma once
// Walking units on the AI units' level with the weapon system running: each unit gets the
// walking kinds' world state and senses, a plain walking controller whose animation instance
// records what it is asked to play, and the infantry's or the walker's actuator.
#include "../aivehicles/VehicleFixture.h"
#include "ai/InfantryAI.h"
#include "ai/InfantryActuator.h"
#include "ai/Motion.h"
#include "ai/WalkerActuator.h"
#include "ai/AnimalTypes.h"

#include <cmath>
#include <utility>
#include <vector>

namespace walking_fixture {

// An animation instance whose state the test sets; it records the play requests.
class RecordingLook : public CAnimInstance {
 public:
  enum Call : char { LOOP = 'L', ONCE = 'O', ONCE_NOW = 'N' };
  void hold() override {}
  void playOnce(std::int32_t id) override { calls.emplace_back(ONCE, id); }
  void playLoop(std::int32_t id) override { calls.emplace_back(LOOP, id); }
  void playOnceNow(std::int32_t id) override { calls.emplace_back(ONCE_NOW, id); }
  void animate() override {}
  std::int32_t renderInstance(const TCascadedNode*) override { return -2; }
  void setSpeedProportion(float) override {}
  void setMoveDistance(float) override {}
  void setTurnAngle(float) override {}

  // The animation now playing (looping unless told).
  void plays(std::int32_t id, std::int32_t state = 3) {
    d_animationParam.currentAnimId = id;
    d_animationParam.desiredAnimId = id;
    d_animationParam.currentAnimState = state;
    d_animationParam.blending = 0;
  }
  std::pair<char, std::int32_t> last() const { return calls.empty() ? std::make_pair('-', -1) : calls.back(); }

  std::vector<std::pair<char, std::int32_t>> calls;
};

// An animation that switches to what is asked on its next step, as a flip instance does once
// the running animation reaches its transition frame; it never holds.
class SwitchingLook : public CAnimInstance {
 public:
  void hold() override {}
  void playOnce(std::int32_t id) override { d_animationParam.desiredAnimId = id; }
  void playLoop(std::int32_t id) override { d_animationParam.desiredAnimId = id; }
  void playOnceNow(std::int32_t id) override { d_animationParam.desiredAnimId = id; }
  void animate() override {
    d_animationParam.currentAnimId = d_animationParam.desiredAnimId;
    d_animationParam.currentAnimState = 3;
  }
  std::int32_t renderInstance(const TCascadedNode*) override { return -2; }
  void setSpeedProportion(float) override {}
  void setMoveDistance(float) override {}
  void setTurnAngle(float) override {}
};

inline bool g_switchingLooks = false;

// The plain walking controller, owning its instance (a recording one unless switching looks
// are asked for).
class Walker : public CGroundNormalMotion {
 public:
  Walker()
      : CGroundNormalMotion(g_switchingLooks ? static_cast<CAnimInstance*>(new SwitchingLook) : new RecordingLook) {}
  ~Walker() override {
    delete d_pAnimInstance;
    d_pAnimInstance = nullptr;
  }
  RecordingLook* look() const { return static_cast<RecordingLook*>(d_pAnimInstance); }
  // Faces the body along the ground at angleDegrees (counter-clockwise from +x seen from above).
  void face(float angleDegrees) {
    const float r = angleDegrees * 3.14159265f / 180.0f;
    Matrix3x3 m;
    m.set(std::cos(r), std::sin(r), 0.0f, -std::sin(r), std::cos(r), 0.0f, 0.0f, 0.0f, 1.0f);
    d_physical.orientation = m;
    d_physical.forward = m.getRow(0);
  }
};

// The unit direction on the ground at angleDegrees (counter-clockwise from +x).
inline Vector3 groundDirection(float angleDegrees) {
  const float r = angleDegrees * 3.14159265f / 180.0f;
  return Vector3(std::cos(r), std::sin(r), 0.0f);
}

inline bool g_mechParts = false;

inline void giveWalkingParts(CBrain* brain) {
  if (!brain->d_pMotion) brain->d_pMotion = new Walker;
  if (!brain->d_pWorldState) brain->d_pWorldState = new CBlokeWorldState;
  if (!brain->d_pSenses) brain->d_pSenses = new CBlokeAI(brain, brain->d_pWorldState);
  if (!brain->d_pActuator) {
    if (g_mechParts) brain->d_pActuator = new CMechActuator(brain);
    else brain->d_pActuator = new CBlokeActuator(brain);
  }
}

class WalkingWorld : public vehicle_fixture::VehicleWorld {
 protected:
  static constexpr std::uint32_t ISC_SLOT = 1, EF_SLOT = 2, CIVILIAN_SLOT = 3, TANK_SLOT = 4;

  void SetUp() override {
    VehicleWorld::SetUp();
    CBrain::s_giveParts = giveWalkingParts;
    g_mechParts = false;
    define(ISC_SLOT, ANIMAL_BLOKE_ISC);
    define(EF_SLOT, ANIMAL_BLOKE_EF);
    define(CIVILIAN_SLOT, ANIMAL_CIVILIAN);
    define(TANK_SLOT, ANIMAL_LANDVEHICLE_EF);
    getProjData()->gameTime = 10000;
  }
  void TearDown() override {
    g_mechParts = false;
    g_switchingLooks = false;
    VehicleWorld::TearDown();
  }

  static CBlokeAI* senses(CAnimal* unit) { return dynamic_cast<CBlokeAI*>(unit->getBrain()->d_pSenses); }
  static CWorldState* world(CAnimal* unit) { return unit->getBrain()->d_pWorldState; }
  static Walker* walker(CAnimal* unit) { return dynamic_cast<Walker*>(unit->getBrain()->getMotionController()); }
  template <typename A = CBlokeActuator>
  static A* actuator(CAnimal* unit) {
    unit->getBrain()->restart();
    auto* a = dynamic_cast<A*>(unit->getBrain()->d_pActuator);
    if (a) {
      a->d_walkSpeed = 100.0f;
      a->d_runSpeed = 300.0f;
      a->d_turnSpeed = 90.0f;
    }
    return a;
  }
  static void step(std::uint32_t ms = 33) { getProjData()->gameTime += ms; }
};

}  // namespace walking_fixture
