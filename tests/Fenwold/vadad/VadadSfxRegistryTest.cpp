// The player machine's sound registry on the audio manager's silent back end: the VadadSFX
// blocks in their reading order, the Loop and ApplyDoppler texts, and refusals of ids that
// have no sound.
#include "Fenwold/vadad/VadadSfxRegistry.h"

#include "Audio/AudioManager.h"
#include "Audio/NullAudioResourceManager.h"
#include "global/ProjectData.h"
#include "platform/dsound/DSoundControl.h"
#include "platform/win32/Win32Clock.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "support/SilentWave.h"
#include "utility/blockFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vadad_sfx_registry_test {

namespace {

using testing_support::AssertCapture;
using testing_support::ScratchDir;
using testing_support::silentWave;

// One override for writeConfig(). The block name must match an entry of its list exactly. The body
// is pasted verbatim between the braces, so each key brings its own tabs and newline.
struct Sound {
  const char* block;
  std::string body;  // the keys inside the block
};

// Members are destroyed in reverse order, so the audio manager goes before the clock and the
// scratch directory it was used with.
class VadadSfxRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProjData();
    platform::setClock(&clock);
    // Has to come before audio.init(), since the forced failure is what makes init() fall back.
    platform::dsound::failNextCreates(1);  // no sound device: the silent back end
    ASSERT_TRUE(audio.init());
    // Proves the fallback was really taken; without it the tests could run against a real device.
    ASSERT_NE(dynamic_cast<CNullAudioResourceManager*>(audio.m_pResourceManager), nullptr);
    // The registry is never handed the manager by these tests; it is published through the project
    // data instead.
    getProjData()->setAudioManager(&audio);
    dir.writeFile("s.wav", silentWave(2205));
  }
  void TearDown() override {
    // Unpublished before its resources are freed, so the project data never points at a manager
    // that is being emptied. The clock is detached below while the member still exists.
    getProjData()->setAudioManager(nullptr);
    audio.freeAllResources();
    platform::setClock(nullptr);
    resetProjData();
  }

  // Every sound block with a file, with the given blocks replaced or (empty body) left out.
  void writeConfig(const std::vector<Sound>& changed) {
    // Nineteen names, which is where the expected counts come from: 18 with one sound lacking, 17
    // with two.
    const char* names[] = {"FootStep", "FootStepAlternate", "TransToPlane", "TransToWalk", "JumpStart",
                           "JumpLand", "JetBurn", "MechEngine", "JetBoost", "ImpactSmall", "ImpactMedium",
                           "ImpactLarge", "EmptyGunTriggerClick", "ChangeWeapon", "ChangeWeaponFailed",
                           "MissileLockedOnWarning", "LowHealthAlarm", "ShieldHit", "MainBodyHit"};
    std::string text = "Vadad\n{\n\tVadadSFX\n\t{\n";
    for (const char* name : names) {
      // Only the file key is given, so every other setting of an unchanged block takes its
      // default.
      std::string body = "\t\t\tSFXFilename\ts.wav\n";
      bool skip = false;
      // A name that matches nothing is ignored silently, and if one is listed twice the last entry
      // wins.
      for (const Sound& s : changed) {
        if (std::string(s.block) == name) {
          body = s.body;
          skip = body.empty();
        }
      }
      if (skip) continue;
      text += std::string("\t\t") + name + "\n\t\t{\n" + body + "\t\t}\n";
    }
    text += "\t}\n}\n";
    dir.writeFile("mech.txt", text);
  }

  ScratchDir dir;
  platform::VirtualClock clock{1000};
  CAudioManager audio;
};

TEST_F(VadadSfxRegistryTest, ABlockWithoutAFileLeavesAGapThatIsRefusedWhileHigherIdsStillPlay) {
  // The block stays in the file but has no SFXFilename. That differs from an empty body, which
  // removes the block and gets it reported.
  writeConfig({{"LowHealthAlarm", "\t\t\tVolume\t0.5\n"}});
  CVadadSfxRegistry sfx;
  AssertCapture capture;
  ASSERT_TRUE(sfx.readSettings("mech.txt"));
  EXPECT_EQ(capture.count(), 0u);
  EXPECT_EQ(sfx.TotalRegistered, 18);
  EXPECT_FALSE(sfx.record(CVadadSfxRegistry::SFX_LOW_HEALTH_ALARM).registered);
  // The count alone would refuse 18 and let 15 through; the record decides.
  EXPECT_EQ(sfx.play(CVadadSfxRegistry::SFX_LOW_HEALTH_ALARM, Vector3(1, 2, 3)), 0);
  EXPECT_TRUE(capture.sawMessage("Attempt to play an unregisterd sfx"));
  capture.clear();
  const std::int32_t hit = sfx.play(CVadadSfxRegistry::SFX_MAIN_BODY_HIT, Vector3(1, 2, 3));
  // Handles of started sounds are positive; 0 is the refusal.
  EXPECT_GT(hit, 0);
  EXPECT_GT(sfx.play(CVadadSfxRegistry::SFX_FOOTSTEP, Vector3(1, 2, 3)), 0);
  EXPECT_EQ(capture.count(), 0u);
  // The virtual clock has not moved since play(), so only stop() can end the sound here.
  EXPECT_FALSE(sfx.isFinished(hit));
  sfx.stop(hit);
  EXPECT_TRUE(sfx.isFinished(hit));
  // The handle was valid once, but the refusal goes by the id.
  sfx.update(CVadadSfxRegistry::SFX_LOW_HEALTH_ALARM, hit, Vector3(), Vector3(), 1.0f);
  EXPECT_TRUE(capture.sawMessage("Attempt to update an unregisterd sfx"));
  // Ids beyond the table are refused the same way.
  capture.clear();
  // 19 is the first id past the table, whose last is 18. Each refused call reports once, hence the
  // count of 2.
  EXPECT_EQ(sfx.play(19, Vector3()), 0);
  EXPECT_EQ(sfx.play(-1, Vector3()), 0);
  EXPECT_EQ(capture.count(), 2u);
}

TEST_F(VadadSfxRegistryTest, LoopOnlyForUpperCaseYesAndDopplerOffOnlyForUpperCaseNo) {
  // Lower-case values are not errors: they leave the defaults, which are no looping and doppler
  // on.
  writeConfig({{"FootStep", "\t\t\tSFXFilename\ts.wav\n\t\t\tLoop\tyes\n\t\t\tApplyDoppler\tno\n"},
               {"JetBurn", "\t\t\tSFXFilename\ts.wav\n\t\t\tLoop\tYES\n\t\t\tVolume\t0.25\n\t\t\tApplyDoppler\tNO\n"}});
  CVadadSfxRegistry sfx;
  ASSERT_TRUE(sfx.readSettings("mech.txt"));
  const auto& step = sfx.record(CVadadSfxRegistry::SFX_FOOTSTEP);
  EXPECT_FALSE(step.sound.isLooping());
  EXPECT_TRUE(step.doppler);
  // Neither key is in the block, so these are the defaults: full volume, and -1 for the minimum
  // distance.
  EXPECT_FLOAT_EQ(step.sound.volume, 1.0f);
  EXPECT_FLOAT_EQ(step.sound.minDistance, -1.0f);
  const auto& jet = sfx.record(CVadadSfxRegistry::SFX_JET_BURN);
  EXPECT_TRUE(jet.sound.isLooping());
  EXPECT_FALSE(jet.doppler);
  EXPECT_FLOAT_EQ(jet.sound.volume, 0.25f);
  // A looping sound keeps playing until it is stopped.
  const std::int32_t h = sfx.play(CVadadSfxRegistry::SFX_JET_BURN, Vector3());
  // Virtual time jumps from 1000 to 6000 without waiting, and the manager is stepped once before
  // the check.
  clock.advance(5000);
  audio.update();
  EXPECT_FALSE(sfx.isFinished(h));
  sfx.release();
  EXPECT_EQ(sfx.TotalRegistered, 0);
}

TEST_F(VadadSfxRegistryTest, MissingBlocksAreReportedWithTheFileAndTheRestRegistered) {
  writeConfig({{"JetBoost", ""}, {"ShieldHit", ""}});
  CVadadSfxRegistry sfx;
  AssertCapture capture;
  // Missing single blocks do not fail the read; only the missing outer block does, as with
  // absent.txt below.
  EXPECT_TRUE(sfx.readSettings("mech.txt"));
  EXPECT_TRUE(capture.sawMessage("Cant find Vadad SFX block. Try getting data\\mechconfig.ini (mech.txt, block JetBoost)"));
  EXPECT_TRUE(capture.sawMessage("Cant find Vadad SFX block. (mech.txt, block ShieldHit)"));
  EXPECT_EQ(sfx.TotalRegistered, 17);

  capture.clear();
  CVadadSfxRegistry none;
  EXPECT_FALSE(none.readSettings("absent.txt"));
  EXPECT_TRUE(capture.sawMessage("Cant find Vadad SFX block. (absent.txt, block VadadSFX)"));
  EXPECT_EQ(none.TotalRegistered, 0);

  capture.clear();
  // Built in memory, so registerSfx() is tried without any settings having been read.
  CBlock block("Extra");
  block.addString("SFXFilename", "s.wav");
  EXPECT_FALSE(none.registerSfx(&block, 19));
  EXPECT_TRUE(capture.sawMessage("Attempt to register too many sfx for vadad"));
  EXPECT_TRUE(none.registerSfx(&block, 18));
  EXPECT_TRUE(none.registerSfx(&block, 18));  // again into the same record: still one
  // The total counts filled records, not calls or the highest id: id 18 alone gives 1.
  EXPECT_EQ(none.TotalRegistered, 1);
}

}  // namespace

}  // namespace vadad_sfx_registry_test
