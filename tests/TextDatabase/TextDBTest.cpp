/*
 * Exercises the text tables from file to lookup: each test writes small text files into a scratch
 * folder, loads them under a table name and reads entries back by number or by text. A line
 * belongs to a table when it starts with the table's name, an underscore and a number, followed by
 * a quoted text. The tables are shared by the whole program and their entries come from the list
 * element pool, so the fixture creates the pool before each test and clears the tables after it.
 */
#include "TextDatabase/TextDB.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <string>

namespace text_db_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

// Turns the null pointer of a missing entry into a visible marker, so that it differs from an
// entry whose text is empty.
std::u16string textOf(const char* table, std::int32_t number) {
  const char16_t* text = TextDB::getText(table, number);
  return text ? std::u16string(text) : u"<null>";
}

// Tables and entries live in pooled lists, so the pool must exist around every test.
class TextDBTest : public ::testing::Test {
 protected:
  void SetUp() override { initListElementPool(); }
  void TearDown() override {
    // The tables must go first, as their elements belong to the pool freed next.
    TextDB::removeAll();
    freeListElementPool();
  }
  ScratchDir dir;
};

}  // namespace

// Comments, blank lines and lines of another table are skipped, and gaps in the numbering read as
// missing. Numbers outside the table, down to the lowest 32-bit value, must be harmless.
TEST_F(TextDBTest, LoadsATableAndFindsTextsBothWays) {
  dir.writeFile("en.txt",
                "// radio texts\r\n"
                "WAVID_1 \"Yes\"\r\n"
                "\r\n"
                "WAVID_3   \"No\" // trailing note\r\n"
                "OTHER_2 \"not ours\"\r\n"
                "WAVID_5 \"\"\r\n"
                "WAVID_6 \"Six\"\n");
  TextDB::loadTable("en.txt", "WAVID");
  EXPECT_EQ(textOf("WAVID", 1), u"Yes");
  EXPECT_EQ(textOf("WAVID", 2), u"<null>");
  EXPECT_EQ(textOf("WAVID", 3), u"No");
  EXPECT_EQ(textOf("WAVID", 0), u"<null>");
  EXPECT_EQ(textOf("WAVID", -1), u"<null>");
  EXPECT_EQ(textOf("WAVID", -2147483647 - 1), u"<null>");
  EXPECT_EQ(textOf("WAVID", 7), u"<null>");
  EXPECT_EQ(textOf("wavid", 1), u"<null>");  // table names compare exactly
  EXPECT_EQ(textOf("NONE", 1), u"<null>");

  std::uint32_t id = 0;
  // A match means that the stored text begins the text sought, ignoring case: "Yes" begins "yes
  // please".
  EXPECT_TRUE(TextDB::findId("WAVID", u"yes please", &id));
  EXPECT_EQ(id, 1u);
  EXPECT_TRUE(TextDB::findId("WAVID", u"NO", &id));
  EXPECT_EQ(id, 3u);
  // The empty text of entry 5 begins every text: it stops the search there.
  EXPECT_TRUE(TextDB::findId("WAVID", u"Six", &id));
  EXPECT_EQ(id, 5u);
  EXPECT_FALSE(TextDB::findId("NONE", u"Yes", &id));
}

// Of two entries with the same number, lookup by number returns the later one, while the earlier
// can still be found by its text.
TEST_F(TextDBTest, RepeatedNumbersAndMalformedLines) {
  AssertCapture capture;
  dir.writeFile("t.txt",
                "T_1 \"first\"\n"
                "T_1 \"second\"\n"
                "T_2\"lost digit\"\n"        // the character before the quote is dropped
                "T_34 \"no end\n"            // missing closing quote
                "T_4 no quotes\n"
                "T_123456 \"long number\"\n"  // only four digits count
                "T_                       1 \"far\"\n");
  TextDB::loadTable("t.txt", "T");
  EXPECT_EQ(textOf("T", 1), u"second");
  std::uint32_t id = 0;
  EXPECT_TRUE(TextDB::findId("T", u"first", &id));
  EXPECT_EQ(id, 1u);
  // The digit stood directly before the quote and was dropped with that character, so the line
  // never became entry 2.
  EXPECT_EQ(textOf("T", 2), u"<null>");
  EXPECT_EQ(textOf("T", 34), u"<null>");
  EXPECT_EQ(textOf("T", 1234), u"long number");
  EXPECT_TRUE(capture.sawMessage("Failed to find \" at the end of line T_34"));
  EXPECT_TRUE(capture.sawExpression("qpos!=NULL"));
  EXPECT_TRUE(capture.sawExpression("dist <20"));
}

// Loading under a name already in use replaces the whole table, even when the file is missing.
TEST_F(TextDBTest, ReplacingTablesAndMissingFiles) {
  dir.writeFile("a.txt", "T_1 \"old\"\n");
  dir.writeFile("b.txt", "T_1 \"new\"\n");
  TextDB::loadTable("a.txt", "T");
  TextDB::loadTable("b.txt", "T");
  EXPECT_EQ(textOf("T", 1), u"new");
  TextDB::loadTable("missing.txt", "T");  // silent, leaves an empty table
  EXPECT_EQ(textOf("T", 1), u"<null>");
  dir.writeFile("u.txt", "U_1 \"other\"\n");
  TextDB::createTable("u.txt", "U");
  EXPECT_EQ(textOf("U", 1), u"other");
  TextDB::removeAll();
  EXPECT_EQ(textOf("U", 1), u"<null>");
}

TEST_F(TextDBTest, CodePageAndUnicodeFiles) {
  dir.writeFile("latin.txt", std::string("L_1 \"caf\xE9 \x80 5\"\n"));
  TextDB::loadTable("latin.txt", "L");
  EXPECT_EQ(textOf("L", 1), u"caf\u00E9 \u20AC 5");

  AssertCapture capture;
  // The length is given because the bytes contain zeros. The octal escape ends after three digits,
  // so the 1 behind it is a character of its own, and the file holds a byte order mark and three
  // UTF-16 characters.
  dir.writeFile("wide.txt", std::string("\xFF\xFEL\0_\0001\0", 8));
  TextDB::loadTable("wide.txt", "L");
  EXPECT_TRUE(capture.sawMessage("File wide.txt is an unsupported unicode file "));
  EXPECT_EQ(textOf("L", 1), u"<null>");
}

// The first line is longer than one 511-character piece. Its entry is lost, but reading must find
// its place again at the next line.
TEST_F(TextDBTest, LongLinesAreReadInPieces) {
  std::string text(600, 'x');
  dir.writeFile("long.txt", "T_1 \"" + text + "\"\nT_2 \"short\"\n");
  AssertCapture capture;
  TextDB::loadTable("long.txt", "T");
  EXPECT_EQ(textOf("T", 1), u"<null>");  // its closing quote lies in the next piece
  EXPECT_EQ(textOf("T", 2), u"short");
}

TEST_F(TextDBTest, TableNameIsNotSoughtPastTheEndOfAPiece) {
  // A long table name is compared near the end of each 511-character piece; the
  // comparison must stay inside the piece (the sanitizer catches a read beyond it).
  std::string text(1500, 'x');
  dir.writeFile("wide.txt", "WAVID_1 \"" + text + "\"\nWAVID_2 \"short\"\n");
  AssertCapture capture;
  TextDB::loadTable("wide.txt", "WAVID");
  EXPECT_EQ(textOf("WAVID", 1), u"<null>");
  EXPECT_EQ(textOf("WAVID", 2), u"short");
}

// Replacing the table loaded between two others must leave both neighbours reachable.
TEST_F(TextDBTest, ReloadingATableKeepsTheOthers) {
  dir.writeFile("a.txt", "A_1 \"alpha\"\n");
  dir.writeFile("b.txt", "B_1 \"beta\"\n");
  dir.writeFile("b2.txt", "B_1 \"beta again\"\nB_2 \"two\"\n");
  dir.writeFile("c.txt", "C_1 \"gamma\"\n");
  TextDB::loadTable("a.txt", "A");
  TextDB::loadTable("b.txt", "B");
  TextDB::loadTable("c.txt", "C");
  TextDB::loadTable("b2.txt", "B");  // the middle table
  EXPECT_EQ(textOf("A", 1), u"alpha");
  EXPECT_EQ(textOf("B", 1), u"beta again");
  EXPECT_EQ(textOf("B", 2), u"two");
  EXPECT_EQ(textOf("C", 1), u"gamma");
  std::uint32_t id = 0;
  EXPECT_TRUE(TextDB::findId("B", u"TWO", &id));
  EXPECT_EQ(id, 2u);
  // "beta" would match the old entry, but the new text "beta again" is longer than the text sought
  // and so cannot begin it.
  EXPECT_FALSE(TextDB::findId("B", u"beta", &id));  // the old table's entry is gone
}

// The pool is taken away before loading, so no list element can be had. The load must assert and
// give up without leaving a table entry behind.
TEST_F(TextDBTest, WithoutTheListPoolNothingIsLoadedOrLeaked) {
  dir.writeFile("a.txt", "A_1 \"alpha\"\n");
  freeListElementPool();
  AssertCapture capture;
  TextDB::loadTable("a.txt", "A");
  EXPECT_EQ(textOf("A", 1), u"<null>");
  EXPECT_TRUE(capture.sawExpression("pE"));
  initListElementPool();  // for TearDown
}

}  // namespace text_db_test
