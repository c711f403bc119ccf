// The collision debug display on the headless device, seen through a recording device.
#include "CoreFixture.h"
#include "GameObjects/CollisionDebugView.h"
#include "GameObjects/CollisionConvexHull.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionRay.h"
#include "support/AssertCapture.h"
#include "RecordingDevice.h"
#include "global/ProjectData.h"
#include "MatCore8/MatCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>

// Runs each drawing test against a recorder that stands in the global device slot and wraps the
// real headless device. SetUp starts the core, creates the device and only then swaps the recorder
// in. What renderDebug sends through DXInterface therefore ends up in the recorder's calls,
// worldMatrices and userVertexBytes, which the tests read back. TearDown undoes the swap.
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
    // The real pointer is still null if SetUp stopped at a failed assertion, and then the slot was
    // never swapped. It goes back before CoreTest::TearDown, so that the base class finds its own
    // device there and not the recorder.
    if (real) DXInterface.ID3DDevice = real;
    resetProjData();
    CoreTest::TearDown();
  }
  // Compares the whole text of a call, arguments included, and says nothing about when or how
  // often it came.
  bool saw(const std::string& call) const {
    return std::find(recorder->calls.begin(), recorder->calls.end(), call) != recorder->calls.end();
  }

  IDirect3DDevice8* real = nullptr;
  std::unique_ptr<RecordingDevice> recorder;
};

TEST_F(CollisionDebugTest, AFiniteRayDrawsOneRedLineWithItsOwnStatesAndForgetsTheBindings) {
  Vector3 start(1, 2, 3), dir(0, 1, 0);
  CCollisionRay ray(&start, &dir, 2.0f);
  // Starts at 0 so that the 1 expected after the draw can only come from the draw itself.
  D3DCore.GlobalAlphaEnabled = 0;
  ray.renderDebug();
  EXPECT_TRUE(saw("SetTextureStageState 0 1 3"));  // colour operation: select argument 2
  EXPECT_TRUE(saw("SetTextureStageState 0 3 0"));  // argument 2: diffuse
  EXPECT_TRUE(saw("SetRenderState 137 0"));        // lighting off
  // The format is recorded in hexadecimal: 0x42 is D3DFVF_XYZ (0x002) with D3DFVF_DIFFUSE (0x040).
  // The render state 137 above is decimal.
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
  // The start plus 5000 times the direction: 3 - 5000 = -4997.
  EXPECT_FLOAT_EQ(line[1].z, -4997.0f);
  EXPECT_FLOAT_EQ(line[1].x, 1.0f);
  const std::uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                   0xFF00FFFF, 0xFFFF00FF, 0xFFFFFFFF, 0xFFFFFFFF};
  // The eighth entry is not for index 7: the last pass asks for index -1, which must give white
  // just as index 6 does.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(debugLineColour(i == 7 ? -1 : i), colours[i]) << i;
}

TEST(CollisionDebugView, ShapesAreDrawnOnlyAheadAndWithin45Degrees) {
  getProjData()->setDebugViewer(Vector3(0, 0, 0), Vector3(1, 0, 0));
  // With the viewer at the origin looking along +x, x is the distance ahead and the rest is
  // sideways. A centre is seen when 0 < ahead < 5000 and it lies no further sideways than ahead:
  // at 100 ahead, 99 to the side passes and 101 fails. The viewer's own position and exactly 5000
  // are both out.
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
  // This is a plain TEST without the fixture, so it has to put the global viewer back itself.
  resetProjData();
}

namespace {
// The colour and far end of each line drawn since the recorder was cleared.
struct TDrawnLine {
  std::uint32_t colour;
  Vector3 from, to;
};
std::vector<TDrawnLine> drawnLines(const RecordingDevice& recorder) {
  std::vector<TDrawnLine> lines;
  for (const auto& bytes : recorder.userVertexBytes) {
    // A debug line is exactly two vertices, so user-memory draws of any other size are passed
    // over.
    if (bytes.size() != 2 * sizeof(TDebugLineVertex)) continue;
    TDebugLineVertex v[2];
    std::memcpy(v, bytes.data(), sizeof v);
    lines.push_back({v[0].colour, Vector3(v[0].x, v[0].y, v[0].z), Vector3(v[1].x, v[1].y, v[1].z)});
  }
  return lines;
}
}  // namespace

// Axis lines 500 long along the rows of W (red, green, blue), whatever the model does.
TEST_F(CollisionDebugTest, ACylinderDrawsItsThreeAxesFromItsWorldBase) {
  getProjData()->setDebugViewer(Vector3(0, 0, 0), Vector3(1, 0, 0));
  Vector3 owner(100, 0, 0);
  CCollisionCylinder c;
  c.position = &owner;
  c.localOrientation.set(0, 0, 1, 1, 0, 0, 0, 1, 0);  // axis up
  c.radius = 2;
  c.height = 10;
  testing_support::AssertCapture asserts;  // no debug model here: reported, the axes still drawn
  c.renderDebug();
  const std::vector<TDrawnLine> lines = drawnLines(*recorder);
  ASSERT_EQ(lines.size(), 3u);
  const std::uint32_t colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  // Each end is the owner's position plus 500 times a row of localOrientation: row 0 (0, 0, 1)
  // gives (100, 0, 500), row 1 (1, 0, 0) gives (600, 0, 0) and row 2 (0, 1, 0) gives (100, 500,
  // 0).
  const Vector3 ends[3] = {Vector3(100, 0, 500), Vector3(600, 0, 0), Vector3(100, 500, 0)};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].colour, colours[i]);
    EXPECT_NEAR((lines[i].from - owner).length(), 0.0f, 1e-3f);
    EXPECT_NEAR((lines[i].to - ends[i]).length(), 0.0f, 1e-3f);
  }
  EXPECT_EQ(D3DCore.GlobalAlphaEnabled, 1);
}

// The mesh goes under a world matrix of the owner's rows and the world centre; nothing is
// drawn beside the viewer, 5000 ahead or 50 degrees off.
TEST_F(CollisionDebugTest, AHullDrawsUnderItsWorldMatrixOnlyWhereTheViewerLooks) {
  getProjData()->setDebugViewer(Vector3(0, 0, 0), Vector3(1, 0, 0));
  Matrix3x3 turned;
  // The rows are the images of the axes: x goes to +y and y to -x, so the offset (1, 0, 0) becomes
  // (0, 1, 0).
  turned.set(0, 1, 0, -1, 0, 0, 0, 0, 1);
  // The last case sits at about (64.3, 76.6, 0): further sideways than ahead, hence outside the 45
  // degree cone.
  struct Case {
    const char* name;
    Vector3 at;
    bool drawn;
  } cases[] = {
      {"ahead", Vector3(100, 0, 0), true},
      {"beside (a = 0)", Vector3(0, 100, 0), false},
      {"5000 ahead", Vector3(5000, 0, 0), false},
      {"50 degrees off", Vector3(100 * std::cos(0.8726646f), 100 * std::sin(0.8726646f), 0), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Vector3 owner = k.at;
    // This hull gets no planes, so the test looks only at its world matrix and its axis lines.
    CCollisionConvexHull hull;
    hull.position = &owner;
    hull.orientation = &turned;
    hull.offset = Vector3(1, 0, 0);
    hull.radius = 1;
    // One recorder serves all the cases. Without clearing it, the matrix and lines of the first
    // case would still be there when the undrawn ones expect none.
    recorder->calls.clear();
    recorder->worldMatrices.clear();
    recorder->userVertexBytes.clear();
    hull.renderDebug();
    if (!k.drawn) {
      EXPECT_TRUE(recorder->worldMatrices.empty());
      EXPECT_TRUE(drawnLines(*recorder).empty());
      continue;
    }
    ASSERT_FALSE(recorder->worldMatrices.empty());
    const D3DMATRIX& m = recorder->worldMatrices.front();
    const Vector3 centre = owner + Vector3(0, 1, 0);  // the offset turned by the owner
    // Direct3D matrices act on row vectors, so the translation stands in the fourth row.
    EXPECT_FLOAT_EQ(m._41, centre.x);
    EXPECT_FLOAT_EQ(m._42, centre.y);
    EXPECT_FLOAT_EQ(m._43, centre.z);
    EXPECT_FLOAT_EQ(m._12, 1.0f);   // row 0 is the owner's first row
    EXPECT_FLOAT_EQ(m._21, -1.0f);  // row 1 its second
    EXPECT_FLOAT_EQ(m._44, 1.0f);
    const std::vector<TDrawnLine> lines = drawnLines(*recorder);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].colour, 0xFFFF0000u);
    // The axis is measured from the owner's position, not from the offset centre used in the
    // matrix: from the centre it would end at y = 501 instead of 500.
    EXPECT_NEAR((lines[0].to - (owner + Vector3(0, 500, 0))).length(), 0.0f, 1e-3f);
    EXPECT_EQ(lines[1].colour, 0xFF00FF00u);
    EXPECT_EQ(lines[2].colour, 0xFF0000FFu);
  }
}

// With its mesh built from the planes (the game's "data\collision.mtl"), the hull sets its
// world matrix and then draws the cube's twelve triangles under it.
TEST_F(CollisionDebugTest, AHullsMeshIsDrawnAfterItsWorldMatrix) {
  for (const char* f : {"renderdefault.txt", "collision.mtl"}) {
    std::ifstream in(std::string(QUARNEL_GAME_DATA) + "/" + f, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    dir.writeFile(std::string("data/") + f, text.str());
  }
  MatCore.BuildKeywordMaps();
  getProjData()->setDebugViewer(Vector3(0, 0, 0), Vector3(1, 0, 0));
  Vector3 owner(100, 0, 0);
  CCollisionConvexHull hull;
  hull.position = &owner;
  hull.offset = Vector3(0, 0, 3);
  hull.allocatePlanes(6);
  const Vector3 normals[6] = {Vector3(1, 0, 0),  Vector3(-1, 0, 0), Vector3(0, 1, 0),
                              Vector3(0, -1, 0), Vector3(0, 0, 1),  Vector3(0, 0, -1)};
  // A plane holds the points where normal . p + distance = 0, so -1 puts each face one unit out
  // and the solid is a cube of side 2.
  for (std::uint32_t i = 0; i < 6; ++i) hull.setPlane(i, normals[i], -1.0f);
  // The distance from the cube's centre to a corner, sqrt(1 + 1 + 1).
  hull.radius = std::sqrt(3.0f);
  // Builds the display list before the recorder is cleared, so that the calls examined below come
  // from the drawing alone.
  ASSERT_TRUE(hull.checkDebugRender());
  ASSERT_NE(hull.debugDisplayList, nullptr);
  recorder->calls.clear();
  recorder->worldMatrices.clear();
  D3DCore.BeginScene(false, false);
  hull.renderDebug();
  D3DCore.EndScene(false);
  ASSERT_FALSE(recorder->worldMatrices.empty());
  EXPECT_FLOAT_EQ(recorder->worldMatrices.front()._41, 100.0f);
  EXPECT_FLOAT_EQ(recorder->worldMatrices.front()._43, 3.0f);
  const auto world = std::find(recorder->calls.begin(), recorder->calls.end(), "SetTransform 256");
  // Primitive type 4 is a triangle list and the last field is the triangle count, two for each of
  // six faces. The fields between are left open.
  const auto draw = std::find_if(recorder->calls.begin(), recorder->calls.end(), [](const std::string& call) {
    return call.rfind("DrawIndexedPrimitive 4 ", 0) == 0 && call.substr(call.rfind(' ')) == " 12";
  });
  ASSERT_NE(world, recorder->calls.end());
  ASSERT_NE(draw, recorder->calls.end()) << "no draw of twelve triangles";
  EXPECT_LT(world - recorder->calls.begin(), draw - recorder->calls.begin());
  D3DCore.DeleteDisplayList(hull.debugDisplayList);
  // The hull outlives the list, so it must not keep a pointer to what was just deleted.
  hull.debugDisplayList = nullptr;
  resetMatCore();
}
