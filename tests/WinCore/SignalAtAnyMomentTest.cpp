// A termination signal ends the program through its normal shut-down with code 0 whatever
// the program is doing when it comes: loading its settings, making its window and device,
// loading the level or playing it. Each case starts the real program and sends SIGTERM at a
// random moment of its own half-second slot of the first ten seconds (so the twenty slots
// cover start-up, device creation, the level load and play on a fast machine and a slow one
// alike), or at a random moment after the loading screen showed. The runs use the headless
// back ends (SDL on an X server is covered by tests/platform/sdl). The moments come from a
// seed printed with every failure; QUARNEL_SIGNAL_SEED=<seed> repeats them.
// A moment that comes before the program has caught the signals at all (the dynamic loader
// and the sanitizers' start, before any of the program's code has run) is moved to the
// first moment it has: until then nothing of the program could take the signal.
#include "platform/win32/Win32Kernel.h"
#include "support/GameData.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <cstdlib>
#include <random>
#include <string>

namespace signal_at_any_moment_test {

using testing_support::ScratchDir;

namespace {

constexpr int SLOTS = 20;                 // in the first ten seconds
constexpr int SLOT_MS = 10000 / SLOTS;
constexpr int LOAD_CASES = 4;             // after the level load began
constexpr int LOAD_WINDOW_MS = 1500;      // how long after the loading screen the signal may come

std::uint64_t seed() {
  static const std::uint64_t value = []() -> std::uint64_t {
    if (const char* given = std::getenv("QUARNEL_SIGNAL_SEED")) return std::strtoull(given, nullptr, 10);
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }();
  return value;
}

// The case's moment in milliseconds: within its slot, or (for the level-load cases) after
// the loading screen showed (the level load follows it at once).
int momentMs(int index) {
  std::mt19937_64 random(seed() ^ (0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(index + 1)));
  if (index < SLOTS) return index * SLOT_MS + static_cast<int>(random() % SLOT_MS);
  return static_cast<int>(random() % LOAD_WINDOW_MS);
}

// The program in a game folder of its own; both output streams go to "out.txt".
pid_t startProgram(const ScratchDir& dir) {
  dir.writeFile("lsan.supp", "leak:libdbus-1.so\nleak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\n");
  const std::string runtime = dir.path() + "/runtime";
  mkdir(runtime.c_str(), 0700);
  const pid_t child = fork();
  if (child == 0) {
    const int out = open((dir.path() + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    setenv("QUARNEL_LOCK_DIR", dir.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("LSAN_OPTIONS", ("suppressions=" + dir.path() + "/lsan.supp").c_str(), 1);
    setenv("QUARNEL_TRACE", "1", 1);  // the loading screen's line
    setenv("QUARNEL_WINDOW", "headless", 1);
    setenv("QUARNEL_RENDERER", "headless", 1);
    setenv("QUARNEL_AUDIO", "headless", 1);
    execl(QUARNEL_PROGRAM, QUARNEL_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// The exit code; 128 + the signal that ended it; -1 when it did not end within the limit
// (it is then killed).
int waitForExit(pid_t child, int limitMs) {
  for (int waited = 0; waited < limitMs; waited += 10) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    Sleep(10);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

// Whether the process has a handler for `signal` yet (its caught-signals mask).
bool catches(pid_t child, int signal) {
  std::ifstream status("/proc/" + std::to_string(child) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
  return true;  // no such file: nothing to wait for
}

// Whether the program ended by itself (its code in `code`) before the moment came.
bool endedBy(pid_t child, int* code) {
  int status = 0;
  if (waitpid(child, &status, WNOHANG) != child) return false;
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

class SignalAtAnyMoment : public testing::TestWithParam<int> {};

TEST_P(SignalAtAnyMoment, EndsThroughTheNormalShutDownWithCodeZero) {
  const int index = GetParam();
  const bool atLevelLoad = index >= SLOTS;
  const int moment = momentMs(index);
  SCOPED_TRACE("QUARNEL_SIGNAL_SEED=" + std::to_string(seed()) + ": SIGTERM " + std::to_string(moment) + " ms after " +
               (atLevelLoad ? "the loading screen showed" : "the start"));

  ScratchDir dir;
  testing_support::copyGameData(dir.path());
  const pid_t program = startProgram(dir);
  ASSERT_GT(program, 0);

  int code = 0;
  bool endedEarly = false;
  const auto start = std::chrono::steady_clock::now();
  auto since = [](std::chrono::steady_clock::time_point from) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from).count();
  };
  if (atLevelLoad) {
    bool loading = false;
    while (!loading && since(start) < 120000 && !(endedEarly = endedBy(program, &code))) {
      loading = dir.readFile("quarnel.log").find("loading_frontend\\frontend01.fe MissionScreen") != std::string::npos;
      if (!loading) Sleep(5);
    }
    if (!endedEarly) {
      ASSERT_TRUE(loading) << dir.readFile("quarnel.log");
    }
  }
  const auto from = std::chrono::steady_clock::now();
  while (!endedEarly && since(from) < moment) {
    endedEarly = endedBy(program, &code);
    if (!endedEarly) Sleep(2);
  }
  while (!endedEarly && !catches(program, SIGTERM) && since(start) < 60000) {
    endedEarly = endedBy(program, &code);
    if (!endedEarly) Sleep(1);
  }
  ASSERT_FALSE(endedEarly) << "ended by itself with " << code << " before the signal\n"
                           << dir.readFile("out.txt");

  kill(program, SIGTERM);
  code = waitForExit(program, 120000);
  const std::string log = dir.readFile("quarnel.log");
  EXPECT_EQ(code, 0) << dir.readFile("out.txt") << "\n--- quarnel.log\n" << log;
  EXPECT_NE(log.find("shut down"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(QuarnelProcess, SignalAtAnyMoment, testing::Range(0, SLOTS + LOAD_CASES),
                         [](const testing::TestParamInfo<int>& info) {
                           return (info.param < SLOTS ? "Slot" + std::to_string(info.param)
                                                      : "LevelLoad" + std::to_string(info.param - SLOTS));
                         });

}  // namespace

}  // namespace signal_at_any_moment_test
