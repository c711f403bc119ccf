// Projection, view and camera-rotation matrices and the gamma ramps, against values
// worked out here from their definitions.
#include "CoreFixture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace transform_test {

namespace {

using Mat = std::array<float, 16>;  // row-major, row vectors, translation in row 3

// A flat index is four times the row plus the column, so the translation in row 3 sits at elements
// 12, 13 and 14.
float at(const Mat& m, int r, int c) { return m[4 * r + c]; }

// With row vectors, product(a, b) applies a first and b second, so swapping the arguments changes
// the transform. The sum accumulates into out, which therefore has to start at zero.
Mat product(const Mat& a, const Mat& b) {
  Mat out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) out[4 * r + c] += at(a, r, k) * at(b, k, c);
  return out;
}

// Inverse of a matrix whose 3x3 block is orthogonal: the block transposed, the
// translation -(t * block').
Mat orthogonalAffineInverse(const Mat& m) {
  Mat out{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[4 * r + c] = at(m, c, r);
  // This reads the transposed block back out of out, so it must run after the loop above. Starting
  // from zero and subtracting gives the negated translation directly.
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) out[12 + c] -= at(m, 3, k) * at(out, k, c);
  out[15] = 1.0f;
  return out;
}

Mat fromCore(const Matrix4x4& m) {
  Mat out;
  std::copy(std::begin(m.M), std::end(m.M), out.begin());
  return out;
}

Matrix4x4 toCore(const Mat& m) {
  Matrix4x4 out;
  std::copy(m.begin(), m.end(), out.M);
  return out;
}

// Reads the matrix the device holds, so a test can tell whether a setter passed its result on as
// well as storing it in D3DCore.
Mat onDevice(D3DTRANSFORMSTATETYPE state) {
  D3DMATRIX d{};
  EXPECT_EQ(DXInterface.ID3DDevice->GetTransform(state, &d), D3D_OK);
  Mat out;
  for (int i = 0; i < 16; ++i) out[i] = d.m[i / 4][i % 4];
  return out;
}

void expectNear(const Mat& actual, const Mat& expected, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i / 4 << "," << i % 4;
}

// A camera turned 30 degrees about its z axis, then 50 degrees about x, standing at (3, -4, 5).
Mat turnedCamera() {
  // The z turn is applied before the x turn. The combined block is not symmetric, so a transposed
  // or wrongly ordered result cannot match. Writing elements 12 to 14 afterwards places the camera
  // without disturbing its rotation.
  const float a = 30.0f * 3.14159265f / 180.0f, b = 50.0f * 3.14159265f / 180.0f;
  const Mat aboutZ = {std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const Mat aboutX = {1, 0, 0, 0, 0, std::cos(b), std::sin(b), 0, 0, -std::sin(b), std::cos(b), 0, 0, 0, 0, 1};
  Mat camera = product(aboutZ, aboutX);
  camera[12] = 3.0f;
  camera[13] = -4.0f;
  camera[14] = 5.0f;
  return camera;
}

// From the game's axes to the device's.
const Mat kAxes = {0, -1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
const Mat kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class Transforms : public CoreTest {
 protected:
  // A failed assertion here makes the framework skip the test body, so the tests can use the
  // device without checking for it.
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_TRUE(start());
    ASSERT_TRUE(createDevice(800, 600, 32, true));
  }
  // D3DCore is global and outlives each test, so the scale, matrices and ramps changed here are
  // put back before the base class tears down.
  void TearDown() override {
    D3DCore.ProjectionScale = 1.0f;
    std::fill(std::begin(D3DCore.ProjectionParams), std::end(D3DCore.ProjectionParams), 0.0f);
    D3DCore.ViewMatrix = D3DCore.ProjectionMatrix = D3DCore.ViewProjectionMatrix = Matrix4x4{};
    D3DCore.CameraRotation = D3DCore.CameraRotationFromView = Matrix4x4{};
    D3DCore.ResetGammaRamp();
    CoreTest::TearDown();
  }
};

}  // namespace

TEST_F(Transforms, PerspectiveProjectionIsScaledAndCombinedWithTheView) {
  const Mat view = turnedCamera();
  // The view is stored directly, without SetViewMatrix, so the combined matrix checked below must
  // come from SetProjection itself.
  D3DCore.ViewMatrix = toCore(view);
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    D3DCore.ProjectionScale = scale;
    D3DCore.SetProjection(1.0f, 101.0f, 2.0f, 1.5f);
    // Q is far / (far - near) = 101 / 100 = 1.01. Depth 1 maps to 1.01 - 1.01 = 0, and depth 101
    // maps to (102.01 - 1.01) / 101 = 1. A scale of 2 halves the x and y factors: 2 / (2 * 2) =
    // 0.5.
    const float Q = 101.0f / 100.0f;
    Mat expected{};
    expected[0] = 2.0f / (2.0f * scale);
    expected[5] = 2.0f / (1.5f * scale);
    expected[10] = Q;
    expected[11] = 1.0f;
    expected[14] = -Q;
    expectNear(fromCore(D3DCore.ProjectionMatrix), expected, 1e-6f);
    expectNear(onDevice(D3DTS_PROJECTION), expected, 1e-6f);
    expectNear(fromCore(D3DCore.ViewProjectionMatrix), product(view, expected), 1e-5f);
  }
  // The stored parameters stay unscaled: the last pass ran with scale 2, yet width and height are
  // still 2 and 1.5.
  EXPECT_EQ(D3DCore.ProjectionParams[0], 1.0f);
  EXPECT_EQ(D3DCore.ProjectionParams[1], 101.0f);
  EXPECT_EQ(D3DCore.ProjectionParams[2], 2.0f);
  EXPECT_EQ(D3DCore.ProjectionParams[3], 1.5f);
}

TEST_F(Transforms, OrthographicProjectionLeavesTheCombinedMatrixAlone) {
  D3DCore.SetProjection(1.0f, 101.0f, 2.0f, 1.5f);
  // Taken before the orthographic call and compared exactly afterwards, so even a recomputation
  // with a small rounding change would show.
  const Mat combined = fromCore(D3DCore.ViewProjectionMatrix);
  D3DCore.SetOrthoProjection(10.0f, 50.0f, 640.0f, 480.0f);
  Mat expected{};
  expected[0] = 2.0f / 640.0f;
  expected[5] = 2.0f / 480.0f;
  // Depth is (z - 10) / (50 - 10): 10 maps to 0 and 50 maps to 1. With the last column left at 0,
  // 0, 0, 1 there is no perspective divide.
  expected[10] = 1.0f / 40.0f;
  expected[14] = -10.0f / 40.0f;
  expected[15] = 1.0f;
  expectNear(fromCore(D3DCore.ProjectionMatrix), expected, 1e-7f);
  expectNear(onDevice(D3DTS_PROJECTION), expected, 1e-7f);
  EXPECT_EQ(fromCore(D3DCore.ViewProjectionMatrix), combined);
}

TEST_F(Transforms, ViewMatrixIsTheInverseOfTheCameraInDeviceAxes) {
  // An unturned camera: the device looks along the game's x axis, with z up.
  Mat camera = kIdentity;
  camera[12] = 3.0f;
  camera[13] = -4.0f;
  camera[14] = 5.0f;
  D3DCore.SetViewMatrix(toCore(camera));
  // Worked by hand: the camera's own position (3, -4, 5) maps to (4, 5, 3) - (4, 5, 3) = 0, and a
  // point one unit further along x, (4, -4, 5), maps to (0, 0, 1), straight ahead of the device.
  const Mat plain = {0, 0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, -4, -5, -3, 1};
  expectNear(fromCore(D3DCore.ViewMatrix), plain, 1e-6f);

  camera = turnedCamera();
  // The projection is set before the view, so the combined matrix checked below is right only if
  // SetViewMatrix recomputes it.
  D3DCore.SetProjection(1.0f, 101.0f, 2.0f, 1.5f);
  D3DCore.SetViewMatrix(toCore(camera));
  const Mat view = orthogonalAffineInverse(product(kAxes, camera));
  expectNear(fromCore(D3DCore.ViewMatrix), view, 1e-5f);
  expectNear(onDevice(D3DTS_VIEW), view, 1e-5f);
  expectNear(fromCore(D3DCore.ViewProjectionMatrix), product(view, fromCore(D3DCore.ProjectionMatrix)), 1e-5f);

  Mat rotation = camera;
  // The rotation is expected to be the camera matrix with its translation cleared, in the game's
  // axes. It is compared exactly because no arithmetic should touch it.
  rotation[12] = rotation[13] = rotation[14] = 0.0f;
  EXPECT_EQ(fromCore(D3DCore.CameraRotation), rotation);
  EXPECT_EQ(D3DCore.CameraPosition[0], 3.0f);
  EXPECT_EQ(D3DCore.CameraPosition[1], -4.0f);
  EXPECT_EQ(D3DCore.CameraPosition[2], 5.0f);
}

TEST_F(Transforms, CameraRotationFromTheViewUndoesTheAxisConversion) {
  // An unturned camera passes through the axis conversion and back, so the result must be the
  // identity again.
  D3DCore.SetViewMatrix(toCore(kIdentity));
  D3DCore.ComputeCameraRotation();
  expectNear(fromCore(D3DCore.CameraRotationFromView), kIdentity, 1e-6f);

  // Any view: third row negated, translation dropped, inverted, then turned +90 degrees
  // about x and -90 degrees about y.
  const Mat view = orthogonalAffineInverse(turnedCamera());
  D3DCore.ViewMatrix = toCore(view);
  D3DCore.ComputeCameraRotation();
  Mat m = view;
  // Negating a row keeps the block orthogonal, so transposing it is still a valid inverse in the
  // step below.
  for (int c = 0; c < 3; ++c) m[8 + c] = -m[8 + c];
  m[12] = m[13] = m[14] = 0.0f;
  const Mat aboutX = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
  const Mat aboutY = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
  const Mat expected = product(product(orthogonalAffineInverse(m), aboutX), aboutY);
  expectNear(fromCore(D3DCore.CameraRotationFromView), expected, 1e-5f);
}

TEST_F(Transforms, GammaRampsAreWidenedToSixteenBitsAndBrightnessIsClamped) {
  std::uint8_t red[256], green[256], blue[256];
  // The three channels get different contents, so exchanged ramps would be noticed.
  for (int i = 0; i < 256; ++i) {
    red[i] = static_cast<std::uint8_t>(i);
    green[i] = static_cast<std::uint8_t>(255 - i);
    blue[i] = 0x12;
  }
  D3DCore.SetGammaRamp(red, green, blue);
  D3DGAMMARAMP ramp{};
  DXInterface.ID3DDevice->GetGammaRamp(&ramp);
  // Multiplying by 257 repeats the byte in both halves of the word: 0xAB becomes 0xABAB and 255
  // becomes 0xFFFF.
  for (int i : {0, 1, 0x7F, 0xAB, 255}) {
    EXPECT_EQ(ramp.red[i], i * 257);
    EXPECT_EQ(ramp.green[i], (255 - i) * 257);
    EXPECT_EQ(ramp.blue[i], 0x1212);
  }

  // Brightness moves the base ramps (here red identity, green reversed, blue a quarter).
  for (int i = 0; i < 256; ++i) {
    D3DCore.GammaRamp[1][i] = static_cast<std::uint16_t>(255 - i);
    D3DCore.GammaRamp[2][i] = static_cast<std::uint16_t>(i / 4);
  }
  // Each base value is shifted, clamped to 0..255 and then widened. For delta 40 at entry 215, red
  // is 215 + 40 = 255, green 40 + 40 = 80 and blue 53 + 40 = 93. The last row returns to delta 0
  // after -300 and expects the base values, so shifts must not accumulate.
  const struct {
    std::int32_t delta;
    int entry;
    WORD red, green, blue;
  } cases[] = {
      {40, 0, 40 * 257, 255 * 257, 40 * 257},      {40, 215, 255 * 257, 80 * 257, (53 + 40) * 257},
      {40, 255, 0xFFFF, 40 * 257, (63 + 40) * 257}, {-30, 10, 0, 215 * 257, 0},
      {-30, 200, 170 * 257, 25 * 257, 20 * 257},    {300, 0, 0xFFFF, 0xFFFF, 0xFFFF},
      {-300, 255, 0, 0, 0},                         {0, 100, 100 * 257, 155 * 257, 25 * 257},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "delta " << c.delta << " entry " << c.entry);
    D3DCore.SetBrightness(c.delta);
    DXInterface.ID3DDevice->GetGammaRamp(&ramp);
    EXPECT_EQ(ramp.red[c.entry], c.red);
    EXPECT_EQ(ramp.green[c.entry], c.green);
    EXPECT_EQ(ramp.blue[c.entry], c.blue);
  }

  // The green base was reversed above, so a rising green ramp shows that the reset rebuilt the
  // base tables.
  D3DCore.ResetGammaRamp();
  D3DCore.SetBrightness(0);
  DXInterface.ID3DDevice->GetGammaRamp(&ramp);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(ramp.green[i], i * 257) << i;
}

}  // namespace transform_test
