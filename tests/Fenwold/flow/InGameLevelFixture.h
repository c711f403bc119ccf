#pragma once
// The sample level loaded as the program loads it and played through the real in-game frame
// on a virtual clock, one logic step of STEP_MS a pass, the game's random numbers seeded.
#include "Fenwold/camera/PlayerCameraHold.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "GameManagement/GameObjectManager.h"
#include "LevelLoadFixture.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Clock.h"

#include <gtest/gtest.h>

#include <cstdint>

class InGameLevelTest : public LevelLoadTest {
 protected:
  static constexpr std::uint32_t STEP_MS = 33;

  // Call from SetUp after LevelLoadTest::SetUp, through ASSERT_NO_FATAL_FAILURE.
  void loadForPlay() {
    platform::setClock(&clock);
    resetInGameFrameState();
    crt::srand(1);  // the roaming units' places and the spawn point: the same level every run
    ASSERT_TRUE(LoadLevel());
    proj = getProjData();
    proj->realClock.start();
    proj->variableUpdate = 1;
    proj->variableUpdateTime = STEP_MS;
    moduleSettings().skipFrames = 16;  // the steps matter here, not the pictures
    logic = proj->getGameLogic();
    objects = logic->theObjectManager;
    machine = logic->playerMachine(0);
    ASSERT_NE(machine, nullptr);
  }
  void TearDown() override {
    platform::resetClock();
    resetInGameFrameState();
    LevelLoadTest::TearDown();
  }
  // The level's start shot holds the controls a few seconds: a case begins once the pilot has them.
  void untilThePilotHasTheControls() {
    for (int i = 0; i < 600 && playerCameraHoldsControl(0); ++i) ASSERT_NO_FATAL_FAILURE(frame());
    ASSERT_FALSE(playerCameraHoldsControl(0));
  }
  // loadForPlay, the machine's brain and motion taken, and the level played until the pilot
  // has the controls: where a case that drives the machine begins.
  void loadForPlayAsThePilot() {
    ASSERT_NO_FATAL_FAILURE(loadForPlay());
    brain = machine->brain();
    ASSERT_NE(brain, nullptr);
    motion = brain->motion;
    ASSERT_NE(motion, nullptr);
    ASSERT_NO_FATAL_FAILURE(untilThePilotHasTheControls());
  }
  // One pass of the in-game frame a logic step after the last.
  void frame() {
    clock.advance(STEP_MS);
    ASSERT_TRUE(InGameFrame());
  }

  platform::VirtualClock clock{5000};
  CGlobal* proj = nullptr;
  CGameLogic* logic = nullptr;
  CGameObjectManager* objects = nullptr;
  AnimalVadad* machine = nullptr;
  CVadadBrain* brain = nullptr;  // set by loadForPlayAsThePilot
  CVadadMotion* motion = nullptr;
};
