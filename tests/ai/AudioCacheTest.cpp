// The level's sound precache: block names and categories in any case, the folder put in
// place of "%s" once, the pack add callback around the 2D samples, and release at unload.
#include "../Audio/RecordingBackEnd.h"
#include "ai/AudioCache.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "winfile/PackFile.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace audio_cache_test {

namespace {

using testing_support::AssertCapture;

std::int32_t anyCallback(std::uintptr_t, char*) { return 0; }

class AudioCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CAudioCache::reset();
    backEnd = RecordingBackEnd::install(audio);
    getProjData()->setAudioManager(&audio);
    // The samples are real WAVE files made by sox (the audio fixtures).
    dir.writeFile("data/coms/samples/english/hello.wav", readFile(std::string(QUARNEL_AUDIO_FIXTURES) + "/sox-mono8.wav"));
    dir.writeFile("data/sounds/boom.wav", readFile(std::string(QUARNEL_AUDIO_FIXTURES) + "/sox-stereo16.wav"));
  }
  void TearDown() override {
    CAudioCache::reset();
    getProjData()->setAudioManager(nullptr);
  }
  static std::string readFile(const std::string& path) { return testing_support::fileContents(path); }

  testing_support::ScratchDir dir;
  CAudioManager audio;
  RecordingBackEnd* backEnd = nullptr;
};

TEST_F(AudioCacheTest, EntriesArePrecachedByBlockAndCategoryInAnyCase) {
  dir.writeFile("data/samples/audioprecache.txt",
                "PRECACHE3D\n{\n  effect data\\sounds\\boom.wav\n  MUSIC data\\sounds\\tune.wav\n}\n"
                "other\n{\n  gui data\\sounds\\ignored.wav\n}\n"
                "Precache2d\n{\n  VoIcE %s\\hello.wav\n  Gui data\\sounds\\100%d%s.wav\n}\n");
  AssertCapture capture;
  CAudioCache::load("data\\samples\\audioprecache.txt", "data\\coms\\samples\\english");
  EXPECT_EQ(backEnd->calls, (std::vector<std::string>{
                                "loadSample3D data\\sounds\\boom.wav 1",
                                "loadSample3D data\\sounds\\tune.wav 2",
                                "loadSample2D data\\coms\\samples\\english\\hello.wav 3",
                                // Only the first "%s" is the folder's; other '%' stay as written.
                                "loadSample2D data\\sounds\\100%ddata\\coms\\samples\\english.wav 0",
                            }));
  EXPECT_EQ(CAudioCache::getCount(), 4u);
  EXPECT_EQ(capture.count(), 0u);
}

TEST_F(AudioCacheTest, FailedSamplesAreReportedAndSkipped) {
  dir.writeFile("data/samples/audioprecache.txt", "precache3d\n{\n  effect a.wav\n}\nprecache2d\n{\n  voice b.wav\n}\n");
  backEnd->failLoads = true;
  AssertCapture capture;
  CAudioCache::load("data\\samples\\audioprecache.txt", nullptr);
  EXPECT_TRUE(capture.sawMessage("Failed to cache 3D sound: a.wav"));
  EXPECT_TRUE(capture.sawMessage("Failed to cache 2D sound: b.wav"));
  EXPECT_EQ(CAudioCache::getCount(), 0u);
  // A missing file does nothing.
  backEnd->calls.clear();
  CAudioCache::load("data\\samples\\missing.txt", nullptr);
  EXPECT_TRUE(backEnd->calls.empty());
}

// The coms samples of the language stay out of a pack build while the 2D samples load: the
// callback is installed (a second one is refused) and removed after the file.
TEST_F(AudioCacheTest, TheAddCallbackIsSetForTwoDimensionalSamplesWithAFolderAndCleared) {
  dir.writeFile("data/samples/audioprecache.txt", "precache2d\n{\n  voice %s\\hello.wav\n  gui x.wav\n}\n");
  {
    PackFile::SetAddCallback("other", 0, &anyCallback);
    AssertCapture capture;
    CAudioCache::load("data\\samples\\audioprecache.txt", "data\\coms\\samples\\english");
    EXPECT_EQ(capture.count(), 2u);  // "CallbackString == NULL" and "AddCallback == NULL", once
    EXPECT_TRUE(capture.sawExpression("CallbackString == NULL"));
  }
  {
    AssertCapture capture;
    PackFile::ClearAddCallback();  // nothing is left installed
    EXPECT_TRUE(capture.sawExpression("CallbackString != NULL"));
  }
  {
    // Without a folder no callback is installed.
    PackFile::SetAddCallback("other", 0, &anyCallback);
    AssertCapture capture;
    CAudioCache::load("data\\samples\\audioprecache.txt", nullptr);
    EXPECT_EQ(capture.count(), 0u);
    PackFile::ClearAddCallback();
  }
}

TEST_F(AudioCacheTest, ReleaseAllReleasesEachSampleOnce) {
  dir.writeFile("data/samples/audioprecache.txt",
                "precache3d\n{\n  effect data\\sounds\\boom.wav\n}\nprecache2d\n{\n  voice %s\\hello.wav\n}\n");
  CAudioCache::load("data\\samples\\audioprecache.txt", "data\\coms\\samples\\english");
  ASSERT_TRUE(CAudioCache::precache2d("data\\sounds\\boom.wav", CAudioCache::categoryOf("weapon")));  // weapon precache
  EXPECT_EQ(CAudioCache::getCount(), 3u);
  backEnd->calls.clear();
  CAudioCache::releaseAll();
  EXPECT_EQ(backEnd->calls,
            (std::vector<std::string>{"releaseSample 100", "releaseSample 101", "releaseSample 102"}));
  EXPECT_EQ(CAudioCache::getCount(), 0u);
  backEnd->calls.clear();
  CAudioCache::releaseAll();
  EXPECT_TRUE(backEnd->calls.empty());
}

}  // namespace

}  // namespace audio_cache_test
