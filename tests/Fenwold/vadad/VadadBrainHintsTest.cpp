// The radio lines and machine sounds of a player machine's brain, on a machine made without
// its spawn (640 x 480 screen, player 1's view the lower half, the coms manager's requests
// recorded, sounds on the audio manager's silent back end): hints once each and only on the
// training levels, the auto-aim announcement at the start and after a toggle, the collision
// knocks and the low-health alarm.
#include "CoreFixture.h"

#include "Audio/AudioManager.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadHints.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "global/ProjectData.h"
#include "platform/dsound/DSoundControl.h"
#include "platform/win32/Win32Clock.h"
#include "support/BareVadad.h"
#include "support/ComsRecorder.h"
#include "support/SilentWave.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vadad_brain_hints_test {

namespace {

constexpr const char* TRAINING_LEVEL = "data\\grass\\grass01\\";
constexpr const char* OTHER_LEVEL = "data\\sampleworld\\vale\\";

class VadadBrainHintsTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_TRUE(start());
    ASSERT_TRUE(createDevice(640, 480, 32, false));
    resetProjData();
    resetHudModule();
    resetFELink();
    coms_recorder::reset();
    if (!pElementMem) initListElementPool();  // the state machines' lists
    std::snprintf(getProjData()->Language, sizeof getProjData()->Language, "english");
    ViewportInfo v;
    v.X = v.InnerX = 0;
    v.Y = v.InnerY = 240;
    v.Width = v.InnerWidth = 640;
    v.Height = v.InnerHeight = 240;
    HudSetViewport(&v, 1);

    platform::setClock(&clock);
    platform::dsound::failNextCreates(1);  // no sound device: the silent back end
    ASSERT_TRUE(audio.init());
    getProjData()->setAudioManager(&audio);
    dir.writeFile("s.wav", testing_support::silentWave(22050));
    std::string text = "Vadad\n{\n\tVadadSFX\n\t{\n";
    for (const char* name : {"ImpactSmall", "ImpactMedium", "ImpactLarge", "MissileLockedOnWarning", "LowHealthAlarm"})
      text += std::string("\t\t") + name + "\n\t\t{\n\t\t\tSFXFilename\ts.wav\n\t\t}\n";
    text += "\t}\n}\n";
    dir.writeFile("mech.txt", text);

    brain = giveBareBrain(&machine);
    ASSERT_TRUE(brain->sfx->readSettings("mech.txt"));
    machine.d_player = 1;
    brain->d_playerIndex = 1;
    brain->d_inputMap = &input;
    machine.d_maxHealth = machine.d_health = machine.d_previousHealth = 100;
    brain->motion->record.FlyingMaxVelocity = 1000.0f;
    brain->motion->record.LowHealthAlarmThreshold = 0.25f;
  }
  void TearDown() override {
    // The brain goes with the machine; its sounds before the audio manager.
    delete machine.d_pBrain;
    machine.d_pBrain = nullptr;
    getProjData()->setAudioManager(nullptr);
    audio.freeAllResources();
    platform::setClock(nullptr);
    coms_recorder::reset();
    resetHudModule();
    resetProjData();
    CoreTest::TearDown();
  }

  static void onLevel(const char* path, const char* mission = "") {
    std::snprintf(getProjData()->currentlevelpath, sizeof getProjData()->currentlevelpath, "%s", path);
    std::snprintf(getProjData()->missionExtension, sizeof getProjData()->missionExtension, "%s", mission);
  }
  static std::vector<std::int32_t> textIds() {
    std::vector<std::int32_t> ids;
    for (const ComsRequest& r : coms_recorder::requests()) ids.push_back(r.textId);
    return ids;
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) machine.update(33);
  }

  platform::VirtualClock clock{1000};
  CAudioManager audio;
  AnimalVadad machine;
  CVadadBrain* brain = nullptr;
  CInputMap input;
};

TEST_F(VadadBrainHintsTest, EachHintIsGivenOnceAndOnlyOnATrainingLevel) {
  CVadadWeaponMachine* weapons = brain->d_pWeaponSet->getMachine();
  for (const char* level : {OTHER_LEVEL, TRAINING_LEVEL}) {
    SCOPED_TRACE(level);
    const bool training = level == TRAINING_LEVEL;
    onLevel(level);
    coms_recorder::reset();

    // The manoeuvre hint: the radar finds a hostile shot close while the machine flies.
    brain->setMoveMode(CVadadMotion::MOVE_PLANE);
    brain->setEnemyCloseInJet(true);
    step(3);
    // The weapon set asks through its machine and keeps the brain's flags.
    for (int i = 0; i < 2; ++i) {
      if (!weapons->pickupHintGiven() && weapons->playHint(HINT_PICKUPS, HINT_PICKUPS_SAMPLE))
        weapons->pickupHintGiven() = 1;
    }

    const std::vector<std::int32_t> expected =
        training ? std::vector<std::int32_t>{HINT_MANOEUVRE, HINT_PICKUPS} : std::vector<std::int32_t>{};
    EXPECT_EQ(textIds(), expected);
    EXPECT_EQ(brain->manoeuvreHintGiven, training ? 1 : 0);
    EXPECT_EQ(brain->pickupHintGiven, training ? 1 : 0);
    EXPECT_EQ(&weapons->pickupHintGiven(), &brain->pickupHintGiven);
    EXPECT_EQ(&weapons->secondaryHintGiven(), &brain->secondaryHintGiven);
  }
  // The missile warning sounds whatever the level; the hint waits for the jet.
  EXPECT_NE(machine.d_manoeuvreSound, -1);
  brain->manoeuvreHintGiven = 0;
  brain->setMoveMode(CVadadMotion::MOVE_WALKER);
  coms_recorder::reset();
  step();
  EXPECT_TRUE(coms_recorder::requests().empty());
  EXPECT_EQ(brain->manoeuvreHintGiven, 0);
}

TEST_F(VadadBrainHintsTest, AutoAimIsAnnouncedAsTextAtTheStartAndSpokenAfterAToggle) {
  onLevel(OTHER_LEVEL);
  brain->d_controlStyle = VADAD_STYLE_TWIN_STICK;
  brain->d_autoAimEnabled = 1;
  machine.d_announceAutoAim = 1;  // as the spawn leaves it
  step(2);
  ASSERT_EQ(coms_recorder::requests().size(), 1u);
  const ComsRequest& start = coms_recorder::requests()[0];
  EXPECT_EQ(start.type, ComsRequest::TYPE_VITAL);
  EXPECT_EQ(start.textId, AUTO_AIM_ON_TEXT);
  EXPECT_TRUE(start.samplePath == nullptr || start.samplePath[0] == 0);
  EXPECT_EQ(start.callbackArgument, reinterpret_cast<std::uintptr_t>(brain));
  EXPECT_EQ(machine.d_announceAutoAim, 0);

  // The pilot switches it off once the toggle's second has passed.
  constexpr std::uint32_t TOGGLE = 0x40;
  brain->d_controls.mask[VC_AUTO_AIM_TOGGLE] = TOGGLE;
  step(30);
  input.m_pressed0 = TOGGLE;
  step();
  input.m_pressed0 = 0;
  ASSERT_EQ(coms_recorder::requests().size(), 2u);
  const ComsRequest& toggled = coms_recorder::requests()[1];
  EXPECT_EQ(toggled.textId, AUTO_AIM_OFF_TEXT);
  EXPECT_STREQ(toggled.samplePath, "data\\coms\\samples\\english\\AutoAimOff.wav");

  // The single-stick style has no toggle to announce: the flag waits.
  coms_recorder::reset();
  brain->d_controlStyle = VADAD_STYLE_SINGLE_STICK;
  machine.d_announceAutoAim = 1;
  step();
  EXPECT_TRUE(coms_recorder::requests().empty());
  EXPECT_EQ(machine.d_announceAutoAim, 1);
}

TEST_F(VadadBrainHintsTest, TheCrashSoundNeedsMoreThanHalfTheTopSpeed) {
  const struct {
    const char* what;
    std::int32_t mode;
    Vector3 velocity;
    std::int32_t kind;
    bool largeRumble;
  } cases[] = {
      {"walking, fast", CVadadMotion::MOVE_WALKER, Vector3(900.0f, 0.0f, 0.0f), 8, false},
      {"changing, fast", 1, Vector3(900.0f, 0.0f, 0.0f), 8, false},
      {"jet, exactly half the top speed", CVadadMotion::MOVE_PLANE, Vector3(300.0f, 400.0f, 0.0f), 9, false},
      {"jet, just over half", CVadadMotion::MOVE_PLANE, Vector3(300.0f, 400.0f, 1.0f), 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    brain->machineSounds = CVadadMachineSounds{};
    brain->setMoveMode(c.mode);
    for (CRumbleEffect& r : brain->rumbles) r.left.elapsed = 5000;
    brain->playCollisionSound(c.velocity, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(brain->lastImpactSound, c.kind);
    EXPECT_GT(brain->machineSounds.collisionHandles[c.kind - 8], 0);
    EXPECT_EQ(brain->rumbles[CVadadBrain::JET_COLLISION_LARGE].left.elapsed == 0, c.largeRumble);
    EXPECT_EQ(brain->rumbles[CVadadBrain::JET_COLLISION_SMALL].left.elapsed == 0, !c.largeRumble);
  }
  // A second knock of the same kind while the first still sounds keeps the first.
  const std::int32_t crash = brain->machineSounds.collisionHandles[2];
  brain->playCollisionSound(Vector3(0.0f, 900.0f, 0.0f), Vector3());
  EXPECT_EQ(brain->machineSounds.collisionHandles[2], crash);
}

TEST_F(VadadBrainHintsTest, TheLowHealthAlarmIsNotRestartedWhileItSounds) {
  onLevel(OTHER_LEVEL);
  machine.d_health = machine.d_previousHealth = 30;
  step();
  EXPECT_EQ(brain->machineSounds.lowHealthHandle, CVadadMachineSounds::NO_SOUND);  // 30 % is not low

  machine.d_health = 20;
  step();
  const std::int32_t alarm = brain->machineSounds.lowHealthHandle;
  ASSERT_GT(alarm, 0);
  step(5);
  EXPECT_EQ(brain->machineSounds.lowHealthHandle, alarm);
  // Once it has finished, a machine still low on health sounds it again.
  brain->sfx->stop(alarm);
  step();
  EXPECT_NE(brain->machineSounds.lowHealthHandle, alarm);
  EXPECT_GT(brain->machineSounds.lowHealthHandle, 0);
}

}  // namespace

}  // namespace vadad_brain_hints_test
