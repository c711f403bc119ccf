// The weapon sound holder and an element's charging sounds on the audio manager's silent
// back end, with WAVE files made by sox.
#include "WeaponFixture.h"

#include "Audio/AudioManager.h"
#include "Audio/NullAudioResourceManager.h"
#include "platform/dsound/DSoundControl.h"
#include "platform/win32/Win32Clock.h"
#include "support/ScratchDir.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace weapon_test::weapon_sound_test {
namespace {

using testing_support::AssertCapture;

class WeaponSoundTest : public WeaponTest {
 protected:
  // The virtual clock goes in before the audio manager starts, and the forced create failure must
  // come before init, because init is where the back end is chosen. The cast then confirms that
  // the silent one was taken; without it the tests could not look at the effects.
  void SetUp() override {
    WeaponTest::SetUp();
    platform::setClock(&clock);
    platform::dsound::failNextCreates(1);  // no sound device: the silent back end
    ASSERT_TRUE(audio.init());
    silent = dynamic_cast<CNullAudioResourceManager*>(audio.m_pResourceManager);
    ASSERT_NE(silent, nullptr);
    getProjData()->setAudioManager(&audio);
  }
  // The project data and the platform hold pointers to members of this fixture, so both are taken
  // back before those members are destroyed.
  void TearDown() override {
    getProjData()->setAudioManager(nullptr);
    platform::resetClock();
    WeaponTest::TearDown();
  }
  // A mono 16-bit WAVE of that many milliseconds of tone, made by sox; empty without sox.
  std::string wave(const char* name, int milliseconds) {
#ifdef QUARNEL_SOX
    const std::string path = scratch.path() + "/" + name;
    // The length goes to sox in seconds: 500 milliseconds become 0.500000. The tone is a 440 Hz
    // sine at 22050 samples a second.
    const std::string command = std::string(QUARNEL_SOX) + " -n -r 22050 -c 1 -b 16 " + path + " synth " +
                                std::to_string(milliseconds / 1000.0) + " sine 440";
    // If sox fails, control falls through to the empty string, the same answer as in a build
    // without sox, and the calling tests skip themselves.
    if (std::system(command.c_str()) == 0) return path;
#else
    (void)name;
    (void)milliseconds;
#endif
    return "";
  }
  static WeaponSoundRecord record(const std::string& file, bool loop = false) {
    WeaponSoundRecord r;
    std::strncpy(r.fileName, file.c_str(), WeaponSoundRecord::FILE_NAME_LENGTH);
    r.loop = loop;
    return r;
  }

  // Members are destroyed in reverse order, so the audio manager goes before the clock and before
  // the directory with the sound files.
  testing_support::ScratchDir scratch;
  platform::VirtualClock clock{1000};
  CAudioManager audio;
  CNullAudioResourceManager* silent = nullptr;
};

TEST_F(WeaponSoundTest, AHolderNeverLoadedIsSilent) {
  WeaponSoundHolder holder;
  EXPECT_FALSE(holder.isLoaded());
  // Zero is the id for no sound. Moving or tuning an id on an empty holder must do nothing,
  // release answers false because there is nothing to give up, and stopping id 0 still counts as
  // success.
  EXPECT_EQ(holder.play(Vector3(1, 2, 3)), 0);
  holder.move(1, Vector3(1, 2, 3), Vector3(1, 1, 1));
  holder.setPitch(1, 2.0f);
  EXPECT_FALSE(holder.release());
  EXPECT_TRUE(holder.stop(0));
}

TEST_F(WeaponSoundTest, AOneShotPlaysOnceWithTheManagersDistancesAndEndsOnTheClock) {
  const std::string file = wave("shot.wav", 500);
  if (file.empty()) GTEST_SKIP() << "no sox to make the WAVE file";
  WeaponSoundHolder holder;
  ASSERT_TRUE(holder.load(record(file)));
  ASSERT_TRUE(holder.isLoaded());
  EXPECT_FALSE(holder.isLooping());
  const std::int32_t id = holder.play(Vector3(1, 2, 3));
  ASSERT_GT(id, 0);
  const auto* effect = silent->findEffect(id - 1);  // the back end counts its own ids from 0
  ASSERT_NE(effect, nullptr);
  EXPECT_FALSE(effect->loop);
  EXPECT_FLOAT_EQ(effect->volume, 1.0f);
  EXPECT_FLOAT_EQ(effect->frequencyRatio, 1.0f);
  EXPECT_FLOAT_EQ(effect->minDistance, audio.m_defaultMinDistance);
  EXPECT_FLOAT_EQ(effect->maxDistance, audio.m_defaultMaxDistance);
  // The file lasts 500 ms, so the sound still runs at 499 and ends at 500. The end shows after
  // audio.update, which is why an update follows each step of the clock.
  clock.advance(499);
  audio.update();
  EXPECT_FALSE(audio.isEffectFinished(id));
  clock.advance(1);
  audio.update();
  EXPECT_TRUE(audio.isEffectFinished(id));
  EXPECT_TRUE(holder.release());
  EXPECT_FALSE(holder.isLoaded());
}

TEST_F(WeaponSoundTest, MovingGivesVelocityPerSecondAndPitchChangesTheLength) {
  const std::string file = wave("charge.wav", 1000);
  if (file.empty()) GTEST_SKIP() << "no sox to make the WAVE file";
  // The third argument of move is the way covered in one frame, not a speed. At 40 ms a frame
  // there are 25 frames a second, so (1, -2, 0.5) becomes (25, -50, 12.5).
  getProjData()->setFrameTime(40);
  WeaponSoundHolder holder;
  ASSERT_TRUE(holder.load(record(file)));
  const std::int32_t id = holder.play(Vector3());
  holder.move(id, Vector3(5, 6, 7), Vector3(1, -2, 0.5f));
  const auto* effect = silent->findEffect(id - 1);
  ASSERT_NE(effect, nullptr);
  EXPECT_FLOAT_EQ(effect->position.x, 5.0f);
  EXPECT_FLOAT_EQ(effect->position.z, 7.0f);
  EXPECT_FLOAT_EQ(effect->velocity.x, 25.0f);  // 1 per 40 ms step
  EXPECT_FLOAT_EQ(effect->velocity.y, -50.0f);
  EXPECT_FLOAT_EQ(effect->velocity.z, 12.5f);
  // At twice the rate the second of sound lasts half as long.
  holder.setPitch(id, 2.0f);
  EXPECT_FLOAT_EQ(effect->frequencyRatio, 2.0f);
  // No time has passed on the clock since the sound began, so the new rate covers its whole
  // length: 1000 ms at ratio 2 end after 500.
  clock.advance(500);
  audio.update();
  EXPECT_TRUE(audio.isEffectFinished(id));
  holder.release();
}

TEST_F(WeaponSoundTest, ALoopPlaysUntilStoppedAndAnUnloadableFileIsReported) {
  const std::string file = wave("hum.wav", 100);
  if (file.empty()) GTEST_SKIP() << "no sox to make the WAVE file";
  WeaponSoundHolder loop;
  ASSERT_TRUE(loop.load(record(file, true)));
  EXPECT_TRUE(loop.isLooping());
  const std::int32_t id = loop.play(Vector3());
  // A hundred times the length of the file, far beyond the point where a one-shot would have
  // ended.
  clock.advance(10000);
  audio.update();
  EXPECT_FALSE(audio.isEffectFinished(id));
  // Stopping takes effect at once: the sound counts as finished without another update.
  loop.stop(id);
  EXPECT_TRUE(audio.isEffectFinished(id));
  loop.release();

  // A sample the game cannot load (here: no audio manager at all).
  getProjData()->setAudioManager(nullptr);
  WeaponSoundHolder broken;
  AssertCapture asserts;
  // The load still answers true. The failure shows in the reported message and in play, which then
  // gives id 0.
  EXPECT_TRUE(broken.load(record(file)));
  EXPECT_TRUE(asserts.sawMessage("Failed to load wav with audio manager"));
  EXPECT_EQ(broken.play(Vector3()), 0);
}

// The sample world's weapon sounds load and keep their lengths; the charging hum loops.
TEST_F(WeaponSoundTest, TheSampleWorldsWeaponSoundsLoad) {
  struct Case {
    const char* file;
    std::uint32_t lengthMs;
    bool loop;
  };
  for (const Case& c : {Case{"charging.wav", 1000, true}, Case{"lockedon.wav", 220, false}, Case{"fire.wav", 200, false}}) {
    SCOPED_TRACE(c.file);
    WeaponSoundHolder holder;
    AssertCapture asserts;
    ASSERT_TRUE(holder.load(record(std::string(QUARNEL_GAME_DATA) + "/sounds/weapons/" + c.file, c.loop)));
    EXPECT_EQ(asserts.count(), 0u);
    const std::int32_t id = holder.play(Vector3());
    // One millisecond short of the expected length every sample must still be running; at the full
    // length the one-shots end and the loop goes on. A file of another length fails one of the two
    // checks.
    clock.advance(c.lengthMs - 1);
    audio.update();
    EXPECT_FALSE(audio.isEffectFinished(id));
    clock.advance(1);
    audio.update();
    EXPECT_EQ(audio.isEffectFinished(id), !c.loop);
    holder.stop(id);
    holder.release();
  }
}

// Charging with MinLockOnChargeTime 500 and MaxLockOnChargeTime 1500: the charging sound's
// pitch rises from 0.01 at 500 ms of holding to 2.0 at 1500 ms, when the fully charged sound
// starts; in the next frame the charging sound stops.
TEST_F(WeaponSoundTest, TheChargingSoundRisesToTheFullyChargedSound) {
  const std::string charging = wave("charging.wav", 2000);
  const std::string full = wave("full.wav", 2000);
  if (charging.empty() || full.empty()) GTEST_SKIP() << "no sox to make the WAVE files";
  Element_PROJECTILE* element = makeElement();
  element->trigger.releaseTrigger = 1;
  element->trigger.MinLockOnChargeTime = 500;
  element->trigger.MaxLockOnChargeTime = 1500;
  // Both sounds loop and this test leaves the clock alone, so a finished sound can come from a
  // stop and not from reaching the end of its file.
  ASSERT_TRUE(element->chargingSound.load(record(charging, true)));
  ASSERT_TRUE(element->fullyChargedSound.load(record(full, true)));

  struct Step {
    std::uint32_t holdMs;
    float pitch;
  };
  // Hold times grow from step to step, because held keeps counting across them. Between the limits
  // the pitch runs in a straight line: 1000 ms is halfway from 500 to 1500, which gives 0.01 + 0.5
  // x 1.99 = 1.005. The pitch of the first row is not compared.
  const Step steps[] = {{100, 0.01f}, {500, 0.01f}, {1000, 1.005f}, {1500, 2.0f}};
  std::uint32_t held = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.holdMs);
    // A trigger counts as held while it is pressed again for every update, so holding is played
    // out in frames of 50 ms. The hold times must be multiples of 50, or held would run past them.
    while (held < s.holdMs) {
      element->trigger.press();
      element->trigger.update(50);
      held += 50;
    }
    // The press for the coming frame, so that the trigger is still held when the sounds are
    // updated.
    element->trigger.press();
    element->updateChargeSounds(false, 0.0f);
    ASSERT_NE(element->chargingSoundHandle, 0);
    if (s.holdMs == 100) continue;  // the first call starts the sound at its own rate
    const auto* effect = silent->findEffect(element->chargingSoundHandle - 1);
    ASSERT_NE(effect, nullptr);
    EXPECT_NEAR(effect->frequencyRatio, s.pitch, 1e-5f);
  }
  EXPECT_NE(element->fullyChargedSoundHandle, 0);
  // The id is copied so that the sound can still be asked about after the element has stopped it,
  // whatever its own handle then holds.
  const std::int32_t chargingId = element->chargingSoundHandle;
  element->trigger.update(50);
  element->trigger.press();
  element->updateChargeSounds(false, 0.0f);
  EXPECT_TRUE(audio.isEffectFinished(chargingId));
  EXPECT_FALSE(audio.isEffectFinished(element->fullyChargedSoundHandle));
  // Letting go stops both.
  const std::int32_t fullId = element->fullyChargedSoundHandle;
  // The last press came after the last update, so the first of these two updates still follows a
  // press. The second is the one that sees the trigger let go.
  element->trigger.update(50);
  element->trigger.update(50);
  element->updateChargeSounds(false, 0.0f);
  EXPECT_TRUE(audio.isEffectFinished(fullId));
  EXPECT_EQ(element->chargingSoundHandle, 0);
  element->release();
}

}  // namespace
}  // namespace weapon_test::weapon_sound_test
