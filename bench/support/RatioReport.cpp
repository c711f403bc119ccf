#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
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

// Keeps the best (smallest) wall time and processor time per iteration of every benchmark,
// in seconds, while the console reporter prints as usual.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      keepSmaller(best, run.benchmark_name(), run.real_accumulated_time / static_cast<double>(run.iterations));
      keepSmaller(bestCpu, run.benchmark_name(), run.cpu_accumulated_time / static_cast<double>(run.iterations));
      for (const auto& [name, counter] : run.counters) counters[run.benchmark_name()][name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::map<std::string, double> best;
  std::map<std::string, double> bestCpu;
  std::map<std::string, std::map<std::string, double>> counters;

 private:
  static void keepSmaller(std::map<std::string, double>& times, const std::string& name, double seconds) {
    auto [at, fresh] = times.emplace(name, seconds);
    if (!fresh && seconds < at->second) at->second = seconds;
  }
};

// Wall time is what a benchmark that waits (files, processes) or uses threads is about; its
// name says so. The others compute on one thread, where the processor time is the same work
// without the waits for a core that other programs on a busy machine add to the wall time.
bool timedByWall(const std::string& name) {
  return name.find("/manual_time") != std::string::npos || name.find("/real_time") != std::string::npos;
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
  auto required = sameCounts().find(subject);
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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n%-44s %-40s %12s %12s %8s %8s %6s\n", "subject", "anchor", "subject", "anchor", "ratio", "cpu",
              "aim");
  for (const Ratio& r : ratios()) {
    auto s = reporter.best.find(r.subject);
    auto a = reporter.best.find(r.anchor);
    auto rest = r.rest.empty() ? reporter.best.end() : reporter.best.find(r.rest);
    const bool missing = s == reporter.best.end() || a == reporter.best.end() ||
                         (!r.rest.empty() && rest == reporter.best.end());
    const std::string name = r.rest.empty() ? r.subject : r.subject + " - " + r.rest;
    if (missing) {
      std::printf("%-44s %-40s %12s %12s %8s %8s %6.2f\n", name.c_str(), r.anchor.c_str(),
                  s == reporter.best.end() ? "missing" : timeText(s->second).c_str(),
                  a == reporter.best.end() ? "missing" : timeText(a->second).c_str(), "-", "-", r.aim);
      continue;
    }
    std::string differ = differingCounts(reporter, r.subject, r.anchor);
    if (auto refused = refusals().find({r.subject, r.anchor}); refused != refusals().end())
      differ += (differ.empty() ? "" : "; ") + refused->second;
    if (!differ.empty()) {
      std::printf("%-44s %-40s %12s %12s %8s %8s %6.2f  refused: unequal work (%s)\n", name.c_str(), r.anchor.c_str(),
                  timeText(s->second).c_str(), timeText(a->second).c_str(), "-", "-", r.aim, differ.c_str());
      continue;
    }
    const double subject = r.rest.empty() ? s->second : s->second - rest->second;
    if (subject <= 0.0) {
      std::printf("%-44s %-40s %12s %12s %8s %8s %6.2f  (no share left: below the noise)\n", name.c_str(),
                  r.anchor.c_str(), "0", timeText(a->second).c_str(), "-", "-", r.aim);
      continue;
    }
    const double ratio = a->second / subject;
    // The processor-time ratio where every side computes on one thread; the aim is judged on
    // it there, on the wall-time ratio elsewhere.
    double cpuRatio = -1.0;
    if (!timedByWall(r.subject) && !timedByWall(r.anchor) && (r.rest.empty() || !timedByWall(r.rest))) {
      const double cpuSubject =
          r.rest.empty() ? reporter.bestCpu[r.subject] : reporter.bestCpu[r.subject] - reporter.bestCpu[r.rest];
      if (cpuSubject > 0.0) cpuRatio = reporter.bestCpu[r.anchor] / cpuSubject;
    }
    char cpuText[16] = "-";
    if (cpuRatio >= 0.0) std::snprintf(cpuText, sizeof cpuText, "%.2f", cpuRatio);
    const double judged = cpuRatio >= 0.0 ? cpuRatio : ratio;
    std::printf("%-44s %-40s %12s %12s %8.2f %8s %6.2f%s\n", name.c_str(), r.anchor.c_str(), timeText(subject).c_str(),
                timeText(a->second).c_str(), ratio, cpuText, r.aim, judged >= r.aim ? "" : "  below aim");
  }
  for (const Timing& t : timings()) {
    auto found = reporter.best.find(t.benchmark);
    std::printf("%-44s %12s  %s\n", t.benchmark.c_str(),
                found == reporter.best.end() ? "missing" : timeText(found->second).c_str(), t.note.c_str());
  }
  for (const Figure& f : figures()) {
    std::printf("%-44s %10.2f %-6s %s\n", f.name.c_str(), f.value, f.unit.c_str(), f.note.c_str());
  }
  return 0;
}

}  // namespace bench_support
