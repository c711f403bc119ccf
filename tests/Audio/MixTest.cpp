// What reaches the output, measured on sine files made by sox.
#include "Audio/AudioManager.h"
#include "Audio/PCAudioResourceManager.h"
#include "HeadlessDevice.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace mix_test {

using audio_test::HeadlessDevice;
using testing_support::ScratchDir;

namespace {

constexpr std::size_t FRAMES = 22050;  // half a second

double rms(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / static_cast<double>(s.size()));
}

double decibels(double ratio) { return 20.0 * std::log10(ratio); }

// Magnitude of one frequency in the signal (a single DFT bin).
double magnitudeAt(const std::vector<float>& s, double hz) {
  double re = 0, im = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double phase = 2.0 * M_PI * hz * static_cast<double>(i) / 44100.0;
    re += s[i] * std::cos(phase);
    im += s[i] * std::sin(phase);
  }
  return std::hypot(re, im) / static_cast<double>(s.size());
}

class MixTest : public testing::Test {
 protected:
  ScratchDir scratch;
  HeadlessDevice device;
  CAudioManager manager;
  CAudioResourceManager* backEnd = nullptr;

  void SetUp() override {
    ASSERT_EQ(std::system("sox -n -r 44100 -c 1 -b 16 sine.wav synth 1 sine 440 vol 0.4"), 0);
    ASSERT_TRUE(manager.init());
    backEnd = manager.m_pResourceManager;
    backEnd->setListenerOrientation(1, 0, 0, 0, 0, 1);
  }
  // The left channel of FRAMES frames of one or more effects started together.
  std::vector<float> mix(const std::function<void()>& start) {
    device.output().clearRecording();
    start();
    manager.update();  // commits 3D settings
    device.advance(FRAMES);
    manager.freeAllResources();
    return device.channel(0);
  }
  std::int32_t play(AudioFileHandle h, float gain, float ratio) {
    return backEnd->play(h, gain, ratio, true, 1.0f, 1e9f, -1, 0, 0);
  }
};

// A gain becomes about 1000 x log2(gain) hundredths of a decibel: half the gain is 10 dB down.
TEST_F(MixTest, GainHalfIsTenDecibelsDown) {
  const AudioFileHandle h = backEnd->loadSample2D("sine.wav", 1);
  const double full = rms(mix([&] { play(h, 1.0f, 1.0f); }));
  ASSERT_TRUE(manager.init());
  const AudioFileHandle h2 = manager.m_pResourceManager->loadSample2D("sine.wav", 1);
  backEnd = manager.m_pResourceManager;
  const double half = rms(mix([&] { play(h2, 0.5f, 1.0f); }));
  EXPECT_NEAR(full, 0.4 / std::sqrt(2.0), 0.01);
  EXPECT_NEAR(decibels(half / full), -9.99, 0.02);
}

TEST_F(MixTest, FrequencyRatioHalfHalvesThePitch) {
  const AudioFileHandle h = backEnd->loadSample2D("sine.wav", 1);
  const auto out = mix([&] { play(h, 1.0f, 0.5f); });
  const double at220 = magnitudeAt(out, 220), at440 = magnitudeAt(out, 440);
  EXPECT_GT(at220, 0.15);
  EXPECT_LT(at440, at220 / 50);
}

TEST_F(MixTest, TwoVoicesSum) {
  const AudioFileHandle h = backEnd->loadSample2D("sine.wav", 1);
  const auto one = mix([&] { play(h, 0.5f, 1.0f); });
  ASSERT_TRUE(manager.init());
  backEnd = manager.m_pResourceManager;
  const AudioFileHandle h2 = backEnd->loadSample2D("sine.wav", 1);
  const auto two = mix([&] {
    play(h2, 0.5f, 1.0f);
    play(h2, 0.5f, 1.0f);
  });
  ASSERT_EQ(one.size(), two.size());
  for (std::size_t i = 0; i < one.size(); ++i) ASSERT_NEAR(two[i], 2 * one[i], 2.0 / 32768) << i;
}

TEST_F(MixTest, TwiceTheMinimumDistanceIsSixDecibelsDown) {
  auto at = [&](float distance) {
    EXPECT_TRUE(manager.init());
    backEnd = manager.m_pResourceManager;
    backEnd->setListenerOrientation(1, 0, 0, 0, 0, 1);
    const AudioFileHandle h = backEnd->loadSample3D("sine.wav", 1);
    const auto left = mix([&] {
      const std::int32_t id = backEnd->play(h, 1.0f, 1.0f, true, 100.0f, 1e9f, -1, 0, 0);
      backEnd->setEffectPosition(id, distance, 0.0f, 0.0f);
    });
    return rms(left);
  };
  const double near = at(100.0f), far = at(200.0f), beyond = at(50.0f);
  EXPECT_NEAR(decibels(far / near), -6.02, 0.05);
  EXPECT_NEAR(beyond, near, 1e-6);  // closer than the minimum distance: full level
}

// A sample loaded in both dimensions plays in each: the 2D handle of a sample first loaded
// as 3D is not placed at the origin, the 3D handle of one first loaded as 2D is placed.
TEST_F(MixTest, ASampleLoadedInBothDimensionsPlaysInEachOfThem) {
  backEnd->setListenerPosition(5000.0f, 0.0f, 0.0f);  // far from the origin
  const AudioFileHandle placed = manager.loadSample3D("sine.wav", 1);
  const AudioFileHandle flat = manager.loadSample("sine.wav", 1);
  ASSERT_NE(flat, placed);
  const double level = rms(mix([&] { play(flat, 1.0f, 1.0f); }));
  EXPECT_NEAR(level, 0.4 / std::sqrt(2.0), 0.01);

  ASSERT_TRUE(manager.init());
  backEnd = manager.m_pResourceManager;
  backEnd->setListenerOrientation(1, 0, 0, 0, 0, 1);
  const AudioFileHandle first2D = manager.loadSample("sine.wav", 1);
  const AudioFileHandle then3D = manager.loadSample3D("sine.wav", 1);
  ASSERT_NE(then3D, first2D);
  const auto left = mix([&] {
    const std::int32_t id = backEnd->play(then3D, 1.0f, 1.0f, true, 100.0f, 1e9f, -1, 0, 0);
    ASSERT_NE(id, -1);
    backEnd->setEffectPosition(id, 200.0f, 0.0f, 0.0f);
  });
  EXPECT_NEAR(decibels(rms(left) / level), -6.02, 0.1);  // twice the minimum distance away
}

TEST_F(MixTest, ASourceToTheListenersRightIsLouderOnTheRight) {
  const AudioFileHandle h = backEnd->loadSample3D("sine.wav", 1);
  device.output().clearRecording();
  const std::int32_t id = backEnd->play(h, 1.0f, 1.0f, true, 100.0f, 1e9f, -1, 0, 0);
  backEnd->setEffectPosition(id, 0.0f, -10.0f, 0.0f);  // facing +x with z up, -y is to the right
  manager.update();
  device.advance(FRAMES);
  EXPECT_EQ(rms(device.channel(0)), 0.0);
  EXPECT_GT(rms(device.channel(1)), 0.2);
}

}  // namespace

}  // namespace mix_test
