// Real-time factor (seconds of sound per second of work) of the mixer on 32 voices of
// 10 s each, and of `sox -m` on the same 32 files as the anchor. The voices play at
// differing frequencies and volumes, so every one is resampled and scaled.
#include "platform/dsound/DSoundControl.h"
#include "platform/dsound/HeadlessOutput.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dsound = platform::dsound;

namespace {

constexpr int VOICES = 32;
constexpr double SECONDS = 10.0;
const std::string DIR = "/tmp/quarnel_audio_bench";

std::string voiceFile(int i) { return DIR + "/voice" + std::to_string(i) + ".wav"; }

// The 32 files, made once by sox: mono 16-bit 44.1 kHz sines.
bool makeFiles() {
  static const bool made = [] {
    if (std::system(("mkdir -p " + DIR).c_str()) != 0) return false;
    for (int i = 0; i < VOICES; ++i) {
      const std::string command = "sox -n -r 44100 -c 1 -b 16 " + voiceFile(i) + " synth 10 sine " +
                                  std::to_string(200 + 37 * i) + " vol 0.03";
      if (std::system(command.c_str()) != 0) return false;
    }
    return true;
  }();
  return made;
}

std::vector<std::uint8_t> dataOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return bytes.size() > 44 ? std::vector<std::uint8_t>(bytes.begin() + 44, bytes.end()) : std::vector<std::uint8_t>{};
}

void BM_Mixer32Voices(benchmark::State& state) {
  if (!makeFiles()) {
    state.SkipWithError("sox could not make the voice files");
    return;
  }
  dsound::resetDirectSound();
  auto out = std::make_unique<dsound::HeadlessOutput>();
  auto* output = out.get();
  dsound::Mixer::instance().installOutput(std::move(out));
  IDirectSound8* ds = nullptr;
  DirectSoundCreate8(nullptr, &ds, nullptr);
  std::vector<IDirectSoundBuffer*> buffers;
  for (int i = 0; i < VOICES; ++i) {
    const auto data = dataOf(voiceFile(i));
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN,
                      static_cast<DWORD>(data.size()), 0, &f, {}};
    IDirectSoundBuffer* b = nullptr;
    ds->CreateSoundBuffer(&desc, &b, nullptr);
    void *p = nullptr, *p2 = nullptr;
    DWORD n = 0, n2 = 0;
    b->Lock(0, 0, &p, &n, &p2, &n2, DSBLOCK_ENTIREBUFFER);
    std::copy(data.begin(), data.end(), static_cast<std::uint8_t*>(p));
    b->Unlock(p, n, p2, n2);
    b->SetFrequency(44100 - 50 * static_cast<DWORD>(i));
    b->SetVolume(-20 * i);
    b->SetPan(300 * (i - 16));
    buffers.push_back(b);
  }
  for (auto _ : state) {
    for (IDirectSoundBuffer* b : buffers) {
      b->SetCurrentPosition(0);
      b->Play(0, 0, DSBPLAY_LOOPING);
    }
    output->advance(static_cast<std::size_t>(SECONDS * 44100));
  }
  state.counters["realtime_factor"] =
      benchmark::Counter(SECONDS * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  for (IDirectSoundBuffer* b : buffers) b->Release();
  ds->Release();
  dsound::resetDirectSound();
}
BENCHMARK(BM_Mixer32Voices)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: sox mixing the same files to 44.1 kHz stereo, discarding the result.
void BM_SoxMix32Files(benchmark::State& state) {
  if (!makeFiles()) {
    state.SkipWithError("sox could not make the voice files");
    return;
  }
  std::string command = "sox -m";
  for (int i = 0; i < VOICES; ++i) command.append(" ").append(voiceFile(i));
  command += " -r 44100 -c 2 -b 16 -t wav /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sox -m failed");
  }
  state.counters["realtime_factor"] =
      benchmark::Counter(SECONDS * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoxMix32Files)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The same 32 files mixed to the same stereo stream: above 1, the mixer does it faster than sox.
  bench_support::addRatio("BM_Mixer32Voices/real_time", "BM_SoxMix32Files/real_time", 1.0);
  return bench_support::runWithRatios(argc, argv);
}
