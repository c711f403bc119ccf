// Reading a level-sized pack file entry by entry through CBaseFile, beside a plain
// sequential read of the same file: the ratio is the cost of the file layer.
//
// At start a pack of about 256 MB (400 entries of 64 KB to 1.2 MB) is built in a temporary
// folder; it is removed at exit. The reads come from the page cache, so the figures show
// the layer's own overhead rather than the disk.
#include "winfile/PackFile.h"

#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kEntries = 400;

struct PackFixture {
  std::filesystem::path folder;
  std::string packName;
  std::vector<std::string> names;
  std::uint64_t dataBytes = 0;
  std::uint64_t packBytes = 0;
};

PackFixture g_fixture;

std::uint32_t entrySize(int i) { return 64 * 1024 + static_cast<std::uint32_t>((i * 2654435761u) % (1152 * 1024)); }

bool writeLooseFile(const std::string& name, std::uint32_t size, int seed) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return false;
  std::vector<unsigned char> block(64 * 1024);
  std::uint32_t x = static_cast<std::uint32_t>(seed) * 747796405u + 1;
  for (auto& b : block) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<unsigned char>(x >> 24);
  }
  for (std::uint32_t done = 0; done < size;) {
    std::size_t n = std::min<std::size_t>(block.size(), size - done);
    if (std::fwrite(block.data(), 1, n, f) != n) {
      std::fclose(f);
      return false;
    }
    done += static_cast<std::uint32_t>(n);
  }
  return std::fclose(f) == 0;
}

bool buildFixture() {
  char pattern[] = "/tmp/quarnel-packbench-XXXXXX";
  if (!::mkdtemp(pattern)) return false;
  g_fixture.folder = pattern;
  std::filesystem::create_directories(g_fixture.folder / "data" / "textures");
  g_fixture.packName = (g_fixture.folder / "level.pck").string();

  PackFile::Initialise(0);
  if (!PackFile::Open(g_fixture.packName.c_str(), PackFile::MODE_WRITE, kEntries)) return false;
  for (int i = 0; i < kEntries; ++i) {
    std::string name = (g_fixture.folder / "data" / "textures" / ("tex" + std::to_string(i) + ".xim")).string();
    if (!writeLooseFile(name, entrySize(i), i)) return false;
    PackFile::AddFile(name.c_str());
    g_fixture.names.push_back(name);
    g_fixture.dataBytes += entrySize(i);
  }
  PackFile::Close(nullptr);
  PackFile::Shutdown();
  std::filesystem::remove_all(g_fixture.folder / "data");  // only the pack is read
  g_fixture.packBytes = std::filesystem::file_size(g_fixture.packName);

  PackFile::Initialise(0);
  return PackFile::Open(g_fixture.packName.c_str(), PackFile::MODE_READ, 0);
}

// Every entry in pack order, read in pieces of `piece` bytes through CBaseFile.
void BM_PackEntriesThroughBaseFile(benchmark::State& state) {
  const auto piece = static_cast<std::uint32_t>(state.range(0));
  const std::uint32_t flags = state.range(1) ? FILE_READ | FILE_BUFFERED : FILE_READ;
  std::vector<char> buffer(2 * 1024 * 1024);
  CBaseFile::s_packMode = PACKMODE_READ;
  for (auto _ : state) {
    std::uint64_t total = 0;
    for (const std::string& name : g_fixture.names) {
      CBaseFile file;
      if (!file.Open(name.c_str(), flags)) {
        state.SkipWithError("entry missing from the pack");
        return;
      }
      std::uint32_t got = 0;
      while (file.Read(buffer.data(), piece, &got)) total += got;
    }
    if (total != g_fixture.dataBytes) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
  }
  CBaseFile::s_packMode = PACKMODE_OFF;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_fixture.dataBytes));
}
BENCHMARK(BM_PackEntriesThroughBaseFile)
    ->ArgNames({"piece", "buffered"})
    ->Args({4096, 1})
    ->Args({64 * 1024, 1})
    ->Args({2 * 1024 * 1024, 0})
    ->Unit(benchmark::kMillisecond);

// The same pack file read front to back with the Win32 calls alone.
void BM_PlainSequentialRead(benchmark::State& state) {
  const auto piece = static_cast<DWORD>(state.range(0));
  std::vector<char> buffer(piece);
  for (auto _ : state) {
    HANDLE h = CreateFileA(g_fixture.packName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      state.SkipWithError("cannot open the pack");
      return;
    }
    std::uint64_t total = 0;
    DWORD got = 0;
    while (ReadFile(h, buffer.data(), piece, &got, nullptr) && got > 0) total += got;
    CloseHandle(h);
    if (total != g_fixture.packBytes) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_fixture.packBytes));
}
BENCHMARK(BM_PlainSequentialRead)
    ->ArgName("piece")
    ->Arg(4096)
    ->Arg(64 * 1024)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bool ready = buildFixture();
  int result = 1;
  if (ready) {
    std::printf("pack: %s, %d entries, %.1f MB of data, %.1f MB file\n", g_fixture.packName.c_str(), kEntries,
                g_fixture.dataBytes / 1048576.0, g_fixture.packBytes / 1048576.0);
    // Entries through the file layer beside the whole pack read plainly in pieces of the same size
    // (the unbuffered 2 MB pieces beside plain 1 MB pieces).
    bench_support::addRatio("BM_PackEntriesThroughBaseFile/piece:4096/buffered:1", "BM_PlainSequentialRead/piece:4096",
                            0.95);
    bench_support::addRatio("BM_PackEntriesThroughBaseFile/piece:65536/buffered:1", "BM_PlainSequentialRead/piece:65536",
                            0.95);
    bench_support::addRatio("BM_PackEntriesThroughBaseFile/piece:2097152/buffered:0",
                            "BM_PlainSequentialRead/piece:1048576", 1.0);
    result = bench_support::runWithRatios(argc, argv);
  } else {
    std::fprintf(stderr, "could not build the benchmark pack in %s\n", g_fixture.folder.c_str());
  }
  if (ready) PackFile::Close(nullptr);
  if (PackFile::IsInitialised()) PackFile::Shutdown();
  std::error_code ec;
  if (!g_fixture.folder.empty()) std::filesystem::remove_all(g_fixture.folder, ec);
  return result;
}
