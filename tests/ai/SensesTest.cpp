// The world state and the default senses: a moving scene against a scipy cKDTree
// reference, full tables, tie order, seen and heard, clear lines, hits, civilians, return
// fire and a herd's shared danger.
#include "Fenwold/flow/GameLogic.h"
#include "PathWorldFixture.h"
#include "ai/DefaultAI.h"
#include "ai/Herd.h"
#include "ai/WorldState.h"
#include "support/AssertCapture.h"
#include "ai/WorldMgr.h"

#include <cmath>
#include <random>
#include <sstream>

namespace senses_test {

using namespace path_world;
using testing_support::AssertCapture;

namespace {

// Equals the base 0x7E000000 of the resource manager made in SetUp plus the kind number 1 passed
// to addKind, so the three values have to change together.
constexpr std::uint32_t CRITTER = 0x7E000001;

// A body that stands where the test puts it, facing where it says, with a sphere around it.
class Critter : public CInertGameObject {
 public:
  // The sphere is given the address of position, which is declared ahead of it and so already
  // holds its zeros. The base class reaches the sphere through d_pCollisionObject.
  Critter() : CInertGameObject(CRITTER), sphere(&position, 10.0f) { d_pCollisionObject = &sphere; }
  // The sphere is a member and is destroyed before the base destructor runs, so the base must not
  // be left pointing at it.
  ~Critter() override { d_pCollisionObject = nullptr; }
  const char* getTypeName() const override { return "Critter"; }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  bool GetCurrentDirection(Vector3& out) override {
    out = direction;
    return true;
  }
  void setRadius(float r) { sphere.radius = r; }

  Vector3 position{0, 0, 0};
  Vector3 direction{1, 0, 0};
  std::uint32_t category = CATEGORY_NEUTRAL;
  CCollisionSphere sphere;
};
CResource* makeCritter(std::uint32_t) { return new Critter; }

// The kind's classification: each critter says which table it belongs to.
class TestSenses : public CDefaultAI {
 public:
  using CDefaultAI::CDefaultAI;
  // Returns true even for a handle that no longer resolves or an object that is not a Critter,
  // because false would end the tree's query and hide the remaining objects. direction is
  // dereferenced, so the caller must pass a real vector.
  bool notice(std::uint32_t handle, std::uint32_t squaredDistance, const Vector3* direction) override {
    CResource* resource = nullptr;
    std::uint32_t h = handle;
    if (!theObjectManager->acquireResource(h, &resource)) return true;
    auto* critter = dynamic_cast<Critter*>(static_cast<CGameObject*>(resource));
    if (critter) registerObject(critter, squaredDistance, *direction, critter->category);
    return true;
  }
};

// A member as the herd reaches its senses: through its brain.
class BrainHolder : public CInertGameObject, public CBrainOwner {
 public:
  // Borrows the brain and never deletes it. Critter is no CBrainOwner, so the herd test puts these
  // holders in the herd where the members' brains have to be reached.
  explicit BrainHolder(CBrain* b) : brain(b) {}
  const char* getTypeName() const override { return "BrainHolder"; }
  CBrain* getBrain() override { return brain; }
  CBrain* brain;
};

// A landscape whose near query tries every critter it was told of from the body's centre.
class SenseTree : public Landscape {
 public:
  // Walks the handles in the order they were added, which decides who gets into a table before it
  // is full. Distances run from centre to centre in three dimensions and leave out both radii.
  void forEachObjectNearObject(CGameObjectManager* manager, CGameObject* object, float radius,
                               CSensesBase* senses) override {
    Vector3 c;
    object->d_pCollisionObject->getPosition(&c);
    for (std::uint32_t handle : handles) {
      // The body itself may be in the list, as a herd member is, and must not sense itself.
      if (handle == object->getResourceHandle()) continue;
      CResource* resource = nullptr;
      // acquireResource gets a copy, so the handle passed on to notice is the one from the list.
      std::uint32_t h = handle;
      if (!manager->acquireResource(h, &resource)) continue;
      Vector3 p;
      // Asks the object rather than its sphere, so a critter that a test has just moved is found
      // at its new place.
      static_cast<CGameObject*>(resource)->GetCurrentPosition(p);
      const Vector3 d = p - c;
      const float d2 = d.lengthSquared();
      if (d2 > radius * radius) continue;
      // Two bodies on the same centre have no direction between them. The zero vector avoids a
      // division by zero, and notice still gets a valid pointer.
      const Vector3 unit = d2 > 0.0f ? d * (1.0f / std::sqrt(d2)) : Vector3();
      if (!senses->notice(handle, static_cast<std::uint32_t>(d2), &unit)) return;
    }
  }
};

}  // namespace

// Sets up one sensing body, me, with a brain, a world state and TestSenses, in a landscape that is
// just a list of handles. A test adds critters, calls sense() and reads the tables through ws. The
// senses and ws pointers are borrowed from the brain and go stale when TearDown resets it.
class SensesTest : public PathWorld {
 protected:
  void SetUp() override {
    PathWorld::SetUp();
    critters = new CTestResourceManager(0x7E000000, 512, false);
    critters->addKind("Critter", 1, makeCritter);
    ASSERT_TRUE(manager->registerResourceManager(critters));
    getProjData()->setTree(&tree);
    // The clock is set before the world state is made, since the hit times and update checks in
    // the tests count from 100000 ms.
    getProjData()->setTime(100000);
    me = critter(Vector3(5000, 5000, 100), CATEGORY_OWN_KIND, 20.0f);
    me->d_leafIndex = 1;
    me->d_team = 1;
    // critter() has just listed the body as well. Clearing the list leaves the query with only
    // what a test adds.
    tree.handles.clear();
    brain = std::make_unique<CBrain>(me);
    brain->d_pWorldState = new CWorldState;
    senses = new TestSenses(brain.get(), brain->d_pWorldState);
    brain->d_pSenses = senses;
    // The reference's pass lines repeat these two ranges as 1200 and 600, so a change here has to
    // be made there too.
    senses->d_sightRange = 1200;
    senses->d_hearRange = 600;
    ws = brain->d_pWorldState;
  }
  // The brain goes first, while the tree and the resource managers still exist. The tree pointer,
  // the return fire switch and the player's handle live outside the fixture and would otherwise
  // carry over into the next test.
  void TearDown() override {
    brain.reset();
    getProjData()->setTree(nullptr);
    g_enemyReturnFire = 0;
    getProjData()->getGameLogic()->players[0].vadadHandle = 0;
    PathWorld::TearDown();
  }
  // Creates a critter, stores its handle on the object so that getResourceHandle() answers with
  // it, and appends it to the query's list. The returned pointer is borrowed from the resource
  // manager.
  Critter* critter(const Vector3& at, std::uint32_t category, float radius = 10.0f) {
    std::uint32_t handle = 0;
    EXPECT_TRUE(critters->instantiateResource(CRITTER, &handle, 1));
    CResource* resource = nullptr;
    critters->acquireResource(handle, &resource);
    auto* c = static_cast<Critter*>(resource);
    c->setResourceHandle(handle);
    c->position = at;
    c->category = category;
    c->setRadius(radius);
    tree.handles.push_back(handle);
    return c;
  }

  SenseTree tree;
  CTestResourceManager* critters = nullptr;
  Critter* me = nullptr;
  std::unique_ptr<CBrain> brain;
  TestSenses* senses = nullptr;
  CWorldState* ws = nullptr;
};

// Runs 20 passes over a drifting scene, writes the input of each pass to a file and keeps its
// results as text. The Python script then works out the same passes, and the two texts are
// compared field by field.
TEST_F(SensesTest, MovingSceneMatchesTheKdTreeReference) {
#ifndef QUARNEL_AIMAP_PYTHON
  GTEST_SKIP() << "no Python with numpy and scipy";
#else
  // The fixed seed repeats the scene. A library that draws other numbers from it does no harm to
  // the comparison, as the reference reads the positions written to the file.
  std::mt19937 rng(123);
  std::uniform_int_distribution<int> spread(-1500, 1500), height(0, 200), radius(5, 60), step(-90, 90), cat(0, 3);
  std::vector<Critter*> scene;
  for (int i = 0; i < 60; ++i)
    scene.push_back(critter(Vector3(5000.0f + spread(rng), 5000.0f + spread(rng), static_cast<float>(height(rng))),
                            static_cast<std::uint32_t>(cat(rng)), static_cast<float>(radius(rng))));
  // A few close neighbours so that the separations are met.
  scene[0]->position = Vector3(5100, 5000, 100);
  scene[0]->category = CATEGORY_OWN_KIND;
  scene[1]->position = Vector3(4700, 5200, 100);
  scene[1]->category = CATEGORY_ENEMY;
  std::ostringstream passes, results;
  // Gives the handle an entry refers to, or 0 when the reference is null, so that a missing
  // closest object still fills its field.
  auto dir = [](const TSensedObject* e) { return e ? e->d_handle : 0u; };
  for (int pass = 0; pass < 20; ++pass) {
    for (Critter* c : scene) {
      c->position.x += static_cast<float>(step(rng));
      c->position.y += static_cast<float>(step(rng));
      c->direction = Vector3(static_cast<float>(step(rng)), static_cast<float>(step(rng)), 0.0f);
      // Both draws can be 0, and a facing of no length has no direction to compare.
      if (c->direction.lengthSquared() == 0.0f) c->direction.x = 1.0f;
    }
    // Turning the body between passes brings enemies into and out of its view.
    me->direction = pass % 2 ? Vector3(1, 0, 0) : Vector3(0, -1, 0);
    // After the ranges come the position and radius of me as set in SetUp, then its facing and the
    // number of critter lines that follow.
    passes << "pass 1200 600 400 750 5000 5000 100 20 " << me->direction.x << ' ' << me->direction.y << ' '
           << me->direction.z << ' ' << scene.size() << '\n';
    for (Critter* c : scene)
      passes << c->getResourceHandle() << ' ' << c->position.x << ' ' << c->position.y << ' ' << c->position.z << ' '
             << c->sphere.radius << ' ' << c->category << ' ' << c->direction.x << ' ' << c->direction.y << ' '
             << c->direction.z << '\n';
    senses->sense();
    std::vector<std::uint32_t> handles[4];
    const TSensedObject* tables[4] = {ws->d_enemies, ws->d_friends, ws->d_ownKind, ws->d_objects};
    const std::uint32_t counts[4] = {ws->d_numEnemies, ws->d_numFriends, ws->d_numOwnKind, ws->d_numObjects};
    for (int t = 0; t < 4; ++t) {
      for (std::uint32_t i = 0; i < counts[t]; ++i) handles[t].push_back(tables[t][i].d_handle);
      // Only the membership of a table is compared, not the order of its entries, so both sides
      // list handles in ascending order.
      std::sort(handles[t].begin(), handles[t].end());
    }
    for (int t = 0; t < 4; ++t) results << counts[t] << ' ';
    for (int t = 0; t < 4; ++t) {
      std::string list;
      for (std::uint32_t h : handles[t]) {
        if (!list.empty()) list += ',';
        list += std::to_string(h);
      }
      // The dash stands for an empty list. Without it the split at spaces would lose a field and
      // shift the ones after it.
      results << (list.empty() ? "-" : list) << ' ';
    }
    // Fields 0 to 3 are the counts and 4 to 7 the lists. This line adds the closest handles as 8
    // to 12, the separations as 13 and 14, seen and heard as 15 and 16, then position and
    // direction as 17 to 22. The checks below use these indices.
    results << dir(ws->d_pClosestEnemy) << ' ' << dir(ws->d_pClosestFriend) << ' ' << dir(ws->d_pClosestOwnKind)
            << ' ' << dir(ws->d_pClosestObject) << ' ' << dir(ws->d_pClosest) << ' ' << ws->d_separation << ' '
            << ws->d_ownKindSeparation << ' ' << ws->d_enemySeen << ' ' << ws->d_enemyHeard << ' '
            << ws->d_ownKindPos.x << ' ' << ws->d_ownKindPos.y << ' ' << ws->d_ownKindPos.z << ' '
            << ws->d_ownKindDir.x << ' ' << ws->d_ownKindDir.y << ' ' << ws->d_ownKindDir.z << '\n';
  }
  scratch.writeFile("passes.txt", passes.str());
  const std::string command = std::string(QUARNEL_AIMAP_PYTHON) + " " + QUARNEL_AI_TEST_DIR +
                              "/senses_reference.py " + scratch.path() + "/passes.txt";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string text;
  char buffer[8192];
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  // The output is read to its end before the pipe is closed. A script that fails ends the test
  // here with whatever it printed.
  ASSERT_EQ(pclose(pipe), 0) << text;
  std::istringstream expected(text), got(results.str());
  int seenCount = 0, closeCount = 0;
  for (int pass = 0; pass < 20; ++pass) {
    std::string e, g;
    ASSERT_TRUE(std::getline(expected, e));
    ASSERT_TRUE(std::getline(got, g));
    std::istringstream ew(e), gw(g);
    std::vector<std::string> et, gt;
    for (std::string w; ew >> w;) et.push_back(w);
    for (std::string w; gw >> w;) gt.push_back(w);
    ASSERT_EQ(et.size(), 23u) << e;
    ASSERT_EQ(gt.size(), 23u) << g;
    for (int i = 0; i < 17; ++i) EXPECT_EQ(gt[i], et[i]) << "pass " << pass << " field " << i << "\n" << g << "\n" << e;
    // The stream writes six significant digits, so a coordinate near 5000 is rounded by up to
    // 0.005, well within 0.05. Direction components are at most about 1 and get the tighter bound.
    for (int i = 17; i < 23; ++i)
      EXPECT_NEAR(std::stod(gt[i]), std::stod(et[i]), i < 20 ? 0.05 : 1e-4) << "pass " << pass << " field " << i;
    seenCount += et[15] == "1";
    closeCount += et[13] == "2";
  }
  // The scene exercises both answers.
  EXPECT_GT(seenCount, 0);
  EXPECT_LT(seenCount, 20);
#endif
}

TEST_F(SensesTest, FullTableKeepsTheNearerInItsReferenceAndTiesFollowTheCategoryOrder) {
  // 50 enemies from 300 out; the 51st nearer overwrites the reference, a farther one is dropped.
  std::vector<Critter*> enemies;
  // The centres lie 300 to 349 away, and the nearest is listed first, so it becomes entry 0 and
  // the closest reference.
  for (int i = 0; i < 50; ++i) enemies.push_back(critter(Vector3(5300.0f + i, 5000, 100), CATEGORY_ENEMY));
  senses->sense();
  ASSERT_EQ(ws->d_numEnemies, 50u);
  EXPECT_EQ(ws->d_pClosestEnemy, &ws->d_enemies[0]);
  Critter* nearer = critter(Vector3(5200, 5000, 100), CATEGORY_ENEMY);
  // At 900 it is still within the sight range of 1200, so it is the full table that keeps it out
  // and not the distance.
  Critter* farther = critter(Vector3(5900, 5000, 100), CATEGORY_ENEMY);
  senses->sense();
  EXPECT_EQ(ws->d_numEnemies, 50u);
  EXPECT_EQ(ws->d_pClosestEnemy, &ws->d_enemies[0]);
  // The newcomer at 200 replaced the entry the closest reference points to, the one at 300. The
  // count stays 50 and the pointer does not move.
  EXPECT_EQ(ws->d_enemies[0].d_handle, nearer->getResourceHandle());
  for (const TSensedObject& e : ws->d_enemies) EXPECT_NE(e.d_handle, farther->getResourceHandle());

  // Equal gaps in every table: own kind, then enemy, then friend, then neutral.
  tree.handles.clear();
  Critter* all[4];
  const std::uint32_t cats[4] = {CATEGORY_NEUTRAL, CATEGORY_FRIEND, CATEGORY_ENEMY, CATEGORY_OWN_KIND};
  // Listed from neutral to own kind, the reverse of the order expected to win, so the query's
  // order cannot explain the result. With the two moves below, the four stand 300 away on
  // different sides with equal radii, which makes their gaps equal.
  for (int i = 0; i < 4; ++i) all[i] = critter(Vector3(5000, 5000 + (i % 2 ? 300.0f : -300.0f), 100 + (i / 2) * 0.0f), cats[i]);
  all[2]->position = Vector3(5300, 5000, 100);
  all[3]->position = Vector3(4700, 5000, 100);
  const std::uint32_t expectedOrder[4] = {3, 2, 1, 0};  // indices into all, winners as each is taken away
  for (std::uint32_t round : expectedOrder) {
    senses->sense();
    ASSERT_TRUE(ws->d_pClosest);
    EXPECT_EQ(ws->d_pClosest->d_handle, all[round]->getResourceHandle()) << round;
    all[round]->position.z += 5000.0f;  // out of range for the next round
  }
}

TEST_F(SensesTest, EnemyBehindIsHeardNotSeenAndNoOwnKindKeepsItsSummaryZero) {
  me->direction = Vector3(1, 0, 0);
  // It stands 400 behind the body, inside both the hearing range of 600 and the sight range of
  // 1200, so only the facing keeps it from being seen.
  Critter* enemy = critter(Vector3(4600, 5000, 100), CATEGORY_ENEMY);
  senses->sense();
  EXPECT_TRUE(ws->d_enemyHeard);
  EXPECT_FALSE(ws->d_enemySeen);
  EXPECT_EQ(ws->d_ownKindSeparation, 0u);
  EXPECT_EQ(ws->d_ownKindPos.x, 0.0f);
  me->direction = Vector3(-1, 0, 0);
  senses->sense();
  EXPECT_TRUE(ws->d_enemySeen);
  // The enemy goes: references are refreshed and both flags cleared.
  critters->releaseResource(enemy->getResourceHandle());
  // No sense() runs between the release and this call, so the entry has to be dropped by
  // reevaluate itself.
  brain->reevaluate();
  EXPECT_EQ(ws->d_numEnemies, 0u);
  EXPECT_FALSE(ws->d_enemySeen);
  EXPECT_FALSE(ws->d_enemyHeard);
}

TEST_F(SensesTest, LinesAreBlockedByOtherObjectsAndTheGroundOnly) {
  Critter* target = critter(Vector3(5800, 5000, 100), CATEGORY_ENEMY);
  // Halfway to the target and centred on the line, so its radius of 30 blocks it.
  Critter* wall = critter(Vector3(5400, 5000, 100), CATEGORY_NEUTRAL, 30.0f);
  // Centre 12 away plus radius 1 makes 13, which lies inside the body's radius of 20.
  Critter* inside = critter(Vector3(5000, 5012, 100), CATEGORY_FRIEND, 1.0f);
  senses->sense();
  TSensedObject* t = ws->getTarget();
  ASSERT_TRUE(t);
  CGameObject* blocker = nullptr;
  EXPECT_FALSE(senses->isLineClear(t, false, &blocker));
  // The blocker comes back through the pointer and is the wall, not the target at the far end of
  // the line.
  EXPECT_EQ(blocker, wall);
  // Within the body's own radius nothing is tested.
  ASSERT_TRUE(ws->d_pClosestFriend);
  EXPECT_EQ(ws->d_pClosestFriend->d_handle, inside->getResourceHandle());
  EXPECT_TRUE(senses->isLineClear(ws->d_pClosestFriend, true, &blocker));
  wall->position.y += 500.0f;
  wall->sphere.frameStamp = 0xFFFFFFFF;  // moved: its centre is placed again
  senses->sense();
  // sense() fills the tables anew, so the target is fetched again rather than kept from the
  // earlier pass.
  t = ws->getTarget();
  // No height map: the ground is not in the way.
  EXPECT_TRUE(senses->isLineClear(t, true, &blocker));
  // A ridge across the line on the height map.
  auto map = std::make_unique<CAIMap>(80);
  // The ridge fills column 55 for the whole height of the map, so it crosses the line at any y.
  // The column has to lie between the body at x 5000 and the target at x 5800.
  for (std::uint32_t cy = 0; cy < 80; ++cy)
    for (std::uint32_t cx = 0; cx < 80; ++cx) map->setCell(cx, cy, cx == 55 ? 3000 : 0, false);
  getWorldMgr()->setAIMap(std::move(map));
  // Starts with a stale object so that the null below shows the call cleared it: the ground blocks
  // without any object to name.
  blocker = wall;
  EXPECT_FALSE(senses->isLineClear(t, true, &blocker));
  EXPECT_EQ(blocker, nullptr);
  getWorldMgr()->setAIMap(nullptr);
  (void)target;
}

TEST_F(SensesTest, CiviliansReturnFireAndHerdDangerBecomeEnemyEntryZero) {
  // The enemy side takes a civilian for its enemy when it has none; entry 0 holds it.
  me->d_team = 0;
  Critter* civilian = critter(Vector3(5300, 5000, 100), CATEGORY_NEUTRAL);
  civilian->d_team = 7;
  senses->sense();
  ASSERT_EQ(ws->d_numEnemies, 1u);
  EXPECT_EQ(ws->d_pClosestEnemy, &ws->d_enemies[0]);
  EXPECT_EQ(ws->d_enemies[0].d_handle, civilian->getResourceHandle());

  // Return fire: player 0's machine, hit 1 s ago, is the only enemy.
  Critter* machine = critter(Vector3(5000, 5900, 100), CATEGORY_NEUTRAL);
  // At 900 the query would have found it, so removing its handle means the entry can only come
  // from the player's record.
  tree.handles.pop_back();  // far away and unknown to the query
  getProjData()->getGameLogic()->players[0].vadadHandle = machine->getResourceHandle();
  g_enemyReturnFire = 1;
  brain->d_playerHitTime = 99000;
  senses->sense();
  ASSERT_EQ(ws->d_numEnemies, 1u);
  EXPECT_EQ(ws->d_pClosestEnemy, &ws->d_enemies[0]);
  EXPECT_EQ(ws->d_enemies[0].d_handle, machine->getResourceHandle());
  EXPECT_EQ(ws->d_enemies[0].d_distanceSq, 810000u);
  EXPECT_NEAR(ws->d_enemies[0].d_direction.y, 1.0f, 1e-6f);
  // The gap leaves out both radii: 900 - 20 - 10 = 870. The squared distance above is taken
  // between the centres, 900 * 900 = 810000.
  EXPECT_EQ(ws->d_enemies[0].d_gapSq, 870u * 870u);
  // Six seconds after the hit it is forgotten.
  getProjData()->setTime(105001);
  senses->sense();
  // The clock stands 6001 ms after the hit at 99000, and 0 is the value for no hit.
  EXPECT_EQ(brain->d_playerHitTime, 0u);

  // A herd shares the danger one member has held longer than its delay.
  me->d_team = 1;
  CHerd herd;
  herd.addAnimal(me);
  brain->d_pMyHerd = &herd;
  senses->d_communicateDangerDelay = 500;
  Critter* wolf = critter(Vector3(5500, 5000, 100), CATEGORY_ENEMY);
  senses->sense();
  EXPECT_EQ(herd.d_dangerHandle, 0u);  // held for no time yet
  // The wolf was first sensed at 105001, so it has now been held for 599 ms, more than the delay
  // of 500.
  getProjData()->setTime(105600);
  senses->sense();
  EXPECT_EQ(herd.d_dangerHandle, wolf->getResourceHandle());
  EXPECT_EQ(herd.d_pDangerReporter, me);
  // Another member that senses no enemy takes the herd's danger as its entry 0.
  Critter* other = critter(Vector3(3000, 3000, 100), CATEGORY_OWN_KIND);
  CBrain otherBrain(other);
  otherBrain.d_pWorldState = new CWorldState;
  auto* otherSenses = new TestSenses(&otherBrain, otherBrain.d_pWorldState);
  otherBrain.d_pSenses = otherSenses;
  otherBrain.d_pMyHerd = &herd;
  other->d_leafIndex = 1;
  otherSenses->d_sightRange = 100;
  herd.addAnimal(other);
  herd.updateCentre();
  BrainHolder holder(brain.get()), otherHolder(&otherBrain);
  otherSenses->sense();
  CWorldState* ows = otherBrain.d_pWorldState;
  ASSERT_EQ(ows->d_numEnemies, 1u);
  EXPECT_EQ(ows->d_pClosestEnemy, &ows->d_enemies[0]);
  EXPECT_EQ(ows->d_enemies[0].d_handle, wolf->getResourceHandle());
  EXPECT_TRUE(ows->d_enemySeen && ows->d_enemyHeard);
  // The query can add no own kind here, as it skips the body itself and me was never put back in
  // its list. The 2 are the members of the herd.
  EXPECT_EQ(ows->d_numOwnKind, 2u);
  // The herd files a type under one category in every member's senses, five pairs at most.
  herd.d_animals = {&holder, &otherHolder};
  for (std::uint32_t t = 0; t < 7; ++t) herd.setTypeCategory(0x02000000 + t, CATEGORY_ENEMY);
  // This type already has a pair, so the pair is changed in place even though the list is full:
  // the count stays 5 and index 1 turns into a friend.
  herd.setTypeCategory(0x02000001, CATEGORY_FRIEND);
  EXPECT_EQ(senses->d_numTypeCategories, 5u);
  EXPECT_EQ(otherSenses->d_typeCategories[1].category, CATEGORY_FRIEND);
  // Puts the real members back so that removeAnimal finds them. With the reporter gone and the
  // herd empty, no danger may remain.
  herd.d_animals = {me, other};
  herd.removeAnimal(other);
  herd.removeAnimal(me);
  EXPECT_EQ(herd.d_dangerHandle, 0u);
}

TEST_F(SensesTest, HitsAndTheUpdateInterval) {
  EXPECT_GE(ws->d_updateInterval, 250u);
  EXPECT_LT(ws->d_updateInterval, 500u);
  EXPECT_FALSE(ws->isUpdateDue());
  // The interval differs between world states, anywhere from 250 to 499 ms, so the clock is moved
  // by the value actually held plus one.
  getProjData()->setTime(100000 + ws->d_updateInterval + 1);
  EXPECT_TRUE(ws->isUpdateDue());
  Critter* rock = critter(Vector3(5000, 5000, 100), CATEGORY_NEUTRAL);
  senses->onHit(rock, 0, 0);
  EXPECT_TRUE(ws->d_touched);
  ws->setUpdated();
  EXPECT_FALSE(ws->d_touched);
  // Has to exist before the call below, whose failed assert it records. Index 50 is one past the
  // last entry, and the answer is null.
  AssertCapture asserts;
  EXPECT_EQ(ws->getEnemy(50), nullptr);
  EXPECT_TRUE(asserts.sawExpression("idx<MAX_OBJ"));
}

}  // namespace senses_test
