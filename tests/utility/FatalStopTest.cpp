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

}  // namespace fatal_stop_test
