#pragma once
// Ratios of a measured path to its anchor, printed as a table at the end of a
// benchmark run so that both sides come from the same run on the same machine.
#include <string>
#include <vector>

namespace bench_support {

// After the run: anchor time / subject time (above 1: the subject is faster),
// printed beside both sides' median times and the aim. The benchmarks run in short rounds
// (see runWithRatios), and the ratio is the median over the rounds of each round's
// ratio: of the wall times, and beside it of the processor times when no side is timed by
// the wall ("/manual_time", "/real_time"); that one, steadier on a busy machine, is held to
// the aim. Names are the benchmark names as reported (e.g. "BM_Decode/1024"); a pair with a
// side that did not run is listed as missing.
// An aim of 0 marks an informative pair (an anchor doing other work, whose ratio says what
// that work would cost): its ratio is printed with no aim to meet.
void addRatio(const std::string& subject, const std::string& anchor, double aim);

// Both sides of the ratios of `subject` must report the same value of each of `counters`
// (benchmark counters, within `tolerance` as a share of the anchor's value): otherwise the
// table prints no ratio for them but the counts that differ, since a ratio of unequal work
// means nothing.
void requireSameCounts(const std::string& subject, const std::vector<std::string>& counters, double tolerance = 0.0);
// The same for the ratio of `subject` against `anchor` alone (before the subject's own).
void requireSameCounts(const std::string& subject, const std::string& anchor, const std::vector<std::string>& counters,
                       double tolerance = 0.0);

// Marks the ratios of `subject` against `anchor` as comparing unequal work: the table prints
// the reason instead of a ratio.
void refuseRatio(const std::string& subject, const std::string& anchor, const std::string& reason);

// The ratio of a share of the work: anchor time / (`whole` time - `rest` time), for a
// subject measured as the difference of two runs (e.g. a sorted draw less the unsorted one
// is the sort's share). Listed as "whole - rest" in the table.
void addShareRatio(const std::string& whole, const std::string& rest, const std::string& anchor, double aim);

// A figure measured outside the timed loops (peak memory, a start-up time),
// printed in the same table.
void addFigure(const std::string& name, double value, const std::string& unit, const std::string& note);

// A benchmark's median time per iteration over the rounds, printed in the table with a note.
void addTiming(const std::string& benchmark, const std::string& note);

// A benchmark too slow for every round (seconds an iteration) runs in the first `rounds`
// only; its ratios take those rounds.
void limitRounds(const std::string& benchmark, int rounds);

// Runs the registered benchmarks with the console output and then the table;
// the body of a benchmark program's main. A run is "--rounds=N" rounds (12 when not given),
// each running every benchmark once for at least 0.03 s ("--benchmark_min_time" given on
// the command line wins), in the program's order and backwards in every other round: a
// subject and its anchor take turns all through the run and meet the same load from the
// rest of the machine. The console shows the first round, then every benchmark's medians.
// Each round calls the library once a benchmark, so "--benchmark_out" keeps the last call's
// run only: the printed tables are the output.
int runWithRatios(int argc, char** argv);

}  // namespace bench_support
