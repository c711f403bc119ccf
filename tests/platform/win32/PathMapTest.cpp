/*
 * Checks how names written with backslashes and any letter case are turned into names of files on
 * a disk that tells case apart. Each test lays out a small tree in a scratch folder, which is also
 * the working folder, so relative names resolve inside it. hostPath's answer is compared as text,
 * and one test goes through CreateFileA and ReadFile to show that opening a file applies the same
 * mapping.
 */
#include "platform/win32/PathMap.h"
#include "platform/win32/Win32Kernel.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace path_map_test {

using testing_support::ScratchDir;

TEST(PathMap, ResolvesBackslashesAndCase) {
  ScratchDir dir;
  dir.writeFile("data/levels/init.ini", "x");
  EXPECT_EQ(platform::hostPath("data\\Levels\\Init.INI"), "data/levels/init.ini");
  EXPECT_EQ(platform::hostPath("DATA/LEVELS/INIT.INI"), "data/levels/init.ini");
  EXPECT_EQ(platform::hostPath(dir.path() + "/Data\\levels\\INIT.ini"), dir.path() + "/data/levels/init.ini");
}

TEST(PathMap, MissingComponentsKeepTheirSpelling) {
  ScratchDir dir;
  dir.writeFile("data/a.txt", "x");
  // Only data exists, so its case is corrected; from NewFolder on nothing can match, and the names
  // pass through with just the separators changed.
  EXPECT_EQ(platform::hostPath("Data\\NewFolder\\Save.TXT"), "data/NewFolder/Save.TXT");
  EXPECT_EQ(platform::hostPath("data\\.\\A.txt"), "data/./a.txt");
  EXPECT_EQ(platform::hostPath(""), "");
}

TEST(PathMap, MixedCaseBackslashedNameOpensALowerCaseFile) {
  ScratchDir dir;
  dir.writeFile("data/init.ini", "[Language]\r\n");
  HANDLE h = CreateFileA("data\\Init.ini", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buffer[32] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(std::string(buffer, got), "[Language]\r\n");
  CloseHandle(h);
}

TEST(PathMap, ExactMatchWinsOverOtherCasings) {
  ScratchDir dir;
  dir.writeFile("Foo.txt", "upper");
  dir.writeFile("foo.txt", "lower");
  EXPECT_EQ(platform::hostPath("foo.txt"), "foo.txt");
  EXPECT_EQ(platform::hostPath("Foo.txt"), "Foo.txt");
  // 'F' is 0x46 and 'f' is 0x66, so Foo.txt sorts first; the order in which the folder lists its
  // entries must not decide.
  EXPECT_EQ(platform::hostPath("FOO.TXT"), "Foo.txt");  // stable choice: smallest name
}

TEST(PathMap, NamesInAFolderSpelledRightOrWrong) {
  ScratchDir dir;
  dir.writeFile("data/levels/Init.ini", "x");
  dir.writeFile("data/plain.txt", "x");
  struct Case {
    const char* game;
    const char* host;
  };
  // Separators are changed but not tidied: a doubled or trailing one stays. A path that goes
  // through plain.txt, which is a file, keeps its last part as spelled.
  for (const Case& c : {Case{"data\\levels\\INIT.INI", "data/levels/Init.ini"},
                        Case{"data\\levels\\missing.ini", "data/levels/missing.ini"},
                        Case{"data\\LEVELS\\init.ini", "data/levels/Init.ini"},
                        Case{"data\\\\levels\\init.INI", "data//levels/Init.ini"},
                        Case{"data/plain.txt/Inside", "data/plain.txt/Inside"},
                        Case{"data/Levels/..", "data/levels/.."},
                        Case{"data/levels/", "data/levels/"},
                        Case{"DATA/", "data/"}}) {
    SCOPED_TRACE(c.game);
    EXPECT_EQ(platform::hostPath(c.game), c.host);
  }
}

TEST(PathMap, AFolderTooLargeForOneReadIsSearchedToItsEnd) {
  ScratchDir dir;
  // About 35 KB of entries: the folder is read in several batches, and a name or its other
  // casings may sit in any of them.
  const std::string stem = "entry_with_a_name_long_enough_to_fill_the_batches_";
  std::string upperStem = stem;
  for (char& c : upperStem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (int i = 0; i < 400; ++i) dir.writeFile("big/" + stem + std::to_string(i) + ".dat", "");
  dir.writeFile("big/Last.Dat", "");
  dir.writeFile("big/LAST.dat", "");
  // At the second letter 'A' (0x41) sorts before 'a' (0x61), so LAST.dat must win even if Last.Dat
  // is read in an earlier batch.
  EXPECT_EQ(platform::hostPath("BIG\\last.DAT"), "big/LAST.dat");
  for (int i = 0; i < 400; ++i) {
    const std::string number = std::to_string(i);
    ASSERT_EQ(platform::hostPath("big/" + upperStem + number + ".DAT"), "big/" + stem + number + ".dat");
  }
  // The files end at 399, so 400 forces a search of the whole folder that finds nothing.
  EXPECT_EQ(platform::hostPath("big/" + upperStem + "400.dat"), "big/" + upperStem + "400.dat");
}

}  // namespace path_map_test
