#include "support/PeakMemory.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench_support {
namespace {

constexpr const char* kChildFlag = "--peak-child";

std::map<std::string, PeakOperation>& operations() {
  static std::map<std::string, PeakOperation> table;
  return table;
}

}  // namespace

void addPeakOperation(const std::string& name, PeakOperation operation) { operations()[name] = std::move(operation); }

void runPeakChildIfAsked(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], kChildFlag) != 0) return;
  auto found = operations().find(argv[2]);
  if (found == operations().end()) std::_Exit(2);
  std::vector<std::string> args(argv + 3, argv + argc);
  std::exit(found->second(args));
}

double peakMiB(const std::string& name, const std::vector<std::string>& args) {
  std::vector<std::string> words = {"/proc/self/exe", kChildFlag, name};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return -1;
  self[length] = '\0';
  pid_t child = 0;
  if (posix_spawn(&child, self, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss / 1024.0;  // KiB on Linux
}

}  // namespace bench_support
