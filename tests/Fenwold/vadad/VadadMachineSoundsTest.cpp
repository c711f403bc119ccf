// The player machine's collision and low-health sounds on the audio manager's silent back
// end: which knock a collision makes, one sound of a kind at a time, and the rumble each kind
// restarts.
#include "Fenwold/vadad/Rumble.h"
#include "Fenwold/vadad/VadadMachineSounds.h"
#include "Fenwold/vadad/VadadSfxRegistry.h"

#include "Audio/AudioManager.h"
#include "global/ProjectData.h"
#include "platform/dsound/DSoundControl.h"
#include "platform/win32/Win32Clock.h"
#include "support/ScratchDir.h"
#include "support/SilentWave.h"

#include <gtest/gtest.h>

namespace vadad_machine_sounds_test {

namespace {

// Gives each test a registry loaded from a scratch settings file whose four entries share one
// silent wave. Tests then start sounds through the machine's sound object and judge the result by
// the handles it keeps and by the rumble timers, where an elapsed time of 0 means just restarted.
class VadadMachineSoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProjData();
    platform::setClock(&clock);
    // Has to come before audio.init(), so that the failure is already armed when the device is
    // created.
    platform::dsound::failNextCreates(1);  // no sound device: the silent back end
    ASSERT_TRUE(audio.init());
    getProjData()->setAudioManager(&audio);
    dir.writeFile("s.wav", testing_support::silentWave(22050));
    std::string text = "Vadad\n{\n\tVadadSFX\n\t{\n";
    for (const char* name : {"ImpactSmall", "ImpactMedium", "ImpactLarge", "LowHealthAlarm"})
      text += std::string("\t\t") + name + "\n\t\t{\n\t\t\tSFXFilename\ts.wav\n\t\t}\n";
    text += "\t}\n}\n";
    dir.writeFile("mech.txt", text);
    sfx.readSettings("mech.txt");
    // The alarm is the last entry written, so its registration shows that reading got to the end
    // of the list.
    ASSERT_TRUE(sfx.record(CVadadSfxRegistry::SFX_LOW_HEALTH_ALARM).registered);
    small.left.elapsed = large.left.elapsed = 5000;  // both long over
  }
  void TearDown() override {
    // The sounds are let go while the audio manager and the clock are still installed; both are
    // fixture members, so the global pointers to them are cleared before they are destroyed.
    sfx.release();
    getProjData()->setAudioManager(nullptr);
    audio.freeAllResources();
    platform::setClock(nullptr);
    resetProjData();
  }

  testing_support::ScratchDir dir;
  platform::VirtualClock clock{1000};
  CAudioManager audio;
  CVadadSfxRegistry sfx;
  CVadadMachineSounds sounds;
  CRumbleEffect small, large;
};

TEST_F(VadadMachineSoundsTest, TheKnockFollowsTheMoveModeAndHalfTheTopSpeed) {
  // With a top speed of 1000 the limit in mode 3 is 500: exactly 500 still gives 9, 500.01 gives
  // 10, and -600 counts by its size. Modes 0 to 2 give 8 even at 900.
  const struct {
    std::int32_t mode;
    float speed;
    std::int32_t kind;
  } cases[] = {{0, 900.0f, 8}, {1, 900.0f, 8}, {2, 900.0f, 8}, {3, 100.0f, 9},
               {3, 500.0f, 9}, {3, 500.01f, 10}, {3, -600.0f, 10}};
  for (const auto& c : cases)
    EXPECT_EQ(CVadadMachineSounds::collisionKind(c.mode, c.speed, 1000.0f), c.kind) << c.mode << " " << c.speed;
}

TEST_F(VadadMachineSoundsTest, ASoundOfAKindIsNotRestartedWhileItPlays) {
  const Vector3 at(10.0f, 20.0f, 30.0f);
  sounds.startLowHealthSound(sfx, at);
  const std::int32_t alarm = sounds.lowHealthHandle;
  ASSERT_GT(alarm, 0);
  sounds.startLowHealthSound(sfx, at);
  EXPECT_EQ(sounds.lowHealthHandle, alarm);
  // Stopped through the registry, so the sound object still holds the old handle and must notice
  // by itself that it no longer plays.
  sfx.stop(alarm);
  sounds.startLowHealthSound(sfx, at);
  EXPECT_NE(sounds.lowHealthHandle, alarm);
  EXPECT_GT(sounds.lowHealthHandle, 0);

  // Each collision kind keeps its own sound.
  sounds.playCollision(sfx, &small, &large, at, 9);
  // Handles are indexed by kind less 8, so kind 9 is in slot 1 and kind 10 in slot 2.
  const std::int32_t medium = sounds.collisionHandles[1];
  ASSERT_GT(medium, 0);
  sounds.playCollision(sfx, &small, &large, at, 9);
  EXPECT_EQ(sounds.collisionHandles[1], medium);
  sounds.playCollision(sfx, &small, &large, at, 10);
  EXPECT_GT(sounds.collisionHandles[2], 0);
  EXPECT_NE(sounds.collisionHandles[2], medium);
  EXPECT_EQ(sounds.collisionHandles[0], CVadadMachineSounds::NO_SOUND);
}

TEST_F(VadadMachineSoundsTest, TheSmallRumbleAnswersKnocksAndTheLargeOneCrashes) {
  const struct {
    std::int32_t kind;
    bool small, large;
  } cases[] = {{8, true, false}, {9, true, false}, {10, false, true}, {7, false, false}};
  for (const auto& c : cases) {
    // Wound on again for each row, since a restart in the row before leaves 0 behind.
    small.left.elapsed = large.left.elapsed = 5000;
    sounds.playCollision(sfx, &small, &large, Vector3(), c.kind);
    EXPECT_EQ(small.left.elapsed == 0, c.small) << c.kind;
    EXPECT_EQ(large.left.elapsed == 0, c.large) << c.kind;
  }
  // A machine without the rumble blocks still plays its sound.
  sounds = CVadadMachineSounds{};
  // The fresh object has dropped the handle from the kind 10 row, so one above 0 must come from
  // this call.
  sounds.playCollision(sfx, nullptr, nullptr, Vector3(), 10);
  EXPECT_GT(sounds.collisionHandles[2], 0);
}

}  // namespace

}  // namespace vadad_machine_sounds_test
