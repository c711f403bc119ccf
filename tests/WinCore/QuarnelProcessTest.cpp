// The quarnel program as a user runs it: one instance at a time, a clean end on a
// termination signal, its own folder as the game folder wherever it is started from, and
// a fatal start-up that says why on stderr.
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32User.h"
#include "platform/win32/Win32UserEvents.h"
#include "support/GameData.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quarnel_process_test {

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

// A game folder of its own (a link to the program, or a copy, with the game's data beside
// it), an empty folder to start from and a lock folder, all in one scratch folder. The
// program finds its folder through its own file, as a player's copy would.
class GameFolderRun : public testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::create_directories(game());
    fs::create_directories(start());
    fs::create_directories(locks());
    std::error_code linked;
    fs::create_hard_link(QUARNEL_PROGRAM, game() + "/quarnel", linked);
    if (linked) fs::copy_file(QUARNEL_PROGRAM, game() + "/quarnel");
    testing_support::copyGameData(game());
  }

  std::string game() const { return dir.path() + "/game"; }
  std::string start() const { return dir.path() + "/start"; }
  std::string locks() const { return dir.path() + "/locks"; }

  // Starts the program from the empty folder on the headless back ends; its stderr goes to
  // `stderrFile` in the scratch folder, its stdout nowhere.
  pid_t run(const std::string& stderrFile) const {
    const std::string program = game() + "/quarnel";
    const std::string err = dir.path() + "/" + stderrFile;
    pid_t child = fork();
    if (child == 0) {
      if (chdir(start().c_str()) != 0) _exit(126);
      const int out = open("/dev/null", O_WRONLY);
      dup2(out, STDOUT_FILENO);
      const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(errFd, STDERR_FILENO);
      setenv("QUARNEL_LOCK_DIR", locks().c_str(), 1);
      setenv("QUARNEL_WINDOW", "headless", 1);
      setenv("QUARNEL_RENDERER", "headless", 1);
      setenv("QUARNEL_AUDIO", "headless", 1);
      for (const auto& [name, value] : env) {
        if (value.empty())
          unsetenv(name.c_str());
        else
          setenv(name.c_str(), value.c_str(), 1);
      }
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return child;
  }

  bool waitUntilStarted() const {
    for (int waited = 0; waited < 60000; waited += 20) {
      if (dir.readFile("game/quarnel.log").find("started") != std::string::npos) return true;
      Sleep(20);
    }
    return false;
  }

  ScratchDir dir;
  // Set (or, when empty, removed) in the program's environment after the defaults above.
  std::vector<std::pair<std::string, std::string>> env;
};

TEST_F(GameFolderRun, StartedFromAnEmptyFolderItRunsInItsOwnFolderAndEndsWithZeroOnSigterm) {
  pid_t program = run("err.txt");
  ASSERT_GT(program, 0);
  ASSERT_TRUE(waitUntilStarted()) << dir.readFile("err.txt");
  kill(program, SIGTERM);
  EXPECT_EQ(waitForExit(program, 60000), 0);
  const std::string err = dir.readFile("err.txt");
  EXPECT_NE(err.find("quarnel: game folder " + game() + " (the program's folder: the working folder " + start() +
                     " has no data folder)"),
            std::string::npos)
      << err;
  EXPECT_NE(dir.readFile("game/quarnel.log").find("shut down"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(start())) << "nothing is written where it was started";
}

// The sample world goes straight into its level; its in-game menu script then takes the
// link's settings into its option screens, which must all be states those screens have.
TEST_F(GameFolderRun, TheSampleLevelAndItsMenuLoadWithoutAnAssertion) {
  setenv("QUARNEL_TRACE", "1", 1);
  pid_t program = run("err.txt");
  unsetenv("QUARNEL_TRACE");
  ASSERT_GT(program, 0);
  bool menuLoaded = false;
  for (int waited = 0; waited < 120000 && !menuLoaded; waited += 50) {
    menuLoaded = dir.readFile("game/quarnel.log").find("ig_frontend.fe MainMenu") != std::string::npos;
    Sleep(50);
  }
  kill(program, SIGTERM);
  EXPECT_EQ(waitForExit(program, 60000), 0);
  const std::string log = dir.readFile("game/quarnel.log");
  ASSERT_TRUE(menuLoaded) << log;
  EXPECT_EQ(log.find("Assertion Failed"), std::string::npos) << log;
}

// Which sound output the program took is said in one line on the terminal and in the log;
// the sound library's own complaints (ALSA's, when it finds no sound card) stay in the log.
TEST_F(GameFolderRun, TheSoundOutputIsSaidInOneLineAndTheSoundLibrarysNoiseStaysOffTheTerminal) {
  struct Case {
    const char* audio;   // QUARNEL_AUDIO, "" unset
    const char* driver;  // SDL_AUDIODRIVER, "" unset
    const char* line;    // what the line starts with
  };
  const Case cases[] = {
      {"headless", "", "quarnel: sound: silent (no audio device: QUARNEL_AUDIO=headless)"},
      {"", "no-such-driver", "quarnel: sound: silent (no audio device: "},
      {"", "alsa", "quarnel: sound: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.audio) + " / " + c.driver);
    env = {{"QUARNEL_AUDIO", c.audio}, {"SDL_AUDIODRIVER", c.driver}};
    std::filesystem::remove(game() + "/quarnel.log");
    pid_t program = run("err.txt");
    ASSERT_GT(program, 0);
    ASSERT_TRUE(waitUntilStarted()) << dir.readFile("err.txt");
    kill(program, SIGTERM);
    EXPECT_EQ(waitForExit(program, 60000), 0);
    const std::string err = dir.readFile("err.txt");
    std::vector<std::string> sound;
    std::istringstream lines(err);
    for (std::string l; std::getline(lines, l);)
      if (l.rfind("quarnel: sound: ", 0) == 0) sound.push_back(l);
    ASSERT_EQ(sound.size(), 1u) << err;
    EXPECT_EQ(sound[0].rfind(c.line, 0), 0u) << sound[0];
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
    EXPECT_NE(dir.readFile("game/quarnel.log").find(sound[0].substr(std::string("quarnel: ").size())),
              std::string::npos);
  }
}

TEST_F(GameFolderRun, WithoutTheRenderDefaultsItEndsAtOnceNamingTheFile) {
  std::filesystem::remove(game() + "/data/renderdefault.txt");
  pid_t program = run("err.txt");
  ASSERT_GT(program, 0);
  const int code = waitForExit(program, 20000);
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -1) << "still running";
  const std::string err = dir.readFile("err.txt");
  EXPECT_NE(err.find("quarnel: failed to open data\\renderdefault.txt\n"), std::string::npos) << err;
}

TEST_F(GameFolderRun, ASecondInstanceSaysWhyItEnds) {
  pid_t first = run("first.txt");
  ASSERT_GT(first, 0);
  ASSERT_TRUE(waitUntilStarted()) << dir.readFile("first.txt");
  pid_t second = run("second.txt");
  ASSERT_GT(second, 0);
  EXPECT_EQ(waitForExit(second, 60000), 0);
  const std::string err = dir.readFile("second.txt");
  EXPECT_NE(err.find("quarnel: another Quarnel is running (its window lock " + locks() + "/"), std::string::npos)
      << err;
  EXPECT_NE(err.find(".lock is held); this one ends"), std::string::npos) << err;
  kill(first, SIGTERM);
  EXPECT_EQ(waitForExit(first, 60000), 0);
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

// `kill`, Ctrl-C and a closed terminal all end the game through its normal shut-down. One
// case per signal: each starts the program, and shards spread the starts over the cores.
class TerminationSignal : public testing::TestWithParam<int> {};

TEST_P(TerminationSignal, ShutsTheProgramDownWithCodeZero) {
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
  kill(program, GetParam());
  EXPECT_EQ(waitForExit(program, 60000), 0);
  EXPECT_NE(dir.readFile("quarnel.log").find("shut down"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(QuarnelProcess, TerminationSignal, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace

}  // namespace quarnel_process_test
