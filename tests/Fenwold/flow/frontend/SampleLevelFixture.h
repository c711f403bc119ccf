#pragma once
// The sample level loaded as the game loads it for a mission: on the virtual clock, with the
// game flow and the in-game front end fresh, the settings files read and the C runtime's
// generator seeded as the game seeds it before each level load (the spawn points are
// shuffled by it). `step` runs one logic step as the in-game frame runs it.
#include "LevelLoadFixture.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/GameStates.h"
#include "Fenwold/flow/IngameFE.h"
#include "ai/Events.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The game flow and the in-game front end fresh, the settings files read: a test that sets
// settings before the load (as the front end leaves them) loads with `loadSampleLevel`.
class SampleLevelFlowTest : public LevelLoadTest {
 protected:
  void SetUp() override {
    LevelLoadTest::SetUp();
    if (HasFatalFailure()) return;
    platform::setClock(&clock);
    resetGameFlowState();
    resetIngameFrontendState();
    feLink().LoadSettingsFiles(0);
  }
  void TearDown() override {
    resetIngameFrontendState();
    resetGameFlowState();
    platform::resetClock();
    LevelLoadTest::TearDown();
  }
  void loadSampleLevel() {
    crt::srand(0);
    ASSERT_TRUE(LoadLevel());
    proj = getProjData();
    logic = proj->getGameLogic();
  }

  platform::VirtualClock clock{100000};
  CGlobal* proj = nullptr;
  CGameLogic* logic = nullptr;
};

class SampleLevelTest : public SampleLevelFlowTest {
 protected:
  void SetUp() override {
    SampleLevelFlowTest::SetUp();
    if (HasFatalFailure()) return;
    loadSampleLevel();
  }
  void TearDown() override {
    unsetenv("QUARNEL_TRACE");  // a test stopped by a failed assertion leaves it set
    SampleLevelFlowTest::TearDown();
  }
  void step() {
    clock.advance(proj->getFrameTime());
    proj->advanceGameTime();
    proj->peekWorldMgr()->update();
    // The level script's timers, counters and containers, polled as the game's step polls them.
    CEvents::updateTimed();
    logic->update();
  }

};
