// The firing cycle of an element through its weapon: ammunition, reloads, bursts with their
// delays, the HUD's shot count and reference counting.
#include "WeaponFixture.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace weapon_test::weapon_firing_test {
namespace {

using testing_support::AssertCapture;

// Holds the trigger of element 0 for `frames` frames of frameMs, then lets go for `idle`
// frames; the launch times (ms from the first frame's start) of every element created.
std::vector<std::uint32_t> runFrames(Weapon* w, std::uint32_t frames, std::uint32_t idle, std::uint32_t frameMs,
                                     std::vector<TCreation>& created) {
  std::vector<std::uint32_t> times;
  std::uint32_t now = 0;
  for (std::uint32_t f = 0; f < frames + idle; ++f) {
    if (f < frames) w->triggerNoAngle(Vector3(0, 0, 0), Vector3(100, 0, 0), 0.0f, 0);
    const std::size_t before = created.size();
    w->update(frameMs);
    now += frameMs;
    for (std::size_t i = before; i < created.size(); ++i) times.push_back(now);
  }
  return times;
}

TEST_F(WeaponTest, NoMagazinesFiresNothingUnlessTheAmmunitionIsInfinite) {
  for (const bool infinite : {false, true}) {
    SCOPED_TRACE(infinite);
    created().clear();
    Weapon* w = makeWeapon();
    Element_PROJECTILE* e = makeElement(0, 10);
    w->elements[0] = e;
    w->infiniteAmmo = infinite;
    EXPECT_EQ(e->shotsLeft, 0);
    EXPECT_EQ(e->spareMagazines, 0);
    runFrames(w, 1, 0, 50, created());
    EXPECT_FALSE(e->fireRequested);
    EXPECT_EQ(created().size(), infinite ? 1u : 0u);
    // The infinite first attempt loaded a magazine (the shot was taken from the empty one)
    // and kept no spares.
    EXPECT_EQ(e->shotsLeft, infinite ? 10 : 0);
    EXPECT_EQ(e->spareMagazines, 0);
    destroy(w);
    objects->releaseAllObjects();
  }
}

TEST_F(WeaponTest, ADryMagazineReloadsAndLaunchesAndTheNextBurstWaitsTheReloadTime) {
  Weapon* w = makeWeapon();
  Element_PROJECTILE* e = makeElement(3, 2);
  e->RecoilTime = 100;
  e->ReloadTime = 500;
  e->reloadTimer = 10000;  // read long ago
  w->elements[0] = e;
  // Held at 50 ms frames with auto-repeat: shots at 50 and 150 (RecoilTime apart); at 250 the
  // magazine is dry: it reloads and launches at once, and the next waits ReloadTime (750).
  e->trigger.AutoRepeat = 1;
  e->trigger.RepeatDelay = 0;
  const auto times = runFrames(w, 20, 0, 50, created());
  EXPECT_EQ(times, (std::vector<std::uint32_t>{50, 150, 250, 750, 850, 950}));
  destroy(w);
}

TEST_F(WeaponTest, ABurstWaitsFireDelayThenItsGapsFromShotZero) {
  Weapon* w = makeWeapon();
  auto* e = new Element_PROJECTILE;
  auto* controller = new LinearController;
  controller->targeting = new SetDirectionTargeting;
  e->controller = controller;
  e->TotalMagazines = e->spareMagazines = 3;
  e->ShotsPerMagazine = 9;
  e->NumberElementsPerShot = 3;
  e->FireDelay = 200;
  e->DelayIntervalStart = 50;
  e->DelayIntervalEnd = 100;
  ASSERT_TRUE(e->createShotRecords());
  e->reload(false);
  w->elements[0] = e;
  const std::int32_t d1 = e->shots[1]->delay;
  const std::int32_t d2 = e->shots[2]->delay - d1;
  EXPECT_EQ(e->shots[0]->delay, 200);
  EXPECT_GE(d1, 50);
  EXPECT_LE(d1, 100);
  EXPECT_GE(d2, 50);
  EXPECT_LE(d2, 100);
  // One press, 10 ms frames: shot 0 at 200 ms after the request (the request frame's own
  // time counts from its end), then d1 and d1 + d2 after shot 0, to the frame.
  const auto times = runFrames(w, 1, 60, 10, created());
  ASSERT_EQ(times.size(), 3u);
  EXPECT_EQ(times[0], 210u);
  EXPECT_NEAR(static_cast<double>(times[1] - times[0]), d1, 10.0);
  EXPECT_NEAR(static_cast<double>(times[2] - times[0]), d1 + d2, 10.0);
  EXPECT_EQ(e->burstIndex, 0);
  EXPECT_FALSE(e->fireRequested);
  destroy(w);
}

TEST_F(WeaponTest, TheGapsBetweenShotsAreUniformOverTheirInterval) {
#ifndef QUARNEL_SCIPY_PYTHON
  GTEST_SKIP() << "no Python with numpy and scipy";
#else
  struct Case {
    std::int32_t start, end, low, high;
  };
  for (const Case& c : {Case{50, 100, 50, 100}, Case{100, 50, 100, 150}}) {
    SCOPED_TRACE(c.start);
    Element_PROJECTILE* e = makeElement(3, 10, 2);
    e->DelayIntervalStart = c.start;
    e->DelayIntervalEnd = c.end;
    const std::string path = ::testing::TempDir() + "weapon_gaps." + std::to_string(getpid()) + ".txt";
    {
      std::ofstream out(path);
      for (int i = 0; i < 10000; ++i) {
        ASSERT_TRUE(e->createShotRecords());
        out << e->shots[1]->delay << "\n";
      }
    }
    const std::string command = std::string(QUARNEL_SCIPY_PYTHON) + " " + QUARNEL_WEAPON_ORACLE + " gaps " + path +
                                " " + std::to_string(c.low) + " " + std::to_string(c.high);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    e->release();
  }
#endif
}

TEST_F(WeaponTest, AddingAmmunitionFillsMagazinesThenShotsInWholeBursts) {
  struct Case {
    const char* name;
    std::int32_t perShot, shotsLeft, spares;
    float fraction;
    std::int32_t wantShots, wantSpares;
  };
  const Case cases[] = {
      {"a twentieth: two loose shots", 1, 0, 0, 0.05f, 2, 0},
      {"all of it on an empty element", 1, 0, 0, 1.0f, 10, 2},
      {"six shots with bursts of four", 4, 6, 2, 0.0f, 8, 2},
      {"full stays full", 1, 10, 2, 1.0f, 10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Element_PROJECTILE* e = makeElement(3, 10, c.perShot);
    e->shotsLeft = c.shotsLeft;
    e->spareMagazines = c.spares;
    e->addAmmo(c.fraction);
    EXPECT_EQ(e->shotsLeft, c.wantShots);
    EXPECT_EQ(e->spareMagazines, c.wantSpares);
    e->release();
  }
  // A magazine of no shots takes everything as loose shots, capped at 0: no division.
  Element_PROJECTILE* empty = makeElement(3, 0);
  empty->addAmmo(1.0f);
  EXPECT_EQ(empty->shotsLeft, 0);
  empty->release();
}

TEST_F(WeaponTest, TheHudShotCountScalesAndCountsTheRecoil) {
  Element_PROJECTILE* e = makeElement(3, 10);
  e->ShotDisplayModifier = 0.5f;
  EXPECT_EQ(e->getDisplayShots(5), 2);
  EXPECT_EQ(e->getDisplayShots(0), 0);
  e->ShotDisplayModifier = 2.0f;
  e->RecoilTime = 400;
  e->recoilTimer = 100;
  EXPECT_EQ(e->getDisplayShots(5), 11);   // 10 + 0.75 x 2
  EXPECT_EQ(e->getDisplayShots(10), 20);  // capped at ShotsPerMagazine x 2
  e->RecoilTime = 0;                      // no recoil span: the recoil is over
  EXPECT_EQ(e->getDisplayShots(5), 10);
  e->release();
  // Instant elements measure the recoil over their burst.
  auto* beam = makeElement<Element_INSTANT>(3, 10);
  beam->ShotDisplayModifier = 2.0f;
  beam->RecoilTime = 0;
  beam->BurstDuration = 400;
  beam->recoilTimer = 100;
  EXPECT_EQ(beam->getDisplayShots(5), 11);
  beam->release();
}

TEST_F(WeaponTest, AFullElementIsNeitherRecoilingNorReloading) {
  Element_PROJECTILE* e = makeElement(3, 10);
  e->RecoilTime = 500;
  e->ReloadTime = 500;
  e->recoilTimer = 0;
  e->reloadTimer = 0;
  EXPECT_TRUE(e->isAmmoFull());
  EXPECT_FALSE(e->isRecoiling());
  EXPECT_FALSE(e->isReloading());
  --e->shotsLeft;
  EXPECT_TRUE(e->isRecoiling());
  EXPECT_TRUE(e->isReloading());
  e->release();
}

TEST_F(WeaponTest, AnElementOutlivesItsWeaponWhileItsShotsFly) {
  const std::uint32_t weaponSlots = WeaponSystemMemoryManager::WeaponManagedMemory->getNumFree();
  Weapon* w = makeWeapon();
  Element_PROJECTILE* e = makeElement();
  w->elements[0] = e;
  runFrames(w, 1, 0, 50, created());
  ASSERT_EQ(created().size(), 1u);
  EXPECT_EQ(e->referenceCount, 2);
  destroy(w);
  EXPECT_EQ(e->referenceCount, 1);  // the flying element's
  EXPECT_EQ(WeaponSystemMemoryManager::WeaponManagedMemory->getNumFree(), weaponSlots - 1);
  objects->releaseAllObjects();  // the element ends its flight
  EXPECT_EQ(WeaponSystemMemoryManager::WeaponManagedMemory->getNumFree(), weaponSlots);
}

TEST_F(WeaponTest, BurstSizesOutsideOneToTenAreClampedWithAReport) {
  struct Case {
    std::int32_t asked, kept;
  };
  for (const Case& c : {Case{0, 1}, Case{11, 10}, Case{-3, 1}, Case{10, 10}}) {
    SCOPED_TRACE(c.asked);
    AssertCapture asserts;
    Element_PROJECTILE* e = makeElement(3, 30, c.asked);
    EXPECT_EQ(e->NumberElementsPerShot, c.kept);
    EXPECT_EQ(asserts.sawExpression(
                  "this->NumberElementsPerShot>= 0 && this->NumberElementsPerShot<= MAX_ELEMENT_PROJECTILES"),
              c.asked != c.kept);
    for (std::int32_t i = 0; i < MAX_ELEMENT_PROJECTILES; ++i) EXPECT_EQ(e->shots[i] != nullptr, i < c.kept) << i;
    // A burst of the clamped size ends.
    Weapon* w = makeWeapon();
    w->elements[0] = e;
    created().clear();
    runFrames(w, 1, 12, 50, created());
    EXPECT_EQ(created().size(), static_cast<std::size_t>(c.kept));
    EXPECT_FALSE(e->fireRequested);
    destroy(w);
    objects->releaseAllObjects();
  }
}

TEST_F(WeaponTest, AnElementReadWithoutShotRecordsCannotFire) {
  auto* e = new Element_PROJECTILE;  // the reading stopped before its shot records
  auto* controller = new LinearController;
  controller->targeting = new SetDirectionTargeting;
  e->controller = controller;
  e->TotalMagazines = e->spareMagazines = 2;
  e->ShotsPerMagazine = 5;
  e->reload(false);
  Weapon* w = makeWeapon();
  w->elements[0] = e;
  EXPECT_FALSE(e->canFire());
  bool can = true;
  EXPECT_TRUE(w->canElementFire(&can, 0));
  EXPECT_FALSE(can);
  runFrames(w, 3, 2, 50, created());
  EXPECT_TRUE(created().empty());
  EXPECT_EQ(e->shotsLeft, 5);
  destroy(w);
}

}  // namespace
}  // namespace weapon_test::weapon_firing_test
