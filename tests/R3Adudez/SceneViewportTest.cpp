// Aspect tables, useful areas with their bars, and the projection each viewport loads.
#include "SceneFixture.h"

#include <cmath>

namespace scene_viewport_test {

namespace {

// One row of the viewport table: a display type, a picture aspect and the requested rectangle,
// with the area the device must end up with. Rows that set useViewportAspect pass 0 as the aspect,
// because the shape then comes from the rectangle itself.
struct ViewportCase {
  const char* name;
  std::uint32_t displayType;
  float aspect;
  std::uint32_t x, y, width, height;
  bool useViewportAspect, noLetterbox;
  D3DVIEWPORT8 expected;  // the area drawn into, inside the bars
};

}  // namespace

TEST_F(SceneTest, ViewportTableGivesEvenUsefulAreasInsideTheirBars) {
  const float wide = GetAspectRatioValue(2);
  const float square = GetAspectRatioValue(0);
  const ViewportCase cases[] = {
      {"16:9 picture on a 4:3 screen: letterbox", 0, wide, 0, 0, 640, 480, false, false, {0, 60, 640, 360, 0, 1}},
      {"auto: no bars", 0, 0.0f, 0, 0, 640, 480, true, false, {0, 0, 640, 480, 0, 1}},
      {"4:3 picture fills a 4:3 screen", 0, square, 0, 0, 640, 480, false, false, {0, 0, 640, 480, 0, 1}},
      {"wide split-screen half loses width only", 0, square, 0, 240, 640, 240, false, false,
       {160, 240, 320, 240, 0, 1}},
      {"no letterbox keeps the whole viewport", 0, wide, 0, 0, 640, 480, false, true, {0, 0, 640, 480, 0, 1}},
      {"16:9 display, 16:9 picture", 1, wide, 0, 0, 640, 480, false, false, {0, 0, 640, 480, 0, 1}},
      {"16:9 display, 4:3 picture: pillarbox", 1, square, 0, 0, 640, 480, false, false, {80, 0, 480, 480, 0, 1}},
      {"16:9 display, 2.35 picture: rounded to even", 1, GetAspectRatioValue(5), 0, 0, 640, 480, false, false,
       {0, 58, 640, 364, 0, 1}},
      {"auto on a 16:9 display", 1, 0.0f, 0, 0, 320, 240, true, false, {0, 0, 320, 240, 0, 1}},
  };
  for (const ViewportCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each row, so the count of zero below speaks for that row alone.
    testing_support::AssertCapture asserts;
    // Filled by position, so the order must follow the struct: after the rectangle come the view
    // height, the near and far planes, and then the three flags.
    TViewportSetup s{c.displayType, c.aspect, c.x, c.y, c.width, c.height, 240.0f, 270.0f, 640000.0f,
                     false, c.useViewportAspect, c.noLetterbox};
    SetViewport(s);
    EXPECT_EQ(asserts.count(), 0u);
    const D3DVIEWPORT8 vp = deviceViewport();
    EXPECT_EQ(vp.X, c.expected.X);
    EXPECT_EQ(vp.Y, c.expected.Y);
    EXPECT_EQ(vp.Width, c.expected.Width);
    EXPECT_EQ(vp.Height, c.expected.Height);
    // Checked apart from the table, so that a new row with an odd expected size fails too.
    EXPECT_EQ(vp.Width % 2, 0u);
    EXPECT_EQ(vp.Height % 2, 0u);
    // The projection keeps the picture's shape, bars or not.
    const float picture = c.useViewportAspect ? GetViewportAspect(c.displayType, c.width, c.height) : c.aspect;
    // The view width follows from the view height and the picture's aspect, not from the pixels
    // left between the bars: the letterbox row gives 240 * 1.7777778, about 426.67.
    EXPECT_FLOAT_EQ(Scene.viewWidth, 240.0f * picture);
    EXPECT_FLOAT_EQ(Scene.viewHeight, 240.0f);
    EXPECT_FALSE(Scene.orthographic);
  }
}

TEST_F(SceneTest, OrthographicViewportLoadsAnOrthographicProjection) {
  TViewportSetup s{0, GetAspectRatioValue(0), 0, 0, 640, 480, 100.0f, 1.0f, 1000.0f, true, false, false};
  SetViewport(s);
  EXPECT_TRUE(Scene.orthographic);
  const D3DMATRIX m = deviceTransform(D3DTS_PROJECTION);
  // The view is 100 high and 100 * 1.3333334 wide, so the scales are about 0.015 across and 0.02
  // up.
  EXPECT_FLOAT_EQ(m.m[0][0], 2.0f / (100.0f * GetAspectRatioValue(0)));
  EXPECT_FLOAT_EQ(m.m[1][1], 2.0f / 100.0f);
  // This element is 1 in an orthographic matrix and 0 in a perspective one, so it tells the two
  // apart.
  EXPECT_FLOAT_EQ(m.m[3][3], 1.0f);
}

TEST_F(SceneTest, AspectRatioValuesAndTheAutoIndex) {
  const float expected[] = {1.3333334f, 1.66f, 1.7777778f, 1.85f, 2.0f, 2.35f};
  // Indices 0 to 5 are the real ratios. Index 6 stands for auto, which has no ratio of its own and
  // is reported with a message, while 7 is outside the table and trips a plain assert. Both return
  // 0.
  for (std::uint32_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(GetAspectRatioValue(i), expected[i]) << i;
  {
    testing_support::AssertCapture asserts;
    EXPECT_EQ(GetAspectRatioValue(6), 0.0f);
    EXPECT_TRUE(asserts.sawMessage("Can't convert auto aspect ratio!"));
  }
  testing_support::AssertCapture asserts;
  EXPECT_EQ(GetAspectRatioValue(7), 0.0f);
  EXPECT_TRUE(asserts.sawExpression("false"));
}

// The height is scaled by the display's aspect over the picture's and then made even: 480 *
// 1.7777778 / 2.35 is about 363.1 and gives 362, where SetViewport settles on 364 for the same
// picture. The result isn't limited to the height passed in, as 240 becoming 320 shows.
TEST_F(SceneTest, UsefulHeightPerDisplayTypeIsEven) {
  struct Case {
    std::uint32_t type;
    float aspect;
    std::uint32_t height, useful;
  } cases[] = {
      {0, 1.7777778f, 480, 360}, {0, 1.3333334f, 480, 480}, {1, 1.7777778f, 480, 480},
      {1, 2.35f, 480, 362},      {0, 2.35f, 240, 136},      {1, 1.3333334f, 240, 320},
  };
  for (const Case& c : cases) {
    testing_support::AssertCapture asserts;
    EXPECT_EQ(GetUsefulHeight(c.type, c.aspect, c.height), c.useful) << c.type << " " << c.aspect;
    EXPECT_EQ(asserts.count(), 0u);
  }
  testing_support::AssertCapture asserts;
  // An unknown display type is reported, yet an even height still comes back.
  EXPECT_EQ(GetUsefulHeight(2, 1.7777778f, 481), 480u);
  EXPECT_TRUE(asserts.sawExpression("false"));
}

TEST_F(SceneTest, ViewportAndProjectionStoresTheDisplayAndLetterboxes) {
  SetViewportAndProjection(0, GetAspectRatioValue(2), 0, 0, 640, 480, 320.0f, 240.0f, 270.0f, 640000.0f, false);
  EXPECT_EQ(Scene.displayType, 0u);
  EXPECT_FLOAT_EQ(Scene.aspectRatio, GetAspectRatioValue(2));
  const D3DVIEWPORT8 vp = deviceViewport();
  EXPECT_EQ(vp.Y, 60u);
  EXPECT_EQ(vp.Width, 640u);
  EXPECT_EQ(vp.Height, 360u);
  // The width passed in is meant for a 4:3 picture, and the factor 0.75 cancels that shape: 320 *
  // 1.7777778 * 0.75 is about 426.67, while an aspect of 4:3 would leave 320.
  EXPECT_FLOAT_EQ(Scene.viewWidth, GetAspectRatioValue(2) * 320.0f * 0.75f);
  EXPECT_FALSE(Scene.orthographic);

  SetViewportAndProjection(1, GetAspectRatioValue(0), 0, 0, 640, 480, 320.0f, 240.0f, 1.0f, 100.0f, true);
  EXPECT_EQ(Scene.displayType, 1u);
  EXPECT_TRUE(Scene.orthographic);
  EXPECT_EQ(deviceViewport().Height, 480u);  // a taller picture than the screen gets no bars here
}

TEST_F(SceneTest, ViewportAspectAssertsOddAndEmptySizes) {
  testing_support::AssertCapture asserts;
  EXPECT_FLOAT_EQ(GetViewportAspect(0, 640, 480), 1.3333334f);
  // The same pixels count as a wider shape on display type 1: 640 / 480 is scaled by 4/3.
  EXPECT_FLOAT_EQ(GetViewportAspect(1, 640, 480), 1.7777778f);
  EXPECT_EQ(asserts.count(), 0u);
  // Only the reports matter here, one for each odd size, so the result is dropped.
  GetViewportAspect(0, 641, 479);
  EXPECT_TRUE(asserts.sawExpression("(Width & 1) == 0"));
  EXPECT_TRUE(asserts.sawExpression("(Height & 1) == 0"));
  asserts.clear();
  EXPECT_EQ(GetViewportAspect(0, 0, 480), 0.0f);
  EXPECT_TRUE(asserts.sawExpression("Width > 0"));
}

}  // namespace scene_viewport_test
