/*
 * Exercises the global project data and the helpers around it: level objects and their teardown,
 * game time, the queue of input frames, the stopwatch, number parsing, key masks, level settings
 * and ownership of the audio manager. The tests that use the project data share the one instance
 * behind getProjData, so they call resetProjData first and last. Where a call is expected to
 * complain, an AssertCapture collects the assertions and the test looks for their expression or
 * message text. Time comes from a virtual clock in the stopwatch test, and settings texts are
 * written to a ScratchDir and loaded as blocks.
 */
#include "Audio/AudioManager.h"
#include "FEGameLink/FEGameLink.h"
#include "global/ProjectData.h"
#include "global/NodeManagerLink.h"
#include "global/ProjectMaths.h"
#include "platform/win32/Win32Clock.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/blockFile.h"
#include "ai/WorldMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace project_data_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

TEST(ProjectData, NetworkNodeOnlyWithASession) {
  resetProjData();
  CGlobal* global = getProjData();
  {
    AssertCapture asserts;
    EXPECT_EQ(global->getNetworkNode(), nullptr);
    EXPECT_TRUE(asserts.sawExpression("pNetwork"));
  }
  // The test only compares the pointer it gets back, so the overrides need do no work.
  struct Node : CNodeManagerLink {
    bool registerObject(CNetworkObject*, std::int32_t, std::int32_t) override { return true; }
    void removeObject(CNetworkObject*) override {}
  } node;
  global->setNetwork(true, true, &node);
  EXPECT_EQ(global->getNetworkNode(), &node);
  EXPECT_TRUE(global->isServer());
  resetProjData();
  EXPECT_FALSE(getProjData()->hasNetwork());
}

TEST(ProjectData, VertexBufferManagerIsMadeAndDestroyedOnce) {
  resetProjData();
  CGlobal* global = getProjData();
  ASSERT_TRUE(global->createVBManager());
  EXPECT_NE(global->getVBManager(), nullptr);
  global->destroyVBManager();
  EXPECT_EQ(global->getVBManager(), nullptr);
  AssertCapture asserts;
  // The second call has nothing left to destroy; it must report that through the assertion and
  // return.
  global->destroyVBManager();
  EXPECT_TRUE(asserts.sawExpression("pVBManager"));
  resetProjData();
}

// ---------------------------------------------------------------- lifetime and level objects

TEST(ProjectData, StartUpMakesNoLevelObjectsUntilTheLevelLoadAsks) {
  resetProjData();
  ScratchDir dir;  // startNetwork starts a fresh debug.txt
  // An explicit create gives the start-up kind of instance, which has its ini manager but no game
  // logic or world manager until startNetwork. The on-demand kind from getProjData has game logic
  // at once.
  createProjData();
  CGlobal* global = getProjData();
  EXPECT_FALSE(global->isMadeOnFirstUse());
  EXPECT_NE(global->getIniManager(), nullptr);
  EXPECT_EQ(global->getGameLogic(), nullptr);
  EXPECT_EQ(global->getWorldMgr(), nullptr);
  EXPECT_EQ(global->getNetwork(), nullptr);

  // A nonzero time beforehand, so that the zero read below shows startNetwork resetting it.
  global->setTime(1234);
  global->startNetwork();  // StartUp 0: no session
  EXPECT_EQ(global->getTime(), 0u);
  EXPECT_NE(global->getGameLogic(), nullptr);
  EXPECT_NE(global->getWorldMgr(), nullptr);
  EXPECT_EQ(global->getNetwork(), nullptr);
  EXPECT_FALSE(global->hasNetwork());

  // Teardown has two steps: this one drops the game logic and world manager but leaves the ini
  // manager, which goes only with shutdownPostD3D.
  global->shutdownPreD3D();
  EXPECT_EQ(global->getGameLogic(), nullptr);
  EXPECT_EQ(global->getWorldMgr(), nullptr);
  EXPECT_NE(global->getIniManager(), nullptr);
  global->shutdownPostD3D();
  EXPECT_EQ(global->getIniManager(), nullptr);
  destroyProjData();
  // Gone: the next ask is a test's or tool's, which gets a project data standing for a level.
  EXPECT_TRUE(getProjData()->isMadeOnFirstUse());
  EXPECT_NE(getProjData()->getGameLogic(), nullptr);
  resetProjData();
}

TEST(ProjectData, ConstructorDefaults) {
  resetProjData();
  createProjData();
  const CGlobal& g = *getProjData();
  EXPECT_STREQ(g.SessionName, "DefaultSession");
  EXPECT_STREQ(g.FrontEndMusic, "data\\music\\frontend.wav");
  EXPECT_FLOAT_EQ(g.nearZ, 27.0f);
  EXPECT_FLOAT_EQ(g.farZ, 64000.0f);
  EXPECT_FLOAT_EQ(g.nearplaneW, 32.0f);
  EXPECT_FLOAT_EQ(g.nearplaneH, 24.0f);
  EXPECT_EQ(g.exitdemoonkeypress, 1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g.controllerPlayer[i], 0x7FFF);
    EXPECT_EQ(g.playerController[i], 0x7FFF);
  }
  EXPECT_FALSE(g.LevelLoaded);
  EXPECT_EQ(g.getFrameQueueCount(), 0u);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(g.m3Ident(r, c), r == c ? 1.0f : 0.0f);
  EXPECT_EQ(g.getFrameTime(), 33u);
  resetProjData();
}

// ---------------------------------------------------------------- clocks and the frame queue

TEST(ProjectData, FrameTimeFollowsTheUpdateMode) {
  resetProjData();
  CGlobal* g = getProjData();
  EXPECT_EQ(g->getFrameTime(), 33u);  // variable update, 33 ms
  g->variableUpdate = 0;
  EXPECT_EQ(g->getFrameTime(), 30u);  // maxFrameTime
  g->setTime(100);
  // The return value is the step added, not the new time: 100 + 30 gives the 130 read next.
  EXPECT_EQ(g->advanceGameTime(), 30u);
  EXPECT_EQ(g->getGameTime(), 130u);
  g->resetGameTime();
  EXPECT_EQ(g->getTime(), 0u);
  resetProjData();
}

namespace {
// Marks a frame in two separate members, so a queue that copies only part of a frame is caught
// when both are compared after a pop.
TInputFrame frameNumbered(std::uint8_t n) {
  TInputFrame r{};
  r.pads[0].rgbButtons[0] = n;
  r.present[3] = n;
  return r;
}
}  // namespace

TEST(ProjectData, FrameQueueKeepsTheNewestFiveAndPopsOldestFirst) {
  resetProjData();
  CGlobal* g = getProjData();
  // No queued frame carries 99, so a failed pop that wrote to its output would be noticed.
  TInputFrame out = frameNumbered(99);
  EXPECT_FALSE(g->popFrame(&out));
  EXPECT_EQ(out.pads[0].rgbButtons[0], 99);  // untouched
  for (std::uint8_t n = 1; n <= 7; ++n) g->queueFrame(frameNumbered(n));
  EXPECT_EQ(g->getFrameQueueCount(), 7u);
  // Queueing alone does not cap the length: all seven frames count until this call drops the two
  // oldest, 1 and 2, leaving 3 to 7.
  g->trimFrameQueue();
  EXPECT_EQ(g->getFrameQueueCount(), 5u);
  for (std::uint8_t n = 3; n <= 7; ++n) {
    ASSERT_TRUE(g->popFrame(&out));
    EXPECT_EQ(out.pads[0].rgbButtons[0], n);
    EXPECT_EQ(out.present[3], n);
  }
  EXPECT_FALSE(g->popFrame(&out));
  g->queueFrame(frameNumbered(1));
  g->clearFrameQueue();
  EXPECT_EQ(g->getFrameQueueCount(), 0u);
  resetProjData();
}

TEST(ProjectData, StopwatchDropsTheTimeSpentPaused) {
  platform::VirtualClock clock{5000};
  // The clock is a local and its address is handed over here, so resetClock has to run before the
  // test returns.
  platform::setClock(&clock);
  CStopwatch watch;
  {
    AssertCapture asserts;
    watch.update();  // never started
    EXPECT_TRUE(asserts.sawExpression("m_running"));
    EXPECT_EQ(watch.elapsed, 0u);
  }
  watch.start();
  clock.advance(200);
  watch.update();
  EXPECT_EQ(watch.elapsed, 200u);
  watch.pause();
  clock.advance(500);
  watch.update();  // resumes: the 500 ms paused are not counted
  EXPECT_EQ(watch.elapsed, 200u);
  EXPECT_FALSE(watch.paused);
  clock.advance(40);
  watch.update();
  EXPECT_EQ(watch.elapsed, 240u);
  // This pause ends through resume instead of update. The 300 ms before it are dropped and only
  // the 10 ms after it count: 240 + 10 = 250.
  watch.pause();
  clock.advance(300);
  watch.resume();
  clock.advance(10);
  watch.update();
  EXPECT_EQ(watch.elapsed, 250u);
  // A wrap of the system clock still counts the true step.
  clock.set(0xFFFFFFF0u);
  CStopwatch wrapping;
  wrapping.start();
  // The 32-bit time goes from 0xFFFFFFF0 past zero to 0x10; the unsigned difference of the two is
  // still 0x20.
  clock.advance(0x20);
  wrapping.update();
  EXPECT_EQ(wrapping.elapsed, 0x20u);
  platform::resetClock();
}

// ---------------------------------------------------------------- numbers and texts

TEST(ProjectData, RoundingTable) {
  struct Case {
    float x;
    std::int32_t rounded;
    float fraction;
  };
  // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The fraction is what truncation
  // leaves, with the sign of the input, and not the distance to the rounded value: -2.7 rounds to
  // -3 but its fraction is -0.7.
  const Case cases[] = {
      {2.5f, 3, 0.5f}, {-2.5f, -3, -0.5f}, {2.49f, 2, 0.49f}, {-2.7f, -3, -0.7f},
      {0.0f, 0, 0.0f}, {-1.25f, -1, -0.25f}, {7.0f, 7, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(roundToInt(c.x), c.rounded) << c.x;
    EXPECT_NEAR(fractionalPart(c.x), c.fraction, 1e-5f) << c.x;
  }
  // Converting a NaN to an integer is undefined in C++, so the helpers need a defined answer for
  // it, which is zero.
  EXPECT_EQ(roundToInt(std::nanf("")), 0);
  EXPECT_EQ(fractionalPart(std::nanf("")), 0.0f);
}

TEST(ProjectData, NumberListTable) {
  struct Case {
    const char* text;
    // Zero asks for as many numbers as the text holds. A positive count is the number wanted: 2
    // stops after 3 and 4, while 4 fails on a text with three numbers. A negative count is
    // refused.
    std::int32_t count;  // in
    std::size_t capacity;
    bool result;
    // On success the number of values stored. On failure the count passed in stays as it was, even
    // when some values were already written, as with 1,2,3 into a capacity of 2.
    std::int32_t countOut;
    std::vector<std::int32_t> stored;
  };
  const std::string longText(512, '1');
  // Spaces are separators in this table, so the padding adds length without adding tokens.
  const std::string longestText = std::string(508, ' ') + "1,2";  // 511 characters
  const Case cases[] = {
      {"3,4,5", 0, 8, true, 3, {3, 4, 5}},
      {"3,4,5", 2, 8, true, 2, {3, 4}},
      {"3,4,5", 4, 8, false, 4, {3, 4, 5}},
      {",,3,,4,", 0, 8, true, 2, {3, 4}},       // empty tokens are not tokens
      {"-7,12abc,x", 0, 8, true, 3, {-7, 12, 0}},  // the leading number of each token
      {"", 0, 8, false, 0, {}},
      {",,,", 0, 8, false, 0, {}},
      {"1,2,3", 0, 2, false, 0, {1, 2}},        // more numbers than the caller holds
      {"1,2", 3, 2, false, 3, {}},              // a count above the capacity
      {"1,2", -1, 8, false, -1, {}},
      {longText.c_str(), 0, 8, false, 0, {}},   // 512 characters: refused
      {longestText.c_str(), 0, 8, true, 2, {1, 2}},
  };
  for (const Case& c : cases) {
    // The slots past the capacity are there to be checked: the first must still hold -99 after the
    // call.
    std::vector<std::int32_t> values(c.capacity + 2, -99);
    std::int32_t count = c.count;
    EXPECT_EQ(parseIntList(c.text, values.data(), c.capacity, &count, ", "), c.result) << c.text;
    EXPECT_EQ(count, c.countOut) << c.text;
    for (std::size_t i = 0; i < c.stored.size(); ++i) EXPECT_EQ(values[i], c.stored[i]) << c.text << " #" << i;
    EXPECT_EQ(values[c.capacity], -99) << c.text;  // never beyond the capacity
  }
  std::int32_t none = 0;
  EXPECT_FALSE(parseIntList(nullptr, nullptr, 0, &none, ","));

  float floats[4] = {};
  std::int32_t count = 0;
  EXPECT_TRUE(parseFloatList("1.5 -2.25\t3e1", floats, 4, &count, " \t"));
  EXPECT_EQ(count, 3);
  EXPECT_FLOAT_EQ(floats[0], 1.5f);
  EXPECT_FLOAT_EQ(floats[1], -2.25f);
  EXPECT_FLOAT_EQ(floats[2], 30.0f);
}

TEST(ProjectData, DistanceAndBindingMasks) {
  // The 3-4-5 triangle puts the point exactly on the limit, which counts as within; 0.1 in z takes
  // it just beyond.
  EXPECT_TRUE(isWithinDistance(Vector3(0, 0, 0), Vector3(3, 4, 0), 5.0f));
  EXPECT_FALSE(isWithinDistance(Vector3(0, 0, 0), Vector3(3, 4, 0.1f), 5.0f));
  struct Case {
    std::uint32_t code;
    std::uint32_t mask;
  };
  // Codes up to 255 map to themselves. From 256 to 286 the mask is one bit, 1 << (code - 256), so
  // 258 gives 4. From 287 to 317 the top bit is set as well and the count restarts: 290 gives
  // 0x80000000 | 1 << 3. Codes above that share the mask of 311.
  const Case cases[] = {{65, 65},          {255, 255},         {256, 1},   {258, 4},          {286, 1u << 30},
                        {287, 0x80000001}, {290, 0x80000008}, {311, 0x81000000}, {317, 0xC0000000},
                        {318, 0x81000000}, {319, 0x81000000}, {0xFFFFFFFF, 0x81000000}};
  for (const Case& c : cases) EXPECT_EQ(keyCodeToBindingMask(c.code), c.mask) << c.code;
}

// ---------------------------------------------------------------- the settings block

// The front-end link replaces its settings block whenever settings are saved or loaded: the
// player's weapon lists must come from the block it holds then, not from one already deleted.
TEST(ProjectData, PlayerWeaponBlocksComeFromTheLinksCurrentSettingsBlock) {
  resetProjData();
  ScratchDir dir;
  const char* text = "gameconfig\n{\n level\n {\n }\n PlaneWeapons\n {\n  PlaneWeapon1 %s\n }\n MechWeapons\n {\n }\n}\n";
  char first[256], second[256];
  // The two files differ only in this value, so it tells which block an answer came from.
  std::snprintf(first, sizeof first, text, "a");
  std::snprintf(second, sizeof second, text, "b");
  dir.writeFile("first.txt", first);
  dir.writeFile("second.txt", second);
  CFEGameLink& link = feLink();
  ASSERT_TRUE(loadFirstBlock("first.txt", &link.FELinkBlock, 64));
  CGlobal* g = getProjData();
  {
    AssertCapture asserts;
    g->readLevelSettings(link.FELinkBlock);
  }
  // The block is replaced without another readLevelSettings, so a weapon list remembered from that
  // call would now point into freed memory. Reading b below shows that the lookup starts from the
  // link's current block.
  delete link.FELinkBlock;
  link.FELinkBlock = nullptr;
  ASSERT_TRUE(loadFirstBlock("second.txt", &link.FELinkBlock, 64));
  CBlock* plane = g->playerWeaponsBlock(true);
  ASSERT_NE(plane, nullptr);
  char value[8] = "";
  plane->parseString("PlaneWeapon1", value, sizeof value);
  EXPECT_STREQ(value, "b");
  EXPECT_NE(g->playerWeaponsBlock(false), nullptr);
  resetProjData();
}


TEST(ProjectData, LevelSettingsFromTheSettingsBlock) {
  resetProjData();
  ScratchDir dir;
  dir.writeFile("cfg.txt",
                "gameconfig\n{\n level\n {\n  currentlevelpath data\\levels\\one\\\n  currentworldpath data\\worlds\\a\\\n"
                "  currentmission _m2\n  currentdemoidx 4\n }\n PlaneWeapons\n {\n  x 1\n }\n MechWeapons\n {\n  y 2\n }\n}\n");
  CBlock* block = nullptr;
  ASSERT_TRUE(loadFirstBlock("cfg.txt", &block, 64));
  CGlobal* g = getProjData();
  {
    AssertCapture asserts;
    EXPECT_TRUE(g->readLevelSettings(block));
    EXPECT_EQ(asserts.count(), 0u);
  }
  EXPECT_STREQ(g->currentlevelpath, "data\\levels\\one\\");
  EXPECT_STREQ(g->currentworldpath, "data\\worlds\\a\\");
  EXPECT_STREQ(g->currentmissionext, "_m2");
  EXPECT_EQ(g->currentDemoIdx, 4);
  ASSERT_NE(g->PlayerPlaneWeaponsParamBlock, nullptr);
  ASSERT_NE(g->PlayerWeaponsParamBlock, nullptr);
  EXPECT_TRUE(g->PlayerPlaneWeaponsParamBlock->hasName("PlaneWeapons"));
  EXPECT_TRUE(g->PlayerWeaponsParamBlock->hasName("MechWeapons"));
  delete block;

  // Missing values are reported and keep what was there; a too-long mission is refused.
  dir.writeFile("bad.txt", "gameconfig\n{\n level\n {\n  currentmission much_too_long_mission\n }\n MechWeapons\n {\n }\n}\n");
  ASSERT_TRUE(loadFirstBlock("bad.txt", &block, 64));
  {
    AssertCapture asserts;
    g->readLevelSettings(block);
    EXPECT_TRUE(asserts.sawMessage("Missing level/currentlevelpath"));
    EXPECT_TRUE(asserts.sawMessage("Missing level/currentworldpath"));
    // The message is matched as reported, spelling included, so its text has to change in both
    // places together.
    EXPECT_TRUE(asserts.sawMessage("Failed to create PlayerWeapon paramter blocks. (try grabbing gameconfig.txt!)"));
  }
  // The block these strings were read from is already deleted, so the project data must hold
  // copies of its own.
  EXPECT_STREQ(g->currentlevelpath, "data\\levels\\one\\");
  EXPECT_STREQ(g->currentmissionext, "_m2");
  // The index does not keep its earlier 4 as the strings do: a missing currentdemoidx gives 0.
  EXPECT_EQ(g->currentDemoIdx, 0);
  // With no PlaneWeapons section the pointer is cleared, not left on the list from the deleted
  // first block.
  EXPECT_EQ(g->PlayerPlaneWeaponsParamBlock, nullptr);
  delete block;

  dir.writeFile("none.txt", "gameconfig\n{\n}\n");
  ASSERT_TRUE(loadFirstBlock("none.txt", &block, 64));
  {
    AssertCapture asserts;
    g->readLevelSettings(block);
    EXPECT_TRUE(asserts.sawMessage("Failed to find level block"));
  }
  delete block;
  resetProjData();
}

TEST(ProjectData, AudioManagerIsOwnedOnlyWhenMadeHere) {
  resetProjData();
  CGlobal* g = getProjData();
  ASSERT_TRUE(g->createAudioManager());
  ASSERT_NE(g->getAudioManager(), nullptr);
  {
    AssertCapture asserts;
    // Creating again still returns true; only the assertion tells that a manager was already
    // there.
    EXPECT_TRUE(g->createAudioManager());
    EXPECT_TRUE(asserts.sawExpression("pAudioMgr == NULL"));
  }
  g->destroyAudioManager();
  EXPECT_EQ(g->getAudioManager(), nullptr);
  CAudioManager kept;
  g->setAudioManager(&kept);
  resetProjData();  // must not delete the caller's manager (ASan would say so)
}

}  // namespace project_data_test
