#pragma once
// Peak resident memory of one operation, measured in a fresh copy of the
// benchmark program so that nothing the parent holds is counted.
#include <functional>
#include <string>
#include <vector>

namespace bench_support {

// An operation a fresh process can run by name, with string arguments;
// returns the process exit code.
using PeakOperation = std::function<int(const std::vector<std::string>&)>;
void addPeakOperation(const std::string& name, PeakOperation operation);

// Call first thing in main: when this process was started by peakMiB, runs the
// named operation and exits; otherwise returns.
void runPeakChildIfAsked(int argc, char** argv);

// Starts this program again to run `name` with `args` and returns the child's
// peak resident size in MiB, or a negative value when it could not run or failed.
double peakMiB(const std::string& name, const std::vector<std::string>& args);

}  // namespace bench_support
