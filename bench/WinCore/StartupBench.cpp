// Start-up to the first pass of the game loop, two ways:
// - the quarnel program as a user starts it, from the spawn to the moment its log says
//   it started (the line written just before the first pass), in a scratch folder holding
//   a copy of the build's game folder (the data the build puts beside the program), beside
//   the floor of that measurement: a shell spawned the same way that only writes the line;
// - WinMain in this process over game-flow doubles that end at the first pass, which is
//   the core's own share (list pool, window, key stacks).
// The list pool's set-up and release alone are timed beside them. The ratio and the times
// are printed at the end.
#include "Fenwold/flow/GameFlow.h"
#include "WinCore/WinCore.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32UserEvents.h"
#include "utility/LList.h"

#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point g_firstPass;
bool g_passed = false;
int g_module;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Spawns `argv` in a scratch folder holding the game's data, with the window lock there too,
// and times each run from the spawn to the moment quarnel.log says "started".
void timeToLoggedStart(benchmark::State& state, const char* program, char* const* argv) {
  char pattern[] = "/tmp/quarnel-startup-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::string folder = pattern;
  std::error_code copied;
  std::filesystem::copy(std::string(QUARNEL_GAME_FOLDER) + "/data", folder + "/data",
                        std::filesystem::copy_options::recursive, copied);
  if (copied) {
    state.SkipWithError("cannot copy the game folder's data");
    std::filesystem::remove_all(folder);
    return;
  }
  const std::string log = folder + "/quarnel.log";
  const std::string lockVariable = "QUARNEL_LOCK_DIR=" + folder;
  std::vector<char*> environment;
  for (char** e = environ; *e; ++e) environment.push_back(*e);
  environment.push_back(const_cast<char*>(lockVariable.c_str()));
  environment.push_back(nullptr);
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(folder);
  for (auto _ : state) {
    std::filesystem::remove(log);
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, program, nullptr, nullptr, argv, environment.data()) != 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    bool started = false;
    while (!started && Clock::now() - start < std::chrono::seconds(30)) {
      started = readFile(log).find("started") != std::string::npos;
      if (!started) usleep(200);
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    if (!started) {
      state.SkipWithError("the program never logged its start");
      break;
    }
  }
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(folder);
}

void BM_ProgramStartToFirstPass(benchmark::State& state) {
  char* argv[] = {const_cast<char*>(QUARNEL_PROGRAM), nullptr};
  timeToLoggedStart(state, QUARNEL_PROGRAM, argv);
}
// Two starts a round (a run has twelve rounds unless told otherwise).
BENCHMARK(BM_ProgramStartToFirstPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The anchor: the floor of the measurement, a shell that writes the line and waits.
void BM_ShellLogsStart(benchmark::State& state) {
  char shell[] = "/bin/sh", option[] = "-c", script[] = "echo started > quarnel.log; exec sleep 30";
  char* argv[] = {shell, option, script, nullptr};
  timeToLoggedStart(state, "/bin/sh", argv);
}
BENCHMARK(BM_ShellLogsStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WinMainToFirstPass(benchmark::State& state) {
  char pattern[] = "/tmp/quarnel-startup-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no scratch folder");
    return;
  }
  platform::setWindowLockFolder(pattern);
  for (auto _ : state) {
    g_passed = false;
    WinCore.setAppName(nullptr);  // a fresh window record per run, as at program start
    class WinCore fresh;
    WinCore = fresh;
    const Clock::time_point start = Clock::now();
    WinMain(reinterpret_cast<HINSTANCE>(&g_module), nullptr, nullptr, SW_SHOWDEFAULT);
    if (!g_passed) {
      state.SkipWithError("no pass ran");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(g_firstPass - start).count());
  }
  platform::setWindowLockFolder(nullptr);
  std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_WinMainToFirstPass)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ListPoolSetUpAndRelease(benchmark::State& state) {
  for (auto _ : state) {
    initListElementPool();
    LList list;
    list.insertAfterCurrent(&state);  // the first element out
    list.removeAllListElements();
    freeListElementPool();
  }
}
BENCHMARK(BM_ListPoolSetUpAndRelease)->Unit(benchmark::kMillisecond);

}  // namespace

// The game flow, reduced to what the first pass needs: a named window, shown.
bool PreWindowStartup() {
  WinCore.setAppName("QuarnelStartupBench");
  WinCore.setIconId(101);
  WinCore.backgroundDefault = false;
  return true;
}
bool GameStartup() {
  WinCore.showWindow(true);
  return true;
}
bool GameFrame() {
  if (!g_passed) g_firstPass = Clock::now();
  g_passed = true;
  HWND window;
  WinCore::getHandles(&window, nullptr);
  SendMessageA(window, WM_CLOSE, 0, 0);
  return true;
}
void GameShutdown() {}
void FinalShutdown() {}

int main(int argc, char** argv) {
  bench_support::addRatio("BM_ProgramStartToFirstPass/iterations:2/manual_time",
                          "BM_ShellLogsStart/iterations:2/manual_time", 0.05);
  bench_support::addTiming("BM_ProgramStartToFirstPass/iterations:2/manual_time",
                           "quarnel: spawn to first pass");
  bench_support::addTiming("BM_WinMainToFirstPass/manual_time", "WinMain to first pass (flow doubles)");
  bench_support::addTiming("BM_ListPoolSetUpAndRelease", "list pool set-up and release");
  return bench_support::runWithRatios(argc, argv);
}
