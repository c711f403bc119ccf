// The full-screen movies over movies of known length made by ffmpeg: the length less the
// lead the state machine asks for, against ffprobe's; the volume scale; a movie that ends
// and one that loops; no movie at all; a second start while one plays.
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/FrontEndMovies.h"
#include "MatCoreFixture.h"
#include "platform/dshow/DShowControl.h"
#include "platform/win32/Win32Clock.h"
#include "support/AssertCapture.h"
#include "support/MovieClips.h"
#include "videotexture/VideoTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using testing_support::AssertCapture;
using testing_support::ClipCodec;
using testing_support::makeClip;

namespace {

std::vector<std::int32_t> g_volumes;

// A 32-bit uncompressed TGA of one grey: the movie material's stand-by texture.
std::string greyTga(int side) {
  std::string file(18, '\0');
  file[2] = 2;
  file[12] = static_cast<char>(side);
  file[14] = static_cast<char>(side);
  file[16] = 32;
  file[17] = 8;
  file.append(static_cast<std::size_t>(side * side * 4), '\x80');
  return file;
}

// ffprobe's length of the file in ms, -1 when it cannot tell.
std::int32_t probedMs(const std::string& file) {
  const std::string command = "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  double seconds = -1.0;
  if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1.0;
  pclose(pipe);
  return seconds < 0 ? -1 : static_cast<std::int32_t>(std::lround(seconds * 1000.0));
}

class FrontEndMoviesTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    platform::setClock(&clock);
    dir.writeFile("data/frontend/movie.mtl",
                  "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyzrhw|diffuse|tex1\n"
                  "[pass]\nstages 1\nsetrenderstate ALPHABLENDENABLE TRUE\n[end]\n[end]\n");
    dir.writeFile("data/frontend/dummy.tga", greyTga(8));
    g_volumes.clear();
    resetFELink();
    feLink().VideoQuality = 1;
  }
  void TearDown() override {
    stopFrontendVideo();
    resetFELink();
    platform::resetClock();
    MatCoreTest::TearDown();
  }
  void advance(DWORD ms) {
    clock.advance(ms);
    platform::dshow::settleStreams();
  }
  platform::VirtualClock clock{20000};
};

}  // namespace

// The volume the movie is given, recorded (this test program's own definition).
void CVideoTexture::SetVolume(std::int32_t volume) { g_volumes.push_back(volume); }

namespace front_end_movies_test {

namespace {

TEST_F(FrontEndMoviesTest, TheLengthLessTheLeadIsFfprobesLength) {
  ASSERT_TRUE(makeClip("clip.mkv", 160, 120, 10, 3.0, ClipCodec::Yuv, false));
  const std::int32_t probed = probedMs("clip.mkv");
  ASSERT_GT(probed, 2500);
  for (std::int32_t lead : {0, 500, 2000}) {
    const std::int32_t cut = startFrontendVideo("clip.mkv", false, lead, 0);
    // The container's length in whole frames: within one frame of ffprobe's.
    EXPECT_NEAR(cut, probed - lead, 100) << lead;
    stopFrontendVideo();
  }
}

// The sample world's ending (8-bit frames on a palette) is seen: the state machine plays it to
// its 2 s lead before the end, and it must still hold seconds of pictures, decoded and drawn.
TEST_F(FrontEndMoviesTest, TheSampleWorldsEndingPlaysForSecondsPastItsLead) {
  const std::string ending = std::string(QUARNEL_GAME_FOLDER) + "/data/frontend/outro_ps.wmv";
  std::FILE* file = std::fopen(ending.c_str(), "rb");
  if (!file) GTEST_SKIP() << "no sample world at " << ending;
  std::fclose(file);
  const std::int32_t cut = startFrontendVideo(ending.c_str(), false, 2000, 0);
  EXPECT_NEAR(cut, 7000, 600);
  platform::dshow::settleStreams();
  bool playing = updateFrontendVideo();
  for (int frame = 0; frame < 200 && playing && getFrontendVideoPosition() < cut; ++frame) {
    advance(50);
    playing = updateFrontendVideo();
  }
  EXPECT_TRUE(playing);
  EXPECT_GE(getFrontendVideoPosition(), cut - 100) << "the ending stopped before its cut";
}

TEST_F(FrontEndMoviesTest, VolumesOfTheSettingsScaleToTheMoviesRange) {
  ASSERT_TRUE(makeClip("clip.mkv", 160, 120, 10, 1.0, ClipCodec::Yuv, true));
  startFrontendVideo("clip.mkv", false, 0, 0);
  for (std::int32_t v : {10, 3, 0}) setFrontendVideoVolume(v);
  EXPECT_EQ(g_volumes, (std::vector<std::int32_t>{32768, 9830, 0}));
}

TEST_F(FrontEndMoviesTest, AMovieWithoutLoopEndsAndALoopingOneStartsAgain) {
  ASSERT_TRUE(makeClip("clip.mkv", 160, 120, 10, 1.0, ClipCodec::Yuv, false));
  for (bool loop : {false, true}) {
    startFrontendVideo("clip.mkv", loop, 0, 0);
    platform::dshow::settleStreams();
    EXPECT_TRUE(updateFrontendVideo()) << loop;
    bool playing = true;
    std::int32_t lastPosition = 0, wrapped = 0;
    for (int frame = 0; frame < 60 && playing; ++frame) {
      advance(50);
      playing = updateFrontendVideo();
      const std::int32_t position = getFrontendVideoPosition();
      if (position < lastPosition) ++wrapped;
      lastPosition = position;
    }
    EXPECT_EQ(playing, loop) << loop;
    if (loop) {
      EXPECT_GE(wrapped, 1);
    }
    stopFrontendVideo();
  }
}

TEST_F(FrontEndMoviesTest, WithoutAMovieNothingPlaysAndASecondStartReplacesTheFirst) {
  EXPECT_FALSE(updateFrontendVideo());
  stopFrontendVideo();
  EXPECT_FALSE(frontendVideoRunning());
  EXPECT_EQ(getFrontendVideoPosition(), 0);

  ASSERT_TRUE(makeClip("clip.mkv", 160, 120, 10, 1.0, ClipCodec::Yuv, false));
  startFrontendVideo("clip.mkv", true, 0, 0);
  AssertCapture asserts;
  // The first movie is stopped and deleted (the leak checker would see it otherwise).
  startFrontendVideo("clip.mkv", false, 0, 0);
  EXPECT_TRUE(asserts.sawMessage("!VideoInitialised"));
  EXPECT_TRUE(frontendVideoRunning());
  stopFrontendVideo();
  EXPECT_FALSE(frontendVideoRunning());
  EXPECT_FALSE(updateFrontendVideo());
}

}  // namespace

}  // namespace front_end_movies_test
