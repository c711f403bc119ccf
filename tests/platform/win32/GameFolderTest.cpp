// Which folder the game runs in: the working folder with a data folder, else the program's
// own folder with one, else the working folder still; and the line that says it.
#include "platform/win32/GameFolder.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace game_folder_test {

using testing_support::ScratchDir;

namespace {

TEST(GameFolder, TheWorkingFolderWinsWhenItHoldsDataElseTheProgramsFolder) {
  ScratchDir dir;
  const std::string root = dir.path();
  dir.writeFile("player/data/Init.ini", "");
  dir.writeFile("player/quarnel", "");
  dir.writeFile("build/DATA/renderdefault.txt", "");  // matched without regard to case
  dir.writeFile("build/quarnel", "");
  dir.writeFile("empty/.keep", "");
  dir.writeFile("notafolder/data", "");  // a file named data is no data folder
  dir.writeFile("notafolder/quarnel", "");
  const struct {
    const char* working;
    const char* program;
    const char* folder;
    std::string line;
  } cases[] = {
      {"player", "build/quarnel", "player", "game folder " + root + "/player (the working folder)"},
      {"empty", "build/quarnel", "build",
       "game folder " + root + "/build (the program's folder: the working folder " + root +
           "/empty has no data folder)"},
      {"empty", "notafolder/quarnel", "empty",
       "game folder " + root + "/empty (the working folder, though neither it nor the program's folder " + root +
           "/notafolder has a data folder)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.working);
    const platform::GameFolderChoice choice =
        platform::chooseGameFolder(root + "/" + c.working, root + "/" + c.program);
    EXPECT_EQ(choice.folder, root + "/" + c.folder);
    EXPECT_EQ(choice.line, c.line);
  }
  // No program file known (no /proc): the working folder stays.
  EXPECT_EQ(platform::chooseGameFolder(root + "/empty", "").folder, root + "/empty");
}

TEST(GameFolder, EnteringTheChoiceMakesItTheWorkingFolder) {
  // A test program's folder holds no data folder: started from a folder that has one, it stays.
  ScratchDir dir;
  dir.writeFile("data/Init.ini", "");
  EXPECT_EQ(platform::enterGameFolder(), "game folder " + dir.path() + " (the working folder)");
  EXPECT_EQ(std::filesystem::current_path().string(), dir.path());
}

}  // namespace

}  // namespace game_folder_test
