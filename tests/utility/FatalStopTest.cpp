#include "utility/FatalStop.h"

#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>

namespace fatal_stop_test {

using testing_support::ScratchDir;

TEST(FatalStopDeathTest, LogsTheReasonSaysItOnStderrThenExitsWithAFailureCode) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the dying child logs into this scratch folder
  ScratchDir dir;
  EXPECT_EXIT(fatalStop("landscape file is corrupt"), ::testing::ExitedWithCode(FATAL_EXIT_CODE),
              "quarnel: landscape file is corrupt\n");
  EXPECT_NE(dir.readFile("quarnel.log").find("landscape file is corrupt"), std::string::npos);
  // A reason of several lines is said in one.
  EXPECT_EXIT(fatalStop("Bad file\ndata\\x.fez\n"), ::testing::ExitedWithCode(FATAL_EXIT_CODE),
              "quarnel: Bad file data.x.fez\n");
  EXPECT_EXIT(fatalStop(nullptr), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "quarnel: Fatal error\n");
  EXPECT_NE(FATAL_EXIT_CODE, 0);
}

// A note set while it applies goes into the one line and the log entry; cleared, nothing.
TEST(FatalStopDeathTest, TheNoteInForceJoinsTheReasonOnItsLine) {
  GTEST_FLAG_SET(death_test_style, "fast");
  ScratchDir dir;
  setFatalNote([](const std::string& reason) -> std::string {
    return reason.find("x.mtl") != std::string::npos ? "x.mtl came from p.pck" : "";
  });
  EXPECT_EXIT(fatalStop("Bad keyword in x.mtl\n"), ::testing::ExitedWithCode(FATAL_EXIT_CODE),
              "quarnel: Bad keyword in x.mtl \\(x.mtl came from p.pck\\)\n");
  EXPECT_NE(dir.readFile("quarnel.log").find("Bad keyword in x.mtl (x.mtl came from p.pck)"), std::string::npos);
  EXPECT_EXIT(fatalStop("no file named"), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "quarnel: no file named\n");
  setFatalNote(nullptr);
  EXPECT_EXIT(fatalStop("Bad keyword in x.mtl"), ::testing::ExitedWithCode(FATAL_EXIT_CODE),
              "quarnel: Bad keyword in x.mtl\n");
}

}  // namespace fatal_stop_test
