// Converts a five-minute stereo MS ADPCM clip, file to file through
// TransvertToPCM and in memory through a conversion stream, and reports
// samples (all channels) per second. Anchors run beside them: a plain scalar
// decoder written here, for the in-memory decode, and ffmpeg's decode of the
// same file (when ffmpeg is on the PATH; its own timing, without its start-up),
// for the file-to-file conversion; the ratios are printed at the end. Set TRANSV_BENCH_CLIP to a path to keep the
// clip there, for timing another decoder on the same file.
#include "pcmconvert/Transv.h"
#include "platform/acm/Acm.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSeconds = 300;

// A file that cannot be opened gives an empty string here; LongClip then finds no chunks in it and
// ends the program with a message.
std::string readFixture(const char* name) {
  std::ifstream in(std::string(TRANSV_FIXTURE_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each byte goes through uint8_t first, since a signed char of 0xFF would otherwise spread ones
// over the higher bits. The top byte is widened before its shift so that it cannot run into an
// int's sign bit. Four bytes must exist from `at` on.
std::uint32_t u32At(const std::string& s, std::size_t at) {
  return static_cast<std::uint8_t>(s[at]) | (static_cast<std::uint8_t>(s[at + 1]) << 8) |
         (static_cast<std::uint8_t>(s[at + 2]) << 16) | (std::uint32_t{static_cast<std::uint8_t>(s[at + 3])} << 24);
}

// Least significant byte first, as RIFF sizes are stored: 300 becomes 2C 01 00 00.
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
    // Twelve bytes skip "RIFF", the file size and "WAVE"; after that the loop stops when less than
    // a whole eight-byte chunk header is left.
    for (std::size_t at = 12; at + 8 <= fixture.size();) {
      const std::uint32_t size = u32At(fixture, at + 4);
      if (fixture.compare(at, 4, "fmt ") == 0) format = fixture.substr(at + 8, size);
      if (fixture.compare(at, 4, "data") == 0) fixtureData = fixture.substr(at + 8, size);
      // Chunks start at even offsets, so an odd body has a pad byte that its size leaves out: a
      // size of 5 moves on by 14.
      at += 8 + size + (size & 1);
    }
    // 22 bytes reach through the coefficient count at offset 20, the last fixed field that
    // plainDecode reads.
    if (format.size() < 22 || fixtureData.empty()) {
      std::fprintf(stderr, "fixture missing under %s\n", TRANSV_FIXTURE_DIR);
      std::exit(1);
    }
    blockAlign = static_cast<std::uint8_t>(format[12]) | (static_cast<std::uint8_t>(format[13]) << 8);
    const unsigned channels = static_cast<std::uint8_t>(format[2]);
    const unsigned samplesPerBlock = static_cast<std::uint8_t>(format[18]) | (static_cast<std::uint8_t>(format[19]) << 8);
    // Rounded down to whole blocks: with 1012 samples per block, 6,615,000 / 1012 gives 6536
    // blocks, slightly under the nominal length.
    const std::uint64_t blocks = std::uint64_t{22050} * kSeconds / samplesPerBlock;
    for (std::uint64_t b = 0; b < blocks; ++b) {
      // The modulus counts only whole fixture blocks, so a partial block at the end is left out.
      // Repeating blocks is sound because each one opens with its own predictor, step and two seed
      // samples and needs nothing from the block before.
      data.append(fixtureData, (b % (fixtureData.size() / blockAlign)) * blockAlign, blockAlign);
    }
    // plainDecode writes exactly this many values for the clip, so the buffers handed to it are
    // sized from this field.
    samples = blocks * samplesPerBlock * channels;
    const std::string body = "WAVEfmt " + le32(static_cast<std::uint32_t>(format.size())) + format + "data" +
                             le32(static_cast<std::uint32_t>(data.size())) + data;
    // The RIFF size counts everything after itself, which is why "WAVE" is part of `body`.
    wave = "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;

    const char* keep = std::getenv("TRANSV_BENCH_CLIP");
    kept = keep != nullptr;
    path = keep ? keep : "/tmp/transv-bench-" + std::to_string(getpid()) + ".wav";
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // benchmark opens it.
    std::ofstream(path, std::ios::binary).write(wave.data(), static_cast<std::streamsize>(wave.size()));
  }
  ~LongClip() {
    if (!kept) std::remove(path.c_str());
  }
  // A copy would remove the file in its destructor while the first object still names it.
  LongClip(const LongClip&) = delete;
  LongClip& operator=(const LongClip&) = delete;

  bool kept = false;
};

// Built on the first call and shared from then on. The benchmarks call it before their timed
// loops, so making the clip is not measured; the destructor removes the file at normal program
// exit.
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

// The anchor for the in-memory decode: the format's rule written the plain
// way, one block after another, a byte (two nibbles) at a time, with the
// channel state in local variables and native 16-bit output.
struct PlainChannel {
  int c1, c2, delta, s1, s2;
};

// Predicts from the last two samples, adds the signed nibble times the step, then adapts the step
// for the next call. With s1 = 100, s2 = 50, c1 = 256, c2 = 0, delta = 16 and nibble 15, the
// prediction is 100, the nibble means -1 and the value is 84; the new step, 230 * 16 / 256 = 14,
// is raised to 16.
inline int plainStep(PlainChannel& ch, int nibble) {
  static const int adaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
  // Division rounds toward zero where a right shift would round down (-1 / 256 is 0, -1 >> 8 is
  // -1), and the outputs are compared byte for byte.
  const int predicted = (ch.s1 * ch.c1 + ch.s2 * ch.c2) / 256;
  const int value = std::clamp(predicted + (nibble >= 8 ? nibble - 16 : nibble) * ch.delta, -32768, 32767);
  ch.s2 = ch.s1;
  ch.s1 = value;
  // The table is indexed by the raw nibble, 0 to 15, not by its signed value. The step changes
  // only after `value` has used the old one.
  ch.delta = std::max(adaptation[nibble] * ch.delta / 256, 16);
  return value;
}

// Writes through a bare pointer and never resizes `out`, so the caller must size it for every
// sample first. The format must describe one or two channels.
void plainDecode(const std::string& format, const std::string& data, std::vector<std::int16_t>& out) {
  auto u16 = [&format](std::size_t at) {
    return static_cast<unsigned>(static_cast<std::uint8_t>(format[at]) | (static_cast<std::uint8_t>(format[at + 1]) << 8));
  };
  const unsigned channels = u16(2);
  const unsigned blockAlign = u16(12);
  const unsigned samplesPerBlock = u16(18);
  // A block names its coefficient pair with one byte, so 256 entries cover every possible index;
  // pairs the format does not supply stay zero.
  int coefficients[256][2] = {};
  for (unsigned i = 0; i < std::min(u16(20), 256u); ++i) {
    coefficients[i][0] = static_cast<std::int16_t>(u16(22 + 4 * i));
    coefficients[i][1] = static_cast<std::int16_t>(u16(24 + 4 * i));
  }
  const auto* in = reinterpret_cast<const std::uint8_t*>(data.data());
  std::int16_t* o = out.data();
  // Trailing bytes that do not fill a block are not decoded.
  for (std::size_t at = 0; at + blockAlign <= data.size(); at += blockAlign) {
    const std::uint8_t* b = in + at;
    PlainChannel ch[2] = {};
    for (unsigned c = 0; c < channels; ++c) {
      // The block header is grouped by field, not by channel. In stereo the predictor indices are
      // bytes 0-1, the steps 2-5, the newer samples 6-9, the older samples 10-13, and the nibbles
      // start at 14.
      ch[c].c1 = coefficients[b[c]][0];
      ch[c].c2 = coefficients[b[c]][1];
      ch[c].delta = static_cast<std::int16_t>(b[channels + 2 * c] | (b[channels + 2 * c + 1] << 8));
      ch[c].s1 = static_cast<std::int16_t>(b[3 * channels + 2 * c] | (b[3 * channels + 2 * c + 1] << 8));
      ch[c].s2 = static_cast<std::int16_t>(b[5 * channels + 2 * c] | (b[5 * channels + 2 * c + 1] << 8));
    }
    // The header samples are output too, s2 first because it is the earlier one.
    for (unsigned c = 0; c < channels; ++c) *o++ = static_cast<std::int16_t>(ch[c].s2);
    for (unsigned c = 0; c < channels; ++c) *o++ = static_cast<std::int16_t>(ch[c].s1);
    const std::uint8_t* p = b + 7 * channels;
    // Two samples per channel came from the header. For stereo with 1012 per block this is 1010 *
    // 2 / 2 = 1010 bytes, which with the 14-byte header makes 1024.
    const std::size_t bytes = std::size_t{samplesPerBlock - 2} * channels / 2;
    if (channels == 2) {
      // In stereo the high nibble belongs to the left channel and the low one to the right.
      PlainChannel left = ch[0], right = ch[1];
      for (std::size_t i = 0; i < bytes; ++i) {
        *o++ = static_cast<std::int16_t>(plainStep(left, p[i] >> 4));
        *o++ = static_cast<std::int16_t>(plainStep(right, p[i] & 0x0F));
      }
    } else {
      // In mono both nibbles continue one channel, the high one first.
      PlainChannel mono = ch[0];
      for (std::size_t i = 0; i < bytes; ++i) {
        *o++ = static_cast<std::int16_t>(plainStep(mono, p[i] >> 4));
        *o++ = static_cast<std::int16_t>(plainStep(mono, p[i] & 0x0F));
      }
    }
  }
}

void BM_AcmStreamInMemory(benchmark::State& state) {
  const LongClip& clip = longClip();
  // Copied because the stream takes a non-const format pointer and the clip is shared and const.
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
  // The size the stream reports must be exactly two bytes per sample, or the comparison after the
  // loop refuses the run.
  std::vector<BYTE> output(outputBytes);
  for (auto _ : state) {
    // A fresh header for each pass, as the calls record status and used lengths in it; preparing
    // and unpreparing are therefore part of the measured time.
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
  // The anchor must do the same work: the same samples, byte for byte.
  std::vector<std::int16_t> plain(clip.samples);
  plainDecode(clip.format, clip.data, plain);
  if (output.size() != plain.size() * 2 || std::memcmp(output.data(), plain.data(), output.size()) != 0) {
    state.SkipWithError("the plain decoder disagrees");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * clip.samples));
}
BENCHMARK(BM_AcmStreamInMemory)->Unit(benchmark::kMillisecond);

void BM_PlainScalarDecoderInMemory(benchmark::State& state) {
  const LongClip& clip = longClip();
  std::vector<std::int16_t> output(clip.samples);
  for (auto _ : state) {
    plainDecode(clip.format, clip.data, output);
    benchmark::DoNotOptimize(output.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * clip.samples));
}
BENCHMARK(BM_PlainScalarDecoderInMemory)->Unit(benchmark::kMillisecond);

// The anchor for the file-to-file conversion: ffmpeg decoding the same clip into a
// 16-bit PCM WAVE file. Its own report of the conversion's wall time is used, which
// leaves out the process start-up (most of a run here) as TransvertToPCM has none.
void BM_FfmpegFileToFile(benchmark::State& state) {
  const LongClip& clip = longClip();
  const std::string output = "/tmp/transv-bench-ffmpeg-" + std::to_string(getpid()) + ".wav";
  // ffmpeg writes its log to stderr, so 2>&1 is what brings the timing line into the pipe. -y lets
  // later runs overwrite the output.
  const std::string command =
      "ffmpeg -nostdin -hide_banner -nostats -v info -benchmark -y -i '" + clip.path + "' -c:a pcm_s16le -f wav '" + output + "' 2>&1";
  for (auto _ : state) {
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string told;
    char chunk[256];
    while (pipe && std::fgets(chunk, sizeof chunk, pipe)) told += chunk;
    const bool ran = pipe && pclose(pipe) == 0;
    // For "rtime=0.412s" the number starts six characters on, and strtod stops at the "s".
    const std::size_t at = told.find("rtime=");
    if (!ran || at == std::string::npos) {
      state.SkipWithError("ffmpeg failed or reported no time");
      break;
    }
    state.SetIterationTime(std::strtod(told.c_str() + at + 6, nullptr));
  }
  std::remove(output.c_str());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * clip.samples));
}

// The shell also returns a nonzero status when it cannot find the program.
bool ffmpegPresent() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

}  // namespace

int main(int argc, char** argv) {
  // A ratio is anchor time over subject time, so 0.95 lets the stream take about 1.05 times as
  // long as the plain decoder.
  bench_support::addRatio("BM_AcmStreamInMemory", "BM_PlainScalarDecoderInMemory", 0.95);
  if (ffmpegPresent()) {
    benchmark::RegisterBenchmark("BM_FfmpegFileToFile", BM_FfmpegFileToFile)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);  // one run of ffmpeg a round
    // Ratios are looked up by the full reported name, to which the library adds the iteration and
    // manual-time settings; changing those above means changing this string. The "/manual_time"
    // part also makes the report judge this pair by wall time.
    bench_support::addRatio("BM_TransvertToPcmFileToFile", "BM_FfmpegFileToFile/iterations:1/manual_time", 1.5);
  } else {
    std::printf("ffmpeg not found: the file-to-file conversion runs without its anchor\n");
  }
  return bench_support::runWithRatios(argc, argv);
}
