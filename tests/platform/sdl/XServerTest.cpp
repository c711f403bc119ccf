// The X server of the tests dies with its test program and holds nothing of ctest's: a
// test program killed mid-run (a sanitizer's report, a crash) is then reported by ctest as
// what it is, within the test's time-out, instead of ctest waiting on an open pipe.
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

using testing_support::ScratchDir;

namespace {

constexpr int kTimeOutSeconds = 30;

// The exit status of ctest, or -1 when it has not ended within the limit (it is then killed).
int waitForCtest(pid_t child, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

bool processGoneWithin(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (kill(pid, 0) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(XServer, ATestProgramKilledMidRunEndsItsServerAndCtestEndsWithinItsTimeOut) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
  ScratchDir dir;
  dir.writeFile("CTestTestfile.cmake", std::string("add_test(killed_mid_run \"") + XSERVER_CRASH_PROBE +
                                           "\")\nset_tests_properties(killed_mid_run PROPERTIES TIMEOUT " +
                                           std::to_string(kTimeOutSeconds) + ")\n");
  const auto start = std::chrono::steady_clock::now();
  const pid_t ctest = fork();
  if (ctest == 0) {
    const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    execl(CTEST_PROGRAM, CTEST_PROGRAM, "--output-on-failure", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(ctest, 0);
  // ctest fails the test (non-zero); -1 would mean it was still waiting long after.
  EXPECT_GT(waitForCtest(ctest, std::chrono::seconds(3 * kTimeOutSeconds)), 0);
  const auto spent = std::chrono::steady_clock::now() - start;
  const std::string out = dir.readFile("out.txt");
  EXPECT_LT(spent, std::chrono::seconds(kTimeOutSeconds)) << out;
  EXPECT_EQ(out.find("Timeout"), std::string::npos) << out;
  EXPECT_NE(out.find("killed_mid_run"), std::string::npos) << out;

  const std::size_t at = out.find("xvfb ");
  ASSERT_NE(at, std::string::npos) << out;
  const pid_t server = static_cast<pid_t>(std::atoi(out.c_str() + at + 5));
  ASSERT_GT(server, 0) << out;
  EXPECT_TRUE(processGoneWithin(server, std::chrono::seconds(10))) << "Xvfb " << server << " outlived its test program";
}

}  // namespace
