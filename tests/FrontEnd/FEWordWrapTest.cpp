// Word wrap: the table of the rules (fit, forced breaks with their paragraph ends, a
// trailing "|", separators, 16-bit text), the limits of words, lines and the output, and a
// model of the rules in Python on random texts.
#include "FrontEndFixture.h"
#include "FrontEnd/FEWordWrap.h"

#include <random>

namespace fe_word_wrap_test {

using namespace fe_test;

namespace {

// Space: advance 5, width 5; letters: advance 14, width 12 (a three-letter word is 42 wide
// with a tail of 2); code 0 for the rest.
std::string wrapFont() {
  std::string text = "28\n0, 0, 0, 0, 8, 16, 9\n32, 0, 8, 0, 5, 16, 5\n";
  for (int c = 'a'; c <= 'z'; ++c) text += std::to_string(c) + ", 0, 16, 0, 12, 16, 14\n";
  return text;
}

class WrapTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    dir.writeFile("data/fonts/wrap.pos", wrapFont());
    handle = fe.LoadFont("data\\fonts\\wrap.pos", 256.0f);
    ASSERT_GE(handle, 0);
  }
  void TearDown() override {
    fe.ReleaseFont(handle);
    FrontEndTest::TearDown();
  }
  std::string wrap(const std::string& source, std::int32_t width, std::size_t capacity = 2048) {
    std::vector<char> out(capacity, '#');
    wrapText(source.c_str(), out.data(), capacity, width, fe.GetFont(handle), 1.0f, 0.0f);
    return out.data();
  }
  std::u16string wrapWide(const std::u16string& source, std::int32_t width) {
    std::vector<char16_t> out(2048);
    wrapWideText(source.c_str(), out.data(), out.size(), width, fe.GetFont(handle), 1.0f, 0.0f);
    return out.data();
  }
  std::int32_t handle = -1;
};

TEST_F(WrapTest, TheRulesTable) {
  struct Case {
    const char* source;
    std::int32_t width;
    const char* expected;
  };
  const Case cases[] = {
      {"aaa bbb ccc", 100, "aaa bbb|ccc"},                       // 40 + 5 + 42 fits; 40 + 5 + 89 does not
      {"one two|three four", 1000, "one two\xAC|three four"},   // a forced break ends a paragraph
      {"aa bb|cc", 40, "aa|bb\xAC|cc"},
      {"aa|", 1000, "aa"},                                      // a trailing "|": no paragraph end
      {"aa|bb|cc", 1000, "aa\xAC|bb|cc"},                       // the rest is not split again
      {"  aa \t\n\r bb  ", 1000, "aa bb"},                      // runs of separators are one
      {" \t\n", 1000, ""},
      {" ", 10, " "},                                           // exactly one space stays
      {"aaaaaaaaaa bb", 50, "aaaaaaaaaa|bb"},                   // too wide: alone on its line
  };
  for (const Case& c : cases) EXPECT_EQ(wrap(c.source, c.width), c.expected) << c.source << " in " << c.width;
  EXPECT_TRUE(capture.sawMessage("Word aaaaaaaaaa too long for viewport !"));

  EXPECT_TRUE(wrapWide(u"aa|bb", 1000) == u"aa bb");
  EXPECT_TRUE(wrapWide(u"aa|bb", 40) == u"aa|bb");
  EXPECT_TRUE(wrapWide(u" ", 40) == u" ");
  capture.clear();
  EXPECT_TRUE(wrapWide(u"aaaaaaaaaa", 40) == u"aaaaaaaaaa");
  EXPECT_TRUE(capture.sawMessage("Word too long for viewport !"));
}

TEST_F(WrapTest, WordsLinesAndOutputStayWithinTheirLimits) {
  // A 300-letter word is placed as 255 and 45 letters; lines stop at 511 characters.
  const std::string word(300, 'a');
  const std::string wrapped = wrap(word, 100000);
  EXPECT_EQ(wrapped, std::string(255, 'a') + "|" + std::string(45, 'a'));
  std::string many;
  for (int i = 0; i < 200; ++i) many += "abc ";
  const std::string lines = wrap(many, 1000000);
  std::size_t start = 0;
  for (std::size_t bar; (bar = lines.find('|', start)) != std::string::npos; start = bar + 1)
    EXPECT_LE(bar - start, FE_WRAP_LINE);
  EXPECT_NE(lines.find('|'), std::string::npos);
  // Paragraph ends could make the text outgrow its record: cut at the capacity.
  std::string bars;
  for (int i = 0; i < 100; ++i) bars += "a|";
  capture.clear();
  const std::string cut = wrap(bars, 1000, 64);
  EXPECT_EQ(cut.size(), 63u);
  EXPECT_EQ(capture.count(), 1u);
}

#ifdef QUARNEL_PYTHON3
TEST_F(WrapTest, MatchesAModelOfTheRulesOnRandomTexts) {
  // Random texts of short words, blanks, tabs, line feeds and bars, in random widths.
  std::mt19937 random(83);
  const char alphabet[] = "abcxyz  \t\n|";
  std::string inputs;
  std::vector<std::string> results, lines;
  for (int n = 0; n < 300; ++n) {
    std::string text;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) text += alphabet[random() % (sizeof alphabet - 1)];
    const std::int32_t width = 20 + static_cast<std::int32_t>(random() % 150);
    std::string escaped;
    for (char c : text) escaped += c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : std::string(1, c);
    lines.push_back(std::to_string(width) + "\t" + escaped);
    inputs += lines.back() + "\n";
    std::string r = wrap(text, width);
    for (char& c : r)
      if (c == '\xAC') c = '~';
    results.push_back(r);
  }
  dir.writeFile("wrap_inputs.txt", inputs);
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_WRAP_MODEL + " " + dir.path() +
                              "/wrap_inputs.txt > " + dir.path() + "/wrap_model.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string model = dir.readFile("wrap_model.txt");
  std::size_t at = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const std::size_t end = model.find('\n', at);
    ASSERT_NE(end, std::string::npos) << i;
    EXPECT_EQ(results[i], model.substr(at, end - at)) << "input " << lines[i];
    at = end + 1;
  }
}
#endif

}  // namespace

}  // namespace fe_word_wrap_test
