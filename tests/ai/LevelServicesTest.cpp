// The world's level services: the kill warnings and their radio messages, the game-over
// timer, the ambient sounds' height gain on a recording audio back end, the sun's sunlight
// of drawn models, and the sky's turn and placement rules.
#include "../Audio/RecordingBackEnd.h"
#include "Fenwold/landscape/LandTileLength.h"
#include "GameObjects/InertGameObject.h"
#include "ai/WorldMgr.h"
#include "support/ComsRecorder.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace level_services_test {

namespace {

class Unit : public CInertGameObject {
 public:
  Unit(std::int32_t team, std::uint32_t handle) : CInertGameObject(0x02000000) {
    d_team = team;
    setResourceHandle(handle);
  }
  const char* getTypeName() const override { return "Unit"; }
};

class KillWarningsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProjData();
    coms_recorder::reset();
    world = getWorldMgr();
    warnings = &world->d_warnings;
    warnings->resetWarnings(nullptr);
    getProjData()->setTime(100000);
  }
  void TearDown() override {
    resetProjData();
    coms_recorder::reset();
  }
  // A civilian killed by the player's machine at a game time.
  void killCivilian(std::uint32_t handle, std::uint32_t timeMs) {
    getProjData()->setTime(timeMs);
    Unit victim(7, handle), machine(3, 1);
    warnings->reportKill(&victim, &machine);
  }

  CWorldMgr* world = nullptr;
  CKillWarnings* warnings = nullptr;
};

TEST_F(KillWarningsTest, KindsAreChosenByTrackSwitchAndTeams) {
  const struct {
    std::int32_t victimTeam, killerTeam;
    std::int32_t counted;  // kind index, -1 for none
  } kills[] = {{7, 3, CKillWarnings::MECH_CIVILIANS}, {1, 3, CKillWarnings::MECH_ALLIES},
               {7, 0, CKillWarnings::EF_CIVILIANS},   {2, 3, -1},
               {7, 1, -1},                            {1, 0, -1}};
  for (auto& l : warnings->d_limits) l = {1, 100, 0};
  std::uint32_t handle = 10;
  for (const auto& k : kills) {
    const std::int32_t before[3] = {warnings->d_counters[0], warnings->d_counters[1], warnings->d_counters[2]};
    Unit victim(k.victimTeam, ++handle), killer(k.killerTeam, 1);
    warnings->reportKill(&victim, &killer);
    for (int kind = 0; kind < 3; ++kind)
      EXPECT_EQ(warnings->d_counters[kind], before[kind] + (kind == k.counted)) << k.victimTeam << " " << k.killerTeam;
  }
  // Tracking off: nothing counts.
  warnings->d_limits[CKillWarnings::MECH_CIVILIANS].track = 0;
  Unit victim(7, 99), machine(3, 1);
  warnings->reportKill(&victim, &machine);
  EXPECT_EQ(warnings->d_counters[CKillWarnings::MECH_CIVILIANS], 1);
}

TEST_F(KillWarningsTest, ADoubledLimitOfFourAllowsEightAndTheGameOverEndsTheLevel) {
  warnings->d_limits[CKillWarnings::MECH_CIVILIANS] = {1, 4, 1};
  warnings->doubleMechLimits();
  std::uint32_t t = 100000;
  for (std::uint32_t v = 1; v <= 7; ++v) killCivilian(100 + v, t += 6000);
  EXPECT_EQ(warnings->d_gameOverTime, 0u);
  EXPECT_TRUE(world->d_damageEnabled);
  // The same victim again counts nothing.
  killCivilian(107, t += 6000);
  EXPECT_EQ(warnings->d_counters[CKillWarnings::MECH_CIVILIANS], 7);
  EXPECT_EQ(warnings->d_gameOverTime, 0u);

  const std::size_t before = coms_recorder::requests().size();
  killCivilian(108, t += 6000);
  ASSERT_EQ(coms_recorder::requests().size(), before + 1);
  const ComsRequest& over = coms_recorder::requests().back();
  EXPECT_EQ(over.type, ComsRequest::TYPE_VITAL);
  EXPECT_EQ(over.textId, 189);
  EXPECT_STREQ(over.samplePath, "data\\coms\\samples\\english\\civWarningGameOver.wav");
  EXPECT_FLOAT_EQ(over.x, 0.5f);
  EXPECT_FLOAT_EQ(over.y, 0.3f);
  EXPECT_FALSE(world->d_damageEnabled);
  EXPECT_EQ(warnings->d_gameOverTime, t + 5000);

  // The level ends as failed on the first world step past the 5000 ms.
  for (std::uint32_t step : {t + 4999, t + 5000}) {
    getProjData()->setTime(step);
    world->update();
    EXPECT_FALSE(world->d_levelOver) << step;
  }
  getProjData()->setTime(t + 5001);
  world->update();
  EXPECT_TRUE(world->d_levelOver);
  EXPECT_TRUE(world->d_levelFailed);
}

TEST_F(KillWarningsTest, WarningsNameTheirLevelAndComeAtMostOnceIn5001Ms) {
  // Limit 8 (4 doubled). Each row: the kill's time and the warning it gives (null: none).
  warnings->d_limits[CKillWarnings::MECH_CIVILIANS] = {1, 4, 0};
  warnings->doubleMechLimits();
  const struct {
    std::uint32_t time;
    const char* sample;  // null: no warning
    std::int32_t textId;
  } kills[] = {
      {20000, "civWarningLow1.wav", 193},   // 7/8 left
      {24999, nullptr, 0},                  // 4999 ms after the last warning
      {25001, "civWarningMed1.wav", 196},   // 5/8 left, 5001 ms after it
      {30001, nullptr, 0},                  // 4/8, but only 5000 ms later
      {30002, "civWarningHigh1.wav", 190},  // 3/8
      {40000, nullptr, 0},                  // 2/8 = 0.25 left: none
  };
  std::uint32_t handle = 500;
  for (const auto& k : kills) {
    SCOPED_TRACE(k.time);
    const std::size_t before = coms_recorder::requests().size();
    killCivilian(++handle, k.time);
    if (!k.sample) {
      EXPECT_EQ(coms_recorder::requests().size(), before);
      continue;
    }
    ASSERT_EQ(coms_recorder::requests().size(), before + 1);
    const ComsRequest& r = coms_recorder::requests().back();
    EXPECT_EQ(std::string(r.samplePath), std::string("data\\coms\\samples\\english\\") + k.sample);
    EXPECT_EQ(r.textId, k.textId);
    EXPECT_FLOAT_EQ(r.y, 0.35f);
  }
  EXPECT_EQ(warnings->d_counters[CKillWarnings::MECH_CIVILIANS], 6);
}

TEST_F(KillWarningsTest, LevelWordsAtTheBoundariesAndNoWarningWithoutALimit) {
  const struct {
    float fraction;
    const char* word;
    std::int32_t offset;
  } levels[] = {{0.76f, "Low", 3}, {0.75f, "Med", 6}, {0.51f, "Med", 6}, {0.5f, "High", 0}, {0.26f, "High", 0},
                {0.25f, nullptr, 0}, {-1.0f, nullptr, 0}};
  for (const auto& l : levels) {
    std::int32_t offset = -1;
    const char* word = CKillWarnings::warningLevel(l.fraction, &offset);
    if (!l.word) {
      EXPECT_EQ(word, nullptr) << l.fraction;
      continue;
    }
    EXPECT_STREQ(word, l.word) << l.fraction;
    EXPECT_EQ(offset, l.offset) << l.fraction;
  }
  // A tracked kind with no allowance counts but has nothing to warn about.
  warnings->d_limits[CKillWarnings::EF_CIVILIANS] = {1, 0, 0};
  Unit victim(7, 42), enemy(0, 2);
  warnings->reportKill(&victim, &enemy);
  EXPECT_EQ(warnings->d_counters[CKillWarnings::EF_CIVILIANS], 1);
  EXPECT_TRUE(coms_recorder::requests().empty());
}

TEST_F(KillWarningsTest, AFullVictimTableStillCounts) {
  warnings->d_limits[CKillWarnings::MECH_ALLIES] = {1, 1000, 0};
  Unit machine(3, 1);
  for (std::uint32_t v = 0; v < CKillWarnings::MAX_VICTIMS + 5; ++v) {
    Unit ally(1, 1000 + v);
    warnings->reportKill(&ally, &machine);
  }
  EXPECT_EQ(warnings->d_counters[CKillWarnings::MECH_ALLIES], static_cast<std::int32_t>(CKillWarnings::MAX_VICTIMS + 5));
  EXPECT_EQ(warnings->d_numVictims[CKillWarnings::MECH_ALLIES], CKillWarnings::MAX_VICTIMS);
}

// --- ambient sounds ---

class AmbientSoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProjData();
    backEnd = RecordingBackEnd::install(audio);
    getProjData()->setAudioManager(&audio);
  }
  void TearDown() override {
    getProjData()->setAudioManager(nullptr);
    resetProjData();
  }
  CAudioManager audio;
  RecordingBackEnd* backEnd = nullptr;
};

TEST_F(AmbientSoundsTest, GainFollowsTheHeightParabolaAndIsSilentAtTheBounds) {
  CAmbientSounds ambient;
  std::snprintf(ambient.d_records[0].sample, sizeof ambient.d_records[0].sample, "%s", "data\\sounds\\wind.wav");
  ambient.d_records[0].floor = 100.0f;
  ambient.d_records[0].ceiling = 500.0f;
  ambient.load();
  ASSERT_NE(ambient.d_records[0].handle, 0u);
  EXPECT_EQ(ambient.d_records[1].handle, 0u);
  for (float z = 50.0f; z <= 550.0f; z += 25.0f) {
    const float expected = (z > 100.0f && z < 500.0f) ? 1.0f - std::pow((z - 300.0f) / 200.0f, 2.0f) : 0.0f;
    EXPECT_NEAR(CAmbientSounds::gainAt(ambient.d_records[0], z), expected, 1e-6f) << z;
  }
  // At the floor: nothing plays.
  EXPECT_EQ(ambient.updateAmbientSounds(100.0f), 0u);
  EXPECT_EQ(backEnd->count("play"), 0);
  // Inside: started once with its gain, then only adjusted.
  EXPECT_EQ(ambient.updateAmbientSounds(300.0f), 1u);
  EXPECT_EQ(backEnd->count("play"), 1);
  EXPECT_EQ(ambient.updateAmbientSounds(200.0f), 1u);
  EXPECT_EQ(backEnd->count("play"), 1);
  EXPECT_TRUE(backEnd->called("setEffectVolume 0 0.75"));
  // Finished: started again, never below 0.01.
  backEnd->finishAtUpdate.insert(0);
  audio.update();
  EXPECT_EQ(ambient.updateAmbientSounds(100.5f), 1u);
  EXPECT_EQ(backEnd->count("play"), 2);
  EXPECT_NE(backEnd->lastCall().find("play 100 0.01 "), std::string::npos) << backEnd->lastCall();
  // Out of range: stopped; a restart's stopAll leaves the next update to start it again.
  EXPECT_EQ(ambient.updateAmbientSounds(600.0f), 0u);
  EXPECT_EQ(ambient.d_records[0].effect, -1);
  ambient.updateAmbientSounds(300.0f);
  ambient.stopAll();
  ambient.updateAmbientSounds(300.0f);
  EXPECT_EQ(backEnd->count("play"), 4);
  ambient.release();
  EXPECT_EQ(ambient.d_records[0].handle, 0u);
  EXPECT_EQ(backEnd->count("releaseSample"), 1);
}

// --- sun and sky ---

TEST(SunTest, SunlightOfAnInstanceUnderTheShadowAndItsEaseTowardsIt) {
  resetProjData();
  resetTileLength();
  // A 4 x 4 map of 100-unit cells: ground 50, a shadow 200 deep over cell (1, 1).
  CAIMap map(4);
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) map.setCell(x, y, 50);
  map.cell(1, 1)->d_shadowDepth = 200;
  CSun sun;
  const struct {
    Vector3 at;
    std::int32_t r;
    float sunlight;
  } cases[] = {
      {{150, 150, 300}, 10, 1.0f},   // bottom 290 above the shadow's top 250
      {{150, 150, 260}, 10, 1.0f},   // bottom 250: touching, factor 1 - 0
      {{150, 150, 250}, 10, 0.5f},   // halfway under
      {{150, 150, 200}, 10, 0.0f},   // wholly under
      {{50, 50, 60}, 10, 1.0f},      // no shadow in this cell
      {{150, 150, 250}, 0, 1.0f},    // radius 0 counts as 1: top - bottom 0
      {{150, 150, 249}, 0, 0.5f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(sun.computeInstanceSunlight(&map, c.at, c.r, 0.0f, true), c.sunlight) << c.at.z << " r " << c.r;
  EXPECT_FLOAT_EQ(sun.computeInstanceSunlight(nullptr, {150, 150, 0}, 10, 0.0f, true), 1.0f);

  // Eased at 1 per second of step time: from 0 to full sun takes ten 100 ms steps.
  sun.update(1000);
  sun.update(1100);
  float v = 0.0f;
  for (int step = 1; step <= 10; ++step) {
    v = sun.computeInstanceSunlight(&map, {150, 150, 300}, 10, v, false);
    EXPECT_NEAR(v, 0.1f * step, 1e-5f) << step;
  }
  // Dimmed while below 1; restored once.
  v = sun.computeInstanceSunlight(&map, {150, 150, 250}, 10, 1.0f, true);
  EXPECT_FLOAT_EQ(sun.d_pSunProperties->diffuse[1], 0.95f * 0.5f);
  EXPECT_FALSE(sun.d_sunApplied);
  sun.restoreSunLight();
  EXPECT_FLOAT_EQ(sun.d_pSunProperties->diffuse[1], 0.95f);
  EXPECT_TRUE(sun.d_sunApplied);
}

TEST(SkyTest, DomeTurnsOncePerMinuteAtOneRpmAndSkyObjectsFollowTheirLinks) {
  const struct {
    std::uint32_t time;
    float rpm;
    float angle;
  } turns[] = {{0, 1.0f, 0.0f}, {15000, 1.0f, float(M_PI / 2)}, {30000, 2.0f, 0.0f}, {45000, 1.0f, float(1.5 * M_PI)}};
  for (const auto& t : turns) EXPECT_NEAR(CSky::turnAngle(t.time, t.rpm), t.angle, 1e-4f) << t.time;
  EXPECT_NEAR(std::fmod(CSky::turnAngle(60000, 1.0f), float(2 * M_PI)), 0.0f, 1e-4f);

  CSky sky;
  sky.d_groundLevel = 42.0f;
  const Vector3 eye(10, 20, 30), own(1, 2, 3);
  TSkyObject o;
  EXPECT_EQ(sky.placeSkyObject(o, eye, own).x, 1.0f);
  o.landlinked = 1;
  EXPECT_EQ(sky.placeSkyObject(o, eye, own).z, 42.0f);
  o.cameralinked = 1;  // wins over landlinked
  const Vector3 c = sky.placeSkyObject(o, eye, own);
  EXPECT_EQ(c.x, 10.0f);
  EXPECT_EQ(c.z, 3.0f);
  o.zlinked = 1;
  EXPECT_EQ(sky.placeSkyObject(o, eye, own).z, 30.0f);
}

TEST(MistTest, MoreThanTenModelsAreClampedToTen) {
  testing_support::AssertCapture asserts;
  CMist mist;
  mist.d_numModels = 25;
  mist.load();  // no names and no material: reported, nothing loaded
  EXPECT_EQ(mist.d_numModels, 10);
  EXPECT_TRUE(asserts.sawMessage("Mist nummodels above 10, only ten read"));
  mist.free();
}

}  // namespace

}  // namespace level_services_test
