// The key tables' files and bindings: reading the defaults and the player's file (comments,
// short files and hostile codes), the writer's layout and its all-or-nothing save, the
// linked rows and the 34 action bindings of each style.
#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/KeyAssignments.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace key_assignments_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

// A key file of count values: value i is base + i, with comments and blank lines between.
std::string keyFile(int count, std::uint32_t base, bool trailingComment = true) {
  // The CRLF line ends, the comment lines, the blank line and the text after each value are all
  // things a reader must skip. Only the value lines count towards count.
  std::string text = "; key assignments\r\n\r\n";
  for (int i = 0; i < count; ++i) {
    // A comment goes in before values 0, 18, 36 and so on, so a full file has one ahead of each
    // 18-row column.
    if (i % 18 == 0) text += "// column\r\n";
    char line[32];
    // Values are written in uppercase hex without a prefix, so i = 10 over base 0 gives "A". The
    // tab and "; row" behind it check that reading a value stops at the end of its digits.
    std::snprintf(line, sizeof line, "%X\t; row\r\n", base + static_cast<std::uint32_t>(i));
    text += line;
  }
  if (trailingComment) text += "// end\r\n";
  return text;
}

// Takes a pointer to a table's first code and treats the rest as one run, so a test can compare
// value i of the file with slot i whatever the table's dimensions.
std::uint32_t flat(const std::uint32_t* table, int i) { return table[i]; }

TEST(KeyValues, LinesCommentsAndHostileCodes) {
  struct Case {
    const char* text;
    std::vector<std::uint32_t> values;
    std::size_t reports;
  };
  // Digits are hex, so "20" is 0x20. 13D (317) is the highest code accepted here; 13E, a full
  // 32-bit value and one that overflows 32 bits each become 311, the code for nothing assigned,
  // with one report each. Signs, a 0x prefix and non-hex letters go the same way, yet still use up
  // a slot, so later values keep their places.
  const Case cases[] = {
      {"1E\n  20  trailing words\n\n;3\n//4\n\t5\r\n", {0x1E, 0x20, 5}, 0},
      {"13D\n13E\nFFFFFFFF\n100000000\n", {0x13D, 311, 311, 311}, 3},
      {"zz\n-1\n0x10\n+5\n", {311, 311, 311, 311}, 4},
      {"", {}, 0},
      {"7", {7}, 0},  // no line end after the last value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AssertCapture capture;
    // Eight slots are more than any case fills, so the count returned is set by the end of the
    // text and not by the room in the array.
    std::uint32_t values[8] = {};
    const std::string text = c.text;
    const std::int32_t read = readKeyValues(text.data(), text.size(), values, 8, "data\\KeyAssignments.txt");
    ASSERT_EQ(read, static_cast<std::int32_t>(c.values.size()));
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(values[i], c.values[i]) << i;
    EXPECT_EQ(capture.count(), c.reports);
    // The file name handed to readKeyValues has to turn up in each report's message.
    for (const auto& f : capture.failures()) EXPECT_NE(f.message.find("data\\KeyAssignments.txt"), std::string::npos);
  }
}

TEST(KeyValues, StopsAtTheWantedCount) {
  // The text holds 1 to 10 but four values are asked for, so the last one stored is 4 and the
  // array of four is not overrun.
  const std::string text = keyFile(10, 1);
  std::uint32_t values[4] = {};
  EXPECT_EQ(readKeyValues(text.data(), text.size(), values, 4, "f"), 4);
  EXPECT_EQ(values[3], 4u);
}

class KeyFilesTest : public ::testing::Test {
 protected:
  // Declared before the link, so the directory outlives it. The link is given no path; it looks
  // for data/ relative to the scratch directory.
  ScratchDir dir;
  CFEGameLink link;
};

TEST_F(KeyFilesTest, DefaultsAndThePlayersFileLoadWithoutAReport) {
  // The defaults hold four groups of 2 columns by 18 rows, 144 values; the player's file holds
  // three such groups, 108 values. The different bases, 0 and 100, would show up a table filled
  // from the wrong file.
  dir.writeFile("data/DefaultKeyAssignments.txt", keyFile(144, 0));
  dir.writeFile("data/KeyAssignments.txt", keyFile(108, 100));
  AssertCapture capture;
  link.LoadKeyAssignments();
  EXPECT_EQ(capture.count(), 0u);
  for (int i = 0; i < 144; ++i) ASSERT_EQ(flat(&link.DefaultKeyTable[0][0][0], i), static_cast<std::uint32_t>(i));
  for (int i = 0; i < 108; ++i) ASSERT_EQ(flat(&link.KeyTable[0][0][0], i), static_cast<std::uint32_t>(100 + i));
  // Group, column, row order: the jet column's row 01 of style 1 is value 36 + 18.
  EXPECT_EQ(link.KeyTable[1][1][0], 100u + 54u);
}

TEST_F(KeyFilesTest, WithoutThePlayersFileTheDefaultsStandIn) {
  dir.writeFile("data/DefaultKeyAssignments.txt", keyFile(144, 0));
  AssertCapture capture;
  link.LoadKeyAssignments();
  EXPECT_EQ(capture.count(), 0u);
  // This is the last slot of the table, 2 * 36 + 18 + 17 = 107. The defaults file counts up from
  // 0, so the slot must hold its own index; the fourth default group has no place in KeyTable.
  EXPECT_EQ(link.KeyTable[2][1][17], 107u);
}

TEST_F(KeyFilesTest, ShortFilesReportWhereTheyStopped) {
  struct Case {
    int defaults, user;
    std::vector<std::string> reports;
  };
  // A full read leaves the group counter at 4 (3 for the player's file) and the two inner counters
  // at 0, and each counter that differs is reported by itself. 80 values stop at group 2, column
  // 0, row 8, so Group and Offset are reported; 90 stop at group 2, column 1, row 0, so Group and
  // Type; 60 stop at group 1, column 1, row 6, so all three.
  const Case cases[] = {
      {144, 108, {}},
      {72, 108, {"Group == 4"}},
      {90, 108, {"Group == 4", "Type == 0"}},
      {80, 108, {"Group == 4", "Offset == 0"}},
      {144, 60, {"Group == 3", "Type == 0", "Offset == 0"}},
      {144, 0, {"Group == 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.defaults) + " " + std::to_string(c.user));
    dir.writeFile("data/DefaultKeyAssignments.txt", keyFile(c.defaults, 0, false));
    dir.writeFile("data/KeyAssignments.txt", keyFile(c.user, 0x40, false));
    // A new link for each case starts with a zeroed table, so codes left by a longer file cannot
    // hide a short read.
    CFEGameLink fresh;
    AssertCapture capture;
    fresh.LoadKeyAssignments();
    std::vector<std::string> seen;
    for (const auto& f : capture.failures()) seen.push_back(f.expression);
    EXPECT_EQ(seen, c.reports);
    // The values read so far are kept; the rest stay as they were.
    if (c.user > 0) {
      EXPECT_EQ(fresh.KeyTable[0][0][0], 0x40u);
    }
    // This includes the player's file with no values at all: since it exists, the defaults do not
    // stand in, or slot 107 would hold 107.
    if (c.user < 108) {
      EXPECT_EQ(flat(&fresh.KeyTable[0][0][0], 107), 0u);
    }
  }
}

TEST_F(KeyFilesTest, MissingDefaultsAreReportedTwiceWithoutAPlayersFile) {
  // With neither file there, the defaults are wanted twice, once for their own table and once in
  // place of the player's file, which makes two reports.
  AssertCapture capture;
  link.LoadKeyAssignments();
  EXPECT_EQ(capture.count(), 2u);
  EXPECT_TRUE(capture.sawExpression("Missing DefaultKeyAssignments.txt"));
}

TEST_F(KeyFilesTest, TheWriterLayoutReadsBack) {
  // The steps of 60 and 20 are wider than the 2 columns and 18 rows they span, so all 108 codes
  // differ, from 100 to 257, and a swapped index changes the file.
  for (int s = 0; s < 3; ++s)
    for (int c = 0; c < 2; ++c)
      for (int r = 0; r < 18; ++r) link.KeyTable[s][c][r] = static_cast<std::uint32_t>(s * 60 + c * 20 + r + 100);
  ASSERT_TRUE(link.SaveKeyAssignments());
  const std::string file = dir.readFile("data/KeyAssignments.txt");
  std::string expected;
  for (int s = 0; s < 3; ++s) {
    for (int c = 0; c < 2; ++c) {
      for (int r = 0; r < 18; ++r) {
        char line[16];
        // The expected layout is one uppercase hex code per CRLF line, starting with "64" for 100,
        // with an empty line after each column and one more after each style.
        std::snprintf(line, sizeof line, "%X\r\n", s * 60 + c * 20 + r + 100);
        expected += line;
      }
      expected += "\r\n";
    }
    expected += "\r\n";
  }
  EXPECT_EQ(file, expected);
  std::size_t lines = 0;
  for (char ch : file) lines += ch == '\n';
  // 108 codes, 6 column breaks and 3 style breaks make 117 lines.
  EXPECT_EQ(lines, 117u);

  // The reader loads both tables, so without a defaults file it would report and the count below
  // would not be 0.
  dir.writeFile("data/DefaultKeyAssignments.txt", keyFile(144, 0));
  CFEGameLink reader;
  AssertCapture capture;
  reader.LoadKeyAssignments();
  EXPECT_EQ(capture.count(), 0u);
  EXPECT_EQ(std::memcmp(reader.KeyTable, link.KeyTable, sizeof link.KeyTable), 0);
}

TEST_F(KeyFilesTest, AFailedWriteKeepsTheOldFile) {
  const std::string old = keyFile(108, 3);
  dir.writeFile("data/KeyAssignments.txt", old);
  // A file size limit holds for the whole process, so the failing save runs in a child and the
  // test program keeps its own limits.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CFEGameLink writer;
    // Three-digit codes take 5 bytes a line, so the file would need 540 bytes plus its blank
    // lines, well past the limit of 100.
    for (auto& style : writer.KeyTable)
      for (auto& column : style)
        for (auto& code : column) code = 0x13D;
    // SIGXFSZ ends the process by default. With it ignored, the write past the limit returns an
    // error that the save has to notice.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    // _exit leaves without running the fixture's destructors, which belong to the parent. The
    // status is turned round: 0 means that the save reported its failure.
    _exit(writer.SaveKeyAssignments() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success past the size limit";
  EXPECT_EQ(dir.readFile("data/KeyAssignments.txt"), old);
}

TEST(KeyRows, LinkedRowsPerStyle) {
  // These are row numbers counted from 1, while IsLinkedRow takes them from 0, hence the row + 1
  // in the search. Styles -1 and 3 are asked as well and must have no linked rows.
  const std::vector<int> linked[3] = {{5, 7, 8, 9, 10}, {7, 9, 10, 11, 12}, {9, 11, 12, 13, 14}};
  CFEGameLink link;
  for (int style = -1; style < 4; ++style) {
    for (int row = 0; row < 18; ++row) {
      const bool expected =
          style >= 0 && style < 3 && std::find(linked[style].begin(), linked[style].end(), row + 1) != linked[style].end();
      EXPECT_EQ(link.IsLinkedRow(style, row), expected) << style << " " << row;
    }
  }
}

// Each style's bindings, written as the table of rows they come from ("S3" suit row 03,
// "J14" jet row 14, "-" nothing, a number a fixed code).
TEST(KeyBindings, EachStyleTakesItsRows) {
  const char* table[3][34] = {
      {"S1", "S2", "S3", "S4", "-", "S13", "J3", "J4", "S6", "J6", "S5", "-", "S7", "S8", "S9", "S10", "J1",
       "J2", "J14", "J15", "S11", "S12", "J11", "J12", "281", "282", "283", "284", "281", "282", "283", "284", "-", "-"},
      {"-", "-", "S1", "S2", "J15", "S15", "J5", "J6", "S8", "J8", "S7", "-", "S9", "S10", "S11", "S12", "-", "-", "-",
       "-", "S13", "S14", "J13", "J14", "S3", "S4", "-", "-", "J3", "J4", "J1", "J2", "S6", "S5"},
      {"S1", "S2", "S3", "S4", "J17", "S17", "J3", "J4", "S10", "J10", "S9", "S18", "S11", "S12", "S13", "S14", "-",
       "-", "-", "-", "S15", "S16", "J15", "J16", "S5", "S6", "S7", "S8", "J5", "J6", "J7", "J8", "-", "-"},
  };
  for (int style = 0; style < 3; ++style) {
    CFEGameLink link;
    // Only the style under test is filled. Suit rows get 0x40 to 0x51 and jet rows 0x60 to 0x71,
    // so a binding's code tells which column and row it came from.
    for (int c = 0; c < 2; ++c)
      for (int r = 0; r < 18; ++r) link.KeyTable[style][c][r] = static_cast<std::uint32_t>(0x40 + c * 0x20 + r);
    link.Player0ControlStyleIdx = style;
    link.BuildBindings();
    for (int i = 0; i < 34; ++i) {
      const std::string source = table[style][i];
      // A "-" keeps 311, nothing assigned. Row numbers in the table start at 1, so "S13" becomes
      // 0x40 + 13 - 1 = 0x4C and "J3" becomes 0x62.
      std::uint32_t expected = 311;
      if (source[0] == 'S') expected = 0x40 + std::stoul(source.substr(1)) - 1;
      else if (source[0] == 'J') expected = 0x60 + std::stoul(source.substr(1)) - 1;
      else if (source != "-") expected = std::stoul(source);
      EXPECT_EQ(link.Binding[i], expected) << "style " << style << " binding " << i;
    }
  }
}

TEST(KeyBindings, AnUnknownStyleLeavesTheBindings) {
  CFEGameLink link;
  // No style produces 7 here, so a single binding rewritten for an unknown style would be seen.
  for (std::uint32_t& b : link.Binding) b = 7;
  for (int style : {-1, 3, 1000}) {
    link.Player0ControlStyleIdx = style;
    link.BuildBindings();
    for (std::uint32_t b : link.Binding) EXPECT_EQ(b, 7u);
  }
}

TEST(KeyBindings, TheResolvedTableTakesTheControlFilesCodes) {
  resetProjData();
  // ResolveKeyBindings takes no link as an argument, so the bindings must be set on the shared
  // one.
  CFEGameLink& link = feLink();
  link.Binding[0] = 0x1E;
  // Slot 0's ordinary key code passes through unchanged, but slot 1 with 285 receives the code in
  // ConfigBinding[1]. The out-of-range 5000 resolves to 0x81000000, as nothing assigned.
  link.Binding[1] = 285;
  link.Binding[2] = 5000;  // hostile: nothing assigned
  link.ConfigBinding[1] = 0x20000000;
  ResolveKeyBindings();
  EXPECT_EQ(getProjData()->resolvedBindings[0], 0x1Eu);
  EXPECT_EQ(getProjData()->resolvedBindings[1], 0x20000000u);
  EXPECT_EQ(getProjData()->resolvedBindings[2], 0x81000000u);
  resetProjData();
}

}  // namespace

#ifdef QUARNEL_PYTHON3
namespace {

// The same formula the writer program uses, worked out here from the flat index. Value 99 lies in
// group 2, column 1, row 9, giving 74 + 19 + 63 = 156. The modulus keeps codes at 317 or below,
// the highest that the reader accepts.
std::uint32_t writerCode(int i) {
  const int group = i / 36, column = (i / 18) % 2, row = i % 18;
  return static_cast<std::uint32_t>((group * 37 + column * 19 + row * 7) % 318);
}

// Waits for the program to finish, so its file is complete on return. A failed ASSERT ends this
// helper but not the test that called it.
void runWriter(const std::string& arguments) {
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_KEY_FILE_WRITER + " " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(KeyFilesTest, FilesOfAnIndependentWriter) {
  runWriter("values 144 data/DefaultKeyAssignments.txt");
  runWriter("values 108 data/KeyAssignments.txt");
  AssertCapture capture;
  link.LoadKeyAssignments();
  EXPECT_EQ(capture.count(), 0u);
  for (int i = 0; i < 144; ++i) ASSERT_EQ(flat(&link.DefaultKeyTable[0][0][0], i), writerCode(i)) << i;
  for (int i = 0; i < 108; ++i) ASSERT_EQ(flat(&link.KeyTable[0][0][0], i), writerCode(i)) << i;

  // Short files: the reports say where they stopped.
  runWriter("values 100 data/KeyAssignments.txt");
  // 100 values stop at group 2, column 1, row 10, so all three counters are off and reported.
  // Value 99, the last one read, is still kept.
  CFEGameLink shortRead;
  capture.clear();
  shortRead.LoadKeyAssignments();
  EXPECT_TRUE(capture.sawExpression("Group == 3"));
  EXPECT_TRUE(capture.sawExpression("Type == 0"));
  EXPECT_TRUE(capture.sawExpression("Offset == 0"));
  EXPECT_EQ(flat(&shortRead.KeyTable[0][0][0], 99), writerCode(99));
}

TEST_F(KeyFilesTest, TheSavedLayoutMatchesTheWriters) {
  for (int i = 0; i < 108; ++i) (&link.KeyTable[0][0][0])[i] = writerCode(i);
  ASSERT_TRUE(link.SaveKeyAssignments());
  runWriter("layout expected.txt");
  // diff exits with 0 only for identical files, so the line ends and blank lines must match too,
  // not just the codes.
  EXPECT_EQ(std::system("diff -q expected.txt data/KeyAssignments.txt > /dev/null"), 0)
      << dir.readFile("data/KeyAssignments.txt");
}

}  // namespace
#endif

}  // namespace key_assignments_test
