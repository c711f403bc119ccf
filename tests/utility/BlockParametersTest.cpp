/*
 * Exercises text blocks of named values: parsing them, reading entries back as typed values,
 * editing, cloning and saving through a file. A test either parses a short literal with the parse
 * helper or builds a block in memory, then uses the typed readers and checks the return value
 * together with what the output variable holds afterwards. Tests that provoke assertions create a
 * ScratchDir first, because the assertion log is written there, and then an AssertCapture to count
 * or search the messages. A block obtained from parse, clone or loadFirstBlock is deleted by the
 * test that asked for it.
 */
#include "utility/blockFile.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace block_parameters_test {

using testing_support::AssertCapture;

namespace {

// A block parsed from text, as the loader builds it.
CBlock* parse(const char* text) {
  // parseBlock takes a char**, so it works on a writable copy instead of the literal; the extra
  // byte holds the terminator.
  char* copy = new char[std::strlen(text) + 1];
  std::strcpy(copy, text);
  // A separate cursor goes to parseBlock, which may move it; copy keeps the address that delete[]
  // needs.
  char* p = copy;
  CBlock* block = nullptr;
  bool ok = parseBlock(&p, &block, 0, 64);
  // The text is gone before any caller reads the block, so names and values must not point into
  // it.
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
  // An integer read keeps the leading part it understands: "08" stops at the 8, which is no octal
  // digit, and gives 0, "1e3" stops at the e and gives 1, "-2.5" gives -2. ".5" has no digit
  // before the point, so only the float read succeeds.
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
    // No row expects 12345, so an output written by a failed read shows up, and a successful 0
    // differs from an untouched variable.
    std::int32_t i = 12345;
    float f = 12345.0f;
    EXPECT_EQ(p.getInt(&i), c.intOk) << c.text;
    EXPECT_EQ(i, c.intOk ? c.intValue : 12345) << c.text;
    EXPECT_EQ(p.getFloat(&f), c.floatOk) << c.text;
    EXPECT_EQ(f, c.floatOk ? c.floatValue : 12345.0f) << c.text;
  }
}

TEST(BlockParameters, LookupIgnoresCaseAndSkipsBlocksForValues) {
  // Two entries share the name "sub", the block first and the value 4.5 second. The float lookup
  // below stops at the first and fails instead of going on to the value.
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
    // The text's length without its terminator, but at least 1: 20 for the twenty characters of
    // the first row, which therefore need 21 bytes in a buffer, and 1 for an empty value.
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
    // Non-zero filler keeps a missing terminator from being hidden by zeroed memory.
    std::memset(buffer, 'Z', sizeof buffer);
    p.getString(buffer);
    EXPECT_STREQ(buffer, c.text) << c.value;
  }
  CBlock b("B");
  b.addString("path", "a//b");
  b.addInt("n", 1);
  // Size 0 is what a missing name gives; "a//b" is cut at the slashes to "a", size 1.
  EXPECT_EQ(b.parseStringGetSize("missing"), 0u);
  EXPECT_EQ(b.parseStringGetSize("path"), 1u);
  char small[4];
  testing_support::ScratchDir dir;  // assertions write the log here
  AssertCapture capture;
  b.setString("path", "long text");
  // Four bytes hold three characters and the terminator, so "long text" becomes "lon". The call
  // still returns true, and the cut is reported by exactly one assertion.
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
  Vector3 v;
  EXPECT_TRUE(b->parseVector("v", &v));
  EXPECT_EQ(v.x, 1.5f);
  EXPECT_EQ(v.y, -2.0f);
  EXPECT_EQ(v.z, 3.0f);
  Vector3 t(0, 0, 7);
  EXPECT_FALSE(b->parseVector("two", &t));
  EXPECT_EQ(t.x, 1.0f);  // numbers read before the failure stay written
  EXPECT_EQ(t.y, 2.0f);
  EXPECT_EQ(t.z, 7.0f);
  float v4[4] = {};
  EXPECT_TRUE(b->parseVector4("v4", v4));
  EXPECT_EQ(v4[0], 1.0f);
  EXPECT_EQ(v4[3], 4.0f);
  Matrix3x3 m;
  EXPECT_TRUE(b->parseMatrix("m", &m));
  EXPECT_EQ(m(0, 0), 1.0f);
  EXPECT_EQ(m(0, 2), 3.0f);  // row by row
  EXPECT_EQ(m(1, 0), 4.0f);
  EXPECT_EQ(m(2, 2), 9.0f);

  const float k = 0.017453292f;
  Vector3 o;
  EXPECT_TRUE(b->parseOrientation("o", &o));
  // The numbers land in reverse: the first angle goes to z and the last to x, converted from
  // degrees to radians by k.
  EXPECT_FLOAT_EQ(o.x, 30 * k);
  EXPECT_FLOAT_EQ(o.y, 20 * k);
  EXPECT_FLOAT_EQ(o.z, 10 * k);
  // Angles outside the half turn either way are brought back by a full one: 270 - 360 = -90 and
  // -200 + 360 = 160.
  EXPECT_TRUE(b->parseOrientation("wrap", &o));
  EXPECT_FLOAT_EQ(o.z, -90 * k);
  EXPECT_FLOAT_EQ(o.y, 160 * k);
  EXPECT_FLOAT_EQ(o.x, 180 * k);  // exactly pi stays
  testing_support::ScratchDir dir;  // assertions write the log here
  AssertCapture capture;
  EXPECT_FALSE(b->parseOrientation("bad", &o));
  EXPECT_TRUE(capture.sawMessage("Found a malformed orientation!"));
  delete b;
}

namespace {

// The tolerance is absolute. Near 3000 neighbouring floats lie about 0.00024 apart, so there it
// accepts only equal values.
void expectNear(const Vector3& got, const Vector3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
}

}  // namespace

// Angles "a, b, c" in degrees turn a row vector about x by a, then y by b, then z by c.
// The expected images are worked out by hand from the rotation layouts
// x: (1,0,0)(0,c,s)(0,-s,c), y: (c,0,s)(0,1,0)(-s,0,c), z: (c,-s,0)(s,c,0)(0,0,1).
TEST(BlockParameters, OrientationsTurnVectorsAsTheirAnglesSay) {
  CBlock* b = parse(
      "B {\n"
      "aboutX 90, 0, 0\n"
      "aboutY 0, 90, 0\n"
      "aboutZ 0, 0, 90 // yaw\n"
      "xThenZ 90, 0, 90\n"
      "wrapped 270, 0, 0\n"
      "}\n");
  ASSERT_NE(b, nullptr);
  struct Case {
    const char* name;
    Vector3 in;
    Vector3 out;
  };
  // The first xThenZ row fixes the order of the turns: (0,0,1) goes to (0,-1,0) about x, then to
  // (-1,0,0) about z. Turning about z first would leave it unchanged and end at (0,-1,0).
  const Case cases[] = {
      {"aboutX", Vector3(0, 1, 0), Vector3(0, 0, 1)},   {"aboutX", Vector3(0, 0, 1), Vector3(0, -1, 0)},
      {"aboutY", Vector3(1, 0, 0), Vector3(0, 0, 1)},   {"aboutY", Vector3(0, 0, 1), Vector3(-1, 0, 0)},
      {"aboutZ", Vector3(1, 0, 0), Vector3(0, -1, 0)},  {"aboutZ", Vector3(0, 1, 0), Vector3(1, 0, 0)},
      {"xThenZ", Vector3(0, 0, 1), Vector3(-1, 0, 0)},  {"xThenZ", Vector3(0, 1, 0), Vector3(0, 0, 1)},
      {"wrapped", Vector3(0, 1, 0), Vector3(0, 0, -1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vector3 angles;
    ASSERT_TRUE(b->parseOrientation(c.name, &angles));
    Matrix3x3 rotation;
    // parseOrientation stores the first angle in z, so this conversion has to take its turn about
    // x from z. Changing the order in one of the two breaks these rows.
    angles.toRotationMatrix(rotation);
    expectNear(rotation.transformRowVector(c.in), c.out);
  }
  delete b;
}

TEST(BlockParameters, MatricesReadBackAsTheRotationsWritten) {
  // Written row by row: this is the quarter turn about z of the layout above.
  CBlock* b = parse("B {\nm 0, -1, 0, 1, 0, 0, 0, 0, 1\n}\n");
  ASSERT_NE(b, nullptr);
  Matrix3x3 m;
  ASSERT_TRUE(b->parseMatrix("m", &m));
  // A row vector along x picks out row 0, (0,-1,0). A matrix read in transposed would give
  // (0,1,0).
  expectNear(m.transformRowVector(Vector3(1, 0, 0)), Vector3(0, -1, 0));
  expectNear(m.transformRowVector(Vector3(0, 1, 0)), Vector3(1, 0, 0));
  Matrix3x3 quarterTurn;
  quarterTurn.setRotationZ(1.5707964f);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.M[i], quarterTurn.M[i], 1e-6f) << i;
  delete b;

  // A rotation and a position saved through a file come back to six decimals and place a
  // point where the originals did.
  testing_support::ScratchDir dir;
  Matrix3x3 rotation;
  eulerXYZToMatrix(0.3f, -1.1f, 2.0f, rotation);
  // These components are exact in binary and need at most three decimals, so six printed decimals
  // lose nothing and the reload can be compared with EXPECT_EQ. The rotation's entries are rounded
  // by up to 0.0000005 and need a tolerance.
  const Vector3 position(-12.5f, 0.125f, 3000.0f);
  CBlock* saved = new CBlock("State");
  saved->addMatrix("orientation", rotation);
  saved->addVector("position", position);
  SimpleList<CBlock*> out;
  out.append(saved);
  ASSERT_TRUE(writeBlockFile("state.txt", out, true));
  out.deleteAllItems();

  CBlock* loaded = nullptr;
  ASSERT_TRUE(loadFirstBlock("state.txt", &loaded, 4));
  Matrix3x3 readRotation;
  Vector3 readPosition;
  ASSERT_TRUE(loaded->parseMatrix("orientation", &readRotation));
  ASSERT_TRUE(loaded->parseVector("position", &readPosition));
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(readRotation.M[i], rotation.M[i], 1e-6f) << i;
  EXPECT_EQ(readPosition.x, position.x);
  EXPECT_EQ(readPosition.y, position.y);
  EXPECT_EQ(readPosition.z, position.z);
  const Vector3 local(1, 2, 3);
  expectNear(readRotation.transformRowVector(local) + readPosition, rotation.transformRowVector(local) + position);
  delete loaded;
}

TEST(BlockParameters, SettersFormatAndEditTheList) {
  CBlock b("B");
  b.addFloat("f", 1.5f);
  b.addInt("i", -3);
  b.addVector("v", Vector3(1, 2, 3));
  Matrix3x3 m;
  m.set(1, 2, 3, 4, 5, 6, 7, 8, -9.25f);
  b.addMatrix("m", m);
  CParameter* p = nullptr;
  ASSERT_TRUE(b.findParameter("f", &p));
  EXPECT_STREQ(static_cast<CActualParameter*>(p)->getValue(), "1.500000");
  ASSERT_TRUE(b.findParameter("v", &p));
  EXPECT_STREQ(static_cast<CActualParameter*>(p)->getValue(), "1.000000, 2.000000, 3.000000");
  ASSERT_TRUE(b.findParameter("m", &p));
  EXPECT_STREQ(static_cast<CActualParameter*>(p)->getValue(),
               "1.000000, 2.000000, 3.000000, 4.000000, 5.000000, 6.000000, 7.000000, 8.000000, -9.250000");
  ASSERT_TRUE(b.findParameter("i", &p));
  EXPECT_STREQ(static_cast<CActualParameter*>(p)->getValue(), "-3");

  // setInt on a name held by a sub-block replaces it with a value at the end.
  b.addParameter(new CBlock("Sub"));
  // Placed after Sub so that the move is visible: with Sub already last, a replacement in place
  // would look the same.
  b.addString("last", "x");
  EXPECT_TRUE(b.setInt("sub", 9));
  ASSERT_TRUE(b.getParameter(b.getNumParameters() - 1, &p));
  // The new entry carries the name as passed to setInt, not the sub-block's "Sub".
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
  Matrix3x3 huge;
  // Each number prints as 39 digits, a point and 6 decimals, 46 characters; nine of them with
  // eight two-character separators make 430.
  huge.set(3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f, 3e38f);
  b.addMatrix("m", huge);
  ASSERT_TRUE(b.findParameter("m", &p));
  EXPECT_EQ(std::strlen(static_cast<CActualParameter*>(p)->getValue()), MAX_PARAMETER_VALUE_LENGTH);
  // One assertion for each cut: the name, the string value and the matrix.
  EXPECT_EQ(capture.count(), 3u);
}

TEST(BlockParameters, CloneCopiesTheWholeTree) {
  CBlock* b = parse("B {\nx 1\nS {\ny 2\n}\n}\n");
  ASSERT_NE(b, nullptr);
  CBlock* copy = static_cast<CBlock*>(b->clone());
  // The original goes first, so a copy that shared any part of the tree would be reading freed
  // memory below.
  delete b;
  CBlock* s = nullptr;
  ASSERT_TRUE(copy->findSubBlock("s", &s));
  std::int32_t y = 0;
  EXPECT_TRUE(s->parseInt("y", &y));
  EXPECT_EQ(y, 2);
  // The sub-block is found by name, yet the count is 0: it covers parsed sub-blocks, and a clone
  // is built in memory.
  EXPECT_EQ(copy->getSubBlockCount(), 0u);
  delete copy;
}

}  // namespace block_parameters_test
