// The brain: which behaviour states each unit type gets and in which order, the parts the
// assembly gives a land vehicle, a walker without animation, and the switching on and off
// by the players' distance.
#include "AnimalFixture.h"

#include "Fenwold/flow/GameLogic.h"
#include "ai/AIWeapon.h"
#include "ai/BehaviourStates.h"
#include "ai/Brain.h"
#include "ai/BrainKinds.h"
#include "ai/LandVehicleAI.h"
#include "ai/LandVehicleActuator.h"
#include "ai/PathFollower.h"
#include "ai/WorldMgr.h"
#include "ai/AnimalTypes.h"
#include "support/AssertCapture.h"

#include <cmath>
#include <string>
#include <vector>

namespace brain_test {

using namespace animal_fixture;

namespace {

std::vector<std::string> stateNames(CBrain& brain) {
  std::vector<std::string> names;
  for (LListElement* e = brain.d_states.pHead; e; e = e->next)
    names.push_back(static_cast<CBehaviourState*>(e->pData)->name());
  return names;
}

std::string defaultName(CBrain& brain) {
  auto* state = static_cast<CBehaviourState*>(brain.d_pDefaultState);
  return state ? state->name() : "";
}

// Counts the sensing passes the brain asks for.
class SensingCounter : public CountingSenses {
 public:
  using CountingSenses::CountingSenses;
  void sense() override { ++passes; }
  int passes = 0;
};

// A group whose instances record the colour they are tinted with.
class TintRecorder : public CAnimInstance {
 public:
  void hold() override {}
  void playOnce(std::int32_t) override {}
  void playLoop(std::int32_t) override {}
  void animate() override {}
  std::int32_t renderInstance(const TCascadedNode*) override { return -2; }
  void setSpeedProportion(float) override {}
  void setMoveDistance(float) override {}
  void setTurnAngle(float) override {}
  void setMaterialColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue, const char* name) override {
    r = red;
    g = green;
    b = blue;
    material = name;
  }
  std::uint8_t r = 0, g = 0, b = 0;
  std::string material;
};

class TintGroup : public CObjAnimGroup {
 public:
  bool addAnimation(const char*, std::int32_t, const char*) override { return false; }
  CAnimInstance* createInstance() override {
    CAnimInstance** slot = allocInstanceSlot();
    if (!slot) return nullptr;
    auto* instance = new TintRecorder;
    instance->d_pMyGroup = this;
    *slot = instance;
    return instance;
  }
  std::int32_t findAnimation(std::int32_t) override { return -1; }
  std::int32_t renderInstance(CAnimInstance*, const TCascadedNode*) override { return -2; }
  void animateInstance(CAnimationParam*) override {}
  bool getAnimMotion(std::int32_t, float*, float*) override { return false; }
};

}  // namespace

class BrainTest : public AnimalWorld {
 protected:
  void SetUp() override {
    AnimalWorld::SetUp();
    CBrain::s_giveParts = nullptr;
    TAnimalDefSlot& tank = define(TANK, ANIMAL_LANDVEHICLE_EF, MOTION_GROUND_VEHICLE);
    tank.aiDef.d_sightRange = 2400.7f;
    tank.aiDef.d_hearRange = 900.2f;
    tank.aiDef.d_collSeparation = 150.9f;
    tank.aiDef.d_minSeparationOwnKind = 300.5f;
    tank.aiDef.d_maxSeparationOwnKind = 800.0f;
    tank.aiDef.d_walkSpeed = 10;
    tank.aiDef.d_turnOnSpotSpeed = 2.0f;
    tank.aiDef.d_communicateDangerDelay = 700;
    tank.aiDef.d_drawDistance = 3000.0f;
    tank.aiDef.d_fadeDistance = 2500.0f;
    getWorldMgr()->d_updateCount = 1;
    logic = getProjData()->getGameLogic();
  }

  // Puts the first player's view at a position.
  void playerAt(const Vector3& p) {
    ASSERT_TRUE(logic);
    logic->numPlayers = 1;
    logic->players[0].cameraRig.m_body.setPosition(p);
  }

  static constexpr std::uint32_t TANK = 3;
  CGameLogic* logic = nullptr;
};

// Each type's states, in registration order, with and without a weapon and a herd.
TEST_F(BrainTest, EachTypeRegistersItsStatesInOrder) {
  CAnimal* unit = make(TANK);
  ASSERT_TRUE(unit);
  CHerd herd;
  CAIWeapon weapon;
  const std::string K = "Killed State", E = "path error state", R = "Run Away heard State", A = "Avoiding State",
                    W = "weapons fire state", H = "herd route follower state", P = "path follower state",
                    WAIT = "Wait State", B = "Basic Wait State", L = "Advanced Lonely State", C = "chase state";
  struct Case {
    std::uint32_t type;
    std::uint32_t defIndex;
    bool armed, inHerd;
    std::vector<std::string> states;
    std::string byDefault;
  };
  const std::vector<Case> cases = {
      {ANIMAL_STEG, 1, false, false, {K, E, R, A, P, WAIT}, WAIT},
      {ANIMAL_STEG, 1, false, true, {K, E, R, A, H, P, WAIT, L}, WAIT},
      // A unit on the ground goes round a body on its route before the path error state asks.
      {ANIMAL_BLOKE_ISC, 1, true, false, {K, A, E, W, P, B}, B},
      {ANIMAL_BLOKE_EF, 1, false, true, {K, A, E, H, P, B, L}, B},
      {ANIMAL_CIVILIAN, 1, true, true, {K, E, R, A, P, B}, B},
      {ANIMAL_LANDVEHICLE_EF, 1, true, true, {K, A, E, W, H, P, B, L}, B},
      {ANIMAL_LANDVEHICLE_ISC, 1, false, false, {K, A, E, P, B}, B},
      {ANIMAL_CIVILIAN_CAR, 1, true, true, {K, E, P, B}, B},
      {ANIMAL_AIRVEHICLE_EF, 30, true, false, {K, E, A, W, P, B}, B},
      {ANIMAL_AIRVEHICLE_EF, 31, true, false, {K, E, W, P, B}, B},
      {ANIMAL_AIRVEHICLE_ISC, 32, false, false, {K, E, P, B}, B},
      {ANIMAL_AIRVEHICLE_ISC, 33, false, true, {K, E, H, P, B, L}, B},
      {ANIMAL_AIRVEHICLE_EF, 38, false, false, {K, E, P, B}, B},
      {ANIMAL_AIRVEHICLE_EF, 39, false, false, {K, E, A, P, B}, B},
      {ANIMAL_DOODLEBUG, 1, true, true, {K, A, P, C}, C},
      {ANIMAL_EFVADAD, 1, true, false, {A, E, W, P, B}, B},
      {ANIMAL_ISCVADAD, 1, false, true, {A, E, P, B}, B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.type << std::dec << " def " << c.defIndex << " armed " << c.armed
                                    << " herd " << c.inHerd);
    unit->d_pWeaponDesc = c.armed ? &weapon : nullptr;
    CBrain brain(unit);
    brain.d_pMyHerd = c.inHerd ? &herd : nullptr;
    registerKindStates(&brain, c.type, c.defIndex);
    EXPECT_EQ(stateNames(brain), c.states);
    EXPECT_EQ(defaultName(brain), c.byDefault);
    // The air vehicles' path error state does not take a unit that strays while not holding.
    for (LListElement* e = brain.d_states.pHead; e; e = e->next)
      if (auto* error = dynamic_cast<CPathErrorState*>(static_cast<CFState*>(e->pData))) {
        const bool air = c.type == ANIMAL_AIRVEHICLE_EF || c.type == ANIMAL_AIRVEHICLE_ISC;
        EXPECT_EQ(error->d_acceptNotHolding, !air);
        EXPECT_TRUE(error->d_acceptHolding);
      }
  }
  unit->d_pWeaponDesc = nullptr;
}

TEST_F(BrainTest, StateIdsMatchTheirNames) {
  CAnimal* unit = make(TANK);
  ASSERT_TRUE(unit);
  CBrain& brain = *unit->getBrain();
  const std::vector<std::pair<CFState*, std::int32_t>> states = {
      {new CKilledState(&brain), 1},           {new CWaitState(&brain), 4},
      {new CRunAwayHeardState(&brain), 5},     {new CAdvancedLonelyState(&brain), 7},
      {new CBasicWaitState(&brain), 8},        {new CAvoidingState(&brain), 9},
      {new CHerdRouteFollowerState(&brain), 10}, {new CPathFollowerState(&brain), 10},
      {new CWeaponsFireState(&brain), 11},     {new CPathErrorState(&brain), 12},
      {new CChaseState(&brain), 13}};
  for (auto [state, id] : states) {
    EXPECT_EQ(state->getId(), id) << static_cast<CBehaviourState*>(state)->name();
    delete state;
  }
}

// A land vehicle's assembly: its kind's parts, the definition's senses and speeds, the
// draw distance as the activation range.
TEST_F(BrainTest, ALandVehicleGetsItsKindsPartsAndTheDefinitionsValues) {
  CAnimal* unit = make(TANK, Vector3(100, 100, 0));
  ASSERT_TRUE(unit);
  CBrain* brain = unit->getBrain();
  ASSERT_TRUE(brain && brain->d_assembled);
  EXPECT_TRUE(dynamic_cast<CGroundVehicleMotion*>(brain->getMotionController()));
  EXPECT_TRUE(dynamic_cast<CLandVehicleWorldState*>(brain->d_pWorldState));
  auto* senses = dynamic_cast<CLandVehicleAI*>(brain->getSenses());
  ASSERT_TRUE(senses);
  auto* actuator = dynamic_cast<CLandVehicleActuator*>(brain->d_pActuator);
  ASSERT_TRUE(actuator);
  EXPECT_FALSE(actuator->d_useIdleAnim);
  EXPECT_EQ(brain->d_pStateData, &brain->d_pWorldState->d_stateData);
  EXPECT_EQ(senses->d_sightRange, 2400u);
  EXPECT_EQ(senses->d_hearRange, 900u);
  EXPECT_EQ(senses->d_collSeparationSq, 150u * 150u);
  EXPECT_EQ(*senses->getMinSeparationOwnKind(), 300u);
  EXPECT_EQ(*senses->getMinSeparationOwnKindSq(), 90000u);
  EXPECT_EQ(*senses->getMaxSeparationOwnKindSq(), 640000u);
  EXPECT_EQ(senses->d_communicateDangerDelay, 700);
  EXPECT_FLOAT_EQ(actuator->d_runSpeed, 40.0f);
  EXPECT_FLOAT_EQ(actuator->d_walkSpeed, 10.0f);
  EXPECT_FLOAT_EQ(actuator->d_turnSpeed, 2.0f);
  EXPECT_EQ(brain->d_activationRangeSq, 3000u * 3000u);
  EXPECT_EQ(unit->getPathFollower()->d_flat, 1);
  // Grown to twice the size, it moves twice as fast.
  brain->setScale(2.0f);
  EXPECT_FLOAT_EQ(actuator->d_runSpeed, 80.0f);
  EXPECT_FLOAT_EQ(actuator->d_turnSpeed, 4.0f);
}

// Level-data distances become whole units the senses' types hold: squared ones at most 65535
// (whose square still fits), none negative, not-a-number none at all.
TEST_F(BrainTest, DistancesBecomeWholeUnitsHeldToWhatTheirTypesHold) {
  const std::uint32_t WIDE = static_cast<std::uint32_t>(INT32_MAX);
  const struct {
    float value;
    std::uint32_t limit;
    std::uint32_t whole;
  } cases[] = {
      {2400.7f, WIDE, 2400u},
      {0.0f, WIDE, 0u},
      {-5.5f, WIDE, 0u},
      {std::nanf(""), WIDE, 0u},
      {INFINITY, WIDE, WIDE},
      {-INFINITY, WIDE, 0u},
      {3e9f, WIDE, WIDE},
      {65535.9f, CBrain::MAX_SQUARED_RANGE, 65535u},
      {70000.0f, CBrain::MAX_SQUARED_RANGE, 65535u},
      {1e30f, CBrain::MAX_SQUARED_RANGE, 65535u},
  };
  for (const auto& c : cases) EXPECT_EQ(CBrain::wholeUnits(c.value, c.limit), c.whole) << c.value;

  // Through the assembly: a square never wraps into a small range.
  TAnimalDefSlot& tank = mgr->d_def.d_animalDef[TANK];
  tank.aiDef.d_sightRange = 3e9f;
  tank.aiDef.d_collSeparation = 70000.0f;
  tank.aiDef.d_minSeparationOwnKind = -300.0f;
  tank.aiDef.d_drawDistance = 70000.0f;
  CAnimal* unit = make(TANK, Vector3(100, 100, 0));
  ASSERT_TRUE(unit && unit->getBrain());
  CBrain* brain = unit->getBrain();
  CSenses* senses = brain->getSenses();
  ASSERT_TRUE(senses);
  EXPECT_EQ(senses->d_sightRange, WIDE);
  EXPECT_EQ(senses->d_collSeparationSq, 65535u * 65535u);
  EXPECT_EQ(*senses->getMinSeparationOwnKindSq(), 0u);
  EXPECT_EQ(brain->d_activationRangeSq, 65535u * 65535u);
}

// A civilian's animation: made from its definition's group, visible, worn with one of the
// three colours of "PERSONMTl" at full strength.
TEST_F(BrainTest, ACivilianWalksByItsGroupsAnimationInItsOwnColours) {
  define(1, ANIMAL_CIVILIAN, MOTION_UPRIGHT);
  TintGroup group;
  mgr->d_def.d_animalDef[1].animGroups[0] = &group;
  for (int i = 0; i < 8; ++i) {
    CAnimal* unit = make(1, Vector3(100.0f * i, 0, 0));
    ASSERT_TRUE(unit && unit->getBrain()->d_assembled);
    auto* motion = dynamic_cast<CUprightMotion*>(unit->motion());
    ASSERT_TRUE(motion);
    auto* look = dynamic_cast<TintRecorder*>(motion->getAnimInst());
    ASSERT_TRUE(look);
    EXPECT_EQ(look->getAnimationParam().visible, 1);
    EXPECT_EQ(look->material, "PERSONMTl");
    EXPECT_TRUE(look->r == 255 || look->g == 255 || look->b == 255) << int(look->r) << " " << int(look->g) << " "
                                                                    << int(look->b);
    remove(unit);
  }
  EXPECT_EQ(group.d_numInstances, 0u);
  mgr->d_def.d_animalDef[1].animGroups[0] = nullptr;
}

// A walking kind whose definition has no animation group is still built, standing without
// an animation, and the level's author is told which definition lacks it; one with its
// group says nothing.
TEST_F(BrainTest, AWalkerWithoutItsAnimationGroupIsReportedAndStillStands) {
  for (const std::uint32_t type : {ANIMAL_STEG, ANIMAL_BLOKE_ISC, ANIMAL_CIVILIAN}) {
    define(7, type, MOTION_UPRIGHT);
    testing_support::AssertCapture asserts;
    CAnimal* unit = make(7, Vector3(100.0f, 0, 0));
    ASSERT_TRUE(unit && unit->getBrain()->d_assembled) << type;
    EXPECT_TRUE(asserts.sawMessage("game object type 7 not available, see level script")) << type;
    EXPECT_TRUE(asserts.sawExpression("getProjData().getWorldMgr().getAnimalMgr()->getAnimGroupByDef(objDef)")) << type;
    remove(unit);

    TintGroup group;
    mgr->d_def.d_animalDef[7].animGroups[0] = &group;
    asserts.clear();
    unit = make(7, Vector3(100.0f, 0, 0));
    ASSERT_TRUE(unit && unit->getBrain()->d_assembled) << type;
    EXPECT_FALSE(asserts.sawMessage("game object type 7 not available, see level script")) << type;
    remove(unit);
    mgr->d_def.d_animalDef[7].animGroups[0] = nullptr;
  }
}

// Switching on and off by the players' distance: off and uncounted while nobody is near,
// on and thinking when a player comes, off again (collision off) when the player leaves.
TEST_F(BrainTest, APlayerWithinTheDrawDistanceSwitchesTheBrainOnAndOff) {
  CAnimal* unit = make(TANK, Vector3(10000, 10000, 0));
  ASSERT_TRUE(unit);
  CBrain* brain = unit->getBrain();
  playerAt(Vector3(0, 0, 0));
  brain->updateAI();
  EXPECT_FALSE(brain->isOn());
  EXPECT_EQ(CAnimalMgr::s_numActiveBrains, 0);
  EXPECT_EQ(brain->d_pCurrent, nullptr) << "the states ran while off";

  playerAt(Vector3(9000, 8000, 0));  // 2236 away, inside 3000
  brain->updateAI();
  EXPECT_TRUE(brain->isOn());
  EXPECT_EQ(CAnimalMgr::s_numActiveBrains, 1);
  ASSERT_NE(brain->d_pCurrent, nullptr);
  EXPECT_EQ(brain->d_pCurrent->getId(), 8);  // nothing to do: the default Basic Wait

  playerAt(Vector3(13000, 10000, 0));  // exactly 3000 away: out
  brain->updateAI();
  EXPECT_FALSE(brain->isOn());
  EXPECT_EQ(CAnimalMgr::s_numActiveBrains, 0);
  EXPECT_TRUE(brain->d_restartable);
  EXPECT_FALSE(unit->d_collisionFlags.d_collidable);
  EXPECT_EQ(brain->d_pStateData->type, CFStateData::SELECT);

  playerAt(Vector3(10000, 10000, 0));
  brain->updateAI();
  EXPECT_TRUE(brain->isOn());
  EXPECT_TRUE(unit->d_collisionFlags.d_collidable);
  EXPECT_EQ(CAnimalMgr::s_numActiveBrains, 1);
}

TEST_F(BrainTest, BeforeTheWorldsFirstUpdateEveryBrainIsInRange) {
  CAnimal* unit = make(TANK, Vector3(50000, 50000, 0));
  ASSERT_TRUE(unit);
  playerAt(Vector3(0, 0, 0));
  getWorldMgr()->d_updateCount = 0;
  EXPECT_TRUE(CBrain::isInActivationRange(unit, 100.0f));
  getWorldMgr()->d_updateCount = 1;
  EXPECT_FALSE(CBrain::isInActivationRange(unit, 100.0f));
  EXPECT_TRUE(CBrain::isInActivationRange(unit, 0.0f));
  unit->d_permanentlyActive = true;
  EXPECT_TRUE(CBrain::isInActivationRange(unit, 100.0f));
}

// A permanent shut-down (hiding, sleep) on a brain that is off still turns collision back on
// and keeps the activation test from switching the brain on again.
TEST_F(BrainTest, APermanentShutDownOnAnOffBrainRestoresCollisionAndStaysOff) {
  CAnimal* unit = make(TANK, Vector3(10000, 10000, 0));
  ASSERT_TRUE(unit);
  CBrain* brain = unit->getBrain();
  playerAt(Vector3(10000, 10000, 0));
  brain->updateAI();
  playerAt(Vector3(0, 0, 0));
  brain->updateAI();
  ASSERT_FALSE(brain->isOn());
  ASSERT_FALSE(unit->d_collisionFlags.d_collidable);

  EXPECT_FALSE(brain->shutDown(true));
  EXPECT_TRUE(unit->d_collisionFlags.d_collidable);
  EXPECT_FALSE(brain->d_restartable);
  EXPECT_FALSE(brain->d_collisionOffByBrain);

  playerAt(Vector3(10000, 10000, 0));
  brain->updateAI();
  EXPECT_FALSE(brain->isOn());
  EXPECT_EQ(CAnimalMgr::s_numActiveBrains, 0);
  // Only the unit's own wake-up brings it back.
  EXPECT_TRUE(brain->restart());
  EXPECT_FALSE(brain->restart());
  EXPECT_EQ(CAnimalMgr::s_numActiveBrains, 1);
}

TEST_F(BrainTest, AVehicleBodysRestartKeepsCollisionOff) {
  CAnimal* carrier = make(TANK, Vector3(0, 0, 0));
  CAnimal* unit = make(TANK, Vector3(10000, 10000, 0), carrier->getResourceHandle());
  ASSERT_TRUE(unit && unit->hasOwner());
  CBrain* brain = unit->getBrain();
  unit->d_collisionFlags.d_collidable = true;
  ASSERT_TRUE(brain->restart());
  ASSERT_TRUE(brain->shutDown(false));
  EXPECT_TRUE(brain->d_collisionOffByBrain);
  EXPECT_TRUE(brain->restart());
  EXPECT_FALSE(unit->d_collisionFlags.d_collidable);
  EXPECT_TRUE(brain->d_collisionOffByBrain);
}

// A dead body runs only its states: no activation, no sensing, no weapon step.
TEST_F(BrainTest, ADeadBodyRunsOnlyItsStateMachine) {
  CAnimal* unit = make(TANK, Vector3(10000, 10000, 0));
  ASSERT_TRUE(unit);
  CBrain* brain = unit->getBrain();
  delete brain->d_pSenses;
  auto* senses = new SensingCounter(brain, brain->d_pWorldState);
  brain->d_pSenses = senses;
  playerAt(Vector3(10000, 10000, 0));
  getProjData()->gameTime = 5000;
  brain->updateAI();
  ASSERT_TRUE(brain->isOn());
  const int passes = senses->passes;
  EXPECT_EQ(passes, 1);

  brain->d_pWorldState->d_amDead = true;
  brain->d_pWorldState->d_lastUpdateTime = 0;  // a sensing pass would be due
  playerAt(Vector3(0, 0, 0));                  // and the player is gone
  getProjData()->gameTime = 9000;
  brain->updateAI();
  EXPECT_TRUE(brain->isOn());
  EXPECT_EQ(senses->passes, passes);
  EXPECT_EQ(brain->d_lastUpdateTime, 5000u);
  EXPECT_EQ(brain->d_lastWeaponUpdateTime, 5000u);
  ASSERT_NE(brain->d_pCurrent, nullptr);
  EXPECT_EQ(brain->d_pCurrent->getId(), 1);
  EXPECT_EQ(static_cast<CActuator*>(brain->d_pActuator)->d_state, ACT_DIE);
}

// Deleting a unit whose brain is on takes it out of the count.
TEST_F(BrainTest, ABrainDeletedWhileOnLeavesTheCount) {
  CAnimal* unit = make(TANK, Vector3(0, 0, 0));
  ASSERT_TRUE(unit);
  unit->getBrain()->restart();
  ASSERT_EQ(CAnimalMgr::s_numActiveBrains, 1);
  remove(unit);
  EXPECT_EQ(CAnimalMgr::s_numActiveBrains, 0);
}

}  // namespace brain_test
