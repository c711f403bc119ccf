/*
 * Loads small block files, checks the tree of blocks and values that comes out, and checks the
 * text the writers make of such a tree. Most tests take one path: a ScratchDir comes first,
 * because the file names are relative to the current directory, then text is written, a Loaded
 * takes the blocks, and valueOf and the sub-block lookups read them. Where an AssertCapture is
 * used it must be alive before the load, since it collects the reports the parser raises. Syntax
 * errors show in the number of blocks kept, not in the loader's result.
 */
#include "utility/blockFile.h"
#include "winfile/BaseFile.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace block_file_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

// Owns the blocks a load produced.
struct Loaded {
  // The list holds plain pointers. Releasing them in the destructor also covers a failed ASSERT,
  // which returns from the middle of a test.
  SimpleList<CBlock*> list;
  ~Loaded() { list.deleteAllItems(); }
  // Copies the pointers in list order so that tests can index them. The blocks still belong to
  // this object, so a pointer taken from here must not outlive it or be deleted.
  std::vector<CBlock*> blocks() {
    std::vector<CBlock*> out;
    for (auto* node = list.head; node; node = node->next) out.push_back(node->value);
    return out;
  }
};

// Sub-blocks are parameters too, so a name can lead to one; the type check has to come before the
// cast. The "<missing>" text keeps an absent value apart from one that is present but empty, which
// gives "".
std::string valueOf(CBlock* block, const char* name) {
  CParameter* p = nullptr;
  if (!block->findParameter(name, &p) || p->getType() != PARAMETER_ACTUAL) return "<missing>";
  return static_cast<CActualParameter*>(p)->getValue();
}

}  // namespace

TEST(BlockFile, ReadsNestedBlocksValuesAndComments) {
  ScratchDir dir;
  dir.writeFile("unit.txt",
                "// leading comment\r\n"
                "A\r\n"
                "{\r\n"
                "\tspeed\t10.5 // metres\r\n"
                "\tempty\r\n"
                "\tquoted \"two words\"\r\n"
                "\tInner {\r\n"
                "\t\tx 1\r\n"
                "\t}\r\n"
                "\t{\r\n"
                "\t}\r\n"
                "}\r\n"
                "B { }\n");
  Loaded loaded;
  ASSERT_TRUE(loadBlockFile("unit.txt", loaded.list, 64));
  auto blocks = loaded.blocks();
  ASSERT_EQ(blocks.size(), 2u);
  CBlock* a = blocks[0];
  EXPECT_STREQ(a->getName(), "A");
  // A comment behind a value stays part of the value text, while the blanks between name and value
  // are dropped. The quotes two lines below are kept in the same way.
  EXPECT_EQ(valueOf(a, "speed"), "10.5 // metres");
  EXPECT_EQ(valueOf(a, "empty"), "");
  EXPECT_EQ(valueOf(a, "quoted"), "\"two words\"");
  // Values and sub-blocks are counted apart: speed, empty and quoted make 3, Inner and the
  // nameless block make 2.
  EXPECT_EQ(a->getValueCount(), 3u);
  EXPECT_EQ(a->getSubBlockCount(), 2u);
  CBlock* inner = nullptr;
  // The file spells it Inner, so this lookup also shows that capitals do not matter.
  ASSERT_TRUE(a->findSubBlock("INNER", &inner));
  EXPECT_EQ(valueOf(inner, "x"), "1");
  CBlock* nameless = nullptr;
  // Sub-blocks are indexed in file order without the values between them. Index 1 is the bare pair
  // of braces, whose name is an empty string rather than null.
  ASSERT_TRUE(a->getSubBlock(1, &nameless));
  EXPECT_STREQ(nameless->getName(), "");
  EXPECT_STREQ(blocks[1]->getName(), "B");
}

TEST(BlockFile, SyntaxCasesTable) {
  struct Case {
    const char* text;
    int blocks;             // top-level blocks loaded
    const char* valueName;  // value looked up in the first block, or null
    const char* value;
  };
  // Each pair sits on both sides of a limit: the last length accepted and the first one refused.
  const std::string name32(32, 'n'), name33(33, 'n');
  const std::string value256(256, 'v'), value257(257, 'v');
  const std::string long32 = "A {\n" + name32 + " 1\n}\n";
  const std::string long33 = "A {\n" + name33 + " 1\n}\n";
  const std::string val256 = "A {\nk " + value256 + "\n}\nB { }\n";
  // B stands before the bad block and C after it. The expected count of 1 shows both halves of the
  // rule: what was read before the error stays, and nothing after it is loaded.
  const std::string val257 = "B { }\nA {\nk " + value257 + "\n}\nC { }\n";
  const Case cases[] = {
      {"A{\n}\n", 0, nullptr, nullptr},                         // name against its brace: no block
      {"A {\nx{ 1\n}\n", 1, "x{", "1"},                         // ... inside a block it is a value line
      {long32.c_str(), 1, name32.c_str(), "1"},                 // 32-character name accepted
      {long33.c_str(), 0, nullptr, nullptr},                    // 33 characters fail the line and the block
      {val256.c_str(), 2, "k", value256.c_str()},               // 256-character value accepted
      {val257.c_str(), 1, nullptr, nullptr},                    // 257 fail; the blocks before stay
      {"/* note */ A {\nx 1\n}\n", 1, "x", "1"},                // block comment before a block
      {"A {\n/* note */ x 1\n}\n", 0, nullptr, nullptr},        // ... before a value line fails
      {"A {\n#if XBOX\nx 1\n#endif\n}\n", 1, "x", "1"},         // other '#' lines are skipped
      {"A {\nx 1\n", 0, nullptr, nullptr},                      // text ends inside the block
      {"x 1\nA { }\n", 0, nullptr, nullptr},                    // no values at the top level
      {"A {\nx   // only a comment\n}\n", 1, "x", ""},
      {"A {\nx\t\tpath/to//file  \n}\n", 1, "x", "path/to//file  "},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.writeFile("f.txt", c.text);
    Loaded loaded;
    // The load succeeds even for the rows that expect no blocks. The result says that the file
    // could be read; only the block count tells of a syntax error.
    ASSERT_TRUE(loadBlockFile("f.txt", loaded.list, 64)) << c.text;
    auto blocks = loaded.blocks();
    EXPECT_EQ(static_cast<int>(blocks.size()), c.blocks) << c.text;
    // A wrong count is already reported above, so the empty check just keeps blocks[0] from
    // reaching into an empty vector.
    if (c.valueName && !blocks.empty()) {
      EXPECT_EQ(valueOf(blocks[0], c.valueName), c.value) << c.text;
    }
  }
}

TEST(BlockFile, LoaderResults) {
  ScratchDir dir;
  Loaded loaded;
  EXPECT_FALSE(loadBlockFile(nullptr, loaded.list, 64));
  EXPECT_FALSE(loadBlockFile("", loaded.list, 64));
  EXPECT_FALSE(loadBlockFile("missing.txt", loaded.list, 64));
  dir.writeFile("empty.txt", "");
  // An existing file with nothing in it is a success with no blocks, unlike the missing file
  // above.
  EXPECT_TRUE(loadBlockFile("empty.txt", loaded.list, 64));
  EXPECT_EQ(loaded.list.HowManyItems(), 0u);

  dir.writeFile("three.txt", "X {\na 1\n}\nY { }\nZ { }\n");
  CBlock* first = nullptr;
  ASSERT_TRUE(loadFirstBlock("three.txt", &first, 64));
  EXPECT_STREQ(first->getName(), "X");
  // loadFirstBlock hands the block to the caller, and no Loaded holds it here.
  delete first;
  EXPECT_FALSE(loadFirstBlock("empty.txt", &first, 64));
  // Until the failed call, first still held the address of the deleted X, so null here means that
  // the call itself cleared it.
  EXPECT_EQ(first, nullptr);
}

TEST(BlockFile, IncludesWithAnyCapitalsAndMissingFiles) {
  ScratchDir dir;
  dir.writeFile("parts.txt", "P1 {\na 1\n}\nP2 {\nb 2\n}\n");
  dir.writeFile("main.txt",
                "Main {\n"
                "first 1\n"
                "#INCLUDE parts.txt   // the parts\n"
                "#include missing.txt\n"
                "last 2\n"
                "}\n");
  AssertCapture capture;
  Loaded loaded;
  ASSERT_TRUE(loadBlockFile("main.txt", loaded.list, 64));
  auto blocks = loaded.blocks();
  ASSERT_EQ(blocks.size(), 1u);
  CBlock* main = blocks[0];
  EXPECT_EQ(main->getSubBlockCount(), 2u);
  // Included blocks take the place of their directive among the parameters: first, P1, P2, last at
  // indexes 0 to 3. The missing file adds no entry, and reading goes on behind it to reach last.
  ASSERT_EQ(main->getNumParameters(), 4u);
  CParameter* p = nullptr;
  ASSERT_TRUE(main->getParameter(1, &p));
  EXPECT_STREQ(p->getName(), "P1");
  ASSERT_TRUE(main->getParameter(3, &p));
  EXPECT_STREQ(p->getName(), "last");
  EXPECT_TRUE(capture.sawMessage(
      "Include file - missing.txt - referenced from a blockfile, not able to load (missing file?)"));
}

TEST(BlockFile, IncludePathsAreTakenFromTheCurrentDirectory) {
  ScratchDir dir;
  dir.writeFile("common.txt", "TopCommon {\n}\n");
  dir.writeFile("data/units/common.txt", "UnitCommon {\n}\n");
  dir.writeFile("data/units/only.txt", "Only {\n}\n");
  dir.writeFile("data/units/tank.txt",
                "Tank {\n#include common.txt\n#include data\\units\\common.txt\n#include only.txt\n}\n");
  AssertCapture capture;
  Loaded loaded;
  // The file is opened by a path with backslashes, and so is the second include, while ScratchDir
  // wrote them with forward slashes.
  ASSERT_TRUE(loadBlockFile("data\\units\\tank.txt", loaded.list, 64));
  CBlock* tank = loaded.blocks()[0];
  ASSERT_EQ(tank->getSubBlockCount(), 2u);
  CParameter* p = nullptr;
  ASSERT_TRUE(tank->getParameter(0, &p));
  EXPECT_STREQ(p->getName(), "TopCommon");  // not the file beside the including one
  ASSERT_TRUE(tank->getParameter(1, &p));
  EXPECT_STREQ(p->getName(), "UnitCommon");
  // A name that exists only beside the including file is not found.
  EXPECT_TRUE(capture.sawMessage(
      "Include file - only.txt - referenced from a blockfile, not able to load (missing file?)"));
  // One report in all: the two common.txt includes were found without complaint, and only.txt was
  // reported once.
  EXPECT_EQ(capture.count(), 1u);
}

TEST(BlockFile, IncludeCyclesAreReportedAndSkipped) {
  ScratchDir dir;
  dir.writeFile("self.txt", "S {\n#include self.txt\nv 1\n}\n");
  dir.writeFile("a.txt", "A {\n#include b.txt\n}\n");
  dir.writeFile("b.txt", "B {\n#include a.txt\n}\n");
  {
    AssertCapture capture;
    Loaded loaded;
    // A file that includes itself still loads. The directive is reported and dropped, and the
    // value on the line behind it is read as usual.
    ASSERT_TRUE(loadBlockFile("self.txt", loaded.list, 64));
    ASSERT_EQ(loaded.list.HowManyItems(), 1u);
    EXPECT_EQ(valueOf(loaded.blocks()[0], "v"), "1");
    EXPECT_EQ(loaded.blocks()[0]->getSubBlockCount(), 0u);
    EXPECT_TRUE(capture.sawExpression("!includeCycle"));
  }
  {
    AssertCapture capture;
    Loaded loaded;
    // The cycle is longer here: a.txt includes b.txt, which names a.txt again. B itself arrives
    // inside A, and only the step back to a.txt is left out, so B is empty.
    ASSERT_TRUE(loadBlockFile("a.txt", loaded.list, 64));
    CBlock* b = nullptr;
    ASSERT_TRUE(loaded.blocks()[0]->findSubBlock("B", &b));
    EXPECT_EQ(b->getSubBlockCount(), 0u);
    EXPECT_TRUE(capture.sawExpression("!includeCycle"));
  }
}

TEST(BlockFile, IncludeChainIsCapped) {
  ScratchDir dir;
  // Four files more than the cap, each holding one block that includes the next file. The chain is
  // therefore cut by the cap and not by running out of files.
  const int files = static_cast<int>(MAX_INCLUDE_DEPTH) + 4;
  for (int i = 0; i < files; ++i) {
    std::string body = "L" + std::to_string(i) + " {\n";
    if (i + 1 < files) body += "#include f" + std::to_string(i + 1) + ".txt\n";
    dir.writeFile("f" + std::to_string(i) + ".txt", body + "}\n");
  }
  AssertCapture capture;
  Loaded loaded;
  ASSERT_TRUE(loadBlockFile("f0.txt", loaded.list, 1000));
  EXPECT_TRUE(capture.sawExpression("includeDepth < MAX_INCLUDE_DEPTH"));
  // Follows the first sub-block down from L0, which counts as 1. The blocks built are L0 to
  // L(MAX_INCLUDE_DEPTH - 1), so the starting file uses up one step of the cap.
  int depth = 0;
  for (CBlock* b = loaded.blocks()[0]; b; ++depth) {
    CBlock* next = nullptr;
    b = b->getSubBlock(0, &next) ? next : nullptr;
  }
  EXPECT_EQ(depth, static_cast<int>(MAX_INCLUDE_DEPTH));
}

TEST(BlockFile, NestingBeyondTheLimitIsKeptAndReported) {
  ScratchDir dir;
  dir.writeFile("nest.txt",
                "Before { }\n"
                "Top {\n"
                "Middle {\n"
                "first 1\n"
                "Inner {\n"
                "deep 1\n"
                "Innermost { }\n"
                "}\n"
                "Lower\n"
                "{\n"
                "}\n"
                "last 2\n"
                "}\n"
                "after 3\n"
                "}\n"
                "After { a 4\n}\n");
  struct Case {
    std::uint32_t limit;
    std::vector<std::string> reported;  // the blocks named by the nesting reports, in order
  };
  // Top is level 0, Middle 1, Inner and Lower 2. A report names the block that holds the
  // sub-block, once for each one it holds. With limit 0, Inner is named for Innermost and Middle
  // for both Inner and Lower; with limit 1, Middle is within the limit and only Inner is left.
  // Inner comes first because Middle's report follows the reading of its sub-block.
  const Case cases[] = {
      {0, {"Inner", "Middle", "Middle"}},  // each block past the limit that holds a sub-block
      {1, {"Inner"}},
      {3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    AssertCapture capture;
    Loaded loaded;
    // The limit only leads to reports. The tree must come out the same for each of the three
    // limits, which is why the checks below do not depend on the case.
    ASSERT_TRUE(loadBlockFile("nest.txt", loaded.list, c.limit));
    auto blocks = loaded.blocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_STREQ(blocks[0]->getName(), "Before");
    EXPECT_EQ(valueOf(blocks[2], "a"), "4");
    CBlock* top = blocks[1];
    EXPECT_EQ(valueOf(top, "after"), "3");
    CBlock *middle = nullptr, *inner = nullptr, *innermost = nullptr, *lower = nullptr;
    ASSERT_TRUE(top->findSubBlock("Middle", &middle));
    EXPECT_EQ(middle->getSubBlockCount(), 2u);
    EXPECT_EQ(valueOf(middle, "first"), "1");
    EXPECT_EQ(valueOf(middle, "last"), "2");
    ASSERT_TRUE(middle->findSubBlock("Inner", &inner));
    EXPECT_TRUE(middle->findSubBlock("Lower", &lower));
    EXPECT_EQ(valueOf(inner, "deep"), "1");
    EXPECT_TRUE(inner->findSubBlock("Innermost", &innermost));
    std::vector<std::string> reported;
    for (const auto& failure : capture.failures()) {
      EXPECT_EQ(failure.expression, "(nestLevel<=maxNestLevel)");
      const std::string prefix = "Exceeded maximum nesting level, offending block name = ";
      // rfind with position 0 matches only at the start of the message. It also has to hold before
      // the substr below, which cuts off the prefix to leave the block name.
      ASSERT_EQ(failure.message.rfind(prefix, 0), 0u) << failure.message;
      reported.push_back(failure.message.substr(prefix.size()));
    }
    EXPECT_EQ(reported, c.reported);
  }
}

TEST(BlockFile, IncludesInsideBlocksPastTheLimitAreRead) {
  // Front-end scripts are read with a limit of 4; what they include deeper still arrives.
  ScratchDir dir;
  dir.writeFile("part.txt", "Included { v 5\n}\n");
  std::string text;
  for (int i = 0; i < 7; ++i) text += "L" + std::to_string(i) + " {\n";
  text += "#include part.txt\n";
  for (int i = 0; i < 7; ++i) text += "}\n";
  dir.writeFile("script.fe", text);
  AssertCapture capture;
  Loaded loaded;
  ASSERT_TRUE(loadBlockFile("script.fe", loaded.list, 4));
  CBlock* b = loaded.blocks()[0];
  // b is both the block searched and the place for the answer, so each round goes one level down.
  // The ASSERT leaves at the first level that is not found.
  for (int i = 1; i < 7; ++i) ASSERT_TRUE(b->findSubBlock(("L" + std::to_string(i)).c_str(), &b)) << i;
  CBlock* included = nullptr;
  ASSERT_TRUE(b->findSubBlock("Included", &included));
  EXPECT_EQ(valueOf(included, "v"), "5");
  // L0 is level 0, so L5 is the first block past the limit of 4, and it holds L6.
  EXPECT_TRUE(capture.sawMessage("Exceeded maximum nesting level, offending block name = L5"));
}

TEST(BlockFile, RecursionStopsAtTheHardCapWithAReport) {
  // Far deeper than a stack would take: blocks are built down to the cap, what lies deeper
  // is passed over unread, and the enclosing blocks and the file go on.
  ScratchDir dir;
  const int depth = 100000;
  std::string text = "Top {\n";
  for (int i = 0; i < depth; ++i) text += "b {\n";
  text += "v 1\n";
  for (int i = 0; i < depth; ++i) text += "}\n";
  text += "tail 2\n}\nAfter { }\n";
  dir.writeFile("deep.txt", text);
  AssertCapture capture;
  Loaded loaded;
  ASSERT_TRUE(loadBlockFile("deep.txt", loaded.list, 4));
  auto blocks = loaded.blocks();
  ASSERT_EQ(blocks.size(), 2u);
  // The value behind all the closing braces belongs to Top. Finding it shows that the skipped part
  // ended at the right brace and that Top went on from there.
  EXPECT_EQ(valueOf(blocks[0], "tail"), "2");
  EXPECT_STREQ(blocks[1]->getName(), "After");
  int levels = 0;
  for (CBlock* b = blocks[0]; b; ++levels) {
    CBlock* next = nullptr;
    b = b->getSubBlock(0, &next) ? next : nullptr;
  }
  // Top is counted too. With the cap of 256 that the message names, these are Top at level 0 and
  // the b blocks at levels 1 to 255.
  EXPECT_EQ(levels, static_cast<int>(MAX_BLOCK_NESTING));
  EXPECT_TRUE(capture.sawMessage(
      "Exceeded the parser's nesting cap of 256 blocks, sub-block skipped unread, offending block name = b"));
  // For a cap of 256 this is 251: 250 blocks at levels 5 to 254 each hold one sub-block past the
  // limit, and the block at level 255 has its sub-block skipped, which gives the one report of the
  // cap.
  EXPECT_EQ(capture.count(), MAX_BLOCK_NESTING - 6 + 1);  // levels 5 to 254 past the limit of 4, and the cap
}

TEST(BlockFile, TextEndingInsideBlocksFailsThemAllInLinearWork) {
  // Unclosed blocks, as a truncated settings file or saved game has them: every open block
  // fails at once, the blocks before them are kept, and the parser reads each line a
  // bounded number of times however deep the text goes.
  ScratchDir dir;
  struct Case {
    const char* what;
    std::string line;
    int lines;
    std::uint32_t limit;
  };
  // The limits put the unclosed text on both sides of the soft limit and of the hard cap, so that
  // blocks being built, reported and skipped are all covered.
  const Case cases[] = {
      {"unclosed blocks within the limit", "b {\n", 200, 1000},
      {"unclosed blocks past the limit", "b {\n", 2000, 4},
      {"unclosed blocks past the cap", "b {\n", 4000, 64},
      {"braces on their own lines", "b\n{\n", 2000, 64},
      {"values between them", "b {\nv 1\n", 2000, 64},
      {"closed blocks between them", "b {\nc { }\n", 2000, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "Before { v 1\n}\n";
    for (int i = 0; i < c.lines; ++i) text += c.line;
    dir.writeFile("open.txt", text);
    AssertCapture capture;
    Loaded loaded;
    // The counter runs on from load to load, so only the difference across this one load counts.
    const std::uint64_t before = blockFileLinesParsed();
    ASSERT_TRUE(loadBlockFile("open.txt", loaded.list, c.limit));
    const std::uint64_t parsed = blockFileLinesParsed() - before;
    ASSERT_EQ(loaded.list.HowManyItems(), 1u);
    EXPECT_STREQ(loaded.blocks()[0]->getName(), "Before");
    const auto textLines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    // The work is counted in lines rather than time, so the result does not depend on the machine.
    // The first case has 2 + 200 lines of text and may parse at most 808.
    EXPECT_LE(parsed, 4 * textLines) << "lines parsed for " << textLines << " lines of text";
  }
}

TEST(BlockFile, NestedBlocksEndingInABadLineFailInLinearWork) {
  // The same unclosed blocks, but the text goes on with a line that is no item: each block
  // fails there, and its parent, reading it again as a value line, must not read the rest
  // of the text once more per level.
  ScratchDir dir;
  struct Case {
    const char* what;
    std::string line;
    std::string end;
    int lines;
  };
  // Each row ends in a line that is neither a value, a block nor a closing brace, so the failure
  // starts at the innermost block and passes outwards through all the open ones.
  const Case cases[] = {
      {"a block comment", "b {\n", "/*\n", 200},
      {"a bad name", "b {\n", "!bad\n", 2000},
      {"past the cap", "b {\n", "!bad\n", 4000},
      {"values between them", "b {\nv 1\n", "/* open\n", 2000},
      {"closed blocks between them", "b {\nc { }\n", "!bad\n", 2000},
      {"items on the header lines", "b { v 1\n", "!bad\n", 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "Before { v 1\n}\n";
    for (int i = 0; i < c.lines; ++i) text += c.line;
    text += c.end;
    dir.writeFile("bad.txt", text);
    AssertCapture capture;
    Loaded loaded;
    const std::uint64_t before = blockFileLinesParsed();
    ASSERT_TRUE(loadBlockFile("bad.txt", loaded.list, 64));
    const std::uint64_t parsed = blockFileLinesParsed() - before;
    ASSERT_EQ(loaded.list.HowManyItems(), 1u);
    EXPECT_STREQ(loaded.blocks()[0]->getName(), "Before");
    const auto textLines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    // For the first row the text has 203 lines, so the bound is 812. Reading the rest of the text
    // again at each of 200 levels would take about 200 * 200 / 2 = 20,000 lines.
    EXPECT_LE(parsed, 4 * textLines) << "lines parsed for " << textLines << " lines of text";
  }
}

TEST(BlockFile, OverDeepBlockThatIsNotWellFormedFailsItsParent) {
  // An unclosed over-deep block is no block: its parent fails as on any syntax error, and
  // the load keeps the blocks before it.
  ScratchDir dir;
  dir.writeFile("open.txt", "Before { }\nTop {\nMiddle {\nInner {\nv 1\n");
  AssertCapture capture;
  Loaded loaded;
  // With limit 0, Middle at level 1 is already past it when it meets Inner. Being over the limit
  // must not turn the unclosed Inner into a block that counts.
  ASSERT_TRUE(loadBlockFile("open.txt", loaded.list, 0));
  ASSERT_EQ(loaded.list.HowManyItems(), 1u);
  EXPECT_STREQ(loaded.blocks()[0]->getName(), "Before");
}

TEST(BlockFile, DeepNestingOfFailingBlocksStaysFast) {
  // Every level fails and is read again as a value line by its parent; this must not
  // multiply the work per level.
  ScratchDir dir;
  std::string text;
  // There is no measurement here; finishing at all is the check. If each level read its contents
  // twice, 60 levels would mean 2^60 readings of the innermost line.
  for (int i = 0; i < 60; ++i) text += "b\n{\n";
  text += "!bad\n";
  dir.writeFile("deep.txt", text);
  Loaded loaded;
  ASSERT_TRUE(loadBlockFile("deep.txt", loaded.list, 64));
  EXPECT_EQ(loaded.list.HowManyItems(), 0u);
}

TEST(BlockFile, ScannerListsTopLevelBlocksLastFirst) {
  ScratchDir dir;
  dir.writeFile("scan.txt", "X\r\n{\r\n\ta 1 // note\r\n}\r\n// between\r\nY\r\n{\r\n}\r\n{\r\n}\r\nZ\r\n{\r\n\tIn\r\n\t{\r\n\t}\r\n}\r\n");
  char* text = nullptr;
  // The positions are pointers into the text buffer, which the caller owns. They are of use only
  // until that buffer is deleted.
  SimpleList<char*> positions;
  ASSERT_TRUE(scanBlockFile("scan.txt", &text, positions));
  std::vector<std::string> starts;
  for (auto* node = positions.head; node; node = node->next) starts.push_back(std::string(node->value, 1));
  // A position points at the block's name, or at the brace when it has none. In is nested inside Z
  // and is not listed.
  EXPECT_EQ(starts, (std::vector<std::string>{"Z", "{", "Y", "X"}));
  // A listed position parses as its block.
  char* at = positions.head->value;
  CBlock* z = nullptr;
  // Parsing moves the pointer it is given, so it gets the copy and the list entry stays as it was.
  ASSERT_TRUE(parseBlock(&at, &z, 0, 64));
  EXPECT_STREQ(z->getName(), "Z");
  delete z;
  delete[] text;

  dir.writeFile("empty.txt", "");
  // The scanner refuses an empty file, where loadBlockFile accepts one.
  EXPECT_FALSE(scanBlockFile("empty.txt", &text, positions));
  EXPECT_FALSE(scanBlockFile("missing.txt", &text, positions));
}

TEST(BlockFile, SkipBlockTextStopsAtTheEndOfUnbalancedText) {
  ScratchDir dir;  // assertions write the log here
  AssertCapture capture;
  char balanced[] = "{ a { b } }tail";
  // The depth goes 1, 2, 1, 0 over the four braces, and the result points just behind the one that
  // brings it to 0.
  EXPECT_STREQ(skipBlockText(balanced), "tail");
  char open[] = "{ a { b }";
  char* end = skipBlockText(open);
  // This text ends at depth 1. The result is then the terminator, so a caller can go on from it
  // without leaving the buffer.
  EXPECT_EQ(*end, '\0');
  EXPECT_TRUE(capture.sawExpression("!braceCount"));
}

TEST(BlockFileWriter, WritesIndentedCrLfText) {
  ScratchDir dir;
  dir.writeFile("in.txt", "A\n{\nspeed 10.5 // fast\nSub\n{\nn 1\n}\n}\n");
  Loaded loaded;
  ASSERT_TRUE(loadBlockFile("in.txt", loaded.list, 64));
  ASSERT_TRUE(writeBlockFile("out.txt", loaded.list, true));
  // The writer sets its own layout: a tab between name and value where the input had a space, CR
  // LF line ends where it had LF, and one more tab for each level.
  EXPECT_EQ(dir.readFile("out.txt"), "A\r\n{\r\n\tspeed\t10.5 // fast\r\n\tSub\r\n\t{\r\n\t\tn\t1\r\n\t}\r\n}\r\n");
  // Without indentation only the leading tabs go; the tab between name and value stays.
  ASSERT_TRUE(writeBlockToFile("flat.txt", loaded.blocks()[0], false));
  EXPECT_EQ(dir.readFile("flat.txt"), "A\r\n{\r\nspeed\t10.5 // fast\r\nSub\r\n{\r\nn\t1\r\n}\r\n}\r\n");
  EXPECT_FALSE(dir.exists("out.txt.tmp"));
}

TEST(BlockFileWriter, RoundTripGivesTheSameTree) {
  ScratchDir dir;
  std::string big = "Big {\n";
  // 300 lines of about 50 characters give roughly 15 KB, meant to be more than one file buffer
  // holds. The size check further down fails if FILE_BUFFER_SIZE outgrows this.
  for (int i = 0; i < 300; ++i) big += "value" + std::to_string(i) + "\t" + std::string(40, 'x') + "\n";
  big += "}\n";
  dir.writeFile("in.txt", "A {\nx 1\n{\ny 2\n}\nC {\n}\n}\n" + big);
  Loaded first;
  ASSERT_TRUE(loadBlockFile("in.txt", first.list, 64));
  ASSERT_TRUE(writeBlockFile("once.txt", first.list, true));
  Loaded second;
  ASSERT_TRUE(loadBlockFile("once.txt", second.list, 64));
  ASSERT_TRUE(writeBlockFile("twice.txt", second.list, true));
  // The input is laid out differently from what the writer makes, so the comparison is between the
  // first and second written files. Equal text means that loading lost nothing the writer had put
  // there.
  EXPECT_EQ(dir.readFile("once.txt"), dir.readFile("twice.txt"));
  EXPECT_GT(dir.readFile("once.txt").size(), static_cast<std::size_t>(FILE_BUFFER_SIZE));
  ASSERT_EQ(second.list.HowManyItems(), 2u);
  EXPECT_EQ(second.blocks()[0]->getSubBlockCount(), 2u);
  EXPECT_EQ(second.blocks()[1]->getValueCount(), 300u);
}

TEST(BlockFileWriter, EmptyListEmptiesTheFile) {
  ScratchDir dir;
  dir.writeFile("out.txt", "old contents");
  SimpleList<CBlock*> none;
  // An empty list is a valid thing to save: the call succeeds, and the old contents must not
  // survive it.
  EXPECT_TRUE(writeBlockFile("out.txt", none, true));
  EXPECT_TRUE(dir.exists("out.txt"));
  EXPECT_EQ(dir.readFile("out.txt"), "");
}

TEST(BlockFileWriter, FailedWriteKeepsThePreviousFile) {
  ScratchDir dir;
  dir.writeFile("keep.txt", "Old { }\r\n");
  // The temporary file cannot be created where a folder of its name stands.
  char temporary[FILE_NAME_SIZE];
  // Asking makeTemporaryPath for the name puts the obstacle exactly where the writer will want its
  // file, whatever the naming rule is.
  ASSERT_TRUE(makeTemporaryPath("keep.txt", temporary));
  dir.writeFile(std::string(temporary) + "/blocker", "");
  CBlock block("New");
  EXPECT_FALSE(writeBlockToFile("keep.txt", &block, true));
  EXPECT_EQ(dir.readFile("keep.txt"), "Old { }\r\n");
}

TEST(BlockFileWriter, AnyTargetThatCanBeOpenedCanBeWritten) {
  // Saving goes through a temporary file; its name must not narrow which targets work:
  // long name parts and paths at the length limit, with the name rules applied to the
  // target itself.
  ScratchDir dir;
  // 200 + 1 + 40 = 241 characters. With the next slash, 17 letters f bring the whole path to 259,
  // and 14 letters g bring it to 256.
  const std::string deepFolder = std::string(200, 'd') + "/" + std::string(40, 'e');
  std::filesystem::create_directories(deepFolder);
  struct Case {
    std::string path;
    bool reported;
  };
  const Case cases[] = {
      {std::string(39, 'a') + ".txt", true},   // 43: the shortest name reported
      {std::string(35, 'b') + ".txt", false},  // 39
      {std::string(38, 'c') + ".txt", false},  // 42: the longest allowed
      {deepFolder + "/" + std::string(259 - deepFolder.size() - 1, 'f'), false},  // 259 in all
      {deepFolder + "/" + std::string(256 - deepFolder.size() - 1, 'g'), false},
      {deepFolder + "/x", false},
  };
  CBlock block("B");
  block.addInt("v", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    AssertCapture capture;
    ASSERT_TRUE(writeBlockToFile(c.path.c_str(), &block, true));
    EXPECT_EQ(dir.readFile(c.path), "B\r\n{\r\n\tv\t1\r\n}\r\n");
    // The 42 characters apply to a single name, not to the path: the long folder parts are not
    // reported. The message must carry the target's own path.
    EXPECT_EQ(capture.sawMessage("Can't open <" + c.path + "> - Filename exceeds 42 characters"), c.reported);
    // A report about the temporary file would show up here as one too many. The 39-character name
    // is the telling case, because four more characters would make it 43 and past the limit.
    EXPECT_EQ(capture.count(), c.reported ? 1u : 0u);
  }
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    // The log is left out because reported assertions write it into the scratch folder.
    if (entry.is_regular_file() && entry.path().filename() != "quarnel.log") ++files;
  }
  // One file for each case and nothing else, searched through the subfolders too, since a
  // temporary file could lie beside a target there.
  EXPECT_EQ(files, std::size(cases)) << "a temporary file was left behind";
}

}  // namespace block_file_test
