// Reading a text file line by line through CBaseFile::ReadLine, beside fgets
// on the same file; the ratio is printed at the end.
//
// At start a text file of about 64 MB (lines of 0 to 160 characters, CR LF
// ends) is written to /tmp and removed at exit. Both read it from the page
// cache, so the figures compare the line layers rather than the disk.
#include "winfile/BaseFile.h"

#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr std::size_t kFileBytes = 64u * 1024 * 1024;
constexpr int kLineBuffer = 1024;

struct TextFixture {
  std::string path;
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;
};

TextFixture g_text;

bool writeText() {
  g_text.path = "/tmp/quarnel-readline-bench-" + std::to_string(getpid()) + ".txt";
  std::FILE* f = std::fopen(g_text.path.c_str(), "wb");
  if (!f) return false;
  std::string line;
  std::uint32_t x = 7;
  while (g_text.bytes < kFileBytes) {
    x = x * 1664525u + 1013904223u;
    line.assign((x >> 8) % 161, 'x');
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>(' ' + (i * 7 + x) % 90);
    line += "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) break;
    g_text.bytes += line.size();
    ++g_text.lines;
  }
  return std::fclose(f) == 0 && g_text.bytes >= kFileBytes;
}

void BM_ReadLine(benchmark::State& state) {
  char line[kLineBuffer];
  for (auto _ : state) {
    CBaseFile file;
    if (!file.Open(g_text.path.c_str(), FILE_READ | FILE_BUFFERED | FILE_NOPACK)) {
      state.SkipWithError("cannot open the text");
      return;
    }
    std::uint64_t lines = 0;
    std::uint32_t count = 0;
    while (file.ReadLine(line, kLineBuffer, &count)) ++lines;
    if (lines != g_text.lines) state.SkipWithError("line count differs");
    benchmark::DoNotOptimize(line);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_text.bytes));
}
BENCHMARK(BM_ReadLine)->Unit(benchmark::kMillisecond);

// The anchor: the C library's buffered line reader.
void BM_Fgets(benchmark::State& state) {
  char line[kLineBuffer];
  for (auto _ : state) {
    std::FILE* f = std::fopen(g_text.path.c_str(), "rb");
    if (!f) {
      state.SkipWithError("cannot open the text");
      return;
    }
    std::uint64_t lines = 0;
    while (std::fgets(line, kLineBuffer, f)) ++lines;
    std::fclose(f);
    if (lines != g_text.lines) state.SkipWithError("line count differs");
    benchmark::DoNotOptimize(line);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_text.bytes));
}
BENCHMARK(BM_Fgets)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!writeText()) {
    std::fprintf(stderr, "could not write the benchmark text %s\n", g_text.path.c_str());
    std::remove(g_text.path.c_str());
    return 1;
  }
  std::printf("text: %s, %.1f MB, %llu lines\n", g_text.path.c_str(), g_text.bytes / 1048576.0,
              static_cast<unsigned long long>(g_text.lines));
  bench_support::addRatio("BM_ReadLine", "BM_Fgets", 0.8);
  const int result = bench_support::runWithRatios(argc, argv);
  std::remove(g_text.path.c_str());
  return result;
}
