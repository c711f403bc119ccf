/*
 * Measures an operation's peak memory by starting this program again with a flag and the
 * operation's name. The child looks the name up in its own table, runs it and prints its peak in
 * KiB, which the parent reads from a pipe. Operations must therefore be added before
 * runPeakChildIfAsked is called, since the child finds only what its own start-up has added.
 */
#include "support/PeakMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <spawn.h>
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

// The high-water mark of this process's own memory since its exec, in KiB.
long ownPeakKiB() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

void runPeakChildIfAsked(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], kChildFlag) != 0) return;
  auto found = operations().find(argv[2]);
  if (found == operations().end()) std::_Exit(2);
  std::vector<std::string> args(argv + 3, argv + argc);
  const int result = found->second(args);
  // Told on stdout: the rusage a parent gets also counts pages from before the exec.
  std::printf("%ld\n", ownPeakKiB());
  // Unlike _Exit, this flushes stdout, so the printed figure reaches the pipe.
  std::exit(result);
}

double peakMiB(const std::string& name, const std::vector<std::string>& args) {
  std::vector<std::string> words = {"/proc/self/exe", kChildFlag, name};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into `words`, which must not change until the spawn.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return -1;
  self[length] = '\0';
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  pid_t child = 0;
  const bool started = posix_spawn(&child, self, &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end open, the read loop would never see the end of the pipe.
  close(pipeEnds[1]);
  std::string told;
  char chunk[64];
  for (ssize_t n; started && (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) told.append(chunk, static_cast<std::size_t>(n));
  close(pipeEnds[0]);
  if (!started) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  // Only a leading number is read, so an operation that prints text to stdout first yields 0 and
  // the result -1.
  const long kib = std::strtol(told.c_str(), nullptr, 10);
  return kib > 0 ? kib / 1024.0 : -1;
}

}  // namespace bench_support
