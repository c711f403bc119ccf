// The SDL output on SDL's "disk" driver, which writes what the callback pulls to a file:
// it must hold the same mix as the headless output.
#include "platform/dsound/DSoundControl.h"
#include "platform/dsound/HeadlessOutput.h"
#include "platform/dsound/SdlOutput.h"
#include "support/ScratchDir.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace sdl_output_test {

namespace dsound = platform::dsound;

namespace {

constexpr std::size_t FRAMES = 11025;

// A device with one 8-bit stereo buffer at 22050 Hz of a ramp, panned and turned down: the
// mixer resamples, scales and pans it. The buffer plays once, then silence.
struct Scene {
  IDirectSound8* ds = nullptr;
  IDirectSoundBuffer* buffer = nullptr;
  Scene() {
    DirectSoundCreate8(nullptr, &ds, nullptr);
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 22050, 44100, 2, 8, 0};
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY, 8000, 0, &f, {}};
    ds->CreateSoundBuffer(&desc, &buffer, nullptr);
    void *p = nullptr, *p2 = nullptr;
    DWORD n = 0, n2 = 0;
    buffer->Lock(0, 0, &p, &n, &p2, &n2, DSBLOCK_ENTIREBUFFER);
    for (DWORD i = 0; i < n; ++i) static_cast<std::uint8_t*>(p)[i] = static_cast<std::uint8_t>((i * 7) & 0xFF);
    buffer->Unlock(p, n, p2, n2);
    buffer->SetVolume(-300);
    buffer->SetPan(800);
    buffer->SetFrequency(30000);
    buffer->Play(0, 0, 0);
  }
  ~Scene() {
    buffer->Release();
    ds->Release();
  }
  bool playing() {
    DWORD status = 0;
    buffer->GetStatus(&status);
    return status & DSBSTATUS_PLAYING;
  }
};

// What the disk driver wrote from the mixer's first frame on. SDL opens a device paused and
// plays silence until it is unpaused: on a busy machine whole buffers of it come first. The
// mix itself starts with a sample that is not zero.
std::string mixWritten() {
  const std::string bytes = testing_support::fileContents("mix.raw");
  std::size_t start = 0;
  while (start + 4 <= bytes.size() && bytes.compare(start, 4, std::string(4, '\0')) == 0) start += 4;
  return bytes.substr(start);
}

TEST(SdlOutput, TheDiskDriverWritesTheSameMixAsTheHeadlessOutput) {
  testing_support::ScratchDir scratch;
  dsound::resetDirectSound();
  auto recorder = std::make_unique<dsound::HeadlessOutput>(dsound::HeadlessOutput::Pace::Manual, true);
  auto* headless = recorder.get();
  dsound::Mixer::instance().installOutput(std::move(recorder));
  std::vector<std::int16_t> expected;
  {
    Scene scene;
    headless->advance(FRAMES);
    expected = headless->recorded();
  }
  ASSERT_TRUE(expected[0] != 0 || expected[1] != 0) << "the mix must not start silent (mixWritten skips silence)";

  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "mix.raw", 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  dsound::resetDirectSound();
  dsound::Mixer::instance().installOutput(std::make_unique<dsound::HeadlessOutput>());
  {
    Scene scene;  // set up before SDL pulls its first frame
    dsound::Mixer::instance().installOutput(std::make_unique<dsound::SdlOutput>());
    if (!dsound::Mixer::instance().output()) GTEST_SKIP() << "SDL has no disk audio driver here";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((scene.playing() || mixWritten().size() < FRAMES * 4) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(scene.playing());
    dsound::resetDirectSound();  // closes the SDL device
  }
  unsetenv("SDL_AUDIODRIVER");
  const std::string bytes = mixWritten();
  ASSERT_GE(bytes.size(), expected.size() * 2);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                                  (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    if (sample != expected[i]) ++differing;
  }
  EXPECT_EQ(differing, 0u);
}

}  // namespace

}  // namespace sdl_output_test
