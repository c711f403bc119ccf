// Camera traces from scripted machine trajectories against the Python model of the
// machine-following camera: the start, walker follow, free aim in and out, contacts that pull
// the camera in, a non-finite target repaired, mode blends and the zoom tween.
#include "CameraFixture.h"

#include "GameObjects/CollisionObject.h"
#include "GameObjects/InertGameObject.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace game_camera_trace_test {

namespace {

// A shape whose answers to the camera's sphere and probe are scripted.
class ScriptedShape : public CCollisionInert {
 public:
  using CCollisionInert::CCollisionInert;
  const char* getTypeName() const override { return "ScriptedShape"; }
  std::uint32_t getType() override { return COLLISION_NONE; }
  void validate() override {}
  float* projectOntoAxis(const Vector3*, float* out) override { return out; }
  bool intersectSphere(CCollisionObject*, Vector3*, Vector3*, LList*) override { return sphereHit; }
  bool intersectCylinder(CCollisionObject*, Vector3*, Vector3*, LList*) override { return probeHit; }
  bool sphereHit = false, probeHit = false;
};

// Something standing near the camera.
class Occluder : public CInertGameObject {
 public:
  Occluder() : CInertGameObject(0x01000001) {}
  const char* getTypeName() const override { return "Occluder"; }
};

struct TStep {
  Vector3 position;
  float yaw = 0.0f;
  int moveMode = 0;
  int aim = 0;
  int sphere = 0, probe = 0;
  float zoom = 0.0f;
  int nanTarget = 0;
  int actuation = 0;  // the motion actuator's state
  float roll = 0.0f;  // the jet's bank about its front, radians
};

class GameCameraTraceTest : public CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
#ifndef QUARNEL_CAMERA_ORACLE
    GTEST_SKIP() << "no Python with numpy and scipy";
#endif
    occluder.d_pCollisionObject = &shape;
  }

  // The camera's trace: per step position, orientation rows and near-plane height.
  std::vector<std::vector<float>> runCamera(const std::vector<TStep>& steps, bool skipSpin) {
    CGameCamera* camera = makeCamera();
    EXPECT_NE(camera, nullptr);
    if (!camera) return {};
    CMechCameraState* record = mechRecord(camera);
    if (skipSpin) {
      record->startSpin = false;
      record->mode = CMechCameraState::MODE_WALKER;
    }
    std::vector<std::vector<float>> trace;
    for (const TStep& s : steps) {
      placeMachine(s.position, s.yaw);
      if (s.roll != 0.0f) {
        // Banked about the front: the side row dips by the roll.
        Matrix3x3& m = motion->d_physical.orientation;
        const Vector3 side = m.getRow(1), up = m.getRow(2);
        const float cr = std::cos(s.roll), sr = std::sin(s.roll);
        m.setRow(1, side * cr + up * sr);
        m.setRow(2, side * -sr + up * cr);
      }
      brain->d_pActuator->actuationState = s.actuation;
      const float nan = std::nanf("");
      // The look target: the machine's aim point (its free-aim body).
      motion->freeAimMovement.setPosition(s.nanTarget ? Vector3(nan, nan, nan) : s.position + Vector3(0, 0, 60));
      brain->moveMode = s.moveMode;
      showAimLock(s.aim != 0);
      weapons->cameraZoom = s.zoom;
      camera->update(33);
      shape.sphereHit = s.sphere != 0;
      shape.probeHit = s.probe != 0;
      if (s.sphere || s.probe) camera->onContact(&occluder);
      camera->contactsDone();
      camera->animate(33);
      std::vector<float> row = {camera->m_position.x, camera->m_position.y, camera->m_position.z};
      for (float m : camera->m_orientation.M) row.push_back(m);
      row.push_back(record->nearPlaneHeight);
      trace.push_back(row);
    }
    return trace;
  }

  std::vector<std::vector<float>> runModel(const std::vector<TStep>& steps, bool skipSpin) {
#ifdef QUARNEL_CAMERA_ORACLE
    const std::string in = dir.path() + "/trace_in.txt", out = dir.path() + "/trace_out.txt";
    {
      std::ofstream f(in);
      f << "steps " << steps.size() << " " << (skipSpin ? 1 : 0) << "\n";
      for (const TStep& s : steps)
        f << s.position.x << " " << s.position.y << " " << s.position.z << " " << s.yaw << " " << s.moveMode << " "
          << s.aim << " " << s.sphere << " " << s.probe << " " << s.zoom << " " << s.nanTarget << " " << s.actuation
          << " " << s.roll << "\n";
    }
    const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_CAMERA_ORACLE + " < " + in + " > " + out;
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<std::vector<float>> trace;
    std::ifstream f(out);
    std::string line;
    while (std::getline(f, line)) {
      std::istringstream values(line);
      std::vector<float> row;
      std::string token;
      while (values >> token) row.push_back(std::strtof(token.c_str(), nullptr));  // "nan" too
      trace.push_back(row);
    }
    return trace;
#else
    (void)steps;
    (void)skipSpin;
    return {};
#endif
  }

  void expectTracesMatch(const std::vector<TStep>& steps, bool skipSpin) {
    const auto camera = runCamera(steps, skipSpin);
    const auto model = runModel(steps, skipSpin);
    ASSERT_EQ(camera.size(), model.size());
    for (std::size_t i = 0; i < camera.size(); ++i) {
      ASSERT_EQ(model[i].size(), 13u) << "step " << i;
      for (int k = 0; k < 13; ++k) {
        const float tolerance = k < 3 ? 0.05f : (k < 12 ? 2e-3f : 1e-3f);
        // The step with the bad target keeps the placement's non-finite orientation.
        if (std::isnan(model[i][k])) {
          ASSERT_TRUE(std::isnan(camera[i][k])) << "step " << i << " value " << k;
          continue;
        }
        ASSERT_NEAR(camera[i][k], model[i][k], tolerance) << "step " << i << " value " << k;
      }
    }
  }

  ScriptedShape shape;
  Occluder occluder;
};

TEST_F(GameCameraTraceTest, WalkingFreeAimContactsAndRepairFollowTheModel) {
  std::vector<TStep> steps(200);
  for (int i = 0; i < 200; ++i) {
    TStep& s = steps[i];
    const float t = static_cast<float>(i);
    s.position = Vector3(1000.0f + 8.0f * t, 2000.0f + 3.0f * t + 0.02f * t * t, 100.0f + 10.0f * std::sin(t * 0.05f));
    s.yaw = 0.3f + 0.01f * t;
    s.aim = i >= 40 && i < 70;  // in over 500 ms, out over 100 ms
    s.zoom = s.aim ? 0.5f : 0.0f;
    s.sphere = i >= 90 && i < 93;  // a hit holds the rate 150 ms and pulls in
    s.probe = i >= 100 && i < 140;  // occluded while pulled in
    s.nanTarget = i == 170;  // repaired at the newest machine position
  }
  expectTracesMatch(steps, false);
}

TEST_F(GameCameraTraceTest, ModeBlendsAndTheStartZoomFollowTheModel) {
  std::vector<TStep> steps(120);
  for (int i = 0; i < 120; ++i) {
    TStep& s = steps[i];
    const float t = static_cast<float>(i);
    s.position = Vector3(3000.0f - 5.0f * t, 1500.0f + 6.0f * t, 300.0f);
    s.yaw = 2.0f - 0.02f * t;
    s.moveMode = i >= 40 && i < 80 ? 1 : 0;
  }
  expectTracesMatch(steps, true);
}

TEST_F(GameCameraTraceTest, JetFlightManoeuvresAndBanksFollowTheModel) {
  // Walk, change into the jet, fly through every manoeuvre and a banked turn, land again.
  struct TLeg {
    int until, moveMode, actuation;
    float roll;
  };
  const TLeg legs[] = {{30, 0, 0, 0.0f},   {60, 1, 0, 0.0f},  {90, 3, 0, 0.0f},  {100, 3, 10, 0.0f},
                       {110, 3, 11, 0.0f}, {120, 3, 12, 0.3f}, {130, 3, 13, 0.3f}, {140, 3, 14, -0.4f},
                       {180, 3, 0, 0.6f},  {200, 3, 0, -1.2f}, {240, 0, 0, 0.0f}};
  std::vector<TStep> steps(240);
  std::size_t leg = 0;
  for (int i = 0; i < 240; ++i) {
    while (i >= legs[leg].until) ++leg;
    TStep& s = steps[i];
    const float t = static_cast<float>(i);
    s.position = Vector3(500.0f + 20.0f * t, 800.0f + 4.0f * t, 600.0f + (legs[leg].moveMode == 3 ? 3.0f * t : 0.0f));
    s.yaw = 0.5f + 0.004f * t;
    s.moveMode = legs[leg].moveMode;
    s.actuation = legs[leg].actuation;
    s.roll = legs[leg].roll;
  }
  expectTracesMatch(steps, false);
}

TEST_F(GameCameraTraceTest, TheStartZoomWidensTo24In500ms) {
  CGameCamera* camera = makeCamera();
  CMechCameraState* record = mechRecord(camera);
  record->startSpin = false;
  record->mode = CMechCameraState::MODE_WALKER;
  placeMachine(Vector3(1000, 1000, 100));
  std::vector<float> heights;
  for (int i = 0; i < 17; ++i) {
    step(camera);
    heights.push_back(record->nearPlaneHeight);
  }
  EXPECT_FLOAT_EQ(heights[0], 6.0f + 18.0f * 0.066f);
  EXPECT_LT(heights[14], 24.0f);  // 495 ms
  EXPECT_FLOAT_EQ(heights[15], 24.0f);
  EXPECT_FLOAT_EQ(heights[16], 24.0f);
  EXPECT_FALSE(record->zoomActive);
  // A change of the target below 1e-6 does not start it again.
  record->zoomTarget += 5e-7f;
  step(camera);
  EXPECT_FALSE(record->zoomActive);
}

TEST_F(GameCameraTraceTest, HistoryFrontItemsAreFourStepsOld) {
  CGameCamera* camera = makeCamera();
  for (int i = 0; i < 7; ++i) {
    placeMachine(Vector3(100.0f * i, 0, 0));
    step(camera);
  }
  Vector3 oldest, newest, plane;
  ASSERT_TRUE(camera->m_mechPositionBuffer.getFrontItem(oldest));
  ASSERT_TRUE(camera->m_mechPositionBuffer.getTailItem(newest));
  ASSERT_TRUE(camera->m_planePositionBuffer.getFrontItem(plane));
  EXPECT_FLOAT_EQ(oldest.x, 200.0f);
  EXPECT_FLOAT_EQ(newest.x, 600.0f);
  EXPECT_FLOAT_EQ(plane.x, 400.0f);
}

}  // namespace

}  // namespace game_camera_trace_test
