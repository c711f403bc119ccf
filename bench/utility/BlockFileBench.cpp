// Loading block files whose text ends inside nested blocks ("b {" lines without their
// "}"), or goes on after them with a line that is no item, beside the anchor: the same nested blocks closed at the end of the text. Both must
// grow linearly with the line count, so the ratio of the two stays flat from 1k to 100k
// lines; the "lines_per_text_line" counter shows the parser's work per line of text.
//
// The files are written to a temporary folder at start and removed at exit. Run with
//   make bench && build/bench/bench/utility/utility_bench
#include "utility/Log.h"
#include "utility/blockFile.h"

#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path g_folder;

enum class Ending { Unclosed, BadLine, Closed };

std::string fileFor(Ending ending, int lines) {
  const char* kinds[] = {"unclosed-", "badline-", "closed-"};
  const std::string name =
      (g_folder / (kinds[static_cast<int>(ending)] + std::to_string(lines) + ".txt")).string();
  if (!std::filesystem::exists(name)) {
    std::string text = "Before { v 1\n}\n";
    for (int i = 0; i < lines; ++i) text += "b {\n";
    if (ending == Ending::BadLine) text += "!bad\n";
    if (ending == Ending::Closed) {
      for (int i = 0; i < lines; ++i) text += "}\n";
    }
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) std::abort();
  }
  return name;
}

void load(benchmark::State& state, Ending ending) {
  const int lines = static_cast<int>(state.range(0));
  const std::string name = fileFor(ending, lines);
  const bool closed = ending == Ending::Closed;
  const std::uint64_t before = blockFileLinesParsed();
  for (auto _ : state) {
    SimpleList<CBlock*> blocks;
    if (!loadBlockFile(name.c_str(), blocks, 64)) state.SkipWithError("load failed");
    blocks.deleteAllItems();
  }
  const double loads = static_cast<double>(state.iterations());
  state.counters["lines_per_text_line"] =
      static_cast<double>(blockFileLinesParsed() - before) / loads / (closed ? 2.0 * lines : lines);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * lines);
}

void BM_UnclosedNestedBlocks(benchmark::State& state) { load(state, Ending::Unclosed); }
void BM_UnclosedThenABadLine(benchmark::State& state) { load(state, Ending::BadLine); }
void BM_ClosedBlocksAnchor(benchmark::State& state) { load(state, Ending::Closed); }

BENCHMARK(BM_UnclosedNestedBlocks)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnclosedThenABadLine)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClosedBlocksAnchor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/quarnel-blockbench-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  g_folder = pattern;
  // The closed text draws nesting reports on every load; kept in memory they cost what the
  // parser's own work costs, not a log file rewrite each.
  keepLogInMemory(true);
  for (const char* lines : {"1000", "10000", "100000"}) {
    bench_support::addRatio(std::string("BM_UnclosedNestedBlocks/") + lines, std::string("BM_ClosedBlocksAnchor/") + lines,
                            0.5);
    bench_support::addRatio(std::string("BM_UnclosedThenABadLine/") + lines, std::string("BM_ClosedBlocksAnchor/") + lines,
                            0.5);
  }
  const int result = bench_support::runWithRatios(argc, argv);
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
  return result;
}
