// Packing and unpacking a 50 MB file with deflateFile and inflateFile, beside
// plain streaming zlib doing the same file to file; time ratios and the peak
// memory of each (measured in a fresh process) are printed at the end.
//
// The source is text shaped like a saved level state (lines of names and
// numbers), written to /tmp at start and removed at exit with the outputs.
#include "utility/Compress.h"

#include "support/PeakMemory.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The least size of the source, not its exact size: writeSource stops after the line that reaches
// it, so the file runs over by less than one line. The throughput and the printed size use this
// nominal figure.
constexpr std::size_t kSourceBytes = 50u * 1000 * 1000;
constexpr std::size_t kPiece = 256 * 1024;

// Paths of the working files, filled once by main in this member order. `packed` is made once and
// then only read, while `deflated` is rewritten by every deflateFile pass. `zlibPacked` does both
// jobs: the streaming deflate rewrites it and the streaming inflate reads it.
struct Files {
  std::string source, packed, deflated, inflated, zlibPacked, zlibUnpacked;
};

Files g_files;

// The process id keeps two runs at the same time from writing over each other's files.
std::string scratchName(const char* what) { return "/tmp/quarnel-compress-bench-" + std::to_string(getpid()) + what; }

bool writeSource() {
  std::FILE* f = std::fopen(g_files.source.c_str(), "wb");
  if (!f) return false;
  static const char* const names[] = {"object", "light", "trigger", "door", "pickup", "enemy", "waypoint"};
  // A fixed seed, so every run of one build packs the same text and its times can be compared.
  std::uint32_t x = 99;
  auto next = [&x](std::uint32_t range) {
    // A linear congruential step that wraps at 32 bits. The low 8 bits are dropped because with a
    // power-of-two modulus they repeat after short periods. The calls below are arguments of one
    // snprintf, so the compiler chooses which draw lands in which field.
    x = x * 1664525u + 1013904223u;
    return (x >> 8) % range;
  };
  std::size_t written = 0;
  char line[160];
  while (written < kSourceBytes) {
    // The longest line these ranges allow is 69 characters, so `line` is never cut short and n is
    // the true length to write.
    const int n = std::snprintf(line, sizeof line, "%s %u position %u.%02u %d.%02u %u.%02u health %u flags %x\r\n",
                                names[next(7)], next(5000), next(4000), next(100), static_cast<int>(next(200)) - 100,
                                next(100), next(300), next(100), next(101), next(65536));
    if (std::fwrite(line, 1, static_cast<std::size_t>(n), f) != static_cast<std::size_t>(n)) break;
    written += static_cast<std::size_t>(n);
  }
  // The close comes first so that it happens even after a short write, and its result counts
  // because buffered bytes may fail only then. A write that broke the loop leaves `written` below
  // the target.
  return std::fclose(f) == 0 && written >= kSourceBytes;
}

// The anchors: zlib's own streaming calls over stdio, pieces of the same size.
bool zlibDeflateFile(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = std::fopen(to.c_str(), "wb");
  // A failed open turns `ok` off, which skips the init and the loop; the closing code below still
  // runs and closes whichever file did open.
  bool ok = in && out;
  std::vector<unsigned char> input(kPiece), output(kPiece);
  // Zeroed so that zlib takes its default allocators, and so that deflateEnd finds no state to
  // free when deflateInit was skipped.
  z_stream z{};
  ok = ok && deflateInit(&z, Z_DEFAULT_COMPRESSION) == Z_OK;
  int flush = Z_NO_FLUSH;
  while (ok && flush != Z_FINISH) {
    z.avail_in = static_cast<uInt>(std::fread(input.data(), 1, input.size(), in));
    z.next_in = input.data();
    // The end shows only once a read comes up short: with 50,000,000 bytes, 190 full pieces are
    // followed by a 191st read of 192,640 bytes, which sets Z_FINISH. A source of whole pieces
    // would finish on one more, empty read.
    flush = std::feof(in) ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = output.data();
      z.avail_out = static_cast<uInt>(output.size());
      deflate(&z, flush);
      const std::size_t have = output.size() - z.avail_out;
      ok = std::fwrite(output.data(), 1, have, out) == have;
    } while (ok && z.avail_out == 0);
  }
  deflateEnd(&z);
  if (in) std::fclose(in);
  if (out) ok = std::fclose(out) == 0 && ok;
  return ok;
}

bool zlibInflateFile(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = std::fopen(to.c_str(), "wb");
  bool ok = in && out;
  std::vector<unsigned char> input(kPiece), output(kPiece);
  z_stream z{};
  ok = ok && inflateInit(&z) == Z_OK;
  int rc = Z_OK;
  while (ok && rc != Z_STREAM_END) {
    z.avail_in = static_cast<uInt>(std::fread(input.data(), 1, input.size(), in));
    // Input that ends before the stream's end marker leaves here with rc still Z_OK, and the
    // return below reports it as a failure.
    if (z.avail_in == 0) break;
    z.next_in = input.data();
    do {
      z.next_out = output.data();
      z.avail_out = static_cast<uInt>(output.size());
      rc = inflate(&z, Z_NO_FLUSH);
      const std::size_t have = output.size() - z.avail_out;
      ok = (rc == Z_OK || rc == Z_STREAM_END) && std::fwrite(output.data(), 1, have, out) == have;
    } while (ok && z.avail_out == 0);
  }
  inflateEnd(&z);
  if (in) std::fclose(in);
  // Closed before `ok` is looked at, so the output is closed on failure too and a failed final
  // flush still counts.
  if (out) ok = std::fclose(out) == 0 && ok;
  return ok && rc == Z_STREAM_END;
}

// One pass over the source per iteration; a pass that fails ends the run with `error`.
template <typename Pass>
void timePasses(benchmark::State& state, Pass pass, const char* error) {
  for (auto _ : state) {
    if (!pass()) state.SkipWithError(error);
  }
  // Packing and unpacking both count the unpacked bytes, so the rates of all four benchmarks are
  // on the same scale.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSourceBytes));
}

void BM_DeflateFile(benchmark::State& state) {
  timePasses(state, [] { return deflateFile(g_files.source.c_str(), g_files.deflated.c_str()); }, "deflateFile failed");
}
// Wall time, so that waiting on the files counts. It also adds "/real_time" to the reported name,
// which the addRatio calls in main must spell out.
BENCHMARK(BM_DeflateFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZlibStreamingDeflate(benchmark::State& state) {
  timePasses(state, [] { return zlibDeflateFile(g_files.source, g_files.zlibPacked); }, "zlib deflate failed");
}
BENCHMARK(BM_ZlibStreamingDeflate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InflateFile(benchmark::State& state) {
  // Reads the copy main packed beforehand, not the output of BM_DeflateFile, so it also works when
  // that benchmark is filtered out.
  timePasses(state, [] { return inflateFile(g_files.packed.c_str(), g_files.inflated.c_str()); }, "inflateFile failed");
}
BENCHMARK(BM_InflateFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZlibStreamingInflate(benchmark::State& state) {
  timePasses(state, [] { return zlibInflateFile(g_files.zlibPacked, g_files.zlibUnpacked); }, "zlib inflate failed");
}
BENCHMARK(BM_ZlibStreamingInflate)->Unit(benchmark::kMillisecond)->UseRealTime();

// Also called when preparation fails: a file that was never made just makes std::remove fail,
// which is ignored.
void removeFiles() {
  for (const std::string* name : {&g_files.source, &g_files.packed, &g_files.deflated, &g_files.inflated,
                                  &g_files.zlibPacked, &g_files.zlibUnpacked}) {
    std::remove(name->c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  using Args = std::vector<std::string>;
  // These operations take their paths as arguments because g_files is still empty at this point,
  // and a new process would build other names from its own id.
  bench_support::addPeakOperation("deflateFile", [](const Args& a) { return deflateFile(a[0].c_str(), a[1].c_str()) ? 0 : 1; });
  bench_support::addPeakOperation("inflateFile", [](const Args& a) { return inflateFile(a[0].c_str(), a[1].c_str()) ? 0 : 1; });
  bench_support::addPeakOperation("zlibDeflate", [](const Args& a) { return zlibDeflateFile(a[0], a[1]) ? 0 : 1; });
  bench_support::addPeakOperation("zlibInflate", [](const Args& a) { return zlibInflateFile(a[0], a[1]) ? 0 : 1; });
  // After the operations are registered, so they can be found by name, and before the source is
  // written, so a measuring process does not prepare files of its own.
  bench_support::runPeakChildIfAsked(argc, argv);

  g_files = {scratchName(".src"), scratchName(".pst"), scratchName(".deflated"), scratchName(".inflated"),
             scratchName(".zlib"), scratchName(".unzlib")};
  // Both packed files must exist before anything is measured, since the inflate passes and their
  // peak figures read them.
  if (!writeSource() || !deflateFile(g_files.source.c_str(), g_files.packed.c_str()) ||
      !zlibDeflateFile(g_files.source, g_files.zlibPacked)) {
    std::fprintf(stderr, "could not prepare the benchmark files in /tmp\n");
    removeFiles();
    return 1;
  }
  std::printf("source: %s, %.1f MB of level-state text\n", g_files.source.c_str(), kSourceBytes / 1e6);

  bench_support::addRatio("BM_DeflateFile/real_time", "BM_ZlibStreamingDeflate/real_time", 0.9);
  bench_support::addRatio("BM_InflateFile/real_time", "BM_ZlibStreamingInflate/real_time", 0.9);
  const std::pair<const char*, Args> peaks[] = {
      {"deflateFile", {g_files.source, g_files.deflated}},
      {"zlibDeflate", {g_files.source, g_files.zlibPacked}},
      {"inflateFile", {g_files.packed, g_files.inflated}},
      {"zlibInflate", {g_files.zlibPacked, g_files.zlibUnpacked}},
  };
  for (const auto& [name, args] : peaks) {
    // The first letter picks the note, so an anchor added to `peaks` needs a name starting with
    // 'z'.
    const bool ours = name[0] != 'z';
    bench_support::addFigure(std::string("peak memory, ") + name, bench_support::peakMiB(name, args), "MiB",
                             ours ? "(aim: under 16 MiB)" : "(anchor)");
  }
  const int result = bench_support::runWithRatios(argc, argv);
  removeFiles();
  return result;
}
