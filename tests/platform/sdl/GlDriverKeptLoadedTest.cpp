// SDL loads the GL driver for a GL window (on X11, for any window's surface) and unloads it
// with the last one; the back ends keep it loaded, so what the driver set up once stays its
// own up to the leak check at the program's end. A stand-in driver module shows it on any
// machine: set up once, then let go by the one who loaded it.
#include "LeakCheckRun.h"
#include "platform/sdl/SdlBackEnds.h"
#include "support/ScratchDir.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace gl_driver_kept_loaded_test {

namespace {

constexpr const char* kThroughSdl = "QUARNEL_STAND_IN_DRIVER_THROUGH_SDL";

TEST(GlDriverKeptLoaded, ADriversOneTimeSetUpIsLostOnlyWhenNothingKeepsTheDriverLoaded) {
  if (!testing_support::kLeakCheckAtExit) GTEST_SKIP() << "no leak check in this build";
  struct Case {
    const char* how;
    bool throughSdl;
    bool lost;
  };
  const Case cases[] = {
      {"SDL started and stopped while the driver is loaded", true, false},
      {"the driver alone", false, true},
  };
  testing_support::ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const testing_support::CaseRun run = testing_support::runCaseAlone(
        "GlDriverKeptLoaded.DISABLED_StandInDriverSetUpThenLetGo",
        {std::string(kThroughSdl) + "=" + (c.throughSdl ? "1" : "0")}, dir.path() + "/child.txt");
    ASSERT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    if (c.lost) {
      EXPECT_NE(run.exitCode, 0) << run.output;
      EXPECT_NE(run.output.find("<unknown module>"), std::string::npos) << run.output;
      EXPECT_NE(run.output.find("256 byte(s) leaked in 2 allocation(s)"), std::string::npos) << run.output;
    } else {
      EXPECT_EQ(run.exitCode, 0) << run.output;
      EXPECT_EQ(run.output.find("LeakSanitizer"), std::string::npos) << run.output;
    }
  }
}

// The child: the stand-in is loaded and set up as SDL's GL library loads a driver, then let go.
TEST(GlDriverKeptLoaded, DISABLED_StandInDriverSetUpThenLetGo) {
  void* driver = dlopen(STAND_IN_GL_DRIVER, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(driver, nullptr) << dlerror();
  const auto setUp = reinterpret_cast<void (*)()>(dlsym(driver, "standInDriverSetUp"));
  ASSERT_NE(setUp, nullptr);
  setUp();
  const char* throughSdl = std::getenv(kThroughSdl);
  if (throughSdl && throughSdl[0] == '1') {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const platform::sdl::WindowBackEndChoice choice = platform::sdl::startWindowBackEnds("sdl");
    ASSERT_EQ(choice.kind, platform::sdl::WindowBackEndKind::Sdl) << choice.reason;
    platform::sdl::stopWindowBackEnds();
  }
  dlclose(driver);
}

}  // namespace

}  // namespace gl_driver_kept_loaded_test
