/*
 * Checks the DirectSound back end on a headless device, from gain conversion through voices, 3D
 * settings and categories to shared samples and refused requests. The fixture starts a
 * CAudioManager, and tests act through it or directly on its back end, then read the outcome from
 * the views that liveBuffers() returns. Playback moves on when a test calls device.advance(),
 * while 3D settings are committed and finished effects reaped in manager.update(). The order of
 * play, advance and update therefore decides what a test sees.
 */
#include "Audio/AudioManager.h"
#include "Audio/GainToVolume.h"
#include "Audio/PCAudioResourceManager.h"
#include "HeadlessDevice.h"
#include "platform/com/ComObject.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>

namespace pc_back_end_test {

using audio_test::HeadlessDevice;
using platform::dsound::BufferView;
using platform::dsound::liveBuffers;
using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

// The volume is log10(gain) times 3321.928, truncated toward zero: 0.5 gives -999.99997 and so
// -999, not -1000. Gains above 1 and NaN come out as 0, full level; zero and negative gains come
// out as -10000.
TEST(GainToVolume, Table) {
  const struct {
    float gain;
    std::int32_t volume;
  } cases[] = {{1.0f, 0}, {0.5f, -999}, {0.0f, -10000}, {-1.0f, -10000}, {2.0f, 0},
               {std::numeric_limits<float>::quiet_NaN(), 0}, {0.25f, -1999}, {0.999f, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gain);
    EXPECT_EQ(gainToVolume(c.gain), c.volume);
  }
}

TEST(GainToVolume, MatchesTheNumpyReference) {
  // Gains spread over (0, 1) by a fixed generator, as float32; numpy computes the same formula.
  std::vector<float> gains;
  std::uint32_t state = 12345;
  for (int i = 0; i < 2000; ++i) {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits divided by 2^24 fit a float exactly, so the gain stays below 1 with no
    // rounding up.
    const float g = static_cast<float>(state >> 8) / 16777216.0f;
    // For even i a g near 0.1 becomes about 1e-5, a volume near -16609. The numpy formula has no
    // floor at -10000, so gainToVolume must not apply one to small positive gains either;
    // TinyGainsAreSilentRatherThanRefused checks the limit at the buffer.
    gains.push_back(i % 2 ? g : g * g * g * 0.01f);  // some tiny gains too
  }
  ScratchDir scratch;
  {
    std::FILE* f = std::fopen("gains.txt", "w");
    // Nine significant digits bring a float32 back unchanged, so numpy starts from the same gains.
    for (float g : gains) std::fprintf(f, "%.9g\n", static_cast<double>(g));
    std::fclose(f);
  }
  const std::string out = audio_test::run(
      "/usr/bin/python3 -c \"import numpy as np; g=np.loadtxt('gains.txt',dtype=np.float32); "
      "v=np.trunc(np.log10(g.astype(np.float64))*np.float64(np.float32(3321.928))).astype(np.int64); "
      "print('\\n'.join(map(str,v)))\"");
  std::istringstream lines(out);
  std::size_t mismatches = 0, compared = 0;
  for (float g : gains) {
    long expected = 0;
    // Missing or short output ends the loop early. The count is asserted before the mismatches, or
    // a run without numpy would pass with nothing compared.
    if (!(lines >> expected)) break;
    ++compared;
    if (gainToVolume(g) != expected) ++mismatches;
  }
  ASSERT_EQ(compared, gains.size()) << "numpy reference not available";
  EXPECT_EQ(mismatches, 0u);
}

class PCBackEndTest : public testing::Test {
 protected:
  ScratchDir scratch;
  // Declared before the manager, so the manager is destroyed while the headless output still
  // exists.
  HeadlessDevice device;
  CAudioManager manager;
  CPCAudioResourceManager* backEnd = nullptr;

  void SetUp() override {
    ASSERT_TRUE(manager.init());
    // Gives null if the manager chose another back end, such as the silent one, and the assertion
    // then stops the test.
    backEnd = dynamic_cast<CPCAudioResourceManager*>(manager.m_pResourceManager);
    ASSERT_NE(backEnd, nullptr);
  }
  // A mono 16-bit 44100 Hz file of frames samples of a constant level.
  void tone(const char* name, std::size_t frames, int channels = 1) {
    // The samples are interleaved: 100 frames of 2 channels make 200 samples, or 400 bytes.
    audio_test::writeWav(name, channels, 44100, 16,
                         audio_test::pcm16(std::vector<std::int16_t>(frames * static_cast<std::size_t>(channels), 8000)));
  }
  // The playing duplicates of the data last loaded.
  static std::vector<BufferView> duplicatesOf(const platform::dsound::SoundData* data) {
    std::vector<BufferView> out;
    // Relies on liveBuffers() listing buffers in creation order, so the first view with this data
    // is the loaded sample and later ones are the copies made by play.
    bool first = true;
    for (const BufferView& v : liveBuffers()) {
      if (v.data != data) continue;
      if (first) {
        first = false;  // the static buffer the sample was loaded into
        continue;
      }
      out.push_back(v);
    }
    return out;
  }
  // Takes the data of the newest live buffer, so it needs at least one and is best called right
  // after a load.
  static const platform::dsound::SoundData* lastLoaded() { return liveBuffers().back().data; }
};

TEST_F(PCBackEndTest, FrequencyIsTheSampleRateTimesTheRatioWithinTheDeviceLimits) {
  tone("a.wav", 100);
  const AudioFileHandle h = backEnd->loadSample2D("a.wav", 1);
  const auto* data = lastLoaded();
  // The product is truncated and kept within 100 to 100000 Hz: 44100 x 2.2675 = 99996.75 gives
  // 99996, 0.001 gives 44.1 and is raised to 100, and 10 gives 441000 and is lowered to 100000.
  const struct {
    float ratio;
    DWORD frequency;
  } cases[] = {{1.0f, 44100}, {0.5f, 22050}, {0.001f, 100}, {10.0f, 100000}, {2.2675f, 99996}, {0.0f, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ratio);
    const std::int32_t id = backEnd->play(h, 1.0f, c.ratio, true, 1, 1e9f, -1, 0, 0);
    EXPECT_EQ(duplicatesOf(data).back().frequency, c.frequency);
    // Ratio 1 must give 44100 again even after a clamped start, so the ratio applies to the
    // sample's own rate and not to the buffer's current frequency.
    backEnd->setEffectFrequency(id, 1.0f);
    EXPECT_EQ(duplicatesOf(data).back().frequency, 44100u);
    backEnd->stopEffect(id, 0);
  }
}

TEST_F(PCBackEndTest, PositionsReachDirectSoundWithYNegatedAtTheNextUpdate) {
  tone("m.wav", 100);
  const AudioFileHandle h = manager.loadSample3D("m.wav", 1);
  const auto* data = lastLoaded();
  const std::int32_t id = manager.playEffect(h, 0, true, 1.0f, 1.0f, 1.0f, 2.0f, 3.0f, 500.0f, 9000.0f, -1, 0, 0);
  backEnd->setListenerPosition(4.0f, 5.0f, 6.0f);
  backEnd->setListenerOrientation(1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  const std::uint64_t commits = platform::dsound::commitCount();
  BufferView before = duplicatesOf(data).back();
  EXPECT_EQ(before.spatial.position.x, 0.0f);  // deferred until the update
  EXPECT_EQ(before.listener.position.y, 0.0f);

  manager.update();
  // A single commit carries the effect's position and distances together with the listener's
  // settings.
  EXPECT_EQ(platform::dsound::commitCount(), commits + 1);
  const BufferView after = duplicatesOf(data).back();
  EXPECT_EQ(after.spatial.position.x, 1.0f);
  EXPECT_EQ(after.spatial.position.y, -2.0f);
  EXPECT_EQ(after.spatial.position.z, 3.0f);
  EXPECT_EQ(after.spatial.minDistance, 500.0f);
  EXPECT_EQ(after.spatial.maxDistance, 9000.0f);
  EXPECT_EQ(after.listener.position.y, -5.0f);
  EXPECT_EQ(after.listener.front.y, -2.0f);
  EXPECT_EQ(after.listener.top.z, 1.0f);
  EXPECT_EQ(backEnd->getListenerPosition().y, 5.0f);  // the caller's value is kept

  manager.setEffectPosition(id, 7.0f, 8.0f, 9.0f);
  manager.update();
  EXPECT_EQ(platform::dsound::commitCount(), commits + 2);
  // Moving an effect that already plays takes the same path: y is negated and waits for the next
  // update's commit.
  EXPECT_EQ(duplicatesOf(data).back().spatial.position.y, -8.0f);
}

TEST_F(PCBackEndTest, ThirtyTwoVoicesAreFreedOnlyByTheUpdateThatReapsThem) {
  tone("short.wav", 100);
  const AudioFileHandle h = manager.loadSample("short.wav", 1);
  std::vector<std::int32_t> ids;
  // One-shots fill all 32 voices, so the next play has to return -1.
  for (int i = 0; i < 32; ++i) ids.push_back(manager.playEffect(h, 0, false, 1.0f, 1.0f, 0, 0, 0, -1, 0, -1, 0, 0));
  EXPECT_EQ(backEnd->maxVoices(), 32);
  EXPECT_EQ(backEnd->freeVoices(), 0);
  EXPECT_EQ(manager.playEffect(h, 0, false, 1.0f, 1.0f, 0, 0, 0, -1, 0, -1, 0, 0), -1);  // nothing 3D to steal
  // 200 frames outlast the 100-frame file, yet the ended effects keep their voices and count as
  // unfinished until an update.
  device.advance(200);
  EXPECT_EQ(backEnd->freeVoices(), 0);
  EXPECT_FALSE(manager.isEffectFinished(ids.front()));
  manager.update();
  EXPECT_EQ(backEnd->freeVoices(), 32);
  for (std::int32_t id : ids) EXPECT_TRUE(manager.isEffectFinished(id));

  // A stream holds a voice until it is reaped.
  const std::int32_t stream = manager.openStream("missing.wav", false, 1.0f, 0);
  // Holds even if the stream's thread has already failed, because no update has run since the
  // stream was opened.
  EXPECT_EQ(backEnd->freeVoices(), 31);
  // Its thread fails to open the file; the next update reaps it.
  EXPECT_TRUE(audio_test::waitUntil([&] {
    // The update belongs inside the polled condition: without it the stream would never be reaped
    // and the wait would time out.
    manager.update();
    return manager.isStreamFinished(stream);
  }));
  EXPECT_EQ(backEnd->freeVoices(), 32);
}

TEST_F(PCBackEndTest, PausedEffectsOutliveUpdatesAndResumeAsTheyPlayed) {
  tone("p.wav", 100);
  const AudioFileHandle h = manager.loadSample("p.wav", 1);
  const auto* data = lastLoaded();
  const std::int32_t looping = manager.playEffect(h, 0, true, 1.0f, 1.0f, 0, 0, 0, -1, 0, -1, 0, 0);
  const std::int32_t once = manager.playEffect(h, 0, false, 1.0f, 1.0f, 0, 0, 0, -1, 0, -1, 0, 0);
  manager.pauseCategoryEffects(1);
  // Five times the file's length: the one-shot would have ended here had it not been paused.
  device.advance(500);
  // A paused buffer is not playing either, so the update must tell it from a finished one and keep
  // the effect.
  manager.update();
  EXPECT_FALSE(manager.isEffectFinished(looping));
  EXPECT_FALSE(manager.isEffectFinished(once));
  for (const BufferView& v : duplicatesOf(data)) EXPECT_FALSE(v.playing);

  manager.resumeCategoryEffects(1);
  const auto views = duplicatesOf(data);
  ASSERT_EQ(views.size(), 2u);
  // Views come in play order, the looping effect first. Resuming has to restore each effect's own
  // loop mode, or the one-shot would never end below.
  EXPECT_TRUE(views[0].playing && views[0].looping);
  EXPECT_TRUE(views[1].playing && !views[1].looping);
  device.advance(500);
  manager.update();
  EXPECT_FALSE(manager.isEffectFinished(looping));
  EXPECT_TRUE(manager.isEffectFinished(once));
}

TEST_F(PCBackEndTest, CategoryGainSilencesPlayingAndLaterEffects) {
  tone("c.wav", 4000);
  const AudioFileHandle game = manager.loadSample("c.wav", 1);
  const AudioFileHandle menu = manager.loadSample("c.wav", 0);
  manager.playEffect(game, 0, true, 1.0f, 1.0f, 0, 0, 0, -1, 0, -1, 0, 0);
  manager.setCategoryVolume(1, 0.0f);
  manager.playEffect(game, 0, true, 1.0f, 1.0f, 0, 0, 0, -1, 0, -1, 0, 0);
  // Advances only after the gain change, so the first effect was never mixed at full level and
  // every recorded sample must be zero.
  device.advance(100);
  for (float s : device.channel(0)) ASSERT_EQ(s, 0.0f);

  manager.playEffect(menu, 0, true, 0.5f, 1.0f, 0, 0, 0, -1, 0, -1, 0, 0);
  std::vector<LONG> volumes;
  for (const BufferView& v : liveBuffers()) {
    // The playing check leaves out the static buffers. Both handles share one sound data, so the
    // effects of both categories are collected, in play order.
    if (v.playing && v.data == lastLoaded()) volumes.push_back(v.volume);
  }
  // The two category 1 effects are silent, including the one started after the change; the menu
  // effect has only its own gain of 0.5.
  EXPECT_EQ(volumes, (std::vector<LONG>{-10000, -10000, -999}));
  manager.setCategoryVolume(1, 0.5f);  // the category gain times each effect's own gain
  volumes.clear();
  for (const BufferView& v : liveBuffers()) {
    if (v.playing && v.data == lastLoaded()) volumes.push_back(v.volume);
  }
  // Category 1 effects now play at 1.0 x 0.5. The menu effect stays at -999 through its own gain,
  // its category being untouched.
  EXPECT_EQ(volumes, (std::vector<LONG>{-999, -999, -999}));
}

TEST_F(PCBackEndTest, StereoFilesAsThreeDimensionalSamples) {
  tone("stereo.wav", 100, 2);
  AssertCapture asserts;
  const AudioFileHandle loaded = backEnd->loadSample3D("stereo.wav", 1);
  EXPECT_NE(loaded, 0u);  // reported, and loaded all the same
  EXPECT_TRUE(asserts.sawMessage("Stereo sample loaded as 3D (should be mono): stereo.wav"));
  const AudioFileHandle flat = backEnd->loadSample2D("stereo.wav", 1);
  // Deriving is stricter than loading: a stereo sample loaded as 3D is reported but usable, while
  // a 3D handle derived from a flat stereo sample is refused with 0.
  EXPECT_EQ(backEnd->deriveSample(flat, true, 1), 0u);
  EXPECT_TRUE(asserts.sawMessage("Tried to acquire a 3D handle for a stereo sample"));
  EXPECT_NE(backEnd->play(loaded, 1.0f, 1.0f, false, 1, 100, -1, 0, 0), -1);
}

TEST_F(PCBackEndTest, SharedSoundDataCountsOnceInSampleMemory) {
  tone("s.wav", 500);
  const AudioFileHandle a = backEnd->loadSample2D("s.wav", 1);
  const AudioFileHandle b = backEnd->deriveSample(a, true, 2);
  // 500 mono 16-bit frames take 1000 bytes, counted once for the two handles.
  EXPECT_EQ(backEnd->sampleMemory(ALL_AUDIO_CATEGORIES), 1000u);
  // Two handles share the 1000 bytes, so category 2 is charged half.
  EXPECT_EQ(backEnd->sampleMemory(2), 500u);
  backEnd->releaseSample(a);
  // The derived handle keeps the data alive after the original is released; only the second
  // release brings the total to 0.
  EXPECT_EQ(backEnd->sampleMemory(ALL_AUDIO_CATEGORIES), 1000u);
  backEnd->releaseSample(b);
  EXPECT_EQ(backEnd->sampleMemory(ALL_AUDIO_CATEGORIES), 0u);
}

TEST_F(PCBackEndTest, HandlesDerivedInTheOtherDimensionPlayInTheirOwn) {
  tone("d.wav", 100);
  const std::size_t before = liveBuffers().size();
  for (const bool firstIn3D : {false, true}) {
    SCOPED_TRACE(firstIn3D);
    AssertCapture asserts;
    const AudioFileHandle first = firstIn3D ? backEnd->loadSample3D("d.wav", 1) : backEnd->loadSample2D("d.wav", 1);
    const AudioFileHandle other = backEnd->deriveSample(first, !firstIn3D, 1);
    const AudioFileHandle again = backEnd->deriveSample(first, !firstIn3D, 2);  // one buffer per dimension
    ASSERT_NE(other, 0u);
    // Three handles but two buffers: other and again are in the same dimension and share one.
    EXPECT_EQ(liveBuffers().size(), before + 2);
    for (const AudioFileHandle h : {first, other, again}) {
      // The first handle has the dimension it was loaded in and the other two the opposite. With
      // firstIn3D false, first gives true == false, so 2D, and the others give false == false, so
      // 3D.
      const bool is3D = (h == first) == firstIn3D;
      ASSERT_NE(backEnd->play(h, 1.0f, 1.0f, false, 1, 100, -1, 0, 0), -1) << h;
      // The newest buffer is the copy that play just made, and it must match the handle's
      // dimension.
      EXPECT_EQ(liveBuffers().back().is3D, is3D) << h;
    }
    EXPECT_EQ(asserts.count(), 0u);
    backEnd->releaseSample(first);
    backEnd->releaseSample(other);
    EXPECT_GT(liveBuffers().size(), before);  // still held by the last handle
    backEnd->releaseSample(again);
    // No update runs in between, so releasing the last handle must itself remove the copies still
    // playing.
    EXPECT_EQ(liveBuffers().size(), before);
  }
}

TEST_F(PCBackEndTest, RefusedRequestsLeaveNothingBehind) {
  tone("m.wav", 100);
  const AudioFileHandle h = backEnd->loadSample3D("m.wav", 1);
  // Counted after the load, so the sample's own buffer and objects are part of the baseline.
  const std::size_t buffers = liveBuffers().size();
  const long objects = platform::com::liveObjectCount();
  AssertCapture asserts;

  platform::dsound::failNext3DQueries(1);
  EXPECT_EQ(backEnd->play(h, 1.0f, 1.0f, false, 1, 100, -1, 0, 0), -1);
  EXPECT_TRUE(asserts.sawMessage("Failed to query 3d buffer for m.wav"));
  // A play that fails at the 3D query must give back its buffer, its COM objects and its voice.
  EXPECT_EQ(liveBuffers().size(), buffers);
  EXPECT_EQ(platform::com::liveObjectCount(), objects);
  EXPECT_EQ(backEnd->freeVoices(), 32);

  backEnd->setCategoryVolume(16, 0.0f);  // beyond the 16 gains: reported, ignored
  EXPECT_EQ(asserts.count(), 2u);
  const std::int32_t id = backEnd->play(h, 1.0f, 1.0f, false, 1, 100, -1, 0, 0);
  EXPECT_NE(id, -1);
  // Full volume shows that the gain of 0 given for category 16 did not reach a category in use.
  EXPECT_EQ(liveBuffers().back().volume, 0);

  const std::string longName(300, 'x');
  EXPECT_EQ(manager.openStream((longName + ".ogg").c_str(), false, 1.0f, 0), -1);
  EXPECT_EQ(manager.openStream((longName + ".wav").c_str(), false, 1.0f, 0), -1);
  // One report for each refused name takes the count from 2 to 4.
  EXPECT_EQ(asserts.count(), 4u);
  // The effect played above still holds its voice; the two refused streams took none.
  EXPECT_EQ(backEnd->freeVoices(), 31);
}

TEST(PCBackEndFallback, AManagerWhoseDeviceCannotBeCreatedRunsSilently) {
  HeadlessDevice device;
  // Fails one creation only: the first manager uses it up during init() and falls back to the
  // silent back end, with its single voice, so the second manager gets a real device.
  platform::dsound::failNextCreates(1);
  CAudioManager manager;
  ASSERT_TRUE(manager.init());
  EXPECT_FALSE(manager.m_pResourceManager->hasDevice());
  EXPECT_EQ(manager.m_pResourceManager->maxVoices(), 1);

  CAudioManager second;  // the next device opens
  ASSERT_TRUE(second.init());
  EXPECT_TRUE(second.m_pResourceManager->hasDevice());
}

}  // namespace

namespace {

// Gains too small for a volume of -10000 or more still play silently, not at full volume.
TEST_F(PCBackEndTest, TinyGainsAreSilentRatherThanRefused) {
  tone("t.wav", 100);
  const AudioFileHandle h = backEnd->loadSample2D("t.wav", 1);
  AssertCapture asserts;
  // log10(1e-6) x 3321.928 is about -19931, below the lowest volume, so the buffer has to receive
  // -10000.
  const std::int32_t id = backEnd->play(h, 1e-6f, 1.0f, true, 1, 1e9f, -1, 0, 0);
  EXPECT_EQ(liveBuffers().back().volume, -10000);
  // Returning to full volume shows that the silent effect was really created and can still be
  // changed.
  backEnd->setEffectVolume(id, 1.0f);
  EXPECT_EQ(liveBuffers().back().volume, 0);
  // The category gain multiplies the effect's gain of 1.0, so the product is just as tiny and must
  // meet the same limit.
  backEnd->setCategoryVolume(1, 1e-7f);
  EXPECT_EQ(liveBuffers().back().volume, -10000);
  // No assertion fired, so none of the tiny gains was reported as an error.
  EXPECT_EQ(asserts.count(), 0u);
}

}  // namespace

}  // namespace pc_back_end_test
