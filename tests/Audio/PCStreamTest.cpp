#include "Audio/AudioManager.h"
#include "Audio/PCAudioResourceManager.h"
#include "HeadlessDevice.h"
#include "platform/dsound/Mixer.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>

namespace pc_stream_test {

using audio_test::HeadlessDevice;
using audio_test::waitUntil;
using platform::dsound::BufferView;
using platform::dsound::liveBuffers;
using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

constexpr std::size_t BLOCK = 8192;

// Distinct, non-silent bytes: byte i of the data is 1 + i % 251.
std::vector<std::uint8_t> pattern(std::size_t bytes) {
  std::vector<std::uint8_t> out(bytes);
  for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(1 + i % 251);
  return out;
}

class StreamTest : public testing::Test {
 protected:
  ScratchDir scratch;
  HeadlessDevice device;
  CAudioManager manager;

  void SetUp() override { ASSERT_TRUE(manager.init()); }

  // A 16-bit mono WAVE file of the given bytes, opened as a stream at full gain.
  std::int32_t openWav(const char* name, const std::vector<std::uint8_t>& data, bool loop) {
    audio_test::writeWav(name, 1, 44100, 16, data);
    return manager.openStream(name, loop, 1.0f, 0);
  }
  // The last live buffer that plays and matches, once a stream's thread has started one.
  static const platform::dsound::SoundData* playingBuffer(const std::function<bool(const BufferView&)>& matches) {
    const platform::dsound::SoundData* found = nullptr;
    waitUntil([&] {
      for (const BufferView& v : liveBuffers()) {
        if (v.playing && matches(v)) found = v.data;
      }
      return found != nullptr;
    });
    return found;
  }
  static bool isPlaying(const platform::dsound::SoundData* data) {
    for (const BufferView& v : liveBuffers()) {
      if (v.data == data) return v.playing;
    }
    return false;
  }
  // The stream's ring buffer (24576 bytes) once its thread has started playing it.
  static const platform::dsound::SoundData* ring() {
    return playingBuffer([](const BufferView& v) { return v.data->bytes.size() == 3 * BLOCK; });
  }
  // Read under the mixer's lock, which the stream's Unlock also takes: call it only once
  // the stream has unlocked what it filled (unlocksOf), never while it fills.
  static bool ringHolds(const platform::dsound::SoundData* data, std::size_t offset, const std::uint8_t* bytes,
                        std::size_t n) {
    std::lock_guard<std::mutex> guard(platform::dsound::Mixer::instance().lock());
    return std::memcmp(data->bytes.data() + offset, bytes, n) == 0;
  }
  static std::uint64_t unlocksOf(const platform::dsound::SoundData* data) {
    for (const BufferView& v : liveBuffers()) {
      if (v.data == data) return v.unlocks;
    }
    return 0;
  }
  bool finishedAfterUpdate(std::int32_t id) {
    manager.update();
    return manager.isStreamFinished(id);
  }
};

TEST_F(StreamTest, ANonLoopingStreamEndsWhenThePlayCursorPassesTheEndOfItsData) {
  const auto data = pattern(10000);
  const std::int32_t id = openWav("ten.wav", data, false);  // 2 bytes a frame, one buffer frame per output frame
  ASSERT_EQ(id, 0);
  const auto* buffer = ring();
  ASSERT_NE(buffer, nullptr);
  EXPECT_TRUE(ringHolds(buffer, 0, data.data(), BLOCK));
  EXPECT_TRUE(ringHolds(buffer, BLOCK, data.data() + BLOCK, 1808));
  const std::vector<std::uint8_t> silence(BLOCK - 1808, 0);
  EXPECT_TRUE(ringHolds(buffer, BLOCK + 1808, silence.data(), silence.size()));

  device.advance(4999);  // cursor at byte 9998
  EXPECT_FALSE(finishedAfterUpdate(id));
  device.advance(1);  // cursor at 10000, still in block 1
  EXPECT_TRUE(finishedAfterUpdate(id));
}

TEST_F(StreamTest, TheRingIsRefilledAsNotificationsComeAndPlaysTheFileThrough) {
  const auto data = pattern(60000);
  const std::int32_t id = openWav("long.wav", data, false);
  const auto* buffer = ring();
  ASSERT_NE(buffer, nullptr);
  std::size_t played = 0;
  while (played < data.size() / 2) {
    const std::uint64_t unlocked = unlocksOf(buffer);
    device.advance(1024);
    played += 1024;
    // Entering block k frees the block behind it; the thread refills it with the next data.
    const std::size_t block = (played * 2 / BLOCK) % 3;
    const std::size_t nextData = (played * 2 / BLOCK + 2) * BLOCK;
    if (played * 2 % BLOCK == 0 && nextData < data.size()) {
      const std::size_t target = ((block + 2) % 3) * BLOCK;
      const std::size_t n = std::min(BLOCK, data.size() - nextData);
      ASSERT_TRUE(waitUntil([&] { return unlocksOf(buffer) > unlocked; })) << played;
      EXPECT_TRUE(ringHolds(buffer, target, data.data() + nextData, n)) << played;
    }
  }
  // Mono output on both channels, the file's samples exactly.
  const auto left = device.channel(0);
  for (std::size_t i = 0; i < data.size() / 2; ++i) {
    const auto sample = static_cast<std::int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    ASSERT_EQ(left[i], sample / 32768.0f) << i;
  }
  EXPECT_TRUE(finishedAfterUpdate(id));
}

TEST_F(StreamTest, ALoopingStreamShorterThanABlockRepeatsWithinEachBlock) {
  const auto data = pattern(3000);
  const std::int32_t id = openWav("loop.wav", data, true);
  const auto* buffer = ring();
  ASSERT_NE(buffer, nullptr);
  for (std::size_t at = 0; at < 2 * BLOCK; at += data.size()) {
    const std::size_t n = std::min(data.size(), 2 * BLOCK - at);
    EXPECT_TRUE(ringHolds(buffer, at, data.data(), n)) << at;
  }
  // A whole lap, a block at a time: the mixer never reads a block while the thread refills it.
  for (int block = 0; block < 3; ++block) {
    const std::uint64_t unlocked = unlocksOf(buffer);
    device.advance(BLOCK / 2);  // 16-bit mono: a block of frames
    ASSERT_TRUE(waitUntil([&] { return unlocksOf(buffer) > unlocked; })) << block;
  }
  EXPECT_FALSE(finishedAfterUpdate(id));
}

TEST_F(StreamTest, StreamsThatCannotPlayAreFinishedAtTheFirstUpdate) {
  audio_test::writeWav("empty.wav", 1, 44100, 16, {});
  const struct {
    const char* name;
    const char* file;
    bool loop;
    int failedLocks;
    const char* message;  // raised on the stream's thread, if any
  } cases[] = {
      {"missing file", "missing.wav", false, 0, "Failed to open streaming wav: missing.wav"},
      {"buffer lost three times", "empty.wav", false, 3, "Failed to lock stream buffer"},
      {"looping with empty data", "empty.wav", true, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AssertCapture asserts;
    platform::dsound::failNextLocks(c.failedLocks);
    const std::int32_t id = manager.openStream(c.file, c.loop, 1.0f, 0);
    ASSERT_NE(id, -1);
    if (c.message) {
      // The failure comes on the stream's thread; the first update after it reaps the stream.
      EXPECT_TRUE(waitUntil([&] { return finishedAfterUpdate(id); }));
      EXPECT_TRUE(asserts.sawMessage(c.message));
    } else {
      ASSERT_NE(ring(), nullptr);
      device.advance(1);
      EXPECT_TRUE(finishedAfterUpdate(id));
    }
    EXPECT_EQ(manager.m_pResourceManager->freeVoices(), 32);
  }
}

TEST_F(StreamTest, ALostBufferIsRestoredAndLockedAgain) {
  platform::dsound::failNextLocks(2);
  const std::int32_t id = openWav("ten.wav", pattern(10000), false);
  ASSERT_NE(ring(), nullptr);
  EXPECT_FALSE(finishedAfterUpdate(id));
}

TEST_F(StreamTest, PauseAndResumeAreNoOpsWhenRepeated) {
  const std::int32_t id = openWav("ten.wav", pattern(10000), false);
  const auto* buffer = ring();
  ASSERT_NE(buffer, nullptr);
  auto playing = [&] { return isPlaying(buffer); };
  manager.resumeStream(id);  // playing already
  EXPECT_TRUE(playing());
  manager.pauseStream(id);
  manager.pauseStream(id);
  EXPECT_FALSE(playing());
  device.advance(6000);
  EXPECT_FALSE(finishedAfterUpdate(id));  // a paused stream is kept
  manager.resumeStream(id);
  EXPECT_TRUE(playing());
  device.advance(6000);
  EXPECT_TRUE(finishedAfterUpdate(id));
}

// A compressed clip decoded by the graph: a non-looping one ends within a block of its
// length; a looping one goes back to its start.
class OggStreamTest : public StreamTest {
 protected:
  double seconds = 0;
  void SetUp() override {
    StreamTest::SetUp();
    ASSERT_EQ(std::system("ffmpeg -v quiet -y -f lavfi -i sine=frequency=440:duration=0.4 -c:a libvorbis clip.ogg"), 0);
    seconds = std::atof(audio_test::run("ffprobe -v quiet -show_entries format=duration -of csv=p=0 clip.ogg").c_str());
    ASSERT_GT(seconds, 0.3);
  }
  static const platform::dsound::SoundData* graphBuffer() {
    return playingBuffer(
        [](const BufferView& v) { return v.data->format.nChannels == 2 && v.data->bytes.size() != 44100 * 4; });
  }
};

TEST_F(OggStreamTest, ANonLoopingClipFinishesAfterItsDuration) {
  const std::int32_t id = manager.openStream("clip.ogg", false, 1.0f, 0);
  ASSERT_NE(graphBuffer(), nullptr);
  const auto frames = static_cast<std::size_t>(seconds * 44100);
  std::size_t played = 0;
  while (played + BLOCK / 2 < frames) {
    device.advance(BLOCK / 2);
    played += BLOCK / 2;
    ASSERT_FALSE(finishedAfterUpdate(id)) << played;
  }
  device.advance(BLOCK / 2);
  EXPECT_TRUE(waitUntil([&] { return finishedAfterUpdate(id); }));
}

TEST_F(OggStreamTest, ALoopingClipSeeksBackToItsStart) {
  const std::int32_t id = manager.openStream("clip.ogg", true, 1.0f, 0);
  const auto* buffer = graphBuffer();
  ASSERT_NE(buffer, nullptr);
  device.advance(static_cast<std::size_t>(seconds * 44100) + 4096);
  EXPECT_TRUE(waitUntil([&] { return isPlaying(buffer); }));
  EXPECT_FALSE(finishedAfterUpdate(id));
  device.advance(1000);
  EXPECT_GT(device.channel(0).size(), 0u);
  manager.closeStream(id);
  EXPECT_TRUE(manager.isStreamFinished(id));
}

}  // namespace

}  // namespace pc_stream_test
