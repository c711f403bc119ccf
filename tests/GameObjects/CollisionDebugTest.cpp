// The collision debug display on the headless device, seen through a recording device.
#include "CoreFixture.h"
#include "GameObjects/CollisionDebugView.h"
#include "GameObjects/CollisionRay.h"
#include "RecordingDevice.h"
#include "global/ProjectDataStandIn.h"

#include <algorithm>
#include <memory>

class CollisionDebugTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_TRUE(start());
    ASSERT_TRUE(createDevice(320, 240, 32, false));
    real = DXInterface.ID3DDevice;
    recorder = std::make_unique<RecordingDevice>(real);
    recorder->recordStates = true;
    DXInterface.ID3DDevice = recorder.get();
  }
  void TearDown() override {
    if (real) DXInterface.ID3DDevice = real;
    resetProjData();
    CoreTest::TearDown();
  }
  bool saw(const std::string& call) const {
    return std::find(recorder->calls.begin(), recorder->calls.end(), call) != recorder->calls.end();
  }

  IDirect3DDevice8* real = nullptr;
  std::unique_ptr<RecordingDevice> recorder;
};

TEST_F(CollisionDebugTest, AFiniteRayDrawsOneRedLineWithItsOwnStatesAndForgetsTheBindings) {
  Vector3 start(1, 2, 3), dir(0, 1, 0);
  CCollisionRay ray(&start, &dir, 2.0f);
  D3DCore.GlobalAlphaEnabled = 0;
  ray.renderDebug();
  EXPECT_TRUE(saw("SetTextureStageState 0 1 3"));  // colour operation: select argument 2
  EXPECT_TRUE(saw("SetTextureStageState 0 3 0"));  // argument 2: diffuse
  EXPECT_TRUE(saw("SetRenderState 137 0"));        // lighting off
  EXPECT_TRUE(saw("SetVertexShader 42"));          // position + diffuse
  ASSERT_FALSE(recorder->calls.empty());
  EXPECT_EQ(recorder->calls.back(), "DrawPrimitiveUP 2 1");  // one line of a line list
  EXPECT_EQ(D3DCore.CurrentVertexShader, 0u);                // the next wrapper draw binds again
  for (IDirect3DVertexBuffer8* stream : D3DCore.CurrentStreams) EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(D3DCore.GlobalAlphaEnabled, 1);
  // The format is chosen again every time, since the bindings were forgotten.
  recorder->calls.clear();
  ray.renderDebug();
  EXPECT_TRUE(saw("SetVertexShader 42"));
}

TEST(CollisionDebugLine, Is5000UnitsLongWhateverTheRayAndColouredByIndex) {
  TDebugLineVertex line[2];
  makeDebugLine(Vector3(1, 2, 3), Vector3(0, 0, -1), 0, line);
  EXPECT_EQ(line[0].colour, 0xFFFF0000u);
  EXPECT_EQ(line[1].colour, 0xFFFF0000u);
  EXPECT_FLOAT_EQ(line[0].z, 3.0f);
  EXPECT_FLOAT_EQ(line[1].z, -4997.0f);
  EXPECT_FLOAT_EQ(line[1].x, 1.0f);
  const std::uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                   0xFF00FFFF, 0xFFFF00FF, 0xFFFFFFFF, 0xFFFFFFFF};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(debugLineColour(i == 7 ? -1 : i), colours[i]) << i;
}

TEST(CollisionDebugView, ShapesAreDrawnOnlyAheadAndWithin45Degrees) {
  getProjData()->setDebugViewer(Vector3(0, 0, 0), Vector3(1, 0, 0));
  const struct {
    Vector3 centre;
    bool seen;
  } cases[] = {
      {Vector3(100, 0, 0), true},    {Vector3(100, 99, 0), true},   {Vector3(100, 101, 0), false},
      {Vector3(-100, 0, 0), false},  {Vector3(0, 0, 0), false},     {Vector3(4999, 0, 0), true},
      {Vector3(5000, 0, 0), false},  {Vector3(100, 0, -99), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(debugViewerSees(c.centre), c.seen) << c.centre.x << " " << c.centre.y << " " << c.centre.z;
  resetProjData();
}
