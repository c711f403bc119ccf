// Converts a five-minute stereo MS ADPCM clip, file to file through
// TransvertToPCM and in memory through a conversion stream, and reports
// samples (all channels) per second. Set TRANSV_BENCH_CLIP to a path to keep
// the clip there, for timing another decoder on the same file.
#include "pcmconvert/Transv.h"
#include "platform/acm/Acm.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSeconds = 300;

std::string readFixture(const char* name) {
  std::ifstream in(std::string(TRANSV_FIXTURE_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t u32At(const std::string& s, std::size_t at) {
  return static_cast<std::uint8_t>(s[at]) | (static_cast<std::uint8_t>(s[at + 1]) << 8) |
         (static_cast<std::uint8_t>(s[at + 2]) << 16) | (std::uint32_t{static_cast<std::uint8_t>(s[at + 3])} << 24);
}

std::string le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// The stereo 22050 Hz fixture's blocks repeated for kSeconds.
struct LongClip {
  std::string format;  // fmt chunk body
  std::string data;    // data chunk body
  std::string wave;    // whole file
  std::uint32_t blockAlign = 0;
  std::uint64_t samples = 0;  // all channels
  std::string path;

  LongClip() {
    const std::string fixture = readFixture("stereo-22050-b1024.wav");
    std::string fixtureData;
    for (std::size_t at = 12; at + 8 <= fixture.size();) {
      const std::uint32_t size = u32At(fixture, at + 4);
      if (fixture.compare(at, 4, "fmt ") == 0) format = fixture.substr(at + 8, size);
      if (fixture.compare(at, 4, "data") == 0) fixtureData = fixture.substr(at + 8, size);
      at += 8 + size + (size & 1);
    }
    if (format.size() < 22 || fixtureData.empty()) {
      std::fprintf(stderr, "fixture missing under %s\n", TRANSV_FIXTURE_DIR);
      std::exit(1);
    }
    blockAlign = static_cast<std::uint8_t>(format[12]) | (static_cast<std::uint8_t>(format[13]) << 8);
    const unsigned channels = static_cast<std::uint8_t>(format[2]);
    const unsigned samplesPerBlock = static_cast<std::uint8_t>(format[18]) | (static_cast<std::uint8_t>(format[19]) << 8);
    const std::uint64_t blocks = std::uint64_t{22050} * kSeconds / samplesPerBlock;
    for (std::uint64_t b = 0; b < blocks; ++b) {
      data.append(fixtureData, (b % (fixtureData.size() / blockAlign)) * blockAlign, blockAlign);
    }
    samples = blocks * samplesPerBlock * channels;
    const std::string body = "WAVEfmt " + le32(static_cast<std::uint32_t>(format.size())) + format + "data" +
                             le32(static_cast<std::uint32_t>(data.size())) + data;
    wave = "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;

    const char* keep = std::getenv("TRANSV_BENCH_CLIP");
    kept = keep != nullptr;
    path = keep ? keep : "/tmp/transv-bench-" + std::to_string(getpid()) + ".wav";
    std::ofstream(path, std::ios::binary).write(wave.data(), static_cast<std::streamsize>(wave.size()));
  }
  ~LongClip() {
    if (!kept) std::remove(path.c_str());
  }
  LongClip(const LongClip&) = delete;
  LongClip& operator=(const LongClip&) = delete;

  bool kept = false;
};

const LongClip& longClip() {
  static const LongClip clip;
  return clip;
}

void BM_TransvertToPcmFileToFile(benchmark::State& state) {
  const LongClip& clip = longClip();
  const std::string output = "/tmp/transv-bench-out-" + std::to_string(getpid()) + ".wav";
  for (auto _ : state) {
    if (TransvertToPCM(clip.path.c_str(), output.c_str()) != 1) state.SkipWithError("conversion failed");
  }
  std::remove(output.c_str());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * clip.samples));
  state.counters["clip_seconds"] = kSeconds;
}
BENCHMARK(BM_TransvertToPcmFileToFile)->Unit(benchmark::kMillisecond);

void BM_AcmStreamInMemory(benchmark::State& state) {
  const LongClip& clip = longClip();
  std::string format = clip.format;
  auto* source = reinterpret_cast<WAVEFORMATEX*>(format.data());
  WAVEFORMATEX destination{WAVE_FORMAT_PCM, source->nChannels, source->nSamplesPerSec,
                           source->nSamplesPerSec * 2u * source->nChannels,
                           static_cast<WORD>(2 * source->nChannels), 16, 0};
  HACMSTREAM stream = nullptr;
  if (acmStreamOpen(&stream, nullptr, source, &destination, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != 0) {
    state.SkipWithError("cannot open the stream");
    return;
  }
  std::vector<BYTE> input(clip.data.begin(), clip.data.end());
  DWORD outputBytes = 0;
  acmStreamSize(stream, static_cast<DWORD>(input.size()), &outputBytes, ACM_STREAMSIZEF_SOURCE);
  std::vector<BYTE> output(outputBytes);
  for (auto _ : state) {
    ACMSTREAMHEADER header{};
    header.cbStruct = sizeof header;
    header.pbSrc = input.data();
    header.cbSrcLength = static_cast<DWORD>(input.size());
    header.pbDst = output.data();
    header.cbDstLength = static_cast<DWORD>(output.size());
    acmStreamPrepareHeader(stream, &header, 0);
    if (acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN) != 0) state.SkipWithError("convert failed");
    acmStreamUnprepareHeader(stream, &header, 0);
    benchmark::DoNotOptimize(output.data());
  }
  acmStreamClose(stream, 0);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * clip.samples));
}
BENCHMARK(BM_AcmStreamInMemory)->Unit(benchmark::kMillisecond);

}  // namespace
