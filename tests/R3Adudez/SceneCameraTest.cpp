// Every camera setter leaves the scene's axes where the device's view looks.
#include "SceneFixture.h"

#include <random>

namespace scene_camera_test {

namespace {
Vector3 column(const Matrix4x4& m, int c) { return Vector3(m(0, c), m(1, c), m(2, c)); }
}  // namespace

TEST_F(SceneTest, CameraSettersAgreeWithTheDeviceView) {
  SetProjection(10.0f, 1000.0f, 8.0f, 6.0f);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
  std::uniform_real_distribution<float> spread(-200.0f, 200.0f);
  for (int setter = 0; setter < 3; ++setter) {
    for (int i = 0; i < 20; ++i) {
      SCOPED_TRACE(testing::Message() << "setter " << setter << " case " << i);
      const Vector3 p(spread(rng), spread(rng), spread(rng));
      const float a = angle(rng), b = angle(rng), c = angle(rng);
      if (setter == 0) {
        SetCameraEuler(p, a, b, c);
      } else if (setter == 1) {
        SetCameraEulerZYX(p, a, b, c);
      } else {
        Matrix4x4 m;
        matrixRotationX(m, a);
        matrixRotateY(m, b);
        matrixRotateZ(m, c);
        m.setTranslation(p);
        SetCameraMatrix(m);
      }
      EXPECT_NEAR(GetCameraPosition().x, p.x, 1e-3f);
      const Matrix4x4& M = GetCameraMatrix();
      const Vector3 forward = column(M, 0), left = column(M, 1), up = column(M, 2);
      // A point ahead is at the centre of the screen, one to the left and above is up-left.
      Vector3 s;
      EXPECT_TRUE(WorldToScreen(p + forward * 100.0f, &s));
      EXPECT_NEAR(s.x, 320.0f, 0.1f);
      EXPECT_NEAR(s.y, 240.0f, 0.1f);
      EXPECT_TRUE(WorldToScreen(p + forward * 100.0f + left * 10.0f + up * 10.0f, &s));
      EXPECT_NEAR(s.x, 320.0f - 10.0f / 80.0f * 640.0f, 0.2f);
      EXPECT_NEAR(s.y, 240.0f - 10.0f / 60.0f * 480.0f, 0.2f);
    }
  }
}

namespace {
int endOfSceneRuns = 0;
int overlayRuns = 0;
}  // namespace

// A frame through the scene's calls reaches the render core's end-of-scene and overlay callbacks.
TEST_F(SceneTest, FrameCallsReachTheRenderCore) {
  EXPECT_EQ(GetScreenWidth(), 640u);
  EXPECT_EQ(GetScreenHeight(), 480u);
  endOfSceneRuns = overlayRuns = 0;
  D3DCoreHandle before{}, overlay{};
  D3DCore.AddCallback(&before, D3DCORE_BEFORESORTED, [] { ++endOfSceneRuns; });
  D3DCore.AddCallback(&overlay, D3DCORE_OVERLAY, [] { ++overlayRuns; });
  // The bare device has no letterbox material: the render core reports that, not the scene.
  testing_support::AssertCapture asserts;
  L3BeginScene(true);
  L3EndScene();
  R3AdudezOverlays();
  L3Present(false);
  EXPECT_EQ(endOfSceneRuns, 1);
  EXPECT_EQ(overlayRuns, 1);
  D3DCore.RemoveCallback(before);
  D3DCore.RemoveCallback(overlay);
}

// Viewport positions are relative to the letterboxed area's corner and use its size.
TEST_F(SceneTest, WorldToViewportUsesTheUsefulArea) {
  TViewportSetup s{0, GetAspectRatioValue(2), 0, 0, 640, 480, 6.0f, 10.0f, 1000.0f, false, false, false};
  SetViewport(s);  // 640 x 360 inside bars of 60
  SetCameraPositionOrientation(Vector3(1, 2, 3), Matrix3x3());
  Vector3 pos, screen;
  EXPECT_TRUE(WorldToViewport(Vector3(101, 2, 3), &pos));
  EXPECT_NEAR(pos.x, 320.0f, 0.01f);
  EXPECT_NEAR(pos.y, 180.0f, 0.01f);
  // Up and to the left by half the window at that depth: the area's top-left corner.
  const float halfW = Scene.viewWidth / 2 * 10.0f, halfH = Scene.viewHeight / 2 * 10.0f;
  EXPECT_TRUE(WorldToViewport(Vector3(101, 2 + halfW, 3 + halfH), &pos));
  EXPECT_NEAR(pos.x, 0.0f, 0.05f);
  EXPECT_NEAR(pos.y, 0.0f, 0.05f);
  // Behind the far plane neither mapping reports the point as drawn.
  EXPECT_FALSE(WorldToViewport(Vector3(2000, 2, 3), &pos));
  EXPECT_FALSE(WorldToScreen(Vector3(2000, 2, 3), &screen));
}

}  // namespace scene_camera_test
