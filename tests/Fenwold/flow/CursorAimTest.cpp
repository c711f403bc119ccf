// The keyboard-and-mouse aim over the loaded sample level: the ray through the cursor is the
// ray the scene gives through the cursor's point of the screen, with the picture the views
// are projected with (the settings' aspect, the players' layout), and it is the same ray at
// every window size, so a demo aims alike wherever it plays.
#include "D3DCore8/D3DCore.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/vadad/VadadCursorAim.h"
#include "LevelLoadFixture.h"
#include "R3Adudez/SceneCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace cursor_aim_test {

namespace {

constexpr float DEGREES = 57.29578f;

float angleDegrees(const Vector3& a, const Vector3& b) {
  const float cosine = a.dot(b) / std::sqrt(a.lengthSquared() * b.lengthSquared());
  return std::acos(std::fmin(1.0f, std::fmax(-1.0f, cosine))) * DEGREES;
}

Vector3 unit(const Vector3& v) { return v * (1.0f / std::sqrt(v.lengthSquared())); }

class CursorAimTest : public LevelLoadTest {
 protected:
  void SetUp() override {
    LevelLoadTest::SetUp();
    if (HasFatalFailure()) return;
    resetInGameFrameState();
    ASSERT_TRUE(LoadLevel());
    proj = getProjData();
    logic = proj->getGameLogic();
    camera = logic->players[0].gameCamera;
    ASSERT_NE(camera, nullptr);
    saved = {proj->aspectCode, proj->displayType, logic->numPlayers, feLink().TwoPlayerSplit,
             D3DCore.ScreenWidth, D3DCore.ScreenHeight, mainViewport};
  }
  void TearDown() override {
    if (proj) {
      proj->aspectCode = saved.aspectCode;
      proj->displayType = saved.displayType;
      logic->numPlayers = saved.players;
      feLink().TwoPlayerSplit = saved.split;
      D3DCore.ScreenWidth = saved.width;
      D3DCore.ScreenHeight = saved.height;
      mainViewport = saved.viewport;
      SetViewport(mainViewport);
    }
    resetInGameFrameState();
    LevelLoadTest::TearDown();
  }

  struct Saved {
    std::int32_t aspectCode, displayType;
    std::uint32_t players;
    std::int32_t split;
    std::uint32_t width, height;
    TViewportSetup viewport;
  };
  Saved saved{};
  CGlobal* proj = nullptr;
  CGameLogic* logic = nullptr;
  CGameCamera* camera = nullptr;
};

}  // namespace

TEST_F(CursorAimTest, TheCursorAimsAlongTheScreensRayThroughItsPointAtEveryWindowSize) {
  struct Setting {
    const char* what;
    std::int32_t displayType, aspectCode;
    std::uint32_t players;
    std::int32_t split;
    float picture;  // the projection's width over its height
  };
  const std::vector<Setting> settings = {
      {"4:3", 0, 0, 1, 0, 4.0f / 3.0f},
      {"16:9", 1, 2, 1, 0, 16.0f / 9.0f},
      {"a 2.35 picture on a 4:3 display", 0, 5, 1, 0, 2.35f},
      {"automatic on a 16:9 display", 1, 6, 1, 0, 16.0f / 9.0f},
      {"automatic, two players side by side", 0, 6, 2, 1, 2.0f / 3.0f},
      {"automatic, two players one above the other", 1, 6, 2, 0, 32.0f / 9.0f},
  };
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> windows = {{640, 480}, {1280, 720}, {1024, 768}, {1600, 900}};
  const std::vector<std::pair<float, float>> cursors = {{0.0f, 0.0f}, {1.0f, 0.0f}, {-1.0f, 1.0f}, {0.5f, -0.8f},
                                                        {-0.9f, -0.3f}};
  // A camera turned off every axis: yaw 0.7, pitch -0.3; rows forward, left, up.
  const float yaw = 0.7f, pitch = -0.3f;
  const Vector3 forward(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch));
  const Vector3 left(-std::sin(yaw), std::cos(yaw), 0.0f);
  const Vector3 up(forward.y * left.z - forward.z * left.y, forward.z * left.x - forward.x * left.z,
                   forward.x * left.y - forward.y * left.x);
  const float rows[9] = {forward.x, forward.y, forward.z, left.x, left.y, left.z, up.x, up.y, up.z};
  for (int i = 0; i < 9; ++i) camera->m_orientation.M[i] = rows[i];
  camera->m_position = Vector3(120.0f, -340.0f, 60.0f);
  // The view's near plane as the game's start-up sets it from the settings.
  mainViewport.nearZ = proj->nearZ;
  mainViewport.nearPlaneHeight = proj->nearplaneH;

  for (const Setting& s : settings) {
    SCOPED_TRACE(s.what);
    proj->displayType = s.displayType;
    proj->aspectCode = s.aspectCode;
    logic->numPlayers = s.players;
    feLink().TwoPlayerSplit = s.split;
    std::vector<Vector3> firstWindow;
    for (const auto& [W, H] : windows) {
      SCOPED_TRACE(testing::Message() << W << " x " << H);
      D3DCore.ScreenWidth = W;
      D3DCore.ScreenHeight = H;
      SetPlayerViewport(0, s.players);
      SetCameraPositionOrientation(camera->m_position, camera->m_orientation);
      // The frame projects with the settings' picture.
      EXPECT_NEAR(Scene.viewWidth / Scene.viewHeight, s.picture, 0.002f * s.picture);
      for (std::size_t i = 0; i < cursors.size(); ++i) {
        const auto [cx, cy] = cursors[i];
        Vector3 nearPoint, farPoint, start, direction;
        ScreenToRay(static_cast<float>(W) * 0.5f * (1.0f + cx), static_cast<float>(H) * 0.5f * (1.0f + cy), &nearPoint,
                    &farPoint);
        ASSERT_TRUE(cursorAimRay(camera, cx, cy, &start, &direction));
        EXPECT_LT(angleDegrees(direction, unit(farPoint - nearPoint)), 0.02f) << "cursor " << cx << ", " << cy;
        EXPECT_LT(std::sqrt((start - camera->m_position).lengthSquared()), 1e-3f);
        // Not a thing of the window: the same ray, bit for bit, at every size.
        if (firstWindow.size() < cursors.size()) {
          firstWindow.push_back(direction);
        } else {
          EXPECT_EQ(direction.x, firstWindow[i].x);
          EXPECT_EQ(direction.y, firstWindow[i].y);
          EXPECT_EQ(direction.z, firstWindow[i].z);
        }
      }
    }
  }
}

}  // namespace cursor_aim_test
