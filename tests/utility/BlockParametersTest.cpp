#include "utility/blockFile.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using testing_support::AssertCapture;

namespace {

// A block parsed from text, as the loader builds it.
CBlock* parse(const char* text) {
  char* copy = new char[std::strlen(text) + 1];
  std::strcpy(copy, text);
  char* p = copy;
  CBlock* block = nullptr;
  bool ok = parseBlock(&p, &block, 0, 64);
  delete[] copy;
  return ok ? block : nullptr;
}

}  // namespace

TEST(BlockParameters, NumberSyntaxTable) {
  struct Case {
    const char* text;
    bool intOk;
    int intValue;
    bool floatOk;
    float floatValue;
  };
  const Case cases[] = {
      {"0x10", true, 16, true, 0.0f},  // hex only for integers; a float stops at the x
      {"08", true, 0, true, 8.0f},     // a leading zero means octal
      {"010", true, 8, true, 10.0f},
      {"1e3", true, 1, true, 1000.0f},
      {"-2.5 // note", true, -2, true, -2.5f},
      {"  +7", true, 7, true, 7.0f},
      {".5", false, 0, true, 0.5f},
      {"inf", false, 0, false, 0.0f},  // no inf or nan
      {"nan", false, 0, false, 0.0f},
      {"abc", false, 0, false, 0.0f},
      {"", false, 0, false, 0.0f},
  };
  for (const Case& c : cases) {
    CActualParameter p("v", c.text);
    std::int32_t i = 12345;
    float f = 12345.0f;
    EXPECT_EQ(p.getInt(&i), c.intOk) << c.text;
    EXPECT_EQ(i, c.intOk ? c.intValue : 12345) << c.text;
    EXPECT_EQ(p.getFloat(&f), c.floatOk) << c.text;
    EXPECT_EQ(f, c.floatOk ? c.floatValue : 12345.0f) << c.text;
  }
}

TEST(BlockParameters, LookupIgnoresCaseAndSkipsBlocksForValues) {
  CBlock* b = parse("B {\nspeed 3\nSub {\n}\nsub 4.5\n}\n");
  ASSERT_NE(b, nullptr);
  std::int32_t i = 0;
  EXPECT_TRUE(b->parseInt("Speed", &i));
  EXPECT_EQ(i, 3);
  float f = -1.0f;
  EXPECT_FALSE(b->parseFloat("sub", &f));  // the first "sub" is a block
  EXPECT_EQ(f, -1.0f);
  EXPECT_FALSE(b->parseInt("missing", &i));
  EXPECT_TRUE(b->removeParameter("SPEED"));
  EXPECT_FALSE(b->parseInt("speed", &i));
  EXPECT_FALSE(b->removeParameter("speed"));
  delete b;
}

TEST(BlockParameters, StringsDropCommentsAndTrailingBlanks) {
  struct Case {
    const char* value;
    std::uint32_t size;
    const char* text;
  };
  const Case cases[] = {
      {"data/models/tank.rsm", 20, "data/models/tank.rsm"},
      {"data/x.txt  \t// a note", 10, "data/x.txt"},
      {"", 1, ""},
      {"   ", 1, " "},
      {"// only a note", 1, ""},  // set in memory only: nothing before the comment
  };
  for (const Case& c : cases) {
    CActualParameter p("s", c.value);
    EXPECT_EQ(p.getStringSize(), c.size) << c.value;
    char buffer[64];
    std::memset(buffer, 'Z', sizeof buffer);
    p.getString(buffer);
    EXPECT_STREQ(buffer, c.text) << c.value;
  }
  CBlock b("B");
  b.addString("path", "a//b");
  b.addInt("n", 1);
  EXPECT_EQ(b.parseStringGetSize("missing"), 0u);
  EXPECT_EQ(b.parseStringGetSize("path"), 1u);
  char small[4];
  testing_support::ScratchDir dir;  // assertions write the log here
  AssertCapture capture;
  b.setString("path", "long text");
  EXPECT_TRUE(b.parseString("path", small, sizeof small));
  EXPECT_STREQ(small, "lon");
  EXPECT_EQ(capture.count(), 1u);
}

TEST(BlockParameters, VectorsMatricesAndOrientations) {
  CBlock* b = parse(
      "B {\n"
      "v 1.5, -2,\t3 // position\n"
      "two 1, 2\n"
      "v4 1,2,3,4\n"
      "m 1,2,3,4,5,6,7,8,9\n"
      "o 10, 20, 30\n"
      "wrap 270, -200, 180\n"
      "bad 10, 20\n"
      "}\n");
  ASSERT_NE(b, nullptr);
  float v[3] = {};
  EXPECT_TRUE(b->parseVector("v", v));
  EXPECT_EQ(v[0], 1.5f);
  EXPECT_EQ(v[1], -2.0f);
  EXPECT_EQ(v[2], 3.0f);
  float t[3] = {0, 0, 7};
  EXPECT_FALSE(b->parseVector("two", t));
  EXPECT_EQ(t[2], 7.0f);
  float v4[4] = {};
  EXPECT_TRUE(b->parseVector4("v4", v4));
  EXPECT_EQ(v4[3], 4.0f);
  float m[9] = {};
  EXPECT_TRUE(b->parseMatrix("m", m));
  EXPECT_EQ(m[8], 9.0f);

  const float k = 0.017453292f;
  float o[3] = {};
  EXPECT_TRUE(b->parseOrientation("o", o));
  EXPECT_FLOAT_EQ(o[0], 30 * k);
  EXPECT_FLOAT_EQ(o[1], 20 * k);
  EXPECT_FLOAT_EQ(o[2], 10 * k);
  EXPECT_TRUE(b->parseOrientation("wrap", o));
  EXPECT_FLOAT_EQ(o[2], -90 * k);
  EXPECT_FLOAT_EQ(o[1], 160 * k);
  EXPECT_FLOAT_EQ(o[0], 180 * k);  // exactly pi stays
  testing_support::ScratchDir dir;  // assertions write the log here
  AssertCapture capture;
  EXPECT_FALSE(b->parseOrientation("bad", o));
  EXPECT_TRUE(capture.sawMessage("Found a malformed orientation!"));
  delete b;
}

TEST(BlockParameters, SettersFormatAndEditTheList) {
  CBlock b("B");
  b.addFloat("f", 1.5f);
  b.addInt("i", -3);
  const float v[3] = {1, 2, 3};
  b.addVector("v", v);
  const float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  b.addMatrix("m", m);
  CParameter* p = nullptr;
  ASSERT_TRUE(b.findParameter("f", &p));
  EXPECT_STREQ(static_cast<CActualParameter*>(p)->getValue(), "1.500000");
  ASSERT_TRUE(b.findParameter("v", &p));
  EXPECT_STREQ(static_cast<CActualParameter*>(p)->getValue(), "1.000000, 2.000000, 3.000000");
  ASSERT_TRUE(b.findParameter("i", &p));
  EXPECT_STREQ(static_cast<CActualParameter*>(p)->getValue(), "-3");

  // setInt on a name held by a sub-block replaces it with a value at the end.
  b.addParameter(new CBlock("Sub"));
  b.addString("last", "x");
  EXPECT_TRUE(b.setInt("sub", 9));
  ASSERT_TRUE(b.getParameter(b.getNumParameters() - 1, &p));
  EXPECT_STREQ(p->getName(), "sub");
  EXPECT_EQ(p->getType(), PARAMETER_ACTUAL);
  EXPECT_TRUE(b.setInt("I", 4));
  std::int32_t i = 0;
  EXPECT_TRUE(b.parseInt("i", &i));
  EXPECT_EQ(i, 4);

  // Blocks built in memory count no parsed sub-blocks.
  CBlock* sub = nullptr;
  b.addParameter(new CBlock("Other"));
  EXPECT_FALSE(b.getSubBlock(0, &sub));
  EXPECT_TRUE(b.findSubBlock("other", &sub));
}

TEST(BlockParameters, OverlongTextIsCutAndReported) {
  testing_support::ScratchDir dir;  // assertions write the log here
  AssertCapture capture;
  CBlock b("B");
  const std::string longName(40, 'n');
  b.addInt(longName.c_str(), 1);
  CParameter* p = nullptr;
  ASSERT_TRUE(b.getParameter(0, &p));
  EXPECT_EQ(std::strlen(p->getName()), MAX_PARAMETER_NAME_LENGTH);
  const std::string longValue(300, 'v');
  b.addString("s", longValue.c_str());
  ASSERT_TRUE(b.findParameter("s", &p));
  EXPECT_EQ(std::strlen(static_cast<CActualParameter*>(p)->getValue()), MAX_PARAMETER_VALUE_LENGTH);
  // Huge floats printed with %f run past 256 characters in a matrix.
  const float huge[9] = {3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f};
  b.addMatrix("m", huge);
  ASSERT_TRUE(b.findParameter("m", &p));
  EXPECT_EQ(std::strlen(static_cast<CActualParameter*>(p)->getValue()), MAX_PARAMETER_VALUE_LENGTH);
  EXPECT_EQ(capture.count(), 3u);
}

TEST(BlockParameters, CloneCopiesTheWholeTree) {
  CBlock* b = parse("B {\nx 1\nS {\ny 2\n}\n}\n");
  ASSERT_NE(b, nullptr);
  CBlock* copy = static_cast<CBlock*>(b->clone());
  delete b;
  CBlock* s = nullptr;
  ASSERT_TRUE(copy->findSubBlock("s", &s));
  std::int32_t y = 0;
  EXPECT_TRUE(s->parseInt("y", &y));
  EXPECT_EQ(y, 2);
  EXPECT_EQ(copy->getSubBlockCount(), 0u);
  delete copy;
}
