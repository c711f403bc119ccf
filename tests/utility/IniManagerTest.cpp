#include "utility/iniManager.h"
#include "utility/blockFile.h"
#include "winfile/PackFile.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace ini_manager_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

TEST(IniManager, BindsEveryTypeFromItsSection) {
  ScratchDir dir;
  dir.writeFile("settings.ini",
                "[Graphics]\r\n"
                "width = <int> 640:320:1600\r\n"
                "gamma=<FLOAT>1.25\r\n"
                "title = <string> \"Two words\"\r\n"
                "word = <string> Two words\r\n"
                "path = <string> \"data\\levels\\one.lvl\"\r\n"
                "flag = <char> yes\r\n"
                "FLAG2 = <CHAR> no\r\n"
                "; a comment line\r\n"
                "// another one\r\n"
                "unknown = <int> 5\r\n"
                "[Other]\r\n"
                "width = <int> 1\r\n");
  CIniManager ini;
  std::int32_t width = 0, untouched = 77;
  float gamma = 0;
  char title[32] = "", word[32] = "", path[64] = "";
  char flag = 0, flag2 = 0;
  ASSERT_TRUE(ini.registerItem("Graphics", "width", &width, INITYPE_INT));
  ASSERT_TRUE(ini.registerItem("Graphics", "gamma", &gamma, INITYPE_FLOAT));
  ASSERT_TRUE(ini.registerItem("Graphics", "title", title, INITYPE_STRING));
  ASSERT_TRUE(ini.registerItem("Graphics", "word", word, INITYPE_STRING));
  ASSERT_TRUE(ini.registerItem("Graphics", "path", path, INITYPE_STRING));
  ASSERT_TRUE(ini.registerItem("Graphics", "flag", &flag, INITYPE_CHAR));
  ASSERT_TRUE(ini.registerItem("Graphics", "FLAG2", &flag2, INITYPE_CHAR));
  ASSERT_TRUE(ini.registerItem("Graphics", "depth", &untouched, INITYPE_INT));
  ASSERT_TRUE(ini.load("settings.ini"));
  EXPECT_EQ(width, 640);  // limits do not change the value
  EXPECT_EQ(gamma, 1.25f);
  EXPECT_STREQ(title, "Two words");
  EXPECT_STREQ(word, "Two");
  EXPECT_STREQ(path, "data\\levels\\one.lvl");
  EXPECT_EQ(flag, 'y');
  EXPECT_EQ(flag2, 'n');
  EXPECT_EQ(untouched, 77);
}

TEST(IniManager, ValueCasesTable) {
  struct Case {
    const char* line;
    std::int32_t intValue;
    float floatValue;
  };
  const Case cases[] = {
      {"i = <int> 2000:320:1600\nf = <float> 2", 2000, 2.0f},  // limits do not clamp
      {"i = <int> 0x10\nf = <float> 0x10", 0, 0.0f},           // decimal only
      {"i = <int> 1.9\nf = <float> 1e3", 1, 1000.0f},
      {"i = <int> -7\nf = <float> -0.5", -7, -0.5f},
      {"f = <float> inf\ni = <int>", 0, 0.0f},                 // no inf; an empty value
      {"i = <int>\nf = <float> 2", 0, -1.0f},                  // the value may follow on the next line
      {"i = <int> 1 f = <float> 3", 1, 3.0f},                  // two items on one <int> line
      {"f = <float> 1 i = <int> 2", -1, 1.0f},                 // ... but not after a float
      {"i = <integer> 5\nf = <float> 4", -1, 4.0f},            // not a tag
      {"i <int> 5\nf = <float> 4", -1, 4.0f},                  // no "="
      {"i = <int> 5\ni = <int> 6\nf = <float> 1", 5, 1.0f},    // a repeated key keeps the first
      {"i = <int> 3 // note\nf = <float> 1", 3, 1.0f},         // the comment fails as an item only
      {"i\n=\n<int>\n4\nf = <float> 1", 4, 1.0f},              // blanks may be line ends
      // A line that is no item is skipped alone, never with the setting after it.
      {"i = <int> 3 //note\nf = <float> 1", 3, 1.0f},
      {";-----\ni = <int> 2\n#---\nf = <float> 1", 2, 1.0f},
      {"i = <int> 640:320\nf = <float> 1", 640, 1.0f},        // a minimum without a maximum
      {"i = <int> 640\n:320\nf = <float> 1", 640, 1.0f},
      {"i = <int> 640:320\n:1600\nf = <float> 1", 640, 1.0f},  // a maximum on the next line
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.writeFile("t.ini", std::string("[S]\n") + c.line + "\n");
    CIniManager ini;
    std::int32_t i = -1;
    float f = -1;
    ini.registerItem("S", "i", &i, INITYPE_INT);
    ini.registerItem("S", "f", &f, INITYPE_FLOAT);
    EXPECT_TRUE(ini.load("t.ini")) << c.line;
    EXPECT_EQ(i, c.intValue) << c.line;
    EXPECT_EQ(f, c.floatValue) << c.line;
  }
}

TEST(IniManager, SectionsAndKeysTable) {
  struct Case {
    const char* text;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"v = <int> 1\n[S]\nv = <int> 2\n", -1},      // text before the first header ends the parse
      {"[s]\nv = <int> 2\n", -1},                    // sections bind only as registered
      {"[S]\nV = <int> 2\n", -1},                    // ... and keys too
      {"[ S extra ]\nv = <int> 3\n", 3},             // the name is the first word
      {"[S]\n[T]\nv = <int> 4\n[S]\nv = <int> 5\n", 5},
      {"[S]\nv = <int> 6\n[s]\nv = <int> 7\n", 6},   // the same section again: a repeat
      {"[S]\nv = <int> 8", 8},                       // no line end at the end of the file
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.writeFile("t.ini", c.text);
    CIniManager ini;
    std::int32_t v = -1;
    ini.registerItem("S", "v", &v, INITYPE_INT);
    EXPECT_TRUE(ini.load("t.ini")) << c.text;
    EXPECT_EQ(v, c.expected) << c.text;
  }
}

TEST(IniManager, RegistrationRules) {
  CIniManager ini;
  std::int32_t a = 0, b = 0;
  EXPECT_TRUE(ini.registerItem("Sec", "key", &a, INITYPE_INT));
  EXPECT_TRUE(ini.registerItem("Sec", "KEY", &b, INITYPE_INT));  // first binding stays
  EXPECT_FALSE(ini.registerItem("SEC", "other", &b, INITYPE_INT));
  ScratchDir dir;
  dir.writeFile("t.ini", "[Sec]\nkey = <int> 5\nKEY = <int> 6\n");
  EXPECT_TRUE(ini.load("t.ini"));
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 0);
}

TEST(IniManager, StringWithoutItsBufferSizeIsRefused) {
  // Through a plain pointer the manager cannot know the buffer's size: it must not bind it.
  ScratchDir dir;
  dir.writeFile("t.ini", "[S]\nname = <string> \"a value far longer than the small buffer\"\nn = <int> 3\n");
  struct Guarded {
    char name[4];
    char guard[60];
  } g;
  std::memset(&g, 0, sizeof g);
  char* pointer = g.name;
  std::int32_t n = 0;
  AssertCapture capture;
  CIniManager ini;
  EXPECT_FALSE(ini.registerItem("S", "name", pointer, INITYPE_STRING));
  EXPECT_TRUE(capture.sawExpression("variableSize > 0"));
  EXPECT_TRUE(capture.sawMessage("Ini string name registered without the size of its buffer, not bound"));
  EXPECT_TRUE(ini.registerItem("S", "n", &n, INITYPE_INT));
  ASSERT_TRUE(ini.load("t.ini"));
  EXPECT_EQ(g.name[0], 0);
  for (char byte : g.guard) EXPECT_EQ(byte, 0);
  EXPECT_EQ(n, 3);
  // With its size the same pointer binds, and the value is cut to fit.
  CIniManager sized;
  EXPECT_TRUE(sized.registerItem("S", "name", pointer, INITYPE_STRING, sizeof g.name));
  ASSERT_TRUE(sized.load("t.ini"));
  EXPECT_STREQ(g.name, "a v");
  for (char byte : g.guard) EXPECT_EQ(byte, 0);
}

TEST(IniManager, MissingFileAndSecondLoad) {
  ScratchDir dir;
  CIniManager ini;
  std::int32_t found = 0, lacked = 0;
  ini.registerItem("S", "found", &found, INITYPE_INT);
  ini.registerItem("S", "lacked", &lacked, INITYPE_INT);
  EXPECT_FALSE(ini.load("missing.ini"));
  dir.writeFile("empty.ini", "");
  CIniManager other;
  EXPECT_TRUE(other.load("empty.ini"));

  CIniManager twice;
  twice.registerItem("S", "found", &found, INITYPE_INT);
  twice.registerItem("S", "lacked", &lacked, INITYPE_INT);
  dir.writeFile("one.ini", "[S]\nfound = <int> 1\n");
  dir.writeFile("two.ini", "[S]\nfound = <int> 2\nlacked = <int> 2\n");
  EXPECT_TRUE(twice.load("one.ini"));
  EXPECT_TRUE(twice.load("two.ini"));
  EXPECT_EQ(found, 1);
  EXPECT_EQ(lacked, 0);  // recorded as lacking by the first load, a repeat in the second
}

TEST(IniManager, ManyBoundKeysOfWhichTheFileSetsAFew) {
  // As an animation script binds them: hundreds of keys, a handful in the file, one of them
  // spelled with other capitals (not bound), one repeated with other capitals (a repeat).
  ScratchDir dir;
  dir.writeFile("one.ini",
                "[Block]\nk0 = <int> 10\nk150 = <int> 11\nK299 = <int> 12\nk7 = <int> 13\nK7 = <int> 14\n");
  dir.writeFile("two.ini", "[BLOCK]\nk1 = <int> 20\nK299 = <int> 21\nlate = <int> 22\nlater = <int> 23\n");
  CIniManager ini;
  std::int32_t values[300];
  for (std::int32_t& v : values) v = -1;
  for (int i = 0; i < 300; ++i) {
    const std::string key = "k" + std::to_string(i);
    ASSERT_TRUE(ini.registerItem("Block", key.c_str(), &values[i], INITYPE_INT));
  }
  std::int32_t duplicate = -1;
  EXPECT_TRUE(ini.registerItem("Block", "K150", &duplicate, INITYPE_INT));  // the first binding stays
  ASSERT_TRUE(ini.load("one.ini"));
  for (int i = 0; i < 300; ++i) {
    const std::int32_t want = i == 0 ? 10 : i == 150 ? 11 : i == 7 ? 13 : -1;
    EXPECT_EQ(values[i], want) << i;
  }
  EXPECT_EQ(duplicate, -1);

  // A second load assigns only keys bound since the first: the others were met or lacking.
  std::int32_t late = -1;
  EXPECT_TRUE(ini.registerItem("Block", "late", &late, INITYPE_INT));
  EXPECT_TRUE(ini.registerItem("Block", "k299", &values[299], INITYPE_INT));
  ASSERT_TRUE(ini.load("two.ini"));
  EXPECT_EQ(values[1], -1);
  EXPECT_EQ(values[299], -1) << "K299 is another spelling of a key the first load recorded as lacking";
  EXPECT_EQ(late, 22);
}

TEST(IniManager, NeverWritesPastTheBoundVariable) {
  ScratchDir dir;
  AssertCapture capture;
  dir.writeFile("t.ini",
                "[S]\n"
                "name = <string> \"a value much longer than eight\"\n"
                "c = <int> 1094795585\n"
                "n = <string> \"abcdefgh\"\n"
                "small = <char> xyz\n");
  struct Guarded {
    char name[8];
    char c;
    char guard1[7];
    std::int32_t n;
    char small;
    char guard2[3];
  } g;
  std::memset(&g, 0, sizeof g);
  CIniManager ini;
  ini.registerItem("S", "name", g.name, INITYPE_STRING);
  ini.registerItem("S", "c", &g.c, INITYPE_CHAR);
  ini.registerItem("S", "n", &g.n, INITYPE_INT);
  ini.registerItem("S", "small", &g.small, INITYPE_CHAR);
  ASSERT_TRUE(ini.load("t.ini"));
  EXPECT_STREQ(g.name, "a value");
  EXPECT_EQ(g.c, 0);  // a 4-byte integer does not go into a 1-byte variable
  for (char byte : g.guard1) EXPECT_EQ(byte, 0);
  char expected[4] = {'a', 'b', 'c', '\0'};
  EXPECT_EQ(std::memcmp(&g.n, expected, 4), 0);  // a string into an int: 3 characters and the end
  EXPECT_EQ(g.small, 'x');
  for (char byte : g.guard2) EXPECT_EQ(byte, 0);
  EXPECT_EQ(capture.count(), 3u);
}

TEST(IniManager, OverlongNamesAndValuesStayBounded) {
  ScratchDir dir;
  AssertCapture capture;
  const std::string longSection(300, 'S');
  const std::string longKey(1024, 'k');
  const std::string longValue(2000, 'v');
  dir.writeFile("t.ini", "[" + longSection + "]\nx = <int> 1\n[S]\n" + longKey + " = <int> 1\nv = <string> " +
                             longValue + "\nq = <string> \"open quote");
  CIniManager ini;
  static char value[1100];
  static char quoted[32];
  std::int32_t x = 0;
  ini.registerItem(longSection.substr(0, 255).c_str(), "x", &x, INITYPE_INT);
  ini.registerItem("S", "v", value, INITYPE_STRING);
  ini.registerItem("S", "q", quoted, INITYPE_STRING);
  ASSERT_TRUE(ini.load("t.ini"));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(std::strlen(value), MAX_INI_VALUE_LENGTH);
  EXPECT_STREQ(quoted, "open quote");
  EXPECT_EQ(capture.count(), 2u);
}

TEST(IniManager, EmptyFilesReadDuringAPackBuildAreInThePack) {
  // The loaders read an empty file like any other, so a game that reads it from disk
  // finds it in the pack too.
  ScratchDir dir;
  dir.writeFile("empty.ini", "");
  dir.writeFile("empty.txt", "");
  PackFile::Initialise(0);
  ASSERT_TRUE(PackFile::Open("test.pck", PackFile::MODE_WRITE, 16));
  CBaseFile::s_packMode = PACKMODE_BUILD;
  CIniManager building;
  EXPECT_TRUE(building.load("empty.ini"));
  SimpleList<CBlock*> none;
  EXPECT_TRUE(loadBlockFile("empty.txt", none, 64));
  PackFile::Close(nullptr);
  CBaseFile::s_packMode = PACKMODE_OFF;
  PackFile::Shutdown();

  PackFile::Initialise(0);
  ASSERT_TRUE(PackFile::Open("test.pck", PackFile::MODE_READ, 0));
  CBaseFile::s_packMode = PACKMODE_READ;
  CIniManager reading;
  EXPECT_TRUE(reading.load("empty.ini"));
  EXPECT_TRUE(loadBlockFile("empty.txt", none, 64));
  CBaseFile::s_packMode = PACKMODE_OFF;
  PackFile::Close(nullptr);
  PackFile::Shutdown();
}

}  // namespace ini_manager_test
