#pragma once
// The sample level loaded for a long watch of its units through the real in-game frame on a
// virtual clock: one logic step of `stepMs` a pass, the game's random numbers seeded, and the
// world's damage off, so that the watched units go on with their work (left alone, the
// player's machine falls to the level's guns in the first minute, and its death holds every
// unit still).
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "LevelLoadFixture.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Clock.h"

#include <cstdint>

class ValleyWatchTest : public LevelLoadTest {
 protected:
  void loadForWatch(unsigned seed, std::uint32_t stepMs) {
    platform::setClock(&clock);
    resetInGameFrameState();
    crt::srand(seed);
    ASSERT_TRUE(LoadLevel());
    // The watch judges every unit's work over the whole valley, most of it beyond the draw
    // distance of the player's view at the spawn point, where the units would sleep.
    wakeEveryUnit();
    proj = getProjData();
    proj->variableUpdate = 1;
    proj->variableUpdateTime = stepMs;
    proj->peekWorldMgr()->setDamageEnabled(false);
    proj->realClock.start();
  }
  void TearDown() override {
    platform::resetClock();
    resetInGameFrameState();
    LevelLoadTest::TearDown();
  }

  platform::VirtualClock clock{5000};
  CGlobal* proj = nullptr;
};
