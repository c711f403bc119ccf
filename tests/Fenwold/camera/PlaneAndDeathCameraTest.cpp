// The plane placements' spring, variants and collision point; the start spin; the death
// camera's turn, shudder and freeze; the shudder noise.
#include "CameraFixture.h"

#include "Fenwold/camera/GameCameraPlacements.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace plane_and_death_camera_test {

namespace {

// Checks the game camera along two routes. The plane tests fill a camera's history by hand and run
// one placement at a time through placePlane, so the result can be held against numbers worked out
// from the record. The start spin and death tests step a whole camera and watch its record change
// over time. Both routes share the record that mechRecord returns, and what one placement or step
// leaves in it is the start of the next, so tests that compare cases reset its spring and up
// vector first.
class PlaneAndDeathCameraTest : public CameraFixture {
 protected:
  // A camera whose history holds the machine at p with orientation o in every item.
  CGameCamera* cameraWithHistory(const Vector3& p, const Matrix3x3& o) {
    CGameCamera* camera = makeCamera();
    // The same pose goes in five times, so a placement that reads an older item sees the same
    // machine as one that reads the newest, and no lag enters the expected numbers.
    for (int i = 0; i < 5; ++i) {
      camera->m_mechPositionBuffer.push(p);
      camera->m_mechOrientationBuffer.push(o);
      camera->m_targetPositionBuffer.push(p);
      camera->m_planePositionBuffer.push(p);
    }
    return camera;
  }

  // One plane placement with the record in the given mode and the actuator in the given state.
  TCameraPlacement placePlane(CGameCamera* camera, std::int32_t mode, std::int32_t actuation, bool raised,
                              const Vector3& target) {
    CMechCameraState* record = mechRecord(camera);
    // Mode and actuation are set before the context is built, because the placement gets the
    // record and the view through it. Changes to the record outlast the call, so repeated calls
    // act like successive steps.
    record->mode = mode;
    view.actuation = actuation;
    TPlacementContext c{*record, *camera, handler, view, 33};
    Vector3 T = target;
    TCameraPlacement out;
    placePlaneCamera(c, T, raised, out);
    return out;
  }

  // Walks a camera (start spin skipped) with the machine in move mode m for n steps.
  CGameCamera* settledCamera(std::int32_t moveMode, int n) {
    CGameCamera* camera = makeCamera();
    CMechCameraState* record = mechRecord(camera);
    record->startSpin = false;
    // The record and the brain get the same mode, so they already agree when the first step runs.
    record->mode = moveMode;
    brain->moveMode = moveMode;
    for (int i = 0; i < n; ++i) step(camera);
    return camera;
  }

  // Rows are forward, left and up, turned about the vertical: level(0.7f) has the forward row
  // (0.765, 0.644, 0).
  static Matrix3x3 level(float yaw) {
    Matrix3x3 m;
    const float c = std::cos(yaw), s = std::sin(yaw);
    m.set(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
    return m;
  }

  // Shared by the placePlane calls of a test, as is the view below, which keeps the last actuation
  // it was given.
  CMechCameraHandler handler{nullptr};
  TCameraMachineView view;
};

TEST_F(PlaneAndDeathCameraTest, ChangingIntoTheJetRestartsTheSpringEveryStepAndRests50Higher) {
  const Vector3 machineAt(1000.0f, 2000.0f, 300.0f);
  CGameCamera* camera = cameraWithHistory(machineAt, level(0.0f));
  CMechCameraState* record = mechRecord(camera);
  const Vector3 rest = machineAt + Vector3(-200.0f, 0.0f, 100.0f);  // 200 behind, 100 up
  for (std::int32_t mode : {CMechCameraState::MODE_TO_PLANE, CMechCameraState::MODE_PLANE}) {
    SCOPED_TRACE(mode);
    const bool raised = mode == CMechCameraState::MODE_TO_PLANE;
    const Vector3 R = rest + Vector3(0.0f, 0.0f, raised ? 50.0f : 0.0f);
    record->pullInAnchor = R + Vector3(10.0f, 0.0f, 0.0f);
    record->planeSpringVelocity = Vector3(3.0f, 4.0f, 5.0f);
    // Put back for both modes, so the second does not start from the up vector the first one left.
    record->upVector = Vector3(1.0f, 0.0f, 0.0f);
    const TCameraPlacement out = placePlane(camera, mode, 0, raised, machineAt);
    // Outside the jet the velocity starts at 0 each step: P moves 0.8 of the way.
    const Vector3 carried = raised ? Vector3() : Vector3(3.0f, 4.0f, 5.0f) * 0.9f;
    // The spring keeps 0.9 of its velocity and adds 0.8 of the gap to R, here 0.8 * -10 = -8. In
    // the jet x is 810 + 2.7 - 8 = 804.7; while changing into it the old velocity is dropped and x
    // is 802. The anchor is read after the placement, so the sum also expects the placement to
    // leave it unchanged.
    const Vector3 expected = record->pullInAnchor + carried + Vector3(-8.0f, 0.0f, 0.0f);
    EXPECT_NEAR(out.P.x, expected.x, 1e-3f);
    EXPECT_NEAR(out.P.y, expected.y, 1e-3f);
    EXPECT_NEAR(out.P.z, expected.z, 1e-3f);
    if (raised) {
      EXPECT_FLOAT_EQ(record->zoomTarget, cameraSetup().planemodenearplaneh);
    }
  }
}

TEST_F(PlaneAndDeathCameraTest, TheSpringSnapsWithinOneThousandthAndKeepsItsVelocity) {
  const Vector3 machineAt(0.0f, 0.0f, 400.0f);
  CGameCamera* camera = cameraWithHistory(machineAt, level(0.0f));
  CMechCameraState* record = mechRecord(camera);
  const Vector3 R(-200.0f, 0.0f, 500.0f);
  struct TCase {
    float offset;
    // The offset lies along y and the velocity along x, so the x velocity shows damping alone: 1.0
    // stays 1.0 on a snap and becomes 0.9 when the spring runs, as at 0.0012.
    bool snaps;
  } cases[] = {{0.0f, true}, {0.0009f, true}, {0.0012f, false}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.offset);
    record->pullInAnchor = R + Vector3(0.0f, k.offset, 0.0f);
    record->planeSpringVelocity = Vector3(1.0f, 0.0f, 0.0f);
    const TCameraPlacement out = placePlane(camera, CMechCameraState::MODE_PLANE, 10, false, Vector3(500, 0, 400));
    if (k.snaps) {
      EXPECT_EQ(out.P.x, R.x);
      EXPECT_EQ(out.P.y, R.y);
      EXPECT_EQ(out.P.z, R.z);
      EXPECT_EQ(record->planeSpringVelocity.x, 1.0f);
    } else {
      EXPECT_NEAR(record->planeSpringVelocity.x, 0.9f, 1e-6f);
    }
  }
}

TEST_F(PlaneAndDeathCameraTest, LevelFlightKeepsTheMachinesUpAndANearUnitSideStaysDefined) {
  // Nose 0.4 up, side horizontal: no bank, so the follow placement eases toward the jet's up.
  const float p = 0.4f;
  Matrix3x3 climbing;
  // The side row (0, 1, 0) has no height, which makes the bank 0, while the up row leans back to
  // (-0.389, 0, 0.921). Easing toward the world's vertical instead would miss that x.
  climbing.set(std::cos(p), 0.0f, std::sin(p), 0.0f, 1.0f, 0.0f, -std::sin(p), 0.0f, std::cos(p));
  EXPECT_NEAR(planeBankAngle(climbing), 0.0f, 1e-6f);
  CGameCamera* camera = cameraWithHistory(Vector3(), climbing);
  CMechCameraState* record = mechRecord(camera);
  record->pullInAnchor = Vector3(-300.0f, 0.0f, 0.0f);
  for (int i = 0; i < 40; ++i) placePlane(camera, CMechCameraState::MODE_PLANE, 0, false, Vector3(500, 0, 0));
  const Vector3 up = climbing.getRow(2);
  EXPECT_NEAR(record->upVector.x, up.x, 1e-4f);
  EXPECT_NEAR(record->upVector.z, up.z, 1e-4f);
  EXPECT_EQ(record->planeSubPlacement, CMechCameraState::PLANE_FOLLOW);

  // A side row a hair longer than 1 rolled onto the vertical.
  Matrix3x3 onItsSide;
  // Rounding can leave a row slightly longer than 1. An inverse sine or cosine of 1.0000002 is
  // NaN, and a NaN angle would spread into the up vector and the matrix, so both the angle and the
  // placed rows are checked.
  onItsSide.set(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0000002f, 0.0f, -1.0f, 0.0f);
  EXPECT_TRUE(std::isfinite(planeBankAngle(onItsSide)));
  CGameCamera* banked = cameraWithHistory(Vector3(), onItsSide);
  mechRecord(banked)->pullInAnchor = Vector3(-300.0f, 0.0f, 0.0f);
  const TCameraPlacement out = placePlane(banked, CMechCameraState::MODE_PLANE, 0, false, Vector3(500, 0, 0));
  for (int row = 0; row < 3; ++row) EXPECT_TRUE(std::isfinite(out.M.getRow(row).z)) << row;
}

TEST_F(PlaneAndDeathCameraTest, ManoeuvresPickTheirPlacementAndTheCollisionPointLies40Behind) {
  const Matrix3x3 o = level(0.7f);
  const Vector3 front = o.getRow(0);
  struct TCase {
    std::int32_t actuation, sub;
  } cases[] = {{0, 9}, {10, 10}, {11, 10}, {12, 12}, {13, 13}, {14, 14}, {19, 9}};
  TCameraPlacement byState[15];
  CGameCamera* camera = cameraWithHistory(Vector3(100.0f, 50.0f, 400.0f), o);
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.actuation);
    // Each case starts from the same record.
    mechRecord(camera)->pullInAnchor = Vector3(-100.0f, -80.0f, 480.0f);
    // The placement changes the velocity and the up vector. Without this reset state 11 would
    // start from what state 10 left, and the exact comparisons after the loop would not hold.
    mechRecord(camera)->planeSpringVelocity = Vector3();
    mechRecord(camera)->upVector = Vector3(0.0f, 0.0f, 1.0f);
    const TCameraPlacement out = placePlane(camera, CMechCameraState::MODE_PLANE, k.actuation, false, Vector3(700, 400, 400));
    EXPECT_EQ(mechRecord(camera)->planeSubPlacement, k.sub);
    const Vector3 back = out.P - out.L;
    // With yaw 0.7 the gap is 40 * (0.765, 0.644, 0), about (30.6, 25.8, 0).
    EXPECT_NEAR(back.x, 40.0f * front.x, 1e-3f);
    EXPECT_NEAR(back.y, 40.0f * front.y, 1e-3f);
    EXPECT_NEAR(back.z, 0.0f, 1e-3f);
    // byState ends at index 14, so the result for state 19 must not be stored.
    if (k.actuation <= 14) byState[k.actuation] = out;
  }
  EXPECT_EQ(byState[10].P.x, byState[11].P.x);
  EXPECT_EQ(byState[10].P.z, byState[11].P.z);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(byState[10].M.getRow(row).y, byState[11].M.getRow(row).y);
}

TEST_F(PlaneAndDeathCameraTest, TheStartSpinEndsOnItsSecondStepAndGivesBackControl) {
  placeMachine(Vector3(1000.0f, 1000.0f, 100.0f), 0.3f);
  CGameCamera* camera = makeCamera();
  CMechCameraState* record = mechRecord(camera);
  EXPECT_NEAR(record->spinAngle, 0.0548f, 1e-4f);
  step(camera);
  EXPECT_TRUE(record->startSpin);
  EXPECT_TRUE(camera->m_holdsControl);
  // One step takes about 0.0402 off the angle and leaves 0.0146. Another step of that size would
  // pass zero, which is why the spin is over after the second.
  EXPECT_NEAR(record->spinAngle, 0.0548f - 0.0402f, 2e-4f);
  step(camera);
  EXPECT_FALSE(record->startSpin);
  EXPECT_FALSE(camera->m_holdsControl);
  EXPECT_FLOAT_EQ(record->zoomRateOut, cameraSetup().freeaimtweenspeedout);
  // The 500 ms blend into walking follows.
  for (int i = 0; i < 16; ++i) step(camera);
  EXPECT_EQ(record->mode, CMechCameraState::MODE_WALKER);
}

TEST_F(PlaneAndDeathCameraTest, TheDeathShudderWaitsItsPauseShakesFiftyStepsAndStops) {
  placeMachine(Vector3(1000.0f, 1000.0f, 100.0f));
  CGameCamera* camera = settledCamera(CMechCameraState::MODE_WALKER, 20);
  CMechCameraState* record = mechRecord(camera);
  EXPECT_EQ(getProjData()->d_unitsMayMove, 1);  // set by the machine
  brain->d_pActuator->actuationState = 19;
  std::vector<float> offsets;
  Vector3 E;
  for (int i = 0; i < 80; ++i) {
    step(camera);
    // The death position is read after the first step in the death state, and before that step's
    // offset is measured from it.
    if (i == 0) E = record->death.position;
    offsets.push_back((camera->m_position - E).length());
  }
  EXPECT_EQ(record->mode, CMechCameraState::MODE_DEATH);
  EXPECT_TRUE(record->frozen);
  // With the machine dead the level's units hold still.
  EXPECT_EQ(getProjData()->d_unitsMayMove, 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(offsets[i], 0.0f) << "step " << i + 1;
  // offsets[i] belongs to step i + 1. Sixteen still steps come first, then fifty shaken ones,
  // steps 17 to 66; the check for stillness starts at step 68.
  EXPECT_GT(offsets[16], 0.01f) << "step 17";
  EXPECT_GT(offsets[60], 0.0f) << "step 61, amplitude 0.6";
  for (int i = 67; i < 80; ++i) EXPECT_LT(offsets[i], 1e-4f) << "step " << i + 1;
}

TEST_F(PlaneAndDeathCameraTest, TheDeathCameraTurnsTowardTheWreckByTheModeItDiedIn) {
  struct TCase {
    std::int32_t moveMode;
    float lookHeight;
  } cases[] = {{0, 150.0f}, {1, 90.0f}, {3, 0.0f}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.moveMode);
    const Vector3 wreck(2000.0f, 1000.0f, 300.0f);
    placeMachine(wreck);
    // The camera has to settle with a living machine, since state 19 would send it into the death
    // mode during the settling steps.
    brain->d_pActuator->actuationState = 0;
    CGameCamera* camera = settledCamera(k.moveMode, 25);
    CMechCameraState* record = mechRecord(camera);
    brain->d_pActuator->actuationState = 19;
    // A hundred steps outlast the shudder, which the test above finds over by step 68, and give
    // the turn time to finish.
    for (int i = 0; i < 100; ++i) step(camera);
    // The record's mode becomes MODE_DEATH, so the mode the machine died in is kept apart; it
    // picks the look height. For the wreck at z 300 the camera looks at z 450, 390 or 300.
    EXPECT_EQ(record->modeAtDeath, k.moveMode);
    Vector3 toLook = wreck + Vector3(0.0f, 0.0f, k.lookHeight) - record->death.position;
    toLook.normalise();
    const Vector3 f = camera->m_orientation.getRow(0);
    EXPECT_NEAR(f.x, toLook.x, 1e-3f);
    EXPECT_NEAR(f.y, toLook.y, 1e-3f);
    EXPECT_NEAR(f.z, toLook.z, 1e-3f);
    // Leaving the death state changes nothing: the camera stays at its death position.
    brain->d_pActuator->actuationState = 0;
    brain->moveMode = 0;
    for (int i = 0; i < 30; ++i) step(camera);
    EXPECT_EQ(record->mode, CMechCameraState::MODE_DEATH);
    EXPECT_LT((camera->m_position - record->death.position).length(), 1e-4f);
  }
}

// The seeds include zero, a negative number and the largest positive one. Signed overflow is
// undefined in C++, so matching the model depends on products that wrap at 32 bits. The seed
// -12345 is stored as 0xFFFFCFC7 and cast back to the same signed value for the call.
TEST(ShudderNoiseTest, MatchesThe32BitIntegerNoise) {
  // Values from a Python model of the noise with & 0xFFFFFFFF after every product.
  struct TCase {
    std::uint32_t seed;
    float value;
  } cases[] = {{0u, -0.28179098f},
               {0x3F800000u, 0.50727152f},
               {0x40000000u, 0.71820902f},
               {static_cast<std::uint32_t>(-12345), -0.56323692f},
               {0x7FFFFFFFu, 0.90012629f}};
  for (const TCase& k : cases)
    EXPECT_NEAR(shudderNoise(static_cast<std::int32_t>(k.seed)), k.value, 1e-6f) << std::hex << k.seed;
}

}  // namespace

}  // namespace plane_and_death_camera_test
