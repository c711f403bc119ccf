// Loading a campaign save beside the plain work it has to do: the file read bare, zlib's
// crc32 over the 304 header bytes and a memcmp of the remaining bytes against zeros.
#include "FEGameLink/FEGameLink.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t CHECKED_BYTES = 304;
constexpr std::uint32_t ZERO_BYTES = GAMESAVESIZE - SAVE_HEADER_BYTES;

// A scratch game folder holding save 0, made once; the working folder.
CFEGameLink& prepared() {
  static CFEGameLink* link = nullptr;
  if (link) return *link;
  static char folder[] = "/tmp/quarnel-savebench-XXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
  std::atexit([] { std::filesystem::remove_all(folder); });
  link = new CFEGameLink;
  link->Semi.TotalMissions = 12;
  link->Semi.CurrentGame.TotalMissionsCompleted = 6;
  link->Semi.CurrentGame.NextMission = 4;
  const char16_t name[] = u"Benchmark";
  std::memcpy(link->SaveGameName, name, sizeof name);
  link->SaveTargetNumber = 0;
  if (!link->WriteSaveGame(DISK_PORT, 0, 0)) std::abort();
  return *link;
}

void BM_LoadSaveGame(benchmark::State& state) {
  CFEGameLink& link = prepared();
  for (auto _ : state) {
    std::int32_t failType = 0;
    if (!link.LoadSaveGame(nullptr, DISK_PORT, 0, 0, &failType)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(link.Semi.CurrentGame);
  }
}
BENCHMARK(BM_LoadSaveGame);

// Anchor: the same file read bare, zlib's crc32 over the header and a memcmp against zeros.
void BM_PlainReadCrcAndZeroCheckAnchor(benchmark::State& state) {
  prepared();
  std::vector<std::uint8_t> bytes(GAMESAVESIZE);
  const std::unique_ptr<std::uint8_t[]> zeros(new std::uint8_t[ZERO_BYTES]());
  const std::string path = "data/SavedGames/0";
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) state.SkipWithError("read failed");
    if (file) std::fclose(file);
    benchmark::DoNotOptimize(crc32(0, bytes.data(), CHECKED_BYTES));
    benchmark::DoNotOptimize(std::memcmp(bytes.data() + SAVE_HEADER_BYTES, zeros.get(), ZERO_BYTES));
  }
}
BENCHMARK(BM_PlainReadCrcAndZeroCheckAnchor);

}  // namespace

int main(int argc, char** argv) {
  bench_support::addRatio("BM_LoadSaveGame", "BM_PlainReadCrcAndZeroCheckAnchor", 0.5);
  return bench_support::runWithRatios(argc, argv);
}
