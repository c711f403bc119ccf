#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <map>
#include <vector>

namespace bench_support {
namespace {

struct Ratio {
  std::string subject;
  std::string anchor;
  double aim;
  std::string rest;  // when set, the subject's time is subject - rest
};

struct Figure {
  std::string name;
  double value;
  std::string unit;
  std::string note;
};

std::vector<Ratio>& ratios() {
  static std::vector<Ratio> list;
  return list;
}

struct Timing {
  std::string benchmark;
  std::string note;
};

std::vector<Timing>& timings() {
  static std::vector<Timing> list;
  return list;
}

struct SameCounts {
  std::vector<std::string> counters;
  double tolerance;
};

// By subject, or by subject and anchor joined by a line break.
std::map<std::string, SameCounts>& sameCounts() {
  static std::map<std::string, SameCounts> bySubject;
  return bySubject;
}

std::map<std::pair<std::string, std::string>, std::string>& refusals() {
  static std::map<std::pair<std::string, std::string>, std::string> reasons;
  return reasons;
}

std::vector<Figure>& figures() {
  static std::vector<Figure> list;
  return list;
}

// The middle value of `values` (the mean of the two middle ones for an even count).
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

std::map<std::string, int>& roundLimits() {
  static std::map<std::string, int> byName;
  return byName;
}

// Keeps every round's wall time and processor time per iteration of every benchmark, in
// seconds, in the order the benchmarks first ran. The console sees the first round only.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  bool ReportContext(const Context& context) override { return quiet || ConsoleReporter::ReportContext(context); }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const std::string name = run.benchmark_name();
      if (rounds.find(name) == rounds.end()) order.push_back(name);
      const double iterations = static_cast<double>(run.iterations);
      rounds[name].push_back(run.real_accumulated_time / iterations);
      cpuRounds[name].push_back(run.cpu_accumulated_time / iterations);
      for (const auto& [counter, value] : run.counters) counters[name][counter] = value.value;
    }
    if (!quiet) ConsoleReporter::ReportRuns(runs);
  }

  // The median over the rounds of a benchmark's wall (or processor) time; false when it did
  // not run.
  bool medianTime(const std::string& name, bool cpu, double* seconds) const {
    const auto& times = cpu ? cpuRounds : rounds;
    auto found = times.find(name);
    if (found == times.end() || found->second.empty()) return false;
    *seconds = median(found->second);
    return true;
  }

  // The median over the rounds of anchor time / subject time, each round's pair taken
  // together; 0 when a side did not run.
  double medianRatio(const std::string& subject, const std::string& anchor, bool cpu) const {
    const auto& times = cpu ? cpuRounds : rounds;
    auto s = times.find(subject), a = times.find(anchor);
    if (s == times.end() || a == times.end()) return 0.0;
    std::vector<double> ratios;
    for (std::size_t r = 0; r < std::min(s->second.size(), a->second.size()); ++r)
      if (s->second[r] > 0.0) ratios.push_back(a->second[r] / s->second[r]);
    return ratios.empty() ? 0.0 : median(ratios);
  }

  bool quiet = false;
  std::vector<std::string> order;
  std::map<std::string, std::vector<double>> rounds;
  std::map<std::string, std::vector<double>> cpuRounds;
  std::map<std::string, std::map<std::string, double>> counters;
};

// A name as a regular expression that matches it alone.
std::string exactly(const std::string& name) {
  std::string pattern = "^";
  for (char c : name) {
    if (std::strchr(".[]{}()*+?^$|\\", c)) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}

// A run is a number of short rounds; each round runs every benchmark once, in the program's
// order and backwards in every other round, so that a subject and its anchor take turns
// all through the run and meet the same load from the rest of the machine (preemption,
// the host's time slices, clock changes, neighbours thrashing the shared cache). A side
// measured in one stretch, as before, could meet a burst of load that the other missed
// and move a ratio by half. The first round is the library's own run of all benchmarks.
void runRounds(CollectingReporter& reporter, int count) {
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::vector<std::string> order = reporter.order;
  reporter.quiet = true;
  for (int round = 1; round < count; ++round) {
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::string& name = order[round % 2 ? order.size() - 1 - k : k];
      auto limit = roundLimits().find(name);
      if (limit != roundLimits().end() && round >= limit->second) continue;
      benchmark::RunSpecifiedBenchmarks(&reporter, exactly(name));
    }
  }
  reporter.quiet = false;
}

// Takes "--rounds=N" out of the command line (12 when absent) and adds a minimum time of
// 0.03 s a round unless the command line gives one.
int takeRoundFlags(int* argc, char** argv, std::string* minTime) {
  int rounds = 12;
  int kept = 1;
  bool timeGiven = false;
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
      rounds = std::max(1, std::atoi(argv[i] + 9));
      continue;
    }
    timeGiven = timeGiven || std::strncmp(argv[i], "--benchmark_min_time", 20) == 0;
    argv[kept++] = argv[i];
  }
  if (!timeGiven) argv[kept++] = minTime->data();
  argv[kept] = nullptr;
  *argc = kept;
  return rounds;
}

// Wall time is what a benchmark that waits (files, processes) or uses threads is about; its
// name says so. The others compute on one thread, where the processor time is the same work
// without the waits for a core that other programs on a busy machine add to the wall time.
bool timedByWall(const std::string& name) {
  return name.find("/manual_time") != std::string::npos || name.find("/real_time") != std::string::npos;
}

// A ratio or an aim: two decimals, or two significant digits below 0.1, so that a small
// ratio and its aim (0.001 beside 0.0004) do not both read 0.00.
std::string ratioText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, value >= 0.1 || value == 0.0 ? "%.2f" : "%.2g", value);
  return text;
}

std::string timeText(double seconds) {
  char text[32];
  if (seconds >= 1.0) {
    std::snprintf(text, sizeof text, "%.3f s", seconds);
  } else if (seconds >= 1e-3) {
    std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.3f us", seconds * 1e6);
  }
  return text;
}

// The counters required equal on both sides that are not, as "name subject vs anchor";
// empty when they agree (or none is required).
std::string differingCounts(const CollectingReporter& reporter, const std::string& subject, const std::string& anchor) {
  auto required = sameCounts().find(subject + '\n' + anchor);
  if (required == sameCounts().end()) required = sameCounts().find(subject);
  if (required == sameCounts().end()) return {};
  std::string differ;
  auto valueOf = [&](const std::string& benchmark, const std::string& counter, double* value) {
    auto b = reporter.counters.find(benchmark);
    if (b == reporter.counters.end()) return false;
    auto c = b->second.find(counter);
    if (c == b->second.end()) return false;
    *value = c->second;
    return true;
  };
  for (const std::string& counter : required->second.counters) {
    double mine = 0.0, theirs = 0.0;
    const bool both = valueOf(subject, counter, &mine) && valueOf(anchor, counter, &theirs);
    const double allowed = required->second.tolerance * std::fabs(theirs);
    if (both && std::fabs(mine - theirs) <= allowed) continue;
    char text[160];
    if (both)
      std::snprintf(text, sizeof text, "%s%s %.6g vs %.6g", differ.empty() ? "" : "; ", counter.c_str(), mine, theirs);
    else
      std::snprintf(text, sizeof text, "%s%s not counted on both sides", differ.empty() ? "" : "; ", counter.c_str());
    differ += text;
  }
  return differ;
}

}  // namespace

void addRatio(const std::string& subject, const std::string& anchor, double aim) {
  ratios().push_back({subject, anchor, aim, ""});
}

void requireSameCounts(const std::string& subject, const std::vector<std::string>& counters, double tolerance) {
  sameCounts()[subject] = SameCounts{counters, tolerance};
}

void limitRounds(const std::string& benchmark, int rounds) { roundLimits()[benchmark] = rounds; }

void requireSameCounts(const std::string& subject, const std::string& anchor, const std::vector<std::string>& counters,
                       double tolerance) {
  sameCounts()[subject + '\n' + anchor] = SameCounts{counters, tolerance};
}

void refuseRatio(const std::string& subject, const std::string& anchor, const std::string& reason) {
  refusals()[{subject, anchor}] = reason;
}

void addShareRatio(const std::string& whole, const std::string& rest, const std::string& anchor, double aim) {
  ratios().push_back({whole, anchor, aim, rest});
}

void addTiming(const std::string& benchmark, const std::string& note) { timings().push_back({benchmark, note}); }

void addFigure(const std::string& name, double value, const std::string& unit, const std::string& note) {
  figures().push_back({name, value, unit, note});
}

int runWithRatios(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  args.push_back(nullptr);
  std::string minTime = "--benchmark_min_time=0.03";
  int count = argc;
  const int rounds = takeRoundFlags(&count, args.data(), &minTime);
  std::printf("%d rounds: the first shown as it runs, the medians of all after it\n", rounds);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  CollectingReporter reporter;
  runRounds(reporter, rounds);
  benchmark::Shutdown();

  std::printf("\nMedians of the rounds:\n%-60s %12s %12s %7s\n", "benchmark", "time", "cpu", "rounds");
  for (const std::string& name : reporter.order) {
    double wall = 0.0, cpu = 0.0;
    reporter.medianTime(name, false, &wall);
    reporter.medianTime(name, true, &cpu);
    std::printf("%-60s %12s %12s %7zu\n", name.c_str(), timeText(wall).c_str(), timeText(cpu).c_str(),
                reporter.rounds[name].size());
  }

  std::printf("\n%-44s %-40s %12s %12s %8s %8s %6s\n", "subject", "anchor", "subject", "anchor", "ratio", "cpu",
              "aim");
  for (const Ratio& r : ratios()) {
    double s = 0.0, a = 0.0, rest = 0.0;
    const bool hasSubject = reporter.medianTime(r.subject, false, &s);
    const bool hasAnchor = reporter.medianTime(r.anchor, false, &a);
    const bool hasRest = r.rest.empty() || reporter.medianTime(r.rest, false, &rest);
    const std::string name = r.rest.empty() ? r.subject : r.subject + " - " + r.rest;
    if (!hasSubject || !hasAnchor || !hasRest) {
      std::printf("%-44s %-40s %12s %12s %8s %8s %6s\n", name.c_str(), r.anchor.c_str(),
                  hasSubject ? timeText(s).c_str() : "missing", hasAnchor ? timeText(a).c_str() : "missing", "-", "-",
                  ratioText(r.aim).c_str());
      continue;
    }
    std::string differ = differingCounts(reporter, r.subject, r.anchor);
    if (auto refused = refusals().find({r.subject, r.anchor}); refused != refusals().end())
      differ += (differ.empty() ? "" : "; ") + refused->second;
    if (!differ.empty()) {
      std::printf("%-44s %-40s %12s %12s %8s %8s %6s  refused: unequal work (%s)\n", name.c_str(), r.anchor.c_str(),
                  timeText(s).c_str(), timeText(a).c_str(), "-", "-", ratioText(r.aim).c_str(), differ.c_str());
      continue;
    }
    const double subject = s - rest;
    if (subject <= 0.0) {
      std::printf("%-44s %-40s %12s %12s %8s %8s %6s  (no share left: below the noise)\n", name.c_str(),
                  r.anchor.c_str(), "0", timeText(a).c_str(), "-", "-", ratioText(r.aim).c_str());
      continue;
    }
    // A whole subject's ratio is the median of the rounds' ratios, each round's subject and
    // anchor measured moments apart; a share (the difference of two benchmarks) is too
    // unsteady a round at a time, so its ratio is that of the medians.
    const double ratio = r.rest.empty() ? reporter.medianRatio(r.subject, r.anchor, false) : a / subject;
    // The processor-time ratio where every side computes on one thread; the aim is judged on
    // it there, on the wall-time ratio elsewhere.
    double cpuRatio = -1.0;
    if (!timedByWall(r.subject) && !timedByWall(r.anchor) && (r.rest.empty() || !timedByWall(r.rest))) {
      if (r.rest.empty()) {
        cpuRatio = reporter.medianRatio(r.subject, r.anchor, true);
      } else {
        double cpuS = 0.0, cpuA = 0.0, cpuRest = 0.0;
        reporter.medianTime(r.subject, true, &cpuS);
        reporter.medianTime(r.anchor, true, &cpuA);
        reporter.medianTime(r.rest, true, &cpuRest);
        if (cpuS - cpuRest > 0.0) cpuRatio = cpuA / (cpuS - cpuRest);
      }
    }
    const std::string cpuText = cpuRatio >= 0.0 ? ratioText(cpuRatio) : "-";
    const double judged = cpuRatio >= 0.0 ? cpuRatio : ratio;
    const std::string aimText = r.aim > 0.0 ? ratioText(r.aim) : "-";
    std::printf("%-44s %-40s %12s %12s %8s %8s %6s%s\n", name.c_str(), r.anchor.c_str(), timeText(subject).c_str(),
                timeText(a).c_str(), ratioText(ratio).c_str(), cpuText.c_str(), aimText.c_str(),
                judged >= r.aim ? "" : "  below aim");
  }
  for (const Timing& t : timings()) {
    double seconds = 0.0;
    const bool ran = reporter.medianTime(t.benchmark, false, &seconds);
    std::printf("%-44s %12s  %s\n", t.benchmark.c_str(), ran ? timeText(seconds).c_str() : "missing",
                t.note.c_str());
  }
  for (const Figure& f : figures()) {
    std::printf("%-44s %10.2f %-6s %s\n", f.name.c_str(), f.value, f.unit.c_str(), f.note.c_str());
  }
  return 0;
}

}  // namespace bench_support
