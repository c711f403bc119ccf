// Language text files: the three encodings made by iconv from one UTF-8 text load to equal
// tables, the line rules, lookups, and the limits of the table and of the caller's buffer.
#include "FrontEndFixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace fe_language_test {

using namespace fe_test;

namespace {

const char* const MENU = "data\\frontend\\menu\\menu.fe";
const char* const TEXTS = "data/frontend/menu/Languages/English/menu.txt";

// The Part's lines, with a character above 8 bits only where the 8-bit form can hold it.
const char* const SAMPLE_UTF8 =
    "// lines of the menu\n"
    "HELP_SELECTGAME   Select a game  // a comment\n"
    "\t  NOTEXT\r\n"
    "TITLE\tCaf\xC3\xA9 \xE2\x82\xAC 5\n"
    "START: Go on\n"
    "title\tsecond of the same name\n"
    "\n"
    "EMPTY\t// only a comment\n";

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// iconv's output for the UTF-8 text, or "" when iconv fails.
std::string iconvTo(const testing_support::ScratchDir& dir, const char* encoding) {
  dir.writeFile("sample.utf8", SAMPLE_UTF8);
  const std::string out = dir.path() + "/sample.out";
  const std::string command = std::string("iconv -f UTF-8 -t ") + encoding + " " + dir.path() + "/sample.utf8 > " + out;
  if (std::system(command.c_str()) != 0) return "";
  return fileBytes(out);
}

struct Row {
  std::string id;
  std::u16string text;
};

std::vector<Row> table(const CFrontEnd& fe) {
  std::vector<Row> rows;
  for (std::int32_t i = 0; i < fe.GetNumTexts(); ++i) {
    const FETextEntry& e = fe.GetTextEntry(i);
    Row r{e.ID, e.WideString};
    if (!fe.IsUnicode())
      for (unsigned char ch : e.AsciiString) r.text.push_back(ch == 0x80 ? u'\u20AC' : static_cast<char16_t>(ch));
    rows.push_back(r);
  }
  return rows;
}

TEST_F(FrontEndTest, LanguageFileEncodingsLoadToEqualTables) {
  if (std::system("command -v iconv > /dev/null") != 0) GTEST_SKIP() << "no iconv";
  struct Case {
    const char* encoding;
    bool addBom;  // iconv's UTF-16LE and UTF-16BE write none
    const char* bom;
    bool unicode;
  };
  const Case cases[] = {{"UTF-16LE", true, "\xFF\xFE", true},
                        {"UTF-16BE", true, "\xFE\xFF", true},
                        {"CP1252", false, "", false}};
  std::vector<std::vector<Row>> tables;
  for (const Case& c : cases) {
    std::string bytes = iconvTo(dir, c.encoding);
    ASSERT_FALSE(bytes.empty()) << c.encoding;
    if (c.addBom) bytes = std::string(c.bom, 2) + bytes;
    dir.writeFile(TEXTS, bytes);
    capture.clear();
    ASSERT_TRUE(load(MENU));
    EXPECT_EQ(fe.IsUnicode(), c.unicode) << c.encoding;
    tables.push_back(table(fe));
    fe.Unload();
  }
  ASSERT_EQ(tables[0].size(), 6u);
  for (std::size_t t = 1; t < tables.size(); ++t) {
    ASSERT_EQ(tables[t].size(), tables[0].size()) << cases[t].encoding;
    for (std::size_t i = 0; i < tables[0].size(); ++i) {
      EXPECT_EQ(tables[t][i].id, tables[0][i].id) << cases[t].encoding << " row " << i;
      EXPECT_TRUE(tables[t][i].text == tables[0][i].text) << cases[t].encoding << " row " << i;
    }
  }
  const std::vector<Row>& rows = tables[0];
  EXPECT_EQ(rows[0].id, "HELP_SELECTGAME");
  EXPECT_TRUE(rows[0].text == u"Select a game");
  EXPECT_EQ(rows[1].id, "NOTEXT");
  EXPECT_TRUE(rows[1].text == u" ");
  EXPECT_TRUE(rows[2].text == u"Caf\u00E9 \u20AC 5");
  EXPECT_EQ(rows[3].id, "START:");
  EXPECT_TRUE(rows[3].text == u"Go on");
  EXPECT_EQ(rows[5].id, "EMPTY");
  EXPECT_TRUE(rows[5].text == u" ");
}

TEST_F(FrontEndTest, LookupsTakeTheFirstOfAnyCaseAndBlankWithoutALine) {
  dir.writeFile(TEXTS, SAMPLE_UTF8);  // read as 8-bit
  ASSERT_TRUE(load(MENU));
  char text[64] = "untouched";
  struct Case {
    const char* id;
    bool found;
    const char* text;
  };
  const Case cases[] = {{"help_selectgame", true, "Select a game"},
                        {"NoText", true, " "},
                        {"TITLE", true, "Caf\xC3\xA9 \xE2\x82\xAC 5"},  // the first, not "second of the same name"
                        {"BLANK", true, " "},
                        {"START:", true, "Go on"},
                        {"START", false, "Go on"}};
  for (const Case& c : cases) {
    EXPECT_EQ(fe.GetAsciiText(c.id, text, sizeof text), c.found) << c.id;
    EXPECT_STREQ(text, c.text) << c.id;
  }
  // A text that does not fit is cut at the buffer, with the report.
  capture.clear();
  char small[6] = {};
  EXPECT_TRUE(fe.GetAsciiText("HELP_SELECTGAME", small, sizeof small));
  EXPECT_STREQ(small, "Selec");
  EXPECT_TRUE(capture.sawMessage("Text string exceeds 6 bytes"));
  // The wide form refuses an 8-bit table.
  char16_t wide[8];
  EXPECT_FALSE(fe.GetWideText("TITLE", wide, 8));

  fe.Unload();
  dir.writeFile(TEXTS, std::string("\xFF\xFE", 2) + std::string("A\0 \0x\0y\0", 8));
  ASSERT_TRUE(load(MENU));
  EXPECT_TRUE(fe.GetWideText("a", wide, 8));
  EXPECT_TRUE(std::u16string(wide) == u"xy");
  EXPECT_TRUE(fe.GetWideText("blank", wide, 8));
  EXPECT_TRUE(std::u16string(wide) == u" ");
  char16_t one[2];
  EXPECT_TRUE(fe.GetWideText("A", one, 2));
  EXPECT_TRUE(std::u16string(one) == u"x");
}

TEST_F(FrontEndTest, TheTableAndLinesHaveTheirLimits) {
  // 2049 lines: the last is refused with a report; a 3000-character line is cut at 2047.
  std::string text;
  for (int i = 0; i < 2048; ++i) text += "ID" + std::to_string(i) + " text " + std::to_string(i) + "\n";
  text += "LAST never kept\n";
  dir.writeFile(TEXTS, text);
  ASSERT_TRUE(load(MENU));
  EXPECT_EQ(fe.GetNumTexts(), 2048);
  char buffer[32];
  EXPECT_TRUE(fe.GetAsciiText("id2047", buffer, sizeof buffer));
  EXPECT_FALSE(fe.GetAsciiText("LAST", buffer, sizeof buffer));
  EXPECT_GT(capture.count(), 0u);
  fe.Unload();

  dir.writeFile(TEXTS, "LONG " + std::string(3000, 'x') + "\nNEXT after\n");
  ASSERT_TRUE(load(MENU));
  ASSERT_EQ(fe.GetNumTexts(), 2);
  EXPECT_EQ(fe.GetTextEntry(0).AsciiString.size(), 2047u - 5u);
  EXPECT_EQ(fe.GetTextEntry(1).ID, "NEXT");
  fe.Unload();

  // Missing and empty files leave the table empty after their reports.
  capture.clear();
  dir.writeFile(TEXTS, "");
  ASSERT_TRUE(load(MENU));
  EXPECT_EQ(fe.GetNumTexts(), 0);
  EXPECT_TRUE(capture.sawMessage("Empty language file <data\\frontend\\menu\\Languages\\English\\menu.txt>"));
}

}  // namespace

}  // namespace fe_language_test
