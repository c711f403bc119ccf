// The program's start-up and shut-down as a player meets them: started in a game folder on
// the headless back ends, it reads the settings files, makes its device and window title,
// says so in quarnel.log, and shuts down cleanly; bad or missing settings files leave the
// defaults with a message naming the file.
#include "platform/win32/Win32Kernel.h"
#include "support/GameData.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::ScratchDir;

namespace {

class StartupRun : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path() + "/locks");
    testing_support::copyGameData(dir.path());
  }

  pid_t run() const {
    pid_t child = fork();
    if (child == 0) {
      const int out = open("/dev/null", O_WRONLY);
      dup2(out, STDOUT_FILENO);
      const int err = open((dir.path() + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, STDERR_FILENO);
      setenv("QUARNEL_LOCK_DIR", (dir.path() + "/locks").c_str(), 1);
      setenv("QUARNEL_WINDOW", "headless", 1);
      setenv("QUARNEL_RENDERER", "headless", 1);
      setenv("QUARNEL_AUDIO", "headless", 1);
      execl(QUARNEL_PROGRAM, QUARNEL_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
    return child;
  }

  // The program started, then ended by SIGTERM with code 0 after its shut-down; the log.
  std::string startAndStop() const {
    pid_t program = run();
    EXPECT_GT(program, 0);
    bool started = false;
    for (int waited = 0; waited < 60000 && !started; waited += 20) {
      started = log().find("Quarnel started") != std::string::npos;
      if (!started) Sleep(20);
    }
    EXPECT_TRUE(started) << dir.readFile("err.txt") << log();
    kill(program, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < 60000; waited += 20) {
      if (waitpid(program, &status, WNOHANG) == program) break;
      Sleep(20);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.readFile("err.txt");
    const std::string text = log();
    EXPECT_NE(text.find("Quarnel shut down"), std::string::npos) << text;
    return text;
  }

  std::string log() const { return dir.readFile("quarnel.log"); }

  ScratchDir dir;
};

TEST_F(StartupRun, SampleSettingsNameTheFilesTheModeAndTheTitle) {
  const std::string text = startAndStop();
  EXPECT_NE(text.find("Quarnel started: settings data\\init.ini and data\\gamevars.ini, window 640 x 480 x 32, "
                      "window title \"Quarnel: Quarnel headless adapter\", first state 11"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("init.ini missing"), std::string::npos);
  EXPECT_EQ(text.find("gameconfig.txt could not be read"), std::string::npos) << text;
}

TEST_F(StartupRun, MissingInitIniIsReportedAndTheDefaultsStand) {
  std::filesystem::remove(dir.path() + "/data/init.ini");
  const std::string text = startAndStop();
  EXPECT_NE(text.find("init.ini missing"), std::string::npos) << text;
}

TEST_F(StartupRun, UnreadableGameConfigUnderBypassGivesDefaultsAndNamesIt) {
  std::filesystem::remove(dir.path() + "/data/gameconfig.txt");
  const std::string text = startAndStop();
  EXPECT_NE(text.find("data\\gameconfig.txt could not be read"), std::string::npos) << text;
}

TEST_F(StartupRun, GameVarsIsReadWhileTheInitPackIsOpen) {
  // Building the Init pack: every file read while it is open goes into it, gamevars.ini too.
  dir.writeFile("data/init.ini", "[PackFile]\r\nInit = <int> 2\r\n");
  startAndStop();
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/data/Init.pck"));
  const std::string buildLog = dir.readFile("data/init.txt");
  EXPECT_NE(buildLog.find("gamevars.ini"), std::string::npos) << buildLog;
}

}  // namespace
