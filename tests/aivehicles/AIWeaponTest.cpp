// The AI weapon record and its element choice, readiness and fire range, and the direct walk.
#include "VehicleFixture.h"

#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InputMap.h"
#include "ai/PathFollower.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "ai/WalkDirectly.h"
#include "Fenwold/landscape/LandValidate.h"
#include "ai/AnimalTypes.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace vehicle_fixture::ai_weapon_test {
namespace {

using testing_support::AssertCapture;

// SetUp gives slots 0 and 16 the same animal type, so only the slot number can make one target
// ground and the other air.
constexpr std::uint32_t GROUND_SLOT = 0;
constexpr std::uint32_t AIR_SLOT = 16;
constexpr std::uint32_t BODY_SLOT = 1;

// One weapon slot of a case. An element with air set and any clear hits air only; with both set it
// hits either kind of target.
struct TElementCase {
  int exists, air, any;
  float minRange, maxRange;
  int shots, spares;
};

// The gap is stored squared, as a sensed object carries it. The same record feeds the engine
// through run() and the Python model through caseLine().
struct TChoiceCase {
  int air, strict, aiDriven;
  std::uint32_t gapSq;
  int margin;  // -1: no path follower
  TElementCase elements[5];
};

class AIWeaponTest : public VehicleWorld {
 protected:
  void SetUp() override {
    VehicleWorld::SetUp();
    define(GROUND_SLOT, ANIMAL_LANDVEHICLE_ISC);
    define(AIR_SLOT, ANIMAL_LANDVEHICLE_ISC);
    define(BODY_SLOT, ANIMAL_LANDVEHICLE_EF);
    ground = make(GROUND_SLOT, Vector3(1000, 0, 0));
    air = make(AIR_SLOT, Vector3(0, 1000, 0));
    body = make(BODY_SLOT);
    ASSERT_TRUE(ground && air && body);
  }
  void TearDown() override {
    // A failed assertion in SetUp skips the test but not TearDown, so body may still be null here.
    if (body) {
      // The tests create the follower, so it is deleted here, and the pointer cleared, before the
      // world's own teardown can meet a dangling one.
      delete body->getPathFollower();
      body->setPathFollower(nullptr);
    }
    VehicleWorld::TearDown();
  }

  std::int32_t run(const TChoiceCase& c) {
    Weapon* w = makeWeapon();
    for (int i = 0; i < 5; ++i) {
      const TElementCase& e = c.elements[i];
      if (!e.exists) continue;
      Element_PROJECTILE* el = element(e.minRange, e.maxRange, e.air, e.any);
      el->shotsLeft = e.shots;
      el->spareMagazines = e.spares;
      // Stored under the case's own index, so an absent element stays a gap and the answer can be
      // compared as a slot number.
      w->elements[i] = el;
    }
    w->infiniteAmmo = static_cast<std::uint8_t>(c.aiDriven);
    CPathFollower* follower = body->getPathFollower();
    // The body is shared by all cases, so a follower made for one margin outlives its case. Later
    // cases without a margin keep it and set d_pathIdx to -1, which has to count as having none;
    // otherwise the old d_margin would leak into their answers.
    if (c.margin >= 0) {
      if (!follower) body->setPathFollower(follower = new CPathFollower(body));
      follower->d_pathIdx = 0;
      follower->d_margin = c.margin;
    } else if (follower) {
      follower->d_pathIdx = -1;
    }
    const TSensedObject entry = entryFor(c.air ? air : ground, c.gapSq);
    // The raw weapon goes in as the last argument and the CAIWeapon stays null; the gone-target
    // test below passes them the other way round.
    const std::int32_t answer = chooseElement(&entry, nullptr, c.strict != 0, body, w);
    destroy(w);
    return answer;
  }

  CAnimal* ground = nullptr;
  CAnimal* air = nullptr;
  CAnimal* body = nullptr;
};

// Writes six plain numbers, then five comma-joined groups, one per slot, absent ones included. The
// model parses this layout, so the two must change together. It doubles as the failure message.
std::string caseLine(int index, const TChoiceCase& c) {
  std::ostringstream out;
  out << index << ' ' << c.air << ' ' << c.strict << ' ' << c.aiDriven << ' ' << c.gapSq << ' ' << c.margin;
  for (const TElementCase& e : c.elements)
    out << ' ' << e.exists << ',' << e.air << ',' << e.any << ',' << e.minRange << ',' << e.maxRange << ',' << e.shots
        << ',' << e.spares;
  return out.str();
}

// Hand-picked cases for the rules that matter, then a spread of random ones.
std::vector<TChoiceCase> choiceCases() {
  const TElementCase none{0, 0, 0, 0, 0, 0, 0};
  const TElementCase groundGun{1, 0, 0, 100, 1000, 5, 1};
  const TElementCase airGun{1, 1, 0, 200, 3000, 5, 1};
  const TElementCase bothGun{1, 1, 1, 50, 500, 5, 1};
  // The range of 0 to 5000 covers the gap of 10 it is tried at, so only the lack of ammunition can
  // rule this element out.
  const TElementCase empty{1, 0, 1, 0, 5000, 0, 0};
  // The order matters: the test below checks entries 0, 3, 7, 8, 9 and 11 by position, so new
  // cases belong at the end. A miss is the distance by which the gap falls outside an element's
  // range: a gap of 1200 misses a maximum of 1000 by 200, and a gap of 40 misses a minimum of 100
  // by 60 but a maximum of 35 by only 5.
  std::vector<TChoiceCase> cases = {
      {0, 1, 1, 100 * 100, -1, {groundGun, none, none, none, none}},          // exactly the minimum: in range
      {0, 1, 1, 1000 * 1000, -1, {groundGun, none, none, none, none}},        // exactly the maximum
      {1, 1, 1, 500 * 500, -1, {groundGun, airGun, none, none, none}},        // air target: the air element
      {1, 1, 1, 500 * 500, -1, {groundGun, none, none, none, none}},          // strict: nothing for air
      {0, 1, 1, 300 * 300, -1, {bothGun, none, none, none, none}},            // strict skips a both-ways air gun
      {0, 0, 1, 300 * 300, -1, {bothGun, none, none, none, none}},            // not strict: it is considered
      {0, 0, 1, 300 * 300, -1, {airGun, none, none, none, none}},             // air-only, not strict: skipped
      {0, 1, 0, 10 * 10, -1, {empty, groundGun, none, none, none}},           // empty element skipped
      {0, 1, 1, 10 * 10, -1, {empty, groundGun, none, none, none}},           // ... unless AI-driven
      {0, 1, 1, 1200 * 1200, -1, {groundGun, groundGun, none, none, none}},   // tie: the earlier element
      {0, 1, 1, 1200 * 1200, -1, {none, groundGun, none, none, none}},        // gaps in the slots
      {0, 1, 1, 1200 * 1200, 150, {groundGun, none, none, none, none}},       // margin below the miss: -1
      {0, 1, 1, 1200 * 1200, 200, {groundGun, none, none, none, none}},       // margin equal to the miss
      {0, 1, 1, 0, -1, {groundGun, none, none, none, none}},                  // overlapping: miss = minimum
      {0, 1, 1, 40 * 40, -1, {groundGun, TElementCase{1, 0, 0, 30, 35, 1, 0}, none, none, none}},
      {0, 1, 1, 50, -1, {TElementCase{1, 0, 0, 7.9f, 8.9f, 1, 0}, none, none, none, none}},  // whole parts
  };
  // A fixed seed repeats the same 150 cases in each run. Adding or removing a draw below changes
  // the cases after it.
  crt::srand(77);
  for (int n = 0; n < 150; ++n) {
    TChoiceCase c{};
    c.air = crt::rand() % 2;
    c.strict = crt::rand() % 2;
    c.aiDriven = crt::rand() % 2;
    c.gapSq = static_cast<std::uint32_t>(crt::rand() % 3000);
    // At most 2999 squared, 8994001, which fits 32 bits. Squaring a whole number also keeps the
    // root exact.
    c.gapSq *= c.gapSq;
    c.margin = crt::rand() % 3 == 0 ? crt::rand() % 400 : -1;
    for (TElementCase& e : c.elements) {
      e.exists = crt::rand() % 4 != 0;
      e.air = crt::rand() % 2;
      e.any = crt::rand() % 2;
      e.minRange = static_cast<float>(crt::rand() % 800);
      // Built on the minimum, so the range can shrink to a single point but not turn inside out.
      e.maxRange = e.minRange + static_cast<float>(crt::rand() % 2500);
      // Zero shots meet zero spares in about one element in six, which keeps the empty-element
      // rule in play.
      e.shots = crt::rand() % 3;
      e.spares = crt::rand() % 2;
    }
    cases.push_back(c);
  }
  return cases;
}

TEST_F(AIWeaponTest, ChooseElementAgreesWithTheModel) {
#ifndef QUARNEL_AIVEHICLES_PYTHON
  GTEST_SKIP() << "no Python";
#else
  const std::vector<TChoiceCase> cases = choiceCases();
  const std::string file = scratch.path() + "/choices.txt";
  {
    std::ofstream out(file);
    for (std::size_t i = 0; i < cases.size(); ++i) out << caseLine(static_cast<int>(i), cases[i]) << '\n';
  }
  const std::string command =
      std::string(QUARNEL_AIVEHICLES_PYTHON) + " " + QUARNEL_AIVEHICLES_TEST_DIR + "/choose_element.py " + file;
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::map<int, int> expected;
  int index = 0, answer = 0;
  while (std::fscanf(pipe, "%d %d", &index, &answer) == 2) expected[index] = answer;
  // The exit status shows a model that failed after printing some answers. The size check that
  // follows catches absent or repeated indices, which the map would otherwise hide.
  ASSERT_EQ(pclose(pipe), 0);
  ASSERT_EQ(expected.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(run(cases[i]), expected[static_cast<int>(i)]) << caseLine(static_cast<int>(i), cases[i]);
  // The first hand-picked rules, stated plainly.
  EXPECT_EQ(expected[0], 0);
  EXPECT_EQ(expected[3], -1);
  // Slot 0 is empty and skipped; slot 1 is chosen although the gap of 10 misses its minimum by 90,
  // as no margin applies.
  EXPECT_EQ(expected[7], 1);
  EXPECT_EQ(expected[8], 0);
  EXPECT_EQ(expected[9], 0);
  // The miss of 200 exceeds the margin of 150.
  EXPECT_EQ(expected[11], -1);
#endif
}

TEST_F(AIWeaponTest, TargetClassComesFromTheDefinitionSlotAndThePlayersMachineBrain) {
  CGameLogic* logic = getProjData()->getGameLogic();
  ASSERT_NE(logic, nullptr);
  define(9, ANIMAL_LANDVEHICLE_ISC);
  CAnimal* machine = make(9, Vector3(0, 0, 0));
  ASSERT_TRUE(machine);
  EXPECT_FALSE(isAirTarget(ground));
  EXPECT_TRUE(isAirTarget(air));
  // Not acquirable as player 0's machine: air.
  logic->players[0].vadadHandle = 0;
  EXPECT_TRUE(isAirTarget(machine));
  auto* brain = new CVadadBrain(machine);
  // The new brain takes the old one's place in the machine, so the old one is deleted first.
  delete machine->d_pBrain;
  machine->d_pBrain = brain;
  logic->players[0].vadadHandle = machine->getResourceHandle();
  // With the handle now naming this machine as player 0's, the brain's moveMode decides: 0 makes
  // it a ground target, 3 an air target.
  brain->moveMode = 0;
  EXPECT_FALSE(isAirTarget(machine));
  brain->moveMode = 3;
  EXPECT_TRUE(isAirTarget(machine));
  logic->players[0].vadadHandle = 0;

  TAnimalDefSlot unknown;
  TAnimalDefSlot* real = ground->d_pDef;
  unknown.index = 51;
  // The unit borrows a definition that lives on the stack. The real one has to be put back before
  // the test ends, as unknown is gone by the time the world is torn down.
  ground->d_pDef = &unknown;
  {
    AssertCapture asserts;
    EXPECT_TRUE(isAirTarget(ground));
    EXPECT_TRUE(asserts.sawMessage("unrecognised object type 51"));
  }
  ground->d_pDef = real;
}

TEST_F(AIWeaponTest, AGoneTargetGivesElementZeroAndNoElementsGiveMinusOne) {
  CAIWeapon* w = aiWeapon({element(0, 100)});
  TSensedObject gone = entryFor(ground, 10);
  gone.d_handle = 0x02FFFFFF;
  // The weapon has a usable element, yet 0 here means only that the target's handle finds nothing;
  // a weapon without elements gives -1 for a live target.
  EXPECT_EQ(chooseElement(&gone, w, true, nullptr, nullptr), 0);
  CAIWeapon* bare = aiWeapon({});
  const TSensedObject entry = entryFor(ground, 10);
  EXPECT_EQ(chooseElement(&entry, bare, true, nullptr, nullptr), -1);
  EXPECT_EQ(chooseElementAndCheck(&entry, nullptr, nullptr, nullptr, bare), -1);
  EXPECT_EQ(chooseElementAndCheck(&entry, nullptr, nullptr, nullptr, w), 0);
}

TEST_F(AIWeaponTest, ABorrowedWeaponSurvivesReleaseAndAnOwnedOneGoes) {
  Weapon* gun = makeWeapon();
  gun->elements[0] = element(0, 100);
  CAIWeapon* borrowed = CAIWeapon::wrap(gun);
  EXPECT_TRUE(borrowed->d_borrowed);
  EXPECT_EQ(borrowed->d_target, 0xFFFFFFFFu);
  borrowed->release();
  EXPECT_EQ(borrowed->d_pW, gun);
  // Deleting the wrapper must leave the gun intact, which the element count then shows; the test
  // still owns the gun and destroys it itself.
  delete borrowed;
  EXPECT_EQ(gun->getNumElements(), 1);
  destroy(gun);

  CAIWeapon* owned = aiWeapon({element(0, 100)});
  owned->release();
  EXPECT_EQ(owned->d_pW, nullptr);
  {
    AssertCapture asserts;
    // A definition that cannot be loaded asserts but still yields an object, one that owns rather
    // than borrows and keeps the last argument in d_firstWord.
    CAIWeapon* missing = CAIWeapon::create("data\\weapons\\missing.txt", 1, 0, 9);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->d_firstWord, 9u);
    EXPECT_FALSE(missing->d_borrowed);
    EXPECT_GT(asserts.count(), 0u);
    missing->release();
    delete missing;
  }
}

TEST_F(AIWeaponTest, AnEmptyElementIsReadyOnlyWhenTheWeaponIsAIDriven) {
  Element_PROJECTILE* e = element(0, 100);
  CAIWeapon* w = aiWeapon({e});
  EXPECT_TRUE(isElementReady(0, w));
  e->shotsLeft = 0;
  e->spareMagazines = 0;
  EXPECT_FALSE(isElementReady(0, w));
  w->d_pW->infiniteAmmo = 1;
  // Compared with the weapon's own canElementFire instead of a fixed value, so the two answers
  // have to agree.
  const bool ready = isElementReady(0, w);
  bool canFire = false;
  w->d_pW->canElementFire(&canFire, 0);
  EXPECT_EQ(ready, canFire);
  AssertCapture asserts;
  EXPECT_FALSE(isElementReady(1, w));
  EXPECT_TRUE(asserts.sawExpression(
      "pWeaponDesc->getWeaponsDescription()->GetElementSlot((WeaponDescription::element_id)weaponIdx)"));
}

TEST_F(AIWeaponTest, FireRangeFollowsTheTargetingKind) {
  Element_PROJECTILE* e = element(200, 1200);
  CAIWeapon* w = aiWeapon({e});
  e->getTargeting()->kind = 1;
  EXPECT_FLOAT_EQ(getFireRange(0, w, body), 1200.0f);
  e->getTargeting()->kind = 2;
  // For kind 2 the expected 1000 equals the maximum less the minimum, 1200 - 200.
  EXPECT_FLOAT_EQ(getFireRange(0, w, body), 1000.0f);
  e->getTargeting()->kind = 0;
  // Kind 0 draws a range from 200 up to but not including 1200, so only the bounds and the repeat
  // can be checked.
  const float first = getFireRange(0, w, body);
  EXPECT_GE(first, 200.0f);
  EXPECT_LT(first, 1200.0f);
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(getFireRange(0, w, body), first);  // drawn once
  AssertCapture asserts;
  e->getTargeting()->kind = 9;
  getFireRange(0, w, body);
  EXPECT_TRUE(asserts.sawExpression("0"));
}

// --- direct walk ---

class WalkDirectlyTest : public AIWeaponTest {
 protected:
  // One separate bit per action, so a press of the wrong one shows up under another key of the
  // input map.
  static constexpr std::uint32_t WALK_FORWARD = 0x1, WALK_LEFT = 0x2, WALK_RIGHT = 0x4;
  static constexpr std::uint32_t RUN_FORWARD = 0x8, RUN_LEFT = 0x10, RUN_RIGHT = 0x20;
  CWalkDirectly::TActions actions() const {
    CWalkDirectly::TActions a;
    a.walkForward = WALK_FORWARD;
    a.walkLeft = WALK_LEFT;
    a.walkRight = WALK_RIGHT;
    a.runForward = RUN_FORWARD;
    a.runLeft = RUN_LEFT;
    a.runRight = RUN_RIGHT;
    return a;
  }
  CObjAnimInstance* motion() { return body->getBrain()->getMotionController(); }
  CLandValidate land;
  CInputMap map;
};

TEST_F(WalkDirectlyTest, TurnsTowardsTheTargetThenWalksUntilWithin100) {
  ASSERT_TRUE(motion());
  motion()->d_physical.position = Vector3(0, 0, 0);
  motion()->d_physical.forward = Vector3(1, 0, 0);
  CWalkDirectly walk(&land);
  EXPECT_EQ(walk.d_stepTime, 500u);
  walk.start(body->getBrain(), Vector3(0, 1000, 0), actions());  // to the left (z up)
  // The state is set by hand to test the turn by itself, whatever start() chose.
  walk.d_state = CWalkDirectly::TURN;
  walk.update(false, map, false);
  EXPECT_EQ(map.getActionValue(WALK_LEFT), 500.0f);
  EXPECT_EQ(map.getActionValue(WALK_RIGHT), 0.0f);
  EXPECT_EQ(walk.d_state, CWalkDirectly::TURN);
  walk.update(true, map, false);  // running picks the running pair
  EXPECT_EQ(map.getActionValue(RUN_LEFT), 500.0f);
  EXPECT_EQ(map.getActionValue(WALK_LEFT), 0.0f);  // the map was cleared first
  // The cosine is 1 / sqrt(1.01), about 0.995, so the turn ends although the nose is not exactly
  // on the target.
  motion()->d_physical.forward = Vector3(0.1f, 1.0f, 0.0f);  // cos above 0.99
  walk.update(false, map, false);
  EXPECT_EQ(walk.d_state, CWalkDirectly::RELEASED);

  walk.d_state = CWalkDirectly::WALK;
  walk.update(false, map, false);
  EXPECT_EQ(map.getActionValue(WALK_FORWARD), 500.0f);
  EXPECT_EQ(walk.d_state, CWalkDirectly::WALK);
  motion()->d_physical.position = Vector3(0, 901, 0);  // 99 away
  walk.update(false, map, false);
  EXPECT_EQ(walk.d_state, CWalkDirectly::RELEASED);
  EXPECT_EQ(map.getActionValue(WALK_FORWARD), 0.0f);
}

TEST_F(WalkDirectlyTest, EachStatePressesItsAction) {
  motion()->d_physical.forward = Vector3(1, 0, 0);
  CWalkDirectly walk(&land);
  walk.start(body->getBrain(), Vector3(5000, 0, 0), actions());
  struct {
    std::int32_t state;
    bool run;
    std::uint32_t action;
    float value;
  } const table[] = {
      {CWalkDirectly::IDLE, false, WALK_FORWARD, 0.0f},   {CWalkDirectly::RELEASED, true, RUN_FORWARD, 0.0f},
      {CWalkDirectly::CREEP, false, WALK_FORWARD, 200.0f}, {CWalkDirectly::CREEP, true, RUN_FORWARD, 200.0f},
      {CWalkDirectly::FORWARD, true, RUN_FORWARD, 500.0f}, {CWalkDirectly::WALK, true, RUN_FORWARD, 500.0f},
  };
  for (const auto& row : table) {
    // Set anew for each row, because an update may itself change the state.
    walk.d_state = row.state;
    walk.update(row.run, map, false);
    EXPECT_EQ(map.getActionValue(row.action), row.value) << row.state;
  }
}

TEST_F(WalkDirectlyTest, AnUnknownStateStopsWithAFailure) {
  CWalkDirectly walk(&land);
  walk.start(body->getBrain(), Vector3(5000, 0, 0), actions());
  walk.d_state = 6;
  // The exit happens in a child process, so the test run itself goes on.
  EXPECT_EXIT(walk.update(false, map, false), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "direct walk");
}

}  // namespace
}  // namespace vehicle_fixture::ai_weapon_test
