#pragma once
// One case of this test program run again in a process of its own, to its end: the leak
// check at that end is what the calling case looks at. (A death test's child has none, see
// support/DeathTestLeakCheck.cpp.) Only the address sanitizer's builds have the check.
#include "XServer.h"

#include <fcntl.h>
#include <spawn.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakCheckAtExit = true;
#else
constexpr bool kLeakCheckAtExit = false;
#endif

struct CaseRun {
  int exitCode = -1;   // as waitForExit gives it
  std::string output;  // standard output and error together
};

// Runs `testName` (a DISABLED_ case, which only runs so) alone, with `extraEnvironment`
// ("NAME=value") added, writing its output to `outputFile`.
inline CaseRun runCaseAlone(const std::string& testName, const std::vector<std::string>& extraEnvironment,
                            const std::string& outputFile) {
  std::vector<std::string> arguments = {"/proc/self/exe", "--gtest_filter=" + testName,
                                        "--gtest_also_run_disabled_tests"};
  std::vector<std::string> environment;
  std::string sanitizerOptions;
  for (char** entry = environ; *entry; ++entry) {
    // A sharded entry's variables would leave the one case out of the child's shard.
    if (std::strncmp(*entry, "GTEST_", 6) == 0) continue;
    if (std::strncmp(*entry, "ASAN_OPTIONS=", 13) == 0) {
      sanitizerOptions = *entry + 13;
      continue;
    }
    environment.push_back(*entry);
  }
  // Whatever the caller's options say, the child's end is checked.
  environment.push_back("ASAN_OPTIONS=" + sanitizerOptions + (sanitizerOptions.empty() ? "" : ":") + "detect_leaks=1");
  environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());

  std::vector<char*> argv, envp;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t child = -1;
  CaseRun run;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
    run.exitCode = waitForExit(child, 300000);
  posix_spawn_file_actions_destroy(&actions);
  const int file = open(outputFile.c_str(), O_RDONLY);
  char buffer[4096];
  for (ssize_t got; file >= 0 && (got = read(file, buffer, sizeof buffer)) > 0;) run.output.append(buffer, got);
  if (file >= 0) close(file);
  return run;
}

}  // namespace testing_support
