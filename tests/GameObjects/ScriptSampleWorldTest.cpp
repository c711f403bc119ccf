// The sample level's instantiation script run as the level runs it: the start object
// switches the bell, the timer and the container on; the timer's Finished sets the brain
// limit and starts the stop object's wait; the player machine reaching the windmill, or the
// last enemy going, switches the bell off.
#include "ScriptLevel.h"

#include "GameObjects/ScriptFlowObjects.h"
#include "GameObjects/ScriptMissionObjects.h"
#include "GameObjects/ScriptPositionalObjects.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "support/AssertCapture.h"
#include "support/ComsRecorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace script_sample_world_test {

namespace {

// The level runs from the game folder, where the bell's sample is.
class SampleLevelScript : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    m_previous = here;
    ASSERT_EQ(chdir(QUARNEL_GAME_FOLDER), 0);
    std::ifstream in("data/sampleworld/vale/instancescript1.txt", std::ios::binary);
    ASSERT_TRUE(in) << "the sample world is generated into the game folder by the build";
    std::stringstream text;
    text << in.rdbuf();
    script = text.str();
  }
  void TearDown() override { ASSERT_EQ(chdir(m_previous.c_str()), 0); }

  template <typename T>
  static T* get(script_level::Level& level, const char* name) {
    return dynamic_cast<T*>(level.find(name));
  }

  std::string script;

 private:
  std::string m_previous;
};

TEST_F(SampleLevelScript, TheBellRingsFromTheStartAndStopsWhenThePlayerReachesTheWindmill) {
  script_level::Level level;
  coms_recorder::addWavId("valeradio1.wav", 1);  // the radio message's sample, in the level's coms tables
  getWorldMgr()->setNumEnemies(2);
  testing_support::AssertCapture asserts;
  ASSERT_TRUE(level.load(script + "\r\nVadad\r\n{\r\n\tinstancename\tplayer\r\n\tPosition\t9000, 9000, 0\r\n}\r\n"));
  // With the mission's: the shields' filters, the masts' relays and counter, the winning and
  // losing stop objects and the deadline's timer.
  EXPECT_EQ(level.scripts->getNumLive(), 20u);
  auto* bell = get<CScriptSoundEmitter>(level, "vale bell");
  auto* timer = get<CScriptTimer>(level, "vale timer");
  auto* stop = get<CScriptStop>(level, "vale stop");
  ASSERT_TRUE(bell && timer && stop);
  EXPECT_NE(bell->d_sample, 0u);

  for (int step = 1; step <= 2; ++step) level.step(100);
  EXPECT_NE(bell->d_effect, -1);
  EXPECT_TRUE(timer->d_active);

  for (int step = 3; step <= 40; ++step) level.step(100);
  EXPECT_TRUE(timer->d_fired);
  EXPECT_EQ(getWorldMgr()->getBrainLimit(), 40);
  EXPECT_TRUE(stop->d_waiting);
  // The timer also sent the radio message.
  ASSERT_EQ(coms_recorder::requests().size(), 1u);
  EXPECT_EQ(coms_recorder::requests()[0].type, ComsRequest::TYPE_SCRIPTED);
  EXPECT_EQ(coms_recorder::requests()[0].scriptWavId, 1);
  EXPECT_NE(bell->d_effect, -1);  // it loops

  auto* player = dynamic_cast<script_level::Unit*>(level.find("player"));
  ASSERT_NE(player, nullptr);
  player->position = Vector3(3250.0f, 3000.0f, 40.0f);
  for (int step = 41; step <= 50; ++step) level.step(100);
  EXPECT_EQ(bell->d_effect, -1);
  EXPECT_FALSE(getWorldMgr()->d_levelOver);
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(SampleLevelScript, TheLastEnemyGoingAlsoStopsTheBell) {
  script_level::Level level;
  coms_recorder::addWavId("valeradio1.wav", 1);  // the radio message's sample, in the level's coms tables
  getWorldMgr()->setNumEnemies(1);
  ASSERT_TRUE(level.load(script));
  auto* bell = get<CScriptSoundEmitter>(level, "vale bell");
  ASSERT_NE(bell, nullptr);
  for (int step = 1; step <= 40; ++step) level.step(100);
  EXPECT_NE(bell->d_effect, -1);
  getWorldMgr()->setNumEnemies(0);
  for (int step = 41; step <= 47; ++step) level.step(100);
  EXPECT_EQ(bell->d_effect, -1);
}

}  // namespace

}  // namespace script_sample_world_test
