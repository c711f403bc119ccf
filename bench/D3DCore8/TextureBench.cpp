// Texture loading against anchors run beside it:
//   LoadTGA of a 2048 x 2048 32-bit TGA          vs  Pillow decoding the same file
//   ReadXim of its 12-level A8R8G8B8 cache       vs  one plain read of the same bytes
//   ScaleImage of a 1024 x 1024 chain (10 levels) vs a plain integer box mean of the same chain
// The files are made in a temporary folder at start and removed at exit; reads come from
// the page cache. The Python anchor times itself (interpreter start not counted). The
// ratios are printed after the run.
#include "D3DCore8/TGAFile.h"
#include "D3DCore8/TextureImage.h"
#include "D3DCore8/XimFile.h"
#include "winfile/BaseFile.h"

#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Files {
  std::filesystem::path folder;
  std::string tga, xim;
  std::vector<std::uint8_t> image1024;
};

std::vector<std::uint8_t> noise(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
  std::uint32_t x = 12345;
  for (auto& p : pixels) {
    x = x * 1664525u + 1013904223u;
    p = static_cast<std::uint8_t>(x >> 24);
  }
  return pixels;
}

void putU32(std::FILE* f, std::uint32_t v) { std::fwrite(&v, 4, 1, f); }

Files& files() {
  static Files f = [] {
    Files made;
    char pattern[] = "/tmp/quarnel-texbench-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    made.folder = pattern;
    made.tga = (made.folder / "big.tga").string();
    made.xim = (made.folder / "big.xim").string();
    const std::vector<std::uint8_t> big = noise(2048, 2048);
    if (SaveTGA(made.tga.c_str(), big.data(), 2048, 2048, 32) != 0) std::abort();
    std::FILE* x = std::fopen(made.xim.c_str(), "wb");
    putU32(x, XIM_MAGIC);
    putU32(x, D3DFMT_A8R8G8B8);
    putU32(x, 6);
    for (std::uint32_t w = 2048; w >= 1; w /= 2) {
      putU32(x, 2048);
      putU32(x, 2048);
      putU32(x, 4 * w);
      putU32(x, w);
      std::fwrite(big.data(), 4 * w, w, x);
    }
    std::fclose(x);
    made.image1024 = noise(1024, 1024);
    std::atexit([] { std::filesystem::remove_all(files().folder); });
    return made;
  }();
  return f;
}

// Runs a Python snippet that prints the seconds of one run of its work (best of several).
double pythonSeconds(const std::string& code) {
  const std::string command = std::string("\"") + QUARNEL_BENCH_PYTHON + "\" -c '" + code + "'";
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  double seconds = -1;
  if (std::fscanf(p, "%lf", &seconds) != 1) seconds = -1;
  ::pclose(p);
  return seconds;
}

void BM_LoadTGA_2048(benchmark::State& state) {
  const std::string& name = files().tga;
  for (auto _ : state) {
    std::uint8_t* memory = nullptr;
    std::uint32_t w = 0, h = 0;
    if (LoadTGA(name.c_str(), false, &memory, nullptr, &w, &h, nullptr, false) != 32) state.SkipWithError("load");
    benchmark::DoNotOptimize(memory);
    std::free(memory);
  }
  state.SetBytesProcessed(state.iterations() * 2048LL * 2048 * 4);
}
BENCHMARK(BM_LoadTGA_2048)->Unit(benchmark::kMillisecond);

void BM_Anchor_PillowDecode_2048(benchmark::State& state) {
  const std::string code = "import timeit; from PIL import Image\n"
                           "def f():\n  im = Image.open(\"" + files().tga + "\"); im.load()\n"
                           "print(min(timeit.repeat(f, number=1, repeat=5)))";
  for (auto _ : state) {
    const double s = pythonSeconds(code);
    if (s < 0) state.SkipWithError("no Python with Pillow");
    state.SetIterationTime(s);
  }
  state.SetBytesProcessed(state.iterations() * 2048LL * 2048 * 4);
}
// Each iteration starts Python for five decodes: one a round.
BENCHMARK(BM_Anchor_PillowDecode_2048)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

class BufferSink final : public XimSink {
 public:
  bool Create(std::uint32_t, const TextureShape&) override { return true; }
  bool Lock(std::uint32_t level, std::uint32_t, const XimBlockShape& shape, std::uint8_t** bits,
            std::size_t* pitch) override {
    if (levels_.size() <= level) levels_.resize(level + 1);
    levels_[level].resize(std::size_t{shape.BlockLength} * shape.XBlocks);
    *bits = levels_[level].data();
    *pitch = shape.BlockLength;
    return true;
  }
  void Unlock(std::uint32_t, std::uint32_t) override {}

 private:
  std::vector<std::vector<std::uint8_t>> levels_;
};

void BM_ReadXim_2048(benchmark::State& state) {
  BufferSink sink;  // the texture's memory exists before the load, as the device's does
  XimRequest request;
  request.Format = D3DFMT_A8R8G8B8;
  request.MinMipSize = 1;
  request.MaxEdge = 2048;
  for (auto _ : state) {
    CBaseFile file;
    if (!file.Open(files().xim.c_str(), FILE_READ) || ReadXim(file, request, sink, nullptr) != XimRead::Loaded)
      state.SkipWithError("read");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(files().xim)));
}
BENCHMARK(BM_ReadXim_2048)->Unit(benchmark::kMillisecond);

void BM_Anchor_PlainRead_2048Xim(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(files().xim));
  std::vector<std::uint8_t> buffer(size);
  for (auto _ : state) {
    std::FILE* f = std::fopen(files().xim.c_str(), "rb");
    if (!f || std::fread(buffer.data(), 1, size, f) != size) state.SkipWithError("read");
    if (f) std::fclose(f);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_Anchor_PlainRead_2048Xim)->Unit(benchmark::kMillisecond);

void BM_GeneratedChain_1024(benchmark::State& state) {
  const std::vector<std::uint8_t>& source = files().image1024;
  std::vector<std::uint8_t> level(512 * 512 * 4);
  for (auto _ : state) {
    for (std::uint32_t w = 512; w >= 1; w /= 2) ScaleImage(source.data(), level.data(), 1024, 1024, w, w);
    benchmark::DoNotOptimize(level.data());
  }
}
BENCHMARK(BM_GeneratedChain_1024)->Unit(benchmark::kMillisecond);

// The anchor: every level as the integer mean of its k x k source boxes, channel by channel.
void BM_Anchor_IntegerBoxMeanChain_1024(benchmark::State& state) {
  const std::vector<std::uint8_t>& source = files().image1024;
  std::vector<std::uint8_t> level(512 * 512 * 4);
  for (auto _ : state) {
    for (std::uint32_t w = 512; w >= 1; w /= 2) {
      const std::uint32_t k = 1024 / w, area = k * k;
      for (std::uint32_t y = 0; y < w; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
          std::uint32_t sum[4] = {0, 0, 0, 0};
          for (std::uint32_t j = 0; j < k; ++j) {
            const std::uint8_t* p = source.data() + (static_cast<std::size_t>(y * k + j) * 1024 + x * k) * 4;
            for (std::uint32_t i = 0; i < k; ++i, p += 4) {
              sum[0] += p[0];
              sum[1] += p[1];
              sum[2] += p[2];
              sum[3] += p[3];
            }
          }
          std::uint8_t* out = level.data() + (static_cast<std::size_t>(y) * w + x) * 4;
          for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>(sum[c] / area);
        }
      benchmark::DoNotOptimize(level.data());
    }
  }
}
BENCHMARK(BM_Anchor_IntegerBoxMeanChain_1024)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench_support::addRatio("BM_LoadTGA_2048", "BM_Anchor_PillowDecode_2048/iterations:1/manual_time", 1.0);
  bench_support::addRatio("BM_ReadXim_2048", "BM_Anchor_PlainRead_2048Xim", 0.8);
  bench_support::addRatio("BM_GeneratedChain_1024", "BM_Anchor_IntegerBoxMeanChain_1024", 0.8);
  return bench_support::runWithRatios(argc, argv);
}
