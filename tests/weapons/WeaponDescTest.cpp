// The player weapon: staggered candidate refreshes, the detection wedge (numpy), the sorted
// candidate list (Python's sorted), the farthest accepted target and the too-high flag, line
// tests against a sloped terrain (numpy), the occlusion flags, the muzzle re-aim rule, the
// secondary trigger, names from the text database and the HUD cursor calls.
#include "TargetingFixture.h"

#include "GameObjects/BlockFileResourceManager.h"
#include "TextDatabase/TextDB.h"
#include "weapons/ElementTargeting.h"
#include "weapons/WeaponDesc.h"
#include "weapons/WeaponsCreator.h"
#include "ai/WorldMgr.h"

#include <cmath>
#include <random>

namespace element_test::weapon_desc_test {
namespace {

class WeaponDescTest : public TargetingTest {
 protected:
  void SetUp() override {
    TargetingTest::SetUp();
    resetWeaponStagger();  // every weapon here refreshes on its first long frame
  }
  void TearDown() override {
    for (WeaponDesc* w : weapons) {
      w->~WeaponDesc();
      freeWeaponDesc(w);
    }
    weapons.clear();
    TargetingTest::TearDown();
  }

  // A player weapon with one projectile element (loaded, shot records made) under the given
  // targeting, aiming within maxRange.
  WeaponDesc* makeWeapon(ElementTargeting* targeting, float maxRange = 20000.0f) {
    void* memory = allocateWeaponDesc(sizeof(WeaponDesc));
    if (!memory) return nullptr;
    auto* w = new (memory) WeaponDesc;
    weapons.push_back(w);
    Element_PROJECTILE* e = makeProjectile(1000.0f);
    delete e->controller->targeting;
    targeting->setMaxRange(maxRange);
    e->controller->targeting = targeting;
    e->TotalMagazines = e->spareMagazines = 2;
    e->ShotsPerMagazine = 3;
    if (!e->createShotRecords()) return nullptr;
    e->reload(false);
    w->elements[0] = e;
    return w;
  }
  static ElementTargeting* targetingOf(WeaponDesc* w) { return w->elements[0]->getTargeting(); }

  // The radar list of the given bodies, with their squared distances from a point.
  static void fillRadar(CWorldObjectBuffer& radar, const std::vector<Body*>& bodies, const Vector3& from) {
    radar.clear();
    for (Body* b : bodies)
      radar.addEntry({b->getResourceHandle(), static_cast<std::int32_t>((b->position - from).lengthSquared())});
  }

  std::vector<WeaponDesc*> weapons;
};

TEST_F(WeaponDescTest, WeaponsRefreshTheirCandidates150msApartUntilTheStaggerIsReset) {
  resetWeaponStagger();
  WeaponDesc* first = makeWeapon(new SetDirectionTargeting);
  WeaponDesc* second = makeWeapon(new SetDirectionTargeting);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->staggerOffset, 0u);
  EXPECT_EQ(second->staggerOffset, 150u);
  CWorldObjectBuffer radar;
  auto refreshTimes = [&](WeaponDesc* w, std::uint32_t until) {
    std::vector<std::uint32_t> times;
    for (std::uint32_t t = 10; t <= until; t += 10) {
      const std::uint32_t before = w->acquisitionTimer;
      w->acquireTarget(0, 10, &radar, false, 0, 2);
      if (w->acquisitionTimer != before + 10) times.push_back(t);
    }
    return times;
  };
  EXPECT_EQ(refreshTimes(first, 1000), (std::vector<std::uint32_t>{310, 620, 930}));
  EXPECT_EQ(refreshTimes(second, 1000), (std::vector<std::uint32_t>{460, 770}));
  resetWeaponStagger();
  WeaponDesc* afterRestart = makeWeapon(new SetDirectionTargeting);
  EXPECT_EQ(refreshTimes(afterRestart, 1000), (std::vector<std::uint32_t>{310, 620, 930}));
  EXPECT_EQ(weaponStagger(), 150u);
  EXPECT_EQ(first->acquireTarget(1, 10, &radar, false, 0, 2), 0u);  // no element 1
}

TEST_F(WeaponDescTest, TheDetectionWedgeTakesSpheresTouchingItAndNothingBehind) {
  WeaponDesc* w = makeWeapon(new SetDirectionTargeting);
  ASSERT_NE(w, nullptr);
  w->objectDetectionHorizontalFOV = 0.5f;
  w->objectDetectionVerticalFOV = 0.3f;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> along(-200.0f, 1000.0f), across(-600.0f, 600.0f), radius(1.0f, 100.0f);
  const std::string path = dir.path() + "/wedge.txt";
  std::ofstream out(path);
  out << w->objectDetectionHorizontalFOV << " " << w->objectDetectionVerticalFOV << "\n";
  const Vector3 origin(100.0f, -50.0f, 30.0f);
  for (float yawDeg : {0.0f, 35.0f, 170.0f}) {
    for (float pitchDeg : {0.0f, 20.0f, -40.0f}) {
      const float yaw = yawDeg * 3.14159265f / 180.0f, pitch = pitchDeg * 3.14159265f / 180.0f;
      // The wedge's own axes: along the aim, sideways level, and up within the aim's plane.
      const Vector3 x(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch));
      const Vector3 y(-std::sin(yaw), std::cos(yaw), 0.0f);
      const Vector3 z(-std::sin(pitch) * std::cos(yaw), -std::sin(pitch) * std::sin(yaw), std::cos(pitch));
      for (int i = 0; i < 150; ++i) {
        const float px = along(random), py = across(random), pz = across(random), r = radius(random);
        const bool in = w->isInDetectionCone(origin + x * px + y * py + z * pz, origin, x, r);
        out << px << " " << py << " " << pz << " " << r << " " << (in ? 1 : 0) << "\n";
      }
    }
  }
  out.close();
  EXPECT_TRUE(oracleAgrees("wedge", path));

  // 10 off the line of aim with radius 15: inside, though its centre is not; behind: never.
  w->objectDetectionHorizontalFOV = w->objectDetectionVerticalFOV = 0.6981317f;
  const Vector3 ahead(1.0f, 0.0f, 0.0f);
  EXPECT_TRUE(w->isInDetectionCone(Vector3(5.0f, 10.0f, 0.0f), Vector3(), ahead, 15.0f));
  EXPECT_FALSE(w->isInDetectionCone(Vector3(5.0f, 10.0f, 0.0f), Vector3(), ahead, 0.0f));
  EXPECT_FALSE(w->isInDetectionCone(Vector3(-1.0f, 0.0f, 0.0f), Vector3(), ahead, 500.0f));
}

TEST_F(WeaponDescTest, TheCandidateListKeepsTheSmallestFiftyKeysInOrder) {
  std::mt19937 random(3);
  TargetObjectsBuffer list;
  std::string inserted;
  std::vector<std::uint32_t> keys;
  for (std::uint32_t i = 0; i < 80; ++i) {
    const std::uint32_t key = random() % 100000;
    EXPECT_TRUE(list.insertSorted(i + 1, key) || list.count == MAX_TARGET_OBJECTS_BUFFER);
    inserted += std::to_string(key) + " ";
    keys.push_back(key);
  }
  ASSERT_EQ(list.count, MAX_TARGET_OBJECTS_BUFFER);
  std::string held;
  for (const TTargetObjectEntry& e : list.entries) {
    held += std::to_string(e.key) + " ";
    EXPECT_EQ(e.valid, 1);
    EXPECT_EQ(e.key, keys[e.handle - 1]);
  }
  const std::string path = dir.path() + "/sorted.txt";
  std::ofstream(path) << inserted << "\n" << held << "\n";
  EXPECT_TRUE(oracleAgrees("sorted", path));
  // A key above every held one finds no slot in a full list.
  EXPECT_FALSE(list.insertSorted(999, 0xFFFFFFF0u));
  list.clear();
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.entries[49].key, 0xFFFFFFFFu);
  EXPECT_EQ(list.entries[0].valid, 0);
}

TEST_F(WeaponDescTest, TheFarthestAcceptedCandidateWinsAndATargetTooHighIsRefused) {
  setGround(0.0f, 0.0f, 0.0f);
  WeaponDesc* w = makeWeapon(new SetDirectionTargeting);
  ASSERT_NE(w, nullptr);
  const Vector3 launch(100.0f, 3200.0f, 100.0f);
  std::vector<Body*> line = {body(Vector3(1000.0f, 3200.0f, 100.0f), 0, 50.0f),
                             body(Vector3(3000.0f, 3200.0f, 100.0f), 4, 50.0f),
                             body(Vector3(2000.0f, 3200.0f, 100.0f), 0, 50.0f)};
  Body* aside = body(Vector3(1000.0f, 5000.0f, 100.0f), 0, 50.0f);   // outside the wedge
  Body* neutral = body(Vector3(2500.0f, 3200.0f, 100.0f), 2, 50.0f); // a candidate, never the target
  Body* wreck = body(Vector3(2600.0f, 3200.0f, 100.0f), 0, 50.0f);
  wreck->d_typeId = 0x01000009;
  std::vector<Body*> all = line;
  for (Body* b : {aside, neutral, wreck}) all.push_back(b);
  CWorldObjectBuffer radar;
  fillRadar(radar, all, launch);
  w->launchPosition = launch;
  targetingOf(w)->setTargetPosition(Vector3(3500.0f, 3200.0f, 100.0f));
  EXPECT_EQ(w->acquireTarget(0, 400, &radar, false, 0, 2), handleOf(line[1]));
  ASSERT_EQ(w->candidates.count, 4);  // the three on the line and the neutral one, nearest first
  EXPECT_EQ(w->candidates.entries[0].handle, handleOf(line[0]));
  EXPECT_EQ(w->candidates.entries[1].handle, handleOf(line[2]));
  EXPECT_EQ(w->candidates.entries[2].handle, handleOf(neutral));
  EXPECT_EQ(w->candidates.entries[3].handle, handleOf(line[1]));
  for (std::int32_t k = 0; k < w->candidates.count; ++k) EXPECT_EQ(w->candidates.entries[k].valid, 1);
  EXPECT_FALSE(w->targetTooHigh);
  // Aimed short of the farthest, the nearer ones on the line remain.
  targetingOf(w)->setTargetPosition(Vector3(2200.0f, 3200.0f, 100.0f));
  EXPECT_EQ(w->acquireTarget(0, 10, &radar, false, 0, 2), handleOf(line[2]));

  // 20000 above the ground with MaxTargetHeight 15000: refused and flagged.
  Body* high = body(Vector3(2000.0f, 1000.0f, 20000.0f), 0, 50.0f);
  const Vector3 highLaunch(100.0f, 1000.0f, 20000.0f);
  fillRadar(radar, {high}, highLaunch);
  w->launchPosition = highLaunch;
  targetingOf(w)->setTargetPosition(Vector3(2100.0f, 1000.0f, 20000.0f));
  EXPECT_EQ(w->acquireTarget(0, 400, &radar, false, 0, 2), 0u);
  EXPECT_TRUE(w->targetTooHigh);
  w->maxTargetHeight = 25000.0f;
  EXPECT_EQ(w->acquireTarget(0, 400, &radar, false, 0, 2), handleOf(high));
  EXPECT_FALSE(w->targetTooHigh);
}

// A candidate destroyed between two refreshes, as the level destroys a unit: queued, then
// released by the object manager's next update. From that update on the candidate list no
// longer holds it, so the steps up to the next refresh neither report a missing object nor
// aim at the next object made in its slot.
TEST_F(WeaponDescTest, ADestroyedCandidateLeavesTheListInTheUpdateThatReleasesIt) {
  setGround(0.0f, 0.0f, 0.0f);
  WeaponDesc* w = makeWeapon(new SetDirectionTargeting);
  ASSERT_NE(w, nullptr);
  // Made and filed by the object manager, as the level's units are.
  auto filedBody = [&](const Vector3& at) -> Body* {
    std::uint32_t handle = 0;
    if (!objects->createObjectOfTypeWithHandle(&handle, 0x02000004, 0)) return nullptr;
    CResource* r = nullptr;
    if (!objects->acquireResource(handle, &r)) return nullptr;
    auto* b = static_cast<Body*>(r);
    b->position = at;
    b->d_team = 0;
    b->sphere.radius = 50.0f;
    return b;
  };
  const Vector3 launch(100.0f, 3200.0f, 100.0f);
  Body* nearer = filedBody(Vector3(1000.0f, 3200.0f, 100.0f));
  Body* farther = filedBody(Vector3(3000.0f, 3200.0f, 100.0f));
  ASSERT_TRUE(nearer && farther);
  objects->update();
  CWorldObjectBuffer radar;
  fillRadar(radar, {nearer, farther}, launch);
  w->launchPosition = launch;
  targetingOf(w)->setTargetPosition(Vector3(3500.0f, 3200.0f, 100.0f));
  EXPECT_EQ(w->acquireTarget(0, 400, &radar, false, 0, 2), handleOf(farther));
  ASSERT_EQ(w->candidates.count, 2);

  const std::uint32_t gone = handleOf(farther);
  objects->queueDelete(farther);
  EXPECT_EQ(w->candidates.count, 2);  // queued, not yet released: still an object
  objects->update();
  ASSERT_FALSE(live(gone));
  EXPECT_EQ(w->candidates.count, 1);
  EXPECT_EQ(w->candidates.entries[0].handle, handleOf(nearer));
  EXPECT_EQ(w->candidates.entries[1].key, 0xFFFFFFFFu);
  EXPECT_EQ(w->candidates.entries[1].handle, 0u);

  // The next object takes the released slot, on the line of aim as well.
  Body* successor = filedBody(Vector3(2000.0f, 3200.0f, 100.0f));
  ASSERT_NE(successor, nullptr);
  EXPECT_EQ(handleOf(successor), gone);
  testing_support::AssertCapture asserts;
  for (int step = 0; step < 10; ++step)  // 200 ms: no refresh yet
    EXPECT_EQ(w->acquireTarget(0, STEP_MS, &radar, false, 0, 2), handleOf(nearer)) << "step " << step;
  EXPECT_EQ(asserts.count(), 0u);
  // The next refresh finds the successor in the radar list as any other object.
  fillRadar(radar, {nearer, successor}, launch);
  EXPECT_EQ(w->acquireTarget(0, 400, &radar, false, 0, 2), handleOf(successor));
}

TEST_F(WeaponDescTest, LineTestsAreCutByASlopedTerrain) {
  const float a = 300.0f, b = 0.2f, c = -0.03f;
  setGround(a, b, c);
  WeaponDesc* w = makeWeapon(new SetDirectionTargeting);
  ASSERT_NE(w, nullptr);
  Body* target = body(Vector3(), 0, 20.0f);
  CWorldObjectBuffer radar;
  std::mt19937 random(11);
  std::uniform_real_distribution<float> xy(500.0f, 5800.0f), above(-300.0f, 900.0f);
  const std::string path = dir.path() + "/terrain.txt";
  std::ofstream out(path);
  out << a << " " << b << " " << c << "\n";
  int cut = 0, clear = 0;
  for (int i = 0; i < 120; ++i) {
    const float sx = xy(random), sy = xy(random), ex = xy(random), ey = xy(random);
    const Vector3 launch(sx, sy, a + b * sx + c * sy + 50.0f);
    const Vector3 aim(ex, ey, a + b * ex + c * ey + above(random));
    target->position = aim;
    getWorldMgr()->setFrameCount(static_cast<std::uint32_t>(i) + 2);  // the sphere follows it
    fillRadar(radar, {target}, launch);
    w->launchPosition = launch;
    targetingOf(w)->setTargetPosition(aim);
    const bool taken = w->acquireTarget(0, 400, &radar, false, 0, 2) == handleOf(target);
    (taken ? clear : cut)++;
    // The ray reaches 1% past the aim point.
    const Vector3 end = launch + (aim - launch) * 1.01f;
    out << launch.x << " " << launch.y << " " << launch.z << " " << end.x << " " << end.y << " " << end.z << " "
        << (taken ? 0 : 1) << "\n";
  }
  out.close();
  EXPECT_GT(cut, 10);
  EXPECT_GT(clear, 10);
  EXPECT_TRUE(oracleAgrees("terrain", path));
}

TEST_F(WeaponDescTest, TheOcclusionPassFlagsHiddenAndSurplusCandidates) {
  WeaponDesc* w = makeWeapon(new SetDirectionTargeting);
  ASSERT_NE(w, nullptr);
  Body* nearOne = body(Vector3(500.0f, 0.0f, 0.0f), 0, 20.0f);
  Body* offLine = body(Vector3(600.0f, 300.0f, 0.0f), 0, 20.0f);
  Body* behind = body(Vector3(1000.0f, 0.0f, 0.0f), 0, 20.0f);
  struct Case {
    const char* name;
    std::int32_t team;
    std::int32_t maxTargets;
    bool nearOwned;
    bool nearCollides;
    std::uint8_t valid[3];  // near, off the line, behind
  };
  const Case cases[] = {
      {"behind is hidden", 0, 10, false, true, {1, 1, 0}},
      {"another team is left valid", 4, 10, false, true, {1, 1, 1}},
      {"one target wanted", 0, 1, false, true, {1, 0, 0}},
      {"two wanted, the hidden one not counted", 0, 2, false, true, {1, 1, 0}},
      {"an owned body neither counts nor hides", 0, 1, true, true, {1, 1, 0}},
      {"a body out of the contact tests hides nothing", 0, 10, false, false, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nearOne->ownedBody = c.nearOwned;
    nearOne->d_collisionFlags.d_collidable = c.nearCollides;
    w->candidates.clear();
    w->candidates.insertSorted(handleOf(nearOne), 500);
    w->candidates.insertSorted(handleOf(offLine), 670);
    w->candidates.insertSorted(handleOf(behind), 1000);
    for (TTargetObjectEntry& e : w->candidates.entries) e.valid = 0;  // leftovers must not matter
    w->rayStart = Vector3();
    w->candidates.flagOccluded(c.team, w->ray, c.maxTargets);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(w->candidates.entries[k].valid, c.valid[k]) << k;
  }
}

TEST_F(WeaponDescTest, TheMuzzlePullsANearTargetOntoTheLineOfAim) {
  WeaponDesc* w = makeWeapon(new SetDirectionTargeting);
  ASSERT_NE(w, nullptr);
  CWorldObjectBuffer radar;
  struct Case {
    Vector3 muzzle;
    Vector3 target;
    Vector3 expected;
  };
  const float moved = std::sqrt(20.0f * 20.0f + 5.0f * 5.0f);
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f}, {20.0f, 30.0f, -4.0f}, {20.0f, 30.0f, -4.0f}},  // no muzzle offset: never moved
      {{0.0f, 5.0f, 0.0f}, {100.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f}},    // far: crossing 0.05 only
      {{0.0f, 5.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, {moved, 5.0f, 0.0f}},      // near: crossing 0.24
      {{0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 100.0f}},    // straight up: no sideways
  };
  for (const Case& c : cases) {
    w->muzzleOffset = c.muzzle;
    Vector3 target = c.target;
    w->aimAndUpdate(Vector3(), target, 0.0f, 0.0f, 20, &radar);
    EXPECT_NEAR(target.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(target.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(target.z, c.expected.z, 1e-3f);
  }
  // A target on the mount keeps the last aim instead of an aim of no direction.
  w->muzzleOffset = Vector3();
  Vector3 target(0.0f, 100.0f, 0.0f);
  w->aimAndUpdate(Vector3(), target, 0.0f, 0.0f, 20, &radar);
  const Matrix3x3 before = w->aimMatrix;
  target = Vector3();
  w->aimAndUpdate(Vector3(), target, 0.0f, 0.0f, 20, &radar);
  EXPECT_NEAR(w->aimDirection.y, 1.0f, 1e-3f);
  for (int k = 0; k < 9; ++k) {
    ASSERT_TRUE(std::isfinite(w->aimMatrix.M[k]));
    EXPECT_NEAR(w->aimMatrix.M[k], before.M[k], 1e-6f);
  }
}

TEST_F(WeaponDescTest, TheSecondaryTriggerFiresOnlyAtLocksAndIgnoresEarlyPresses) {
  auto* lockOn = new GameObjectTargeting;
  lockOn->numberOfTargets = 2;
  WeaponDesc* w = makeWeapon(lockOn);
  ASSERT_NE(w, nullptr);
  w->secondPressDelay = 200;
  CWorldObjectBuffer radar;
  const Vector3 launch(100.0f, 100.0f, 100.0f), aim(900.0f, 100.0f, 100.0f);
  EXPECT_EQ(w->secondaryState, WeaponDesc::SECONDARY_ARMED);

  // Nothing locked: presses never fire, and the trigger stays armed.
  for (int i = 0; i < 20; ++i) w->updateWithSecondaryTrigger(launch, aim, 0.0f, 0.0f, 20, &radar, true, 0);
  EXPECT_EQ(w->getLockedTargetCount(), 0);
  EXPECT_FALSE(w->pressSecondaryTrigger(launch, aim, 0.0f, 0.0f, 0));
  EXPECT_EQ(w->secondaryState, WeaponDesc::SECONDARY_ARMED);

  Body* a = body(Vector3(800.0f, 100.0f, 100.0f), 0, 20.0f);
  Body* b = body(Vector3(850.0f, 140.0f, 100.0f), 4, 20.0f);
  fillRadar(radar, {a, b}, launch);
  for (int i = 0; i < 20; ++i) w->updateWithSecondaryTrigger(launch, aim, 0.0f, 0.0f, 20, &radar, false, 0);
  EXPECT_EQ(w->getLockedTargetCount(), 2);
  EXPECT_TRUE(hudCursorCalls().empty());  // nothing fires while armed

  std::vector<std::int32_t> states = {w->secondaryState};
  EXPECT_TRUE(w->pressSecondaryTrigger(launch, aim, 0.0f, 0.0f, 0));
  states.push_back(w->secondaryState);
  const std::uint32_t timer = w->secondaryTimer;
  EXPECT_TRUE(w->pressSecondaryTrigger(launch, aim, 0.0f, 0.0f, 0));  // within the delay: no change
  EXPECT_EQ(w->secondaryTimer, timer);
  EXPECT_EQ(w->secondaryState, WeaponDesc::SECONDARY_FIRING);
  EXPECT_FALSE(w->pressSecondaryTrigger(launch, aim, 0.0f, 0.0f, 3));  // no element 3
  for (int i = 0; i < 40 && w->secondaryState == WeaponDesc::SECONDARY_FIRING; ++i)
    w->updateWithSecondaryTrigger(launch, aim, 0.0f, 0.0f, 20, &radar, false, 0);
  states.push_back(w->secondaryState);
  for (int i = 0; i < 40 && w->secondaryState == WeaponDesc::SECONDARY_DISARMED; ++i)
    w->updateWithSecondaryTrigger(launch, aim, 0.0f, 0.0f, 20, &radar, false, 0);
  states.push_back(w->secondaryState);
  EXPECT_EQ(states, (std::vector<std::int32_t>{1, 3, 0, 1}));
  // The burst's cursors went to the main HUD, one per locked object.
  ASSERT_GE(hudCursorCalls().size(), 2u);
  EXPECT_EQ(hudCursorCalls()[0], (THudCursorCall{THudCursorCall::ADD_MAIN, handleOf(a)}));
  EXPECT_EQ(hudCursorCalls()[1], (THudCursorCall{THudCursorCall::ADD_MAIN, handleOf(b)}));
  EXPECT_EQ(w->elements[0]->shotsLeft, 2);
}

TEST_F(WeaponDescTest, LockStateCursorsAndNamesForTheHud) {
  auto* lockOn = new GameObjectTargeting;
  lockOn->numberOfTargets = 3;
  lockOn->timeToDetect = 100;
  WeaponDesc* w = makeWeapon(lockOn);
  ASSERT_NE(w, nullptr);
  std::int32_t state = -1;
  float remaining = -1.0f;
  std::uint32_t handle = 1;
  EXPECT_FALSE(w->getLockState(&state, 1, &remaining, &handle));
  EXPECT_EQ(handle, 0u);
  EXPECT_TRUE(w->getLockState(&state, 0, &remaining, &handle));
  EXPECT_EQ(state, WeaponDesc::LOCK_NONE);
  EXPECT_FLOAT_EQ(remaining, 1.0f);

  Body* a = body(Vector3(800.0f, 100.0f, 100.0f), 0, 20.0f);
  CWorldObjectBuffer radar;
  const Vector3 mount(100.0f, 100.0f, 100.0f);
  fillRadar(radar, {a}, mount);
  w->elements[0]->trigger.AutoRepeat = 1;
  for (int i = 0; i < 30; ++i) {
    w->elements[0]->trigger.press();
    Vector3 target(900.0f, 100.0f, 100.0f);
    w->aimAndUpdate(mount, target, 0.0f, 0.0f, 20, &radar);
  }
  EXPECT_EQ(w->currentTarget, handleOf(a));
  EXPECT_EQ(w->getAimedAtObject(0, 0), handleOf(a));
  EXPECT_EQ(w->getAimedAtObject(0, 2), 0u);
  EXPECT_TRUE(w->getLockState(&state, 0, &remaining, &handle));
  EXPECT_EQ(state, WeaponDesc::LOCK_LOCKED);
  EXPECT_EQ(handle, handleOf(a));
  EXPECT_FLOAT_EQ(remaining, 0.0f);
  EXPECT_FLOAT_EQ(w->getMaxRange(), 20000.0f);
  // Every shot fired with a lock hands its cursor to every HUD.
  ASSERT_FALSE(hudCursorCalls().empty());
  for (const THudCursorCall& call : hudCursorCalls())
    EXPECT_EQ(call, (THudCursorCall{THudCursorCall::ADD_ALL, handleOf(a)}));
  resetHudCursorCalls();
  w->drawLockOnCursor = false;
  for (int i = 0; i < 10; ++i) {
    w->elements[0]->trigger.press();
    Vector3 target(900.0f, 100.0f, 100.0f);
    w->aimAndUpdate(mount, target, 0.0f, 0.0f, 20, &radar);
  }
  EXPECT_TRUE(hudCursorCalls().empty());

  // Names: the text database's, or the file's when the text is missing.
  const std::string table = dir.path() + "/comstext.txt";
  std::ofstream(table) << "COMSTEXTID_7 \"Rail Lancer Mk II with a name far too long to fit\"\nCOMSTEXTID_8 \"RL2\"\n";
  TextDB::loadTable(table.c_str(), "COMSTEXTID");
  ASSERT_TRUE(w->setName("FileName"));
  w->weaponNameStringID = 9;
  EXPECT_STREQ(w->getWeaponName(), "FileName");
  EXPECT_EQ(w->getWeaponNameAbbr(), nullptr);
  w->weaponNameStringID = 7;
  w->weaponNameAbbrStringID = 8;
  EXPECT_STREQ(w->getWeaponName(), "Rail Lancer Mk II with a name ");
  EXPECT_STREQ(w->name, "Rail Lancer Mk II with a name ");
  EXPECT_STREQ(w->getWeaponNameAbbr(), "RL2");
  TextDB::removeAll();
}

TEST_F(WeaponDescTest, TheSampleWorldsPlayerWeaponsReadTheirPlayerKeysAndNames) {
  ASSERT_TRUE(objects->registerResourceManager(new CBlockFileResourceManager));
  // The guns name the world's gun model: the fixture's model instances stand for the level's
  // models here (the muzzle the model carries is FirstMissionTest's business).
  models->setRuntimeFactory(makeModelInstance);
  const std::string data = QUARNEL_GAME_DATA;
  TextDB::loadTable((data + "/coms/english/text.txt").c_str(), "COMSTEXTID");
  struct Case {
    const char* file;
    std::int32_t targetingKind;
    const char* name;
    const char* abbreviation;
    std::uint32_t secondPressDelay;
  };
  const Case cases[] = {
      {"player_lancer.txt", ElementTargeting::Targeting_GAMEOBJECT, "Lock-on Lancer", "LNC", 0},
      {"player_swarm.txt", ElementTargeting::Targeting_GAMEOBJECT, "Swarm Launcher", "SWM", 250},
      {"player_seeker.txt", ElementTargeting::Targeting_HEATSEEKING, "Heat Seeker", "HSK", 0},
      {"player_blade.txt", ElementTargeting::Targeting_SETDIRECTION, "Arc Blade", "BLD", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testing_support::AssertCapture asserts;
    WeaponDesc* w = createWeapon((data + "/weapons/" + c.file).c_str(), 1, 0, 0);
    ASSERT_NE(w, nullptr);
    weapons.push_back(w);
    // Without an audio manager the locked-on sounds are reported; nothing else may be.
    for (const auto& f : asserts.failures()) EXPECT_EQ(f.message, "Failed to load wav with audio manager");
    ASSERT_EQ(w->getNumElements(), 1);
    ASSERT_NE(targetingOf(w), nullptr);
    EXPECT_EQ(targetingOf(w)->kind, c.targetingKind);
    EXPECT_EQ(w->secondPressDelay, c.secondPressDelay);
    EXPECT_FLOAT_EQ(w->autoAim.maxDistance, 3000.0f);
    EXPECT_TRUE(w->autoAim.doLOS);
    EXPECT_TRUE(w->autoAim.prioritiseLowLevelTargets);
    EXPECT_FLOAT_EQ(w->maxTargetHeight, 4000.0f);
    EXPECT_FLOAT_EQ(w->objectDetectionHorizontalFOV, 0.35f);
    EXPECT_STREQ(w->getWeaponName(), c.name);
    EXPECT_STREQ(w->getWeaponNameAbbr(), c.abbreviation);
  }
  auto* lancer = static_cast<GameObjectTargeting*>(targetingOf(weapons[0]));
  EXPECT_EQ(lancer->numberOfTargets, 3);
  EXPECT_EQ(lancer->timeToDetect, 600u);
  EXPECT_FLOAT_EQ(lancer->loseRadius, 300.0f);
  EXPECT_TRUE(weapons[0]->wideCursorMode);
  EXPECT_EQ(weapons[1]->elements[0]->NumberElementsPerShot, 4);
  EXPECT_FLOAT_EQ(static_cast<HeatSeekingTargeting*>(targetingOf(weapons[2]))->heatSeekRadius, 800.0f);
  EXPECT_TRUE(weapons[2]->showInfiniteAmmo);
  TextDB::removeAll();
}

}  // namespace
}  // namespace element_test::weapon_desc_test
