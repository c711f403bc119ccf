#pragma once
// A level for the herd animals and flying creatures: the vehicle tests' world (object
// manager, animal definitions, running weapon system) with each kind's own world state,
// senses and actuator handed to its brain. A herd animal walks on the ground-normal
// controller with a scripted animation instance, so a test says which animation is current,
// held or blending; a flying creature gets the flight controller.
#include "../aivehicles/VehicleFixture.h"
#include "ai/FlyingCreatureAI.h"
#include "ai/FlyingCreatureActuator.h"
#include "ai/HerdAnimalAI.h"
#include "ai/HerdAnimalActuator.h"
#include "support/TestResourceManager.h"
#include "GameObjects/InertGameObject.h"
#include "support/AssertCapture.h"
#include "Fenwold/vadad/AnimalVadad.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace creature_fixture {

// An animation instance that records the play requests. With followRequests a request
// becomes current at once (looping or playing once); without it the test moves the
// parameters itself.
class ScriptedAnim : public CAnimInstance {
 public:
  void hold() override {}
  void playOnce(std::int32_t id) override { request(id, 4, "once"); }
  void playLoop(std::int32_t id) override { request(id, 3, "loop"); }
  void playOnceNow(std::int32_t id) override { request(id, 4, "now"); }
  void animate() override {}
  std::int32_t renderInstance(const TCascadedNode*) override { return 0; }
  void setSpeedProportion(float) override {}
  void setMoveDistance(float) override {}
  void setTurnAngle(float) override {}

  // "loop 4", "once 2", "now 3" in request order.
  std::vector<std::string> requests;
  bool followRequests = true;

  // The current animation as a once-played one that holds its last frame.
  void holdCurrent(std::int32_t id, std::uint32_t ends = 1) {
    d_animationParam.currentAnimId = d_animationParam.desiredAnimId = id;
    d_animationParam.currentAnimState = 2;
    d_animationParam.endCount = ends;
  }

 private:
  void request(std::int32_t id, std::int32_t mode, const char* how) {
    requests.push_back(std::string(how) + " " + std::to_string(id));
    d_animationParam.desiredAnimId = id;
    if (!followRequests) return;
    d_animationParam.currentAnimId = id;
    d_animationParam.currentAnimState = mode;
    d_animationParam.blending = 0;
  }
};

class ScriptedGroup : public CObjAnimGroup {
 public:
  // The body stands on its ground point.
  ScriptedGroup() { d_staticPhysical.d_numPhysicalPos = 1; }
  bool addAnimation(const char*, std::int32_t, const char*) override { return false; }
  CAnimInstance* createInstance() override {
    CAnimInstance** slot = allocInstanceSlot();
    if (!slot) return nullptr;
    auto* instance = new ScriptedAnim;
    instance->d_pMyGroup = this;
    *slot = instance;
    return instance;
  }
  std::int32_t findAnimation(std::int32_t) override { return 0; }
  std::int32_t renderInstance(CAnimInstance*, const TCascadedNode*) override { return 0; }
  void animateInstance(CAnimationParam*) override {}
  // Walk, run and turn carry the body (for the controllers that move only while they do).
  bool getAnimMotion(std::int32_t id, float* angle, float* distance) override {
    const bool carries = id == CStegActuator::WALK_ANIM || id == CStegActuator::RUN_ANIM || id == CStegActuator::TURN_ANIM;
    *angle = carries ? 90.0f : 0.0f;
    *distance = carries ? 100.0f : 0.0f;
    return carries;
  }
};

// A shooter that counts the kills it is told of.
class Marksman : public CInertGameObject {
 public:
  static constexpr std::uint32_t TYPE = 0x7E000001;
  Marksman() : CInertGameObject(TYPE) {}
  const char* getTypeName() const override { return "Marksman"; }
  void reportKill(CGameObject*) override { ++kills; }
  int kills = 0;
};
inline CResource* makeMarksman(std::uint32_t) { return new Marksman; }

// The group every herd animal of a test draws its instance from (outlives the units).
inline ScriptedGroup*& creatureGroup() {
  static ScriptedGroup* group = nullptr;
  return group;
}

inline void giveCreatureParts(CBrain* brain) {
  auto* unit = dynamic_cast<CAnimal*>(brain->getOurGameObject());
  const std::uint32_t type = unit ? unit->GetType() : 0;
  if (type == ANIMAL_STEG) {
    if (!brain->d_pMotion) {
      CAnimInstance* look = creatureGroup()->createInstance();
      if (unit->d_controllerIdx == MOTION_UPRIGHT) brain->d_pMotion = new CUprightMotion(look);
      else brain->d_pMotion = new CGroundNormalMotion(look);
    }
    if (!brain->d_pWorldState) brain->d_pWorldState = new CStegWorldState;
    if (!brain->d_pSenses) brain->d_pSenses = new CStegAI(brain, brain->d_pWorldState);
    if (!brain->d_pActuator) brain->d_pActuator = new CStegActuator(brain);
    return;
  }
  if (type == ANIMAL_DOODLEBUG) {
    if (!brain->d_pMotion) brain->d_pMotion = new CFlightMotion;
    if (!brain->d_pWorldState) brain->d_pWorldState = new CDoodlebugWorldState;
    if (!brain->d_pSenses) brain->d_pSenses = new CDoodlebugAI(brain, brain->d_pWorldState);
    if (!brain->d_pActuator) brain->d_pActuator = new CDoodlebugActuator(brain);
    return;
  }
  animal_fixture::giveParts(brain);
}

class CreatureWorld : public vehicle_fixture::VehicleWorld {
 protected:
  static constexpr std::uint32_t STEG_SLOT = 1, DOODLEBUG_SLOT = 2, MACHINE_SLOT = 3, BLOKE_SLOT = 4, CAR_SLOT = 5;
  static constexpr std::uint32_t STEP_MS = 33;

  void SetUp() override {
    VehicleWorld::SetUp();
    creatureGroup() = &group;
    CBrain::s_giveParts = giveCreatureParts;
    define(STEG_SLOT, ANIMAL_STEG, MOTION_GROUND_NORMAL);
    define(DOODLEBUG_SLOT, ANIMAL_DOODLEBUG, MOTION_FLIGHT);
    define(MACHINE_SLOT, ANIMAL_VADAD);
    define(BLOKE_SLOT, ANIMAL_BLOKE_ISC);
    define(CAR_SLOT, ANIMAL_CIVILIAN_CAR);
    getProjData()->gameTime = 10000;
  }
  void TearDown() override {
    VehicleWorld::TearDown();
    creatureGroup() = nullptr;
  }

  // A player's machine (no body of its own yet: it aims from where it stands).
  AnimalVadad* machine(const Vector3& at) {
    std::uint32_t handle = 0;
    if (!objects->instantiateByTypeId(0x02000000, ANIMAL_VADAD, &handle)) return nullptr;
    CResource* resource = nullptr;
    objects->acquireResource(handle, &resource);
    auto* vadad = dynamic_cast<AnimalVadad*>(resource);
    if (!vadad) return nullptr;
    vadad->d_position = at;
    vadad->d_enabled = true;
    vadad->d_collisionFlags.d_collidable = true;
    return vadad;
  }
  void registerMoreManagers() override {
    auto* shooters = new CTestResourceManager(0x7E000000, 64, false);
    shooters->addKind("Marksman", 1, makeMarksman);
    ASSERT_TRUE(objects->registerResourceManager(shooters));
  }
  // A shooter the object manager knows, so that a hit can name it as its owner.
  Marksman* marksman() {
    std::uint32_t handle = 0;
    if (!objects->instantiateByTypeId(0x7E000000, Marksman::TYPE, &handle)) return nullptr;
    CResource* resource = nullptr;
    objects->acquireResource(handle, &resource);
    auto* m = dynamic_cast<Marksman*>(resource);
    if (m) m->setResourceHandle(handle);
    return m;
  }
  static CWorldState* world(CAnimal* unit) { return unit->getBrain()->d_pWorldState; }
  static CObjAnimInstance* body(CAnimal* unit) { return unit->getBrain()->getMotionController(); }
  static ScriptedAnim* anim(CAnimal* unit) { return static_cast<ScriptedAnim*>(body(unit)->getAnimInst()); }
  static CStegActuator* steg(CAnimal* unit) {
    unit->getBrain()->restart();
    return dynamic_cast<CStegActuator*>(unit->getBrain()->d_pActuator);
  }
  static CDoodlebugActuator* bug(CAnimal* unit) {
    unit->getBrain()->restart();
    return dynamic_cast<CDoodlebugActuator*>(unit->getBrain()->d_pActuator);
  }
  static void step(std::uint32_t ms = STEP_MS) { getProjData()->gameTime += ms; }
  // The body's forward vector turned counter-clockwise (seen from above) from +x.
  static Vector3 turnedFromX(double degrees) {
    const double r = degrees * 3.14159265358979 / 180.0;
    return Vector3(static_cast<float>(std::cos(r)), static_cast<float>(std::sin(r)), 0.0f);
  }
  // Points a walking body along a direction, its turning stopped.
  static void face(CAnimal* unit, const Vector3& forward) {
    TPhysicalRecord& p = body(unit)->d_physical;
    p.forward = forward;
    p.orientation.setRow(0, forward);
    p.orientation.setRow(1, Vector3(0, 0, 1).cross(forward));
    p.orientation.setRow(2, Vector3(0, 0, 1));
    p.yawRate = 0.0f;
  }
  // The reference cases of steering_thresholds.py of a kind ("steer", "face", "fire").
  static std::vector<std::vector<double>> referenceCases(const std::string& kind, const std::string& scratchDir) {
    std::vector<std::vector<double>> rows;
#ifdef QUARNEL_AICREATURES_PYTHON
    const std::string file = scratchDir + "/cases.txt";
    const std::string command = std::string(QUARNEL_AICREATURES_PYTHON) + " " + QUARNEL_AICREATURES_TEST_DIR +
                                "/steering_thresholds.py " + file;
    if (std::system(command.c_str()) != 0) return rows;
    std::FILE* in = std::fopen(file.c_str(), "r");
    if (!in) return rows;
    char word[16];
    while (std::fscanf(in, "%15s", word) == 1) {
      const int n = std::string(word) == "steer" ? 5 : 3;
      std::vector<double> row(n);
      for (double& v : row) std::fscanf(in, "%lf", &v);
      if (kind == word) rows.push_back(row);
    }
    std::fclose(in);
#else
    (void)kind;
    (void)scratchDir;
#endif
    return rows;
  }

  ScriptedGroup group;
};

}  // namespace creature_fixture
