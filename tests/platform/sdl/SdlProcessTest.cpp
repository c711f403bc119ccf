// The quarnel program choosing its back ends: SDL drawing with its window's GL context on
// an X server (Xvfb here), headless windows without a display (drawing offscreen where EGL
// works); either way SIGTERM ends it with code 0.
#include "XServer.h"
#include "support/GameData.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using testing_support::ScratchDir;
using testing_support::waitForExit;
using testing_support::XServer;

namespace {

// A player's first start: through the front end, with no settings saved. The test build's
// game folder bypasses the front end (its tests load the level at once), and a folder the
// game has run from may have the switch either way and keep what the front end saved.
void firstStartThroughTheFrontEnd(const ScratchDir& dir) {
  std::string vars = dir.readFile("data/gamevars.ini");
  const std::string key = "BypassFrontEnd = <int> ";
  const std::size_t at = vars.find(key);
  ASSERT_NE(at, std::string::npos);
  ASSERT_LT(at + key.size(), vars.size());
  vars[at + key.size()] = '0';
  dir.writeFile("data/gamevars.ini", vars);
  std::filesystem::remove(dir.path() + "/data/Persist2.txt");
}

class ProgramRun {
 public:
  // Starts the program in the scratch folder with its output (both streams) in "out.txt".
  ProgramRun(const ScratchDir& dir, int display, bool trace = false) : dir_(dir) {
    // SDL's session-bus client keeps a block for the life of the process; Mesa's software
    // rasteriser keeps caches it frees only when the driver is unloaded.
    dir.writeFile("lsan.supp", "leak:libdbus-1.so\nleak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\n");
    const std::string runtime = dir.path() + "/runtime";
    mkdir(runtime.c_str(), 0700);
    pid_ = fork();
    if (pid_ == 0) {
      const int out = open((dir.path() + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      setenv("QUARNEL_LOCK_DIR", dir.path().c_str(), 1);
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      setenv("LSAN_OPTIONS", ("suppressions=" + dir.path() + "/lsan.supp").c_str(), 1);
      unsetenv("SDL_VIDEODRIVER");
      unsetenv("QUARNEL_WINDOW");
      unsetenv("QUARNEL_RENDERER");
      unsetenv("WAYLAND_DISPLAY");
      if (trace) setenv("QUARNEL_TRACE", "1", 1);
      if (display >= 0)
        setenv("DISPLAY", std::string(":").append(std::to_string(display)).c_str(), 1);
      else
        unsetenv("DISPLAY");
      execl(QUARNEL_PROGRAM, QUARNEL_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  bool waitUntilStarted() { return waitForLog("started"); }

  bool waitForLog(const std::string& text) {
    for (int waited = 0; waited < 60000; waited += 20) {
      if (dir_.readFile("quarnel.log").find(text) != std::string::npos) return true;
      Sleep(20);
    }
    return false;
  }

  int terminate() {
    kill(pid_, SIGTERM);
    return waitForExit(pid_, 60000);
  }

  pid_t pid() const { return pid_; }

 private:
  const ScratchDir& dir_;
  pid_t pid_ = -1;
};

// SIGTERM as soon as the program has started, and once it has drawn frames in its window
// (the loading screens): Mesa's GL driver then holds memory of its own, which the leak check
// of the sanitizer builds reported from an unknown module, ending the run with 1, when SDL's
// closing of the display unloaded the driver before the program's end.
class SdlProcessOnX : public testing::TestWithParam<const char*> {};

TEST_P(SdlProcessOnX, TheProgramDrawsInItsSdlWindowAndEndsWithZeroOnSigterm) {
  XServer server;
  if (server.display() < 0) GTEST_SKIP() << "no Xvfb";
  ScratchDir dir;
  testing_support::copyGameData(dir.path());
  ProgramRun program(dir, server.display(), true);
  ASSERT_GT(program.pid(), 0);
  ASSERT_TRUE(program.waitForLog(GetParam())) << dir.readFile("quarnel.log");
  EXPECT_EQ(program.terminate(), 0) << dir.readFile("out.txt");
  EXPECT_NE(dir.readFile("out.txt").find("window and input back end: SDL (video driver \"x11\")"), std::string::npos)
      << dir.readFile("out.txt");
  EXPECT_NE(dir.readFile("out.txt").find("Drawing with OpenGL in the window (SDL window on x11"), std::string::npos)
      << dir.readFile("out.txt");
  const std::string log = dir.readFile("quarnel.log");
  EXPECT_NE(log.find("SDL (video driver \"x11\")"), std::string::npos);
  EXPECT_NE(log.find("Drawing with OpenGL in the window"), std::string::npos);
  EXPECT_NE(log.find("shut down"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(SdlProcess, SdlProcessOnX,
                         testing::Values("started", "loading_frontend\\frontend01.fe MissionScreen"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "AtStartUpsEnd" : "AfterTheLoadingScreenWasDrawn");
                         });

// Xlib's own answer to a lost connection is exit(), whose handlers closed the SDL window over
// the dead connection and waited there for ever, the process ignoring SIGTERM.
TEST(SdlProcess, WhenTheXServerGoesAwayTheProgramEndsWithOneSayingWhy) {
  XServer server;
  if (server.display() < 0) GTEST_SKIP() << "no Xvfb";
  ScratchDir dir;
  testing_support::copyGameData(dir.path());
  ProgramRun program(dir, server.display());
  ASSERT_GT(program.pid(), 0);
  ASSERT_TRUE(program.waitUntilStarted()) << dir.readFile("quarnel.log");
  server.killNow();
  const int code = waitForExit(program.pid(), 60000);
  EXPECT_EQ(code, 1) << dir.readFile("out.txt");
  EXPECT_NE(dir.readFile("out.txt").find("quarnel: the X display's connection was lost\n"), std::string::npos)
      << dir.readFile("out.txt");
  EXPECT_NE(dir.readFile("quarnel.log").find("the X display's connection was lost"), std::string::npos);
}

TEST(SdlProcess, WithoutADisplayTheProgramRunsWithHeadlessWindows) {
  ScratchDir dir;
  testing_support::copyGameData(dir.path());
  ProgramRun program(dir, -1);
  ASSERT_GT(program.pid(), 0);
  ASSERT_TRUE(program.waitUntilStarted());
  EXPECT_EQ(program.terminate(), 0);
  const std::string out = dir.readFile("out.txt");
  EXPECT_NE(out.find("window and input back end: headless"), std::string::npos) << out;
  // Offscreen where EGL makes a context; nothing drawn where it cannot.
  EXPECT_TRUE(out.find("Drawing with OpenGL offscreen") != std::string::npos ||
              out.find("Drawing nothing") != std::string::npos)
      << out;
}

// The first run through the front end: the disclaimer, the doors and the main menu's title,
// with the video settings the front end picks for a first run (a window refuses some).
TEST(SdlProcess, WithTheFrontEndAFirstRunReachesTheTitleScreen) {
  ScratchDir dir;
  testing_support::copyGameData(dir.path());
  ASSERT_NO_FATAL_FAILURE(firstStartThroughTheFrontEnd(dir));
  ProgramRun program(dir, -1, true);
  ASSERT_GT(program.pid(), 0);
  EXPECT_TRUE(program.waitForLog("DE5frontend.fe GameStart")) << dir.readFile("quarnel.log");
  EXPECT_EQ(program.terminate(), 0);
  EXPECT_EQ(dir.readFile("out.txt").find("start-up failed"), std::string::npos) << dir.readFile("out.txt");
}

// Every start in a window takes a size whose window, title bar and frame included, fits the
// screen: on a 1024 x 768 screen the hardware class's 1024 x 768 lost its bottom rows (the
// HUD's lower panel) under the title bar. The first start steps it down; its front end stored
// the class's size all the same, and the second start opened that.
TEST(SdlProcess, EveryStartsWindowFitsTheScreen) {
  XServer server;  // 1024 x 768
  if (server.display() < 0) GTEST_SKIP() << "no Xvfb";
  ScratchDir dir;
  testing_support::copyGameData(dir.path());
  ASSERT_NO_FATAL_FAILURE(firstStartThroughTheFrontEnd(dir));
  // A start's window size, from its own log.
  auto startAndMeasure = [&](const char* until, int* width, int* height) {
    std::filesystem::remove(dir.path() + "/quarnel.log");
    ProgramRun program(dir, server.display(), true);
    ASSERT_GT(program.pid(), 0);
    ASSERT_TRUE(program.waitForLog(until)) << dir.readFile("quarnel.log");
    EXPECT_EQ(program.terminate(), 0);
    const std::string log = dir.readFile("quarnel.log");
    const std::size_t at = log.find(", window ", log.find("Quarnel started: "));
    ASSERT_NE(at, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + at, ", window %d x %d", width, height), 2) << log;
  };
  for (const char* start : {"first", "second"}) {
    SCOPED_TRACE(start);
    int width = 0, height = 0;
    // Until the title: the front end has read and stored its settings by then.
    ASSERT_NO_FATAL_FAILURE(startAndMeasure("DE5frontend.fe GameStart", &width, &height));
    EXPECT_GE(width, 640);
    EXPECT_LT(width, 1024);
    EXPECT_LT(height, 768);
  }
  // Whatever size the settings hold (the screen's own among them, saved on a larger screen
  // or by an older start that kept only the mode's index), the window fits, and the settings
  // keep what they hold.
  const std::string saved = dir.readFile("data/persist2.txt");
  // The file without the video block's size lines, as an older start wrote it.
  std::string indexOnly;
  for (std::size_t at = 0; at < saved.size();) {
    const std::size_t end = std::min(saved.find('\n', at), saved.size() - 1) + 1;
    const std::string line = saved.substr(at, end - at);
    if (line.find("ResolutionWidth") == std::string::npos && line.find("ResolutionHeight") == std::string::npos)
      indexOnly += line;
    at = end;
  }
  const std::size_t key = indexOnly.find("ResolutionIdx\t");
  ASSERT_NE(key, std::string::npos) << saved;
  const std::size_t keyEnd = indexOnly.find_first_of("\r\n", key);
  struct Saved {
    int index, width, height;  // width 0: the index alone
  };
  const Saved cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1024, 768}, {5, 1280, 1024}};
  for (const Saved& c : cases) {
    SCOPED_TRACE("saved mode " + std::to_string(c.index) + ", " + std::to_string(c.width) + " x " +
                 std::to_string(c.height));
    std::string lines = "ResolutionIdx\t" + std::to_string(c.index);
    if (c.width != 0)
      lines += "\r\n\t\tResolutionWidth\t" + std::to_string(c.width) + "\r\n\t\tResolutionHeight\t" +
               std::to_string(c.height);
    std::string changed = indexOnly;
    changed.replace(key, keyEnd - key, lines);
    dir.writeFile("data/persist2.txt", changed);
    int width = 0, height = 0;
    // Until the title: the front end has read the settings again and stored them by then.
    ASSERT_NO_FATAL_FAILURE(startAndMeasure("DE5frontend.fe GameStart", &width, &height));
    EXPECT_LT(width, 1024);
    EXPECT_LT(height, 768);
    // The smaller window is this start's: the player's choice, made for a larger screen, stays.
    const std::string after = dir.readFile("data/persist2.txt");
    for (const char* name : {"ResolutionIdx\t", "ResolutionWidth\t", "ResolutionHeight\t"}) {
      auto value = [name](const std::string& text) {
        const std::size_t at = text.find(name);
        return at == std::string::npos ? std::string() : text.substr(at, text.find_first_of("\r\n", at) - at);
      };
      EXPECT_EQ(value(after), value(changed)) << name;
    }
  }
}

// A damaged codes file stops the start-up; the one line on stderr names the file and what is
// wrong with it, as the log does.
TEST(SdlProcess, ADamagedFourCCFileEndsTheStartUpNamingTheFile) {
  ScratchDir dir;
  testing_support::copyGameData(dir.path());
  dir.writeFile("data/4CC.txt", "DXT1\nDXT5\n");
  ProgramRun program(dir, -1);
  ASSERT_GT(program.pid(), 0);
  EXPECT_NE(waitForExit(program.pid(), 60000), 0);
  const std::string out = dir.readFile("out.txt");
  EXPECT_NE(out.find("quarnel: start-up failed: data\\4CC.txt is unreadable (the count line is not a number)"),
            std::string::npos)
      << out;
}

}  // namespace
