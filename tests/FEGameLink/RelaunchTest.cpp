// The relaunch at the program's end, watched from outside: a probe program is run under
// strace, which logs every execve of it and of the processes it starts. With the request
// raised the probe starts its own executable once more, without arguments, in the current
// folder, and does not wait for it; without the request nothing is started.
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace relaunch_test {

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// execve lines of the strace log that start the probe.
int probeStarts(const std::string& log, std::string* lines) {
  std::istringstream in(log);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.find("execve(\"" RELAUNCH_PROBE "\"") == std::string::npos) continue;
    ++count;
    *lines += line + "\n";
  }
  return count;
}

bool waitForFile(const std::filesystem::path& path) {
  for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return std::filesystem::exists(path);
}

class RelaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("strace -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  }
  // Runs the probe under strace in the scratch folder; the log of every execve.
  std::string run(const char* argument) {
    // The leak checker cannot run under ptrace; the probe's own leaks are not what is tested.
    const std::string command = "cd '" + dir.path() + "' && ASAN_OPTIONS=detect_leaks=0 strace -f -qq -s 512 "
                                "-e trace=execve -o strace.log '" +
                                RELAUNCH_PROBE + "' " + argument + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return readAll(dir.path() + "/strace.log");
  }
  testing_support::ScratchDir dir;
};

TEST_F(RelaunchTest, ARequestedRelaunchStartsThisExecutableWithoutArgumentsInTheCurrentFolder) {
  const std::string log = run("request");
  // The new process is not waited for: its mark may come after the probe has ended.
  ASSERT_TRUE(waitForFile(std::filesystem::path(dir.path()) / "relaunched.txt")) << log;
  EXPECT_EQ(readAll(dir.path() + "/relaunched.txt"), "argc 1\n");
  std::string lines;
  EXPECT_EQ(probeStarts(log, &lines), 2) << log;
  EXPECT_NE(lines.find("execve(\"" RELAUNCH_PROBE "\", [\"" RELAUNCH_PROBE "\"], "), std::string::npos) << lines;
}

TEST_F(RelaunchTest, WithoutTheRequestNothingIsStarted) {
  const std::string log = run("none");
  std::string lines;
  EXPECT_EQ(probeStarts(log, &lines), 1) << log;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()) / "relaunched.txt"));
}

}  // namespace

}  // namespace relaunch_test
