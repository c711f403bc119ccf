// Movies made by ffmpeg played through the whole graph into the texture, on the virtual
// clock, and drawn on the headless device.
#include "MatCoreFixture.h"
#include "platform/dshow/DShowControl.h"
#include "platform/dsound/ManualSoundOutput.h"
#include "platform/win32/Win32Clock.h"
#include "support/AssertCapture.h"
#include "support/MovieClips.h"
#include "videotexture/VideoTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace video_texture_test {

namespace {

using testing_support::ClipCodec;
using testing_support::makeClip;
using testing_support::referenceFrames;

// A 32-bit uncompressed TGA of one grey.
std::string greyTga(int side) {
  // The 18-byte TGA header: type 2 is uncompressed true colour, bytes 12 and 14 are the low bytes
  // of width and height, 16 is the bits per pixel and 17 the alpha bits. The high size bytes stay
  // zero, so `side` must be below 256.
  std::string file(18, '\0');
  file[2] = 2;
  file[12] = static_cast<char>(side);
  file[14] = static_cast<char>(side);
  file[16] = 32;
  file[17] = 8;
  // Every channel, alpha included, is 0x80. A side of 8 gives 256 bytes after the header.
  file.append(static_cast<std::size_t>(side * side * 4), '\x80');
  return file;
}

// Time moves only when a test calls advance(), so which frame is in the texture depends on the
// test and not on the machine's speed. Movies made through make() or open() belong to the fixture,
// which closes and deletes them.
class VideoTextureTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    // The virtual clock is in place before any movie is made, so a whole graph runs on one clock.
    platform::setClock(&clock);
    dir.writeFile("data/frontend/movie.mtl",
                  "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyzrhw|diffuse|tex1\n"
                  "[pass]\nstages 1\nsetrenderstate ALPHABLENDENABLE TRUE\n[end]\n[end]\n");
    dir.writeFile("data/frontend/dummy.tga", greyTga(8));
  }
  void TearDown() override {
    // Movies go first, while the virtual clock and the device are still there. Close is called on
    // each one, including movies that were never opened or that a test has closed already, so it
    // must bear both.
    for (CVideoTexture* m : movies) {
      m->Close();
      delete m;
    }
    platform::resetClock();
    MatCoreTest::TearDown();
  }

  CVideoTexture* make() {
    movies.push_back(new CVideoTexture);
    return movies.back();
  }
  CVideoTexture* open(const std::string& file, bool loop, bool half, std::int32_t lead = 0, std::uint32_t start = 0,
                      std::int32_t* result = nullptr) {
    CVideoTexture* m = make();
    const std::int32_t r = m->Open(file.c_str(), loop, half, lead, start);
    if (result) *result = r;
    // Lets the streams catch up before the test looks at the texture or the position. The movie is
    // returned even when Open fails; tests that care read `result`.
    platform::dshow::settleStreams();
    return m;
  }
  void advance(DWORD ms) {
    clock.advance(ms);
    // Needed after every step of the clock, or a test could read the texture before the frame due
    // at the new time has arrived.
    platform::dshow::settleStreams();
  }

  // The texture's top-left w x h pixels as B, G, R, A bytes.
  static std::vector<std::uint8_t> picture(CTextureRenderer* r, int w, int h) {
    std::vector<std::uint8_t> out;
    // The renderer's own lock is held around the texture lock, so that no frame is copied in
    // during the reading. The two are released in reverse order.
    r->Lock();
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(r->GetTexture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < h; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch;
      out.insert(out.end(), row, row + w * 4);
    }
    r->GetTexture()->UnlockRect(0);
    r->Unlock();
    return out;
  }
  // Frame i of ffmpeg's decode as the texture holds it: rows bottom-up, every `step`th
  // pixel of every `step`th row, opaque.
  static std::vector<std::uint8_t> expected(const std::vector<std::uint8_t>& frames, int i, int w, int h, int step) {
    // The reference frames are packed without row padding, unlike the frames in the graph: 320 x
    // 240 takes 230400 bytes.
    const std::size_t frameBytes = static_cast<std::size_t>(w) * h * 3;
    std::vector<std::uint8_t> out;
    for (int y = 0; y < h / step; ++y) {
      // The reference is top-down and the texture bottom-up, so texture row 0 is the picture's
      // last row. With h = 241 and step 2 the rows taken are 240, 238, down to 2, and row 0 is
      // left out.
      const int pictureRow = h - 1 - y * step;
      for (int x = 0; x < w / step; ++x) {
        const std::uint8_t* p = &frames[i * frameBytes + (static_cast<std::size_t>(pictureRow) * w + x * step) * 3];
        out.insert(out.end(), {p[0], p[1], p[2], 0xFF});
      }
    }
    return out;
  }

  dsound_test::ManualSoundOutput sound;
  // Starts away from zero, while the positions tests expect count from the movie's start: after
  // advance(999) a movie is at 999, not 20999.
  platform::VirtualClock clock{20000};
  std::vector<CVideoTexture*> movies;
};

// uMax and vMax are the part of the texture the picture fills: 320 / 512 = 0.625 and 240 / 256 =
// 0.9375. Halving both picture and texture leaves them the same.
TEST_F(VideoTextureTest, TextureSizesAndTheScreenRectangle) {
  ASSERT_TRUE(makeClip("small.mkv", 320, 240, 10, 1, ClipCodec::Yuv, false));
  ASSERT_TRUE(makeClip("large.mkv", 640, 480, 10, 1, ClipCodec::Yuv, false));
  struct Case {
    const char* file;
    bool half;
    std::uint32_t textureWidth, textureHeight;
    float uMax, vMax;
  };
  const Case cases[] = {
      {"small.mkv", false, 512, 256, 0.625f, 0.9375f},
      {"small.mkv", true, 256, 128, 0.625f, 0.9375f},
      {"large.mkv", true, 512, 256, 0.625f, 0.9375f},
  };
  for (const Case& c : cases) {
    CVideoTexture* movie = open(c.file, false, c.half);
    CTextureRenderer* r = movie->GetTextureRenderer();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->GetTexture(), nullptr);
    EXPECT_EQ(r->GetTextureWidth(), c.textureWidth);
    EXPECT_EQ(r->GetTextureHeight(), c.textureHeight);

    device()->clearRecords();
    DXInterface.ID3DDevice->BeginScene();
    movie->Draw(10, 20, 330, 260, 0.5f);
    DXInterface.ID3DDevice->EndScene();
    ASSERT_EQ(device()->draws().size(), 1u);
    const d3d8::RecordedDraw& draw = device()->draws().back();
    EXPECT_EQ(draw.call.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(draw.call.primitiveCount, 2u);
    EXPECT_EQ(draw.state.vertexShader, VIDEOTEXTURE_FVF);
    EXPECT_EQ(draw.state.textures[0], static_cast<IDirect3DBaseTexture8*>(r->GetTexture()));
    ASSERT_EQ(draw.state.streams[0].stride, sizeof(VideoTextureVertex));
    // The draw may start anywhere in its vertex buffer, so its first vertex has to be added to the
    // stream's start.
    const auto* v = reinterpret_cast<const VideoTextureVertex*>(draw.state.streams[0].data) + draw.call.startVertex;
    // Strip order is bottom left, top left, bottom right, top right. The texture's rows are
    // bottom-up, so v is 0 at the bottom edge and vMax at the top. Each edge is moved by -0.5
    // because Direct3D 8 puts pixel centres on whole coordinates, and an opacity of 0.5 becomes
    // alpha 0x7F (127.5 cut to 127) over white.
    const VideoTextureVertex want[4] = {
        {9.5f, 259.5f, 0, 0.999f, 0x7FFFFFFF, 0, 0},
        {9.5f, 19.5f, 0, 0.999f, 0x7FFFFFFF, 0, c.vMax},
        {329.5f, 259.5f, 0, 0.999f, 0x7FFFFFFF, c.uMax, 0},
        {329.5f, 19.5f, 0, 0.999f, 0x7FFFFFFF, c.uMax, c.vMax},
    };
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(v[i].x, want[i].x) << i;
      EXPECT_FLOAT_EQ(v[i].y, want[i].y) << i;
      EXPECT_EQ(v[i].z, 0.0f);
      EXPECT_FLOAT_EQ(v[i].rhw, 0.999f);
      EXPECT_EQ(v[i].colour, want[i].colour) << std::hex << v[i].colour;
      EXPECT_FLOAT_EQ(v[i].u, want[i].u) << i;
      EXPECT_FLOAT_EQ(v[i].v, want[i].v) << i;
    }
  }
}

TEST_F(VideoTextureTest, TheLosslessClipArrivesExactlyFrameByFrame) {
  ASSERT_TRUE(makeClip("clip.mkv", 320, 240, 10, 1, ClipCodec::Lossless, true));
  const std::vector<std::uint8_t> frames = referenceFrames("clip.mkv");
  // Ten frames a second for one second, three bytes a pixel.
  ASSERT_EQ(frames.size(), 10u * 320 * 240 * 3);
  CVideoTexture* movie = open("clip.mkv", false, false);
  CTextureRenderer* r = movie->GetTextureRenderer();
  EXPECT_EQ(movie->GetDuration(), 1000);
  for (int i : {0, 1, 4, 9}) {
    // Frames are 100 ms apart and the step is measured from the current position, so the clock
    // moves by 0, 100, 300 and 500 ms. The last stop, 900, is still before the end at 1000, so
    // Update stays true.
    advance(static_cast<DWORD>(i * 100 - movie->GetPosition()));
    ASSERT_EQ(picture(r, 320, 240), expected(frames, i, 320, 240, 1)) << "frame " << i;
    EXPECT_TRUE(movie->Update());
  }
}

TEST_F(VideoTextureTest, TheYuvClipIsCloseToFfmpegsOwnDecode) {
  ASSERT_TRUE(makeClip("clip.mkv", 320, 240, 10, 1, ClipCodec::Yuv, false));
  const std::vector<std::uint8_t> frames = referenceFrames("clip.mkv");
  ASSERT_EQ(frames.size(), 10u * 320 * 240 * 3);
  CVideoTexture* movie = open("clip.mkv", false, false);
  // 300 ms at ten frames a second is frame 3.
  advance(300);
  const std::vector<std::uint8_t> got = picture(movie->GetTextureRenderer(), 320, 240);
  const std::vector<std::uint8_t> want = expected(frames, 3, 320, 240, 1);
  ASSERT_EQ(got.size(), want.size());
  int worst = 0;
  double total = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const int d = std::abs(got[i] - want[i]);
    worst = std::max(worst, d);
    total += d;
  }
  // YUV has to be converted to RGB, and two converters may round differently, so small differences
  // are allowed. The mean also counts the alpha bytes, which add nothing when opaque, so it is a
  // little looser for colour than it looks.
  EXPECT_LE(worst, 8);
  EXPECT_LT(total / static_cast<double>(got.size()), 1.0);
}

TEST_F(VideoTextureTest, HalfSizePointSamplesTheBottomUpFrameEvenForOddSizes) {
  // Both sizes halve to 160 x 120 and so share a 256 x 128 texture. For 321 x 241 the odd column
  // and row must drop out without shifting the other samples.
  for (auto [w, h] : {std::pair<int, int>{320, 240}, {321, 241}}) {
    const std::string name = "clip" + std::to_string(w) + ".mkv";
    ASSERT_TRUE(makeClip(name, w, h, 10, 1, ClipCodec::Lossless, false));
    const std::vector<std::uint8_t> frames = referenceFrames(name);
    ASSERT_EQ(frames.size(), 10u * w * h * 3);
    CVideoTexture* movie = open(name, false, true);
    CTextureRenderer* r = movie->GetTextureRenderer();
    EXPECT_EQ(r->GetTextureWidth(), 256u);
    EXPECT_EQ(r->GetTextureHeight(), 128u);
    advance(200);
    EXPECT_EQ(picture(r, w / 2, h / 2), expected(frames, 2, w, h, 2)) << w << "x" << h;
  }
}

TEST_F(VideoTextureTest, AMovieEndsOnceButALoopNeverEnds) {
  ASSERT_TRUE(makeClip("clip.mkv", 64, 48, 10, 1, ClipCodec::Lossless, true));
  CVideoTexture* once = open("clip.mkv", false, false);
  CVideoTexture* loop = open("clip.mkv", true, false);
  // One millisecond before the end, both movies are still running.
  advance(999);
  EXPECT_TRUE(once->Update());
  EXPECT_TRUE(loop->Update());
  EXPECT_EQ(loop->GetPosition(), 999);
  advance(1);
  EXPECT_FALSE(once->Update());
  for (int round = 0; round < 5; ++round) {
    EXPECT_TRUE(loop->Update()) << round;  // takes the end and starts again
    // Update restarted the stream without going through advance(), so the streams have to settle
    // here before the position is read.
    platform::dshow::settleStreams();
    EXPECT_EQ(loop->GetPosition(), 0);
    advance(400);
    EXPECT_TRUE(loop->Update());
    EXPECT_EQ(loop->GetPosition(), 400);
    // 400 + 600 brings the loop to its end at 1000 again, ready for the Update that opens the next
    // round.
    advance(600);
  }
}

TEST_F(VideoTextureTest, LeadAndStartPosition) {
  ASSERT_TRUE(makeClip("long.mkv", 64, 48, 2, 30, ClipCodec::Yuv, false));
  std::int32_t result = 0;
  CVideoTexture* movie = open("long.mkv", false, false, 2000, 0, &result);
  // Open returns the duration less the lead: 30000 - 2000. The start position is not taken off, as
  // the second movie shows with 30000 from a start of 5000.
  EXPECT_EQ(result, 28000);
  EXPECT_EQ(movie->GetDuration(), 30000);
  CVideoTexture* later = open("long.mkv", false, false, 0, 5000, &result);
  EXPECT_EQ(result, 30000);
  EXPECT_EQ(later->GetPosition(), 5000);
  advance(250);
  EXPECT_EQ(later->GetPosition(), 5250);
}

TEST_F(VideoTextureTest, VolumeSpansTheFrontEndsRange) {
  ASSERT_TRUE(makeClip("clip.mkv", 64, 48, 10, 1, ClipCodec::Lossless, true));
  CVideoTexture* movie = open("clip.mkv", false, false);
  auto volume = [] {
    // 1 lies outside DirectSound's range of -10000 to 0, so having no live buffer cannot pass for
    // a volume. With a single movie open, the last buffer is the movie's.
    LONG v = 1;
    for (const auto& b : platform::dsound::liveBuffers()) v = b.volume;
    return v;
  };
  // Volumes are in hundredths of a decibel and follow about 1000 * log2(given / 32768), so each
  // halving costs some 10 dB. 3277 is a tenth of full volume: log2 is about -3.32, giving -3321.
  // For 1 the formula would give -15000, which is held at -10000; 0 has no logarithm and gets the
  // same floor, and values above 32768 count as full.
  const std::pair<std::int32_t, LONG> cases[] = {
      {32768, 0}, {16384, -999}, {328, -6642}, {3277, -3321}, {1, -10000}, {0, -10000}, {40000, 0},
  };
  for (auto [given, want] : cases) {
    movie->SetVolume(given);
    EXPECT_EQ(volume(), want) << given;
  }
}

TEST_F(VideoTextureTest, AnUndecodableFileGivesNoGraphAndCallsDoNothing) {
  dir.writeFile("data/movies/broken.wmv", std::string(4096, '\x5A'));
  testing_support::AssertCapture asserts;
  // Nothing opened yet: every call is a no-op.
  CVideoTexture* idle = make();
  EXPECT_FALSE(idle->Update());
  EXPECT_EQ(idle->GetPosition(), 0);
  idle->SetVolume(100);
  idle->Draw(0, 0, 10, 10, 1.0f);

  // Starts at a value Open would not return here. With no graph the duration counts as 0, so the
  // result is 0 - 500.
  std::int32_t result = 1;
  CVideoTexture* movie = open("data\\movies\\broken.wmv", false, false, 500, 0, &result);
  EXPECT_EQ(result, -500);
  EXPECT_TRUE(asserts.sawMessage("Failed to add source filter"));
  EXPECT_EQ(movie->GetTextureRenderer(), nullptr);
  EXPECT_FALSE(movie->Update());
  EXPECT_EQ(movie->GetPosition(), 0);
  movie->SetVolume(20000);
  device()->clearRecords();
  movie->Draw(0, 0, 640, 480, 1.0f);
  advance(1000);
  EXPECT_TRUE(device()->draws().empty());
}

TEST_F(VideoTextureTest, WithoutVideoOrDeviceTheRectangleHasNoPicture) {
  // Half a second of sound and no picture. The sox command must be installed, or the test stops
  // here.
  ASSERT_EQ(std::system("sox -n -r 44100 -c 1 -b 16 tune.wav synth 0.5 sine 440"), 0);
  CVideoTexture* movie = open("tune.wav", false, false);
  ASSERT_NE(movie->GetTextureRenderer(), nullptr);
  EXPECT_EQ(movie->GetTextureRenderer()->GetTexture(), nullptr);  // the video pin never connected
  EXPECT_EQ(movie->GetDuration(), 500);
  EXPECT_TRUE(movie->Update());
  device()->clearRecords();
  DXInterface.ID3DDevice->BeginScene();
  movie->Draw(0, 0, 64, 32, 1.0f);
  // Set between two equal calls, so the single draw counted below must be the first one. It is
  // cleared again before the scene ends.
  D3DCore.DeviceLost = 1;
  movie->Draw(0, 0, 64, 32, 1.0f);  // nothing while the device is lost
  D3DCore.DeviceLost = 0;
  DXInterface.ID3DDevice->EndScene();
  ASSERT_EQ(device()->draws().size(), 1u);
  const d3d8::RecordedDraw& draw = device()->draws().back();
  const auto* v = reinterpret_cast<const VideoTextureVertex*>(draw.state.streams[0].data) + draw.call.startVertex;
  // Vertex 3 is the corner that otherwise carries uMax and vMax; without a texture both are 0, but
  // the rectangle is still drawn.
  EXPECT_EQ(v[3].u, 0.0f);
  EXPECT_EQ(v[3].v, 0.0f);
  EXPECT_EQ(v[3].colour, 0xFFFFFFFFu);
  // Without video the end still comes, at the sound's length of 500 ms.
  advance(500);
  EXPECT_FALSE(movie->Update());
}

TEST_F(VideoTextureTest, ClosingReleasesGraphRendererAndTexture) {
  ASSERT_TRUE(makeClip("clip.mkv", 64, 48, 10, 1, ClipCodec::Lossless, true));
  CVideoTexture* movie = make();
  const long before = d3d8::liveObjectCount();  // the material's placeholder stays in the texture tables
  // Open is called directly because the count has to be taken between making the movie and opening
  // it.
  movie->Open("clip.mkv", true, false, 0, 0);
  advance(150);
  EXPECT_GT(d3d8::liveObjectCount(), before);
  // Closed at 150 ms, in the middle of a looping movie, so the streams are still running when the
  // graph is taken down.
  movie->Close();
  EXPECT_EQ(movie->GetTextureRenderer(), nullptr);
  EXPECT_EQ(d3d8::liveObjectCount(), before);
  // A looping movie otherwise keeps answering true; once closed it has nothing left to play.
  EXPECT_FALSE(movie->Update());
}

}  // namespace

}  // namespace video_texture_test
