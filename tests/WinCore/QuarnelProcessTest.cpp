// The quarnel program as a user runs it: one instance at a time, and a clean end on a
// termination signal.
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32User.h"
#include "platform/win32/Win32UserEvents.h"
#include "support/GameData.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::ScratchDir;

namespace {

// Starts the program in the current folder, with its window locks in `lockFolder`.
pid_t startProgram(const std::string& lockFolder) {
  pid_t child = fork();
  if (child == 0) {
    setenv("QUARNEL_LOCK_DIR", lockFolder.c_str(), 1);
    execl(QUARNEL_PROGRAM, QUARNEL_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// The exit status, or -1 when the program has not ended within the limit (it is then killed).
int waitForExit(pid_t child, int limitMs) {
  for (int waited = 0; waited < limitMs; waited += 20) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    Sleep(20);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

TEST(QuarnelProcess, SecondInstanceExitsWithCodeZeroWhileTheFirstHoldsItsWindow) {
  ScratchDir dir;
  platform::setWindowLockFolder(dir.path().c_str());
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "Quarnel";
  RegisterClassA(&windowClass);
  HWND first = CreateWindowExA(0, "Quarnel", "Quarnel", WS_OVERLAPPEDWINDOW, 0, 0, 328, 263, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(first, nullptr);

  pid_t second = startProgram(dir.path());
  ASSERT_GT(second, 0);
  EXPECT_EQ(waitForExit(second, 60000), 0);
  EXPECT_EQ(dir.readFile("quarnel.log").find("started"), std::string::npos);  // it never got going
  DestroyWindow(first);
  platform::setWindowLockFolder(nullptr);
}

TEST(QuarnelProcess, TerminationSignalsShutTheProgramDownWithCodeZero) {
  // `kill`, Ctrl-C and a closed terminal all end the game through its normal shut-down.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDir dir;
    testing_support::copyGameData(dir.path());
    pid_t program = startProgram(dir.path());
    ASSERT_GT(program, 0);
    // Wait until it runs its passes (it logs its start), then send the signal.
    bool started = false;
    for (int waited = 0; waited < 60000 && !started; waited += 20) {
      started = dir.readFile("quarnel.log").find("started") != std::string::npos;
      if (!started) Sleep(20);
    }
    ASSERT_TRUE(started);
    kill(program, signal);
    EXPECT_EQ(waitForExit(program, 60000), 0);
    EXPECT_NE(dir.readFile("quarnel.log").find("shut down"), std::string::npos);
  }
}

}  // namespace
