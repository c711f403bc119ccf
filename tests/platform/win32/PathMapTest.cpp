#include "platform/win32/PathMap.h"
#include "platform/win32/Win32Kernel.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(platform::hostPath("FOO.TXT"), "Foo.txt");  // stable choice: smallest name
}
