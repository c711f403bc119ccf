// Layout of the drawing records from the vertices they write: the text box, vertical and
// horizontal alignment, full justification (including a line ending in a space), the
// wide-screen narrowing, the texture crop outside wide-screen mode and the cursor of an
// empty text.
#include "FrontEnd/FEDrawRecords.h"
#include "FrontEndFixture.h"

#include <vector>

namespace fe_draw_records_test {

using namespace fe_test;

namespace {

constexpr int STRIDE = 5;  // depth, x, y, u, v

class DrawRecordsTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    // A mapping that is not the identity, so input and view units cannot be mixed up.
    fe.ZPlane = 5;
    fe.ScaleXFactor = 2;
    fe.OffsetX = 7;
    fe.ScaleYFactor = 3;
    fe.OffsetY = 11;
    // Code 0, blank, 'A' (10 wide, advance 10), 'B' (6 wide, advance 8); all 16 high.
    dir.writeFile("data/fonts/test.pos",
                  "4\n0, 0, 0, 0, 8, 16, 9\n32, 0, 8, 0, 5, 16, 5\n65, 0, 16, 0, 10, 16, 10\n"
                  "66, 0, 32, 0, 6, 16, 8\n");
    font = fe.LoadFont("data\\fonts\\test.pos", 64.0f);
    ASSERT_GE(font, 0) << reports();
  }
  void TearDown() override {
    if (font >= 0) fe.ReleaseFont(font);
    FrontEndTest::TearDown();
  }

  // A record laid out in the box a script's "position" (l, t, r, b) gives.
  void layout(FETextAtom& atom, const char* text, float l, float t, float r, float b) {
    atom.Box[0] = l;
    atom.Box[1] = t + 1;
    atom.Box[2] = r + 1;
    atom.Box[3] = b;
    atom.FontHandle = font;
    atom.SetText(text);
    atom.ComputeLayout(&fe);
  }
  std::vector<float> vertices(const FETextAtom& atom, float pen[3]) {
    std::vector<float> out(4 * STRIDE * atom.TotalChars() + 1);
    atom.WriteVertices(&fe, fe.GetFont(font), out.data(), pen);
    return out;
  }
  // The input-space x of character q's left edge (its first vertex).
  float inputX(const std::vector<float>& v, std::size_t q) const { return (v[q * 4 * STRIDE + 1] - fe.OffsetX) / 2; }

  std::int32_t font = -1;
};

TEST_F(DrawRecordsTest, BoxAndAlignmentPlaceTheFirstLine) {
  struct Case {
    std::int32_t align, valign;
    float originInputY, lineX;  // lineX in input pixels
  };
  // Box from position (100, 50, 199, 80): Left 100, Top 51, Right 200, Bottom 80. Nine
  // 'A's measure 90 pixels in that 100-pixel box.
  const Case cases[] = {
      {FE_ALIGN_LEFT, FE_VALIGN_CENTRED, 58, 0},   // floor((80 - 51 - 16) / 2 + 51 + 0.5)
      {FE_ALIGN_CENTRED, FE_VALIGN_TOP, 51, 5},    // floor((100 - 90 + 1) / 2)
      {FE_ALIGN_RIGHT, FE_VALIGN_BOTTOM, 64, 10},  // floor(80 - 16 + 0.5); floor(100 - 90 + 0.5)
  };
  for (const Case& c : cases) {
    FETextAtom atom;
    atom.Alignment = c.align;
    atom.VAlignment = c.valign;
    layout(atom, "AAAAAAAAA", 100, 50, 199, 80);
    EXPECT_FLOAT_EQ(atom.Box[2], 200);
    EXPECT_FLOAT_EQ(atom.Origin[0], 5);
    EXPECT_FLOAT_EQ(atom.Origin[1], 100 * 2 + 7);
    EXPECT_FLOAT_EQ(atom.Origin[2], c.originInputY * 3 + 11) << c.align;
    EXPECT_FLOAT_EQ(atom.LineX[0], 2 * c.lineX) << c.align;
    EXPECT_FLOAT_EQ(atom.LineStep, 3 * 16);
    float pen[3];
    const std::vector<float> v = vertices(atom, pen);
    EXPECT_FLOAT_EQ(inputX(v, 0), 100 + c.lineX);
    EXPECT_FLOAT_EQ(inputX(v, 8), 100 + c.lineX + 80);
    // The quad: right edge at the glyph's width, bottom one glyph height down, its texels.
    EXPECT_FLOAT_EQ(v[1 * STRIDE + 1] - v[1], 2 * 10);
    EXPECT_FLOAT_EQ(v[2 * STRIDE + 2] - v[2], 3 * 16);
    EXPECT_FLOAT_EQ(v[3], 16.0f / 64);
    EXPECT_FLOAT_EQ(v[3 * STRIDE + 3], 26.0f / 64);
    EXPECT_FLOAT_EQ(v[3 * STRIDE + 4], 16.0f / 64);
    // The pen ends after the last advance.
    EXPECT_FLOAT_EQ((pen[1] - 7) / 2, 100 + c.lineX + 90);
  }
}

TEST_F(DrawRecordsTest, FullJustificationStretchesOnlyInnerLinesWithoutEndMarks) {
  FETextAtom atom;
  atom.FullJustify = true;
  atom.VAlignment = FE_VALIGN_TOP;
  // "AA AA AA AA" measures 95 pixels; a 105-pixel box leaves 10, shared 3, 3, 4.
  layout(atom, "AA AA AA AA|AA AA AA AA\xAC|AA AA AA AA", 100, 50, 204, 200);
  ASSERT_EQ(atom.NumLines(), 3);
  EXPECT_TRUE(atom.LineEnd[1]);
  EXPECT_EQ(atom.LineLength(1), 11u);
  EXPECT_EQ(atom.JustifyShares(0, fe.GetFont(font)), (std::vector<std::int32_t>{3, 3, 4}));
  EXPECT_TRUE(atom.JustifyShares(1, fe.GetFont(font)).empty());
  EXPECT_TRUE(atom.JustifyShares(2, fe.GetFont(font)).empty());
  float pen[3];
  const std::vector<float> v = vertices(atom, pen);
  // The last "AA" of line 0 starts after six A's, three blanks and the 10 pixels shared out;
  // on lines 1 and 2 without them.
  EXPECT_FLOAT_EQ(inputX(v, 9), 100 + 60 + 15 + 10);
  EXPECT_FLOAT_EQ(inputX(v, 11 + 9), 100 + 60 + 15);
  EXPECT_FLOAT_EQ(inputX(v, 22 + 9), 100 + 60 + 15);
  // The shares are 3 and 3 before it: the third "AA" starts 6 pixels on.
  EXPECT_FLOAT_EQ(inputX(v, 6), 100 + 40 + 10 + 6);
  // Every line starts one line step further down.
  EXPECT_FLOAT_EQ(v[11 * 4 * STRIDE + 2] - v[2], atom.LineStep);
}

TEST_F(DrawRecordsTest, ALineEndingInASpaceIsJustifiedWithoutDividingByZero) {
  FETextAtom atom;
  atom.FullJustify = true;
  layout(atom, "AA |AA", 100, 50, 204, 200);
  // The line's only space is its last character, which the measure leaves out.
  EXPECT_EQ(atom.JustifyShares(0, fe.GetFont(font)), (std::vector<std::int32_t>{0}));
  float pen[3];
  vertices(atom, pen);
  EXPECT_TRUE(capture.count() > 0) << "a line ending in a space is reported by the measure";
  // A line that is exactly one space is left alone.
  FETextAtom blank;
  blank.FullJustify = true;
  layout(blank, " |AA", 100, 50, 204, 200);
  EXPECT_TRUE(blank.JustifyShares(0, fe.GetFont(font)).empty());
}

TEST_F(DrawRecordsTest, WideScreenNarrowsTextAndAnEmptyTextPutsTheCursorAtItsOrigin) {
  FETextAtom atom;
  atom.Alignment = FE_ALIGN_CENTRED;
  atom.WideScreenAdjust = true;
  layout(atom, "AB", 100, 50, 199, 80);
  float pen[3];
  std::vector<float> normal = vertices(atom, pen);
  fe.WideScreen = true;
  std::vector<float> wide = vertices(atom, pen);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(wide[i * STRIDE + 1], 0.75f * normal[i * STRIDE + 1]);
    EXPECT_FLOAT_EQ(wide[i * STRIDE + 2], normal[i * STRIDE + 2]);
  }
  fe.WideScreen = false;

  FETextAtom empty;
  empty.MaxLength = 8;
  empty.Alignment = FE_ALIGN_RIGHT;
  layout(empty, "", 100, 50, 199, 80);
  ASSERT_EQ(empty.NumLines(), 1);
  EXPECT_EQ(empty.TotalChars(), 0u);
  EXPECT_FLOAT_EQ(empty.LineX[0], 0);
  vertices(empty, pen);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(pen[i], empty.Origin[i]);
}

TEST_F(DrawRecordsTest, ImageCornersWideScreenAndTextureCrop) {
  FEImageAtom image;
  fe.MapPoint(10, 20, image.Corner[0], false);
  fe.MapPoint(110, 70, image.Corner[1], false);
  const float uv[2][4] = {{0.0f, 0.25f, 0.8f, 0.75f}, {0.5f, 0.0f, 1.0f, 0.5f}};
  for (int s = 0; s < 2; ++s)
    for (int c = 0; c < 4; ++c) image.UVSet[s][c] = uv[s][c];
  image.WideScreenAdjust = true;
  image.WideScreenUAdj = true;
  struct Case {
    bool wide;
    float k, crop0, crop1;
  };
  const Case cases[] = {{false, 1.0f, 0.1f, 0.0625f}, {true, 0.75f, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    fe.WideScreen = c.wide;
    float v[4][7];
    image.WriteVertices(&fe, 2, &v[0][0]);
    const float xs[2] = {10 * 2 + 7, 110 * 2 + 7}, ys[2] = {20 * 3 + 11, 70 * 3 + 11};
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(v[i][0], 5);
      EXPECT_FLOAT_EQ(v[i][1], c.k * xs[i & 1]);
      EXPECT_FLOAT_EQ(v[i][2], ys[i >> 1]);
      EXPECT_FLOAT_EQ(v[i][3], (i & 1) ? 0.8f - c.crop0 : c.crop0);
      EXPECT_FLOAT_EQ(v[i][4], (i >> 1) ? 0.75f : 0.25f);
      EXPECT_FLOAT_EQ(v[i][5], (i & 1) ? 1.0f - c.crop1 : 0.5f + c.crop1);
    }
  }
  // A relative point has no depth and no offset.
  float p[3];
  fe.MapPoint(10, 20, p, true);
  EXPECT_FLOAT_EQ(p[0], 0);
  EXPECT_FLOAT_EQ(p[1], 20);
  EXPECT_FLOAT_EQ(p[2], 60);
}

TEST_F(DrawRecordsTest, SixteenBitTextDrawsUnknownCodesWithTheNullGlyph) {
  FETextAtom atom;
  atom.VAlignment = FE_VALIGN_TOP;
  atom.Box[2] = 100;
  atom.FontHandle = font;
  atom.SetWideText(u"A\u4E00B\u00AC");
  atom.ComputeLayout(&fe);
  EXPECT_TRUE(atom.LineEnd[0]);
  ASSERT_EQ(atom.TotalChars(), 3u);
  float pen[3];
  const std::vector<float> v = vertices(atom, pen);
  EXPECT_FLOAT_EQ(v[4 * STRIDE + 3], 0.0f);  // the null glyph's texels
  EXPECT_FLOAT_EQ(v[(4 + 1) * STRIDE + 3], 8.0f / 64);
  EXPECT_FLOAT_EQ(inputX(v, 2), 10 + 9);  // after A and the null glyph
}

}  // namespace

}  // namespace fe_draw_records_test
