// Glyph fonts: counts outside 1..256 refused, the missing null glyph and a short file made
// safe, mixed heights reported, sharing by path in any case; the 8-bit and 16-bit
// conversions and the code page against Python's latin-1 codec; line measures.
#include "FrontEndFixture.h"
#include "FrontEnd/FEFont.h"
#include "platform/win32/Win32Strings.h"

#include <cstdio>

namespace fe_font_test {

using namespace fe_test;

namespace {

// Writes small glyph files, loads them through the front end and checks the resulting tables,
// reports and reference counts, then the text conversions and line widths built on the same
// character codes. Rows come from glyphLine as code, 0, x, 0, width, height, advance, and a file
// starts with its glyph count. A test that loads a font releases its handle again, because equal
// paths share one entry and a leftover reference would keep it in use.
std::string glyphLine(int code, int x, int width, int height, int advance) {
  return std::to_string(code) + ", 0, " + std::to_string(x) + ", 0, " + std::to_string(width) + ", " +
         std::to_string(height) + ", " + std::to_string(advance) + "\n";
}

TEST_F(FrontEndTest, GlyphFilesAreReadOrRefusedWithTheirReports) {
  struct Case {
    const char* name;
    std::string text;
    bool loads;
    // A null report means that loading must stay silent, not merely that the message goes
    // unchecked.
    const char* report;  // "$" stands for the path
  };
  // A line starting with a semicolon may come before the count. The last code, 0x20AC, does not
  // fit in a byte, so the file also covers a glyph with a 16-bit code.
  const std::string good = "; font\n3\n" + glyphLine(0, 0, 8, 16, 9) + glyphLine(65, 8, 12, 16, 13) +
                           glyphLine(0x20AC, 20, 10, 16, 11);
  // A report does not always mean refusal: a missing null glyph and mixed heights are reported but
  // still load. A count of 4 with no rows at all is refused with the same message as a count out
  // of range.
  const Case cases[] = {
      {"good", good, true, nullptr},
      {"zero", "0\n" + glyphLine(0, 0, 8, 16, 9), false, "Invalid number of characters in font file <$>"},
      {"many", "257\n" + glyphLine(0, 0, 8, 16, 9), false, "Invalid number of characters in font file <$>"},
      {"nonull", "2\n" + glyphLine(65, 0, 8, 16, 9) + glyphLine(66, 8, 8, 16, 9), true,
       "Null character missing from Font:<$>"},
      {"heights", "2\n" + glyphLine(0, 0, 8, 16, 9) + glyphLine(65, 8, 8, 14, 9), true,
       "All characters must have same height in <$>"},
      {"glyphless", "4\n", false, "Invalid number of characters in font file <$>"},
      {"missing", "", false, "Frontend Error: Failed to open <$>"},
  };
  for (const Case& c : cases) {
    // Reports are counted per case, so those of the case before must go first.
    capture.clear();
    const std::string path = std::string("data\\fonts\\") + c.name + ".pos";
    // The "missing" case is the one whose file is never written, so that opening it fails.
    if (std::string(c.name) != "missing") dir.writeFile(std::string("data/fonts/") + c.name + ".pos", c.text);
    const std::int32_t handle = fe.LoadFont(path.c_str(), 256.0f);
    EXPECT_EQ(handle >= 0, c.loads) << c.name << reports();
    if (c.report) {
      std::string expected = c.report;
      // The path goes in exactly as passed to LoadFont, backslashes included, since the message is
      // expected to quote it that way.
      expected.replace(expected.find('$'), 1, path);
      EXPECT_TRUE(capture.sawMessage(expected)) << c.name << "\n" << reports();
    } else {
      EXPECT_EQ(capture.count(), 0u) << c.name << reports();
    }
    if (handle < 0) continue;
    const FontInfo& f = fe.GetFont(handle);
    // Whatever byte a text holds, its entry must index a loaded glyph. This matters most for
    // "nonull", which has no code-0 glyph to fall back on.
    for (int b = 0; b < 256; ++b) EXPECT_LT(f.FontMap[b], f.Chars) << c.name << " byte " << b;
    EXPECT_GE(f.NullCharacter, 0);
    EXPECT_LT(f.NullCharacter, f.Chars);
    fe.ReleaseFont(handle);
    EXPECT_FALSE(fe.GetFont(handle).Used);
  }
}

TEST_F(FrontEndTest, GlyphsAreFoundByByteAndByCode) {
  dir.writeFile("data/fonts/f.pos", "4\n" + glyphLine(0, 0, 8, 16, 9) + glyphLine(65, 8, 12, 16, 13) +
                                        glyphLine(0x0178, 20, 10, 16, 11) + glyphLine(0x20AC, 30, 10, 16, 12));
  const std::int32_t h = fe.LoadFont("data\\fonts\\f.pos", 64.0f);
  ASSERT_GE(h, 0);
  const FontInfo& f = fe.GetFont(h);
  EXPECT_EQ(f.Chars, 4);
  EXPECT_EQ(f.CharHeight, 16);
  EXPECT_EQ(f.FontMap['A'], 1);
  // FontMap is indexed by byte and FindGlyph by 16-bit code. Byte 0x9F stands for code 0x0178 and
  // 0x80 for 0x20AC, so both routes must reach the same glyphs, 2 and 3.
  EXPECT_EQ(f.FontMap[0x9F], 2);
  EXPECT_EQ(f.FontMap[0x80], 3);
  EXPECT_EQ(f.FontMap['B'], 0);  // no glyph: the code-0 glyph
  EXPECT_EQ(f.FindGlyph(0x20AC), 3);
  EXPECT_EQ(f.FindGlyph(0x0178), 2);
  EXPECT_EQ(f.FindGlyph(0x1234), 0);
  EXPECT_FLOAT_EQ(f.Char[1].U0, 8.0f / 64.0f);
  // The right edge is x plus width over the texture size: (8 + 12) / 64.
  EXPECT_FLOAT_EQ(f.Char[1].U1, 20.0f / 64.0f);
  EXPECT_FLOAT_EQ(f.Char[1].V1, 16.0f / 64.0f);
  EXPECT_EQ(f.Char[1].Advance, 13);

  // The same file in other case is shared and freed after its last release.
  EXPECT_EQ(fe.LoadFont("DATA\\Fonts\\F.POS", 64.0f), h);
  // The second load adds a reference instead of an entry, so the first release below must leave
  // the font in use.
  EXPECT_EQ(fe.GetFont(h).RefCount, 2);
  fe.ReleaseFont(h);
  EXPECT_TRUE(fe.GetFont(h).Used);
  fe.ReleaseFont(h);
  EXPECT_FALSE(fe.GetFont(h).Used);
  capture.clear();
  fe.ReleaseFont(h);
  // Releasing a handle that is already free must give exactly one report.
  EXPECT_EQ(capture.count(), 1u);

  // A file that ends before its count: the glyphs it holds.
  dir.writeFile("data/fonts/short.pos", "10\n" + glyphLine(0, 0, 8, 16, 9) + glyphLine(65, 8, 12, 16, 13));
  const std::int32_t s = fe.LoadFont("data\\fonts\\short.pos", 64.0f);
  ASSERT_GE(s, 0);
  // The count becomes the 2 rows that were read, not the 10 announced, so lookups stay within
  // loaded glyphs.
  EXPECT_EQ(fe.GetFont(s).Chars, 2);
  EXPECT_EQ(fe.GetFont(s).FindGlyph(0xFFFF), 0);
  fe.ReleaseFont(s);
}

TEST_F(FrontEndTest, TextConversionsAndTheCodePage) {
  const char16_t wide[] = {0x20AC, 0x0100, 0x0178, 0x00E9, u'A', 0};
  // Five characters and the terminating zero, which both conversions copy and the loops compare.
  char narrow[6];
  wideToAscii(wide, narrow);
  // 0x0100 has no byte of its own and becomes 0xFF, so the way back yields 0x00FF: the round trip
  // loses that character while the other codes survive.
  const unsigned char expected[] = {0x80, 0xFF, 0x9F, 0xE9, 'A', 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(static_cast<unsigned char>(narrow[i]), expected[i]) << i;
  char16_t back[6];
  asciiToWide(narrow, back);
  const char16_t expectedBack[] = {0x20AC, 0x00FF, 0x0178, 0x00E9, u'A', 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i], expectedBack[i]) << i;

#ifdef QUARNEL_PYTHON3
  // CP_ACP against Python's latin-1 codec ('?' where it has no byte), code by code up to 0x2FF.
  std::vector<WCHAR> codes;
  // Starts at 1, so element i holds code i + 1. That makes 767 codes, converted by explicit length
  // with no terminator.
  for (int c = 1; c < 0x300; ++c) codes.push_back(static_cast<WCHAR>(c));
  std::vector<char> mine(codes.size());
  BOOL usedDefault = FALSE;
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, codes.data(), static_cast<int>(codes.size()), mine.data(),
                                static_cast<int>(mine.size()), nullptr, &usedDefault),
            static_cast<int>(codes.size()));
  // Codes above 0xFF have no latin-1 byte, so the default character must have been used. This
  // differs from wideToAscii, which gives 0x0178 the byte 0x9F.
  EXPECT_TRUE(usedDefault);
  // Python writes through the binary buffer, so newline codes reach the file unchanged and the
  // sizes can be compared byte for byte.
  const std::string command = std::string(QUARNEL_PYTHON3) +
                              " -c \"import sys; sys.stdout.buffer.write(''.join(map(chr, range(1, 0x300)))"
                              ".encode('latin-1', 'replace'))\" > " + dir.path() + "/latin1.bin";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string python = dir.readFile("latin1.bin");
  ASSERT_EQ(python.size(), mine.size());
  for (std::size_t i = 0; i < mine.size(); ++i) EXPECT_EQ(mine[i], python[i]) << "code " << i + 1;
  // A zero buffer size asks for the length needed, 4 here; a buffer of 3 is too small and the call
  // returns 0.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, codes.data(), 4, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, codes.data(), 4, mine.data(), 3, nullptr, nullptr), 0);
#endif
}

TEST_F(FrontEndTest, LinesMeasureTheirGlyphsAndInnerSpaces) {
  dir.writeFile("data/fonts/m.pos", "3\n" + glyphLine(0, 0, 8, 16, 9) + glyphLine(32, 8, 5, 16, 6) +
                                        glyphLine(97, 16, 10, 16, 12));
  const std::int32_t h = fe.LoadFont("data\\fonts\\m.pos", 64.0f);
  ASSERT_GE(h, 0);
  struct Case {
    const char* line;
    float scale, hgap;
    std::int32_t width, spaces;
  };
  // "a a": 12 + 6 + 10 = 28; with hgap 1 each of the first two gains 1; scale 1.5: 27 + 15 -> 42.
  const Case cases[] = {{"", 1, 0, 0, 0}, {"a", 1, 0, 10, 0}, {"a a", 1, 0, 28, 1}, {"a a", 1, 1, 30, 1},
                        {"a  a", 1.5f, 0, 51, 2}, {"aaa", 1.25f, 0.5f, 44, 0}};
  for (const Case& c : cases) {
    // Starting at -1 exposes a measure that leaves its outputs unset, even for the empty line,
    // where 0 is expected.
    std::int32_t width = -1, spaces = -1;
    // The last glyph counts with its width, the others with their advance: "a  a" at scale 1.5 is
    // 18 + 9 + 9 + 15 = 51, with 2 spaces.
    measureLine(c.line, fe.GetFont(h), c.scale, c.hgap, &width, &spaces);
    EXPECT_EQ(width, c.width) << c.line << " " << c.scale;
    EXPECT_EQ(spaces, c.spaces) << c.line;
    std::u16string wide(c.line, c.line + std::strlen(c.line));
    measureWideLine(wide.c_str(), fe.GetFont(h), c.scale, c.hgap, &width, &spaces);
    EXPECT_EQ(width, c.width) << c.line;
  }
  capture.clear();
  std::int32_t width, spaces;
  // A blank at the end of a line is not an inner space, and the measure must report it once.
  measureLine("a ", fe.GetFont(h), 1, 0, &width, &spaces);
  EXPECT_EQ(capture.count(), 1u);
  fe.ReleaseFont(h);
}

}  // namespace

}  // namespace fe_font_test
