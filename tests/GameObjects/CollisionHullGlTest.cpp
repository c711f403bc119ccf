// A convex hull's debug mesh drawn for real: the device wrapper and the material system
// started on the GL back end's EGL offscreen context, the mesh built from the hull's planes
// with the game's "data\collision.mtl", and pixel probes of the picture.
#include "CoreFixture.h"
#include "D3DCore8/DisplayList.h"
#include "GameObjects/CollisionConvexHull.h"
#include "MatCore8/MatCore.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "platform/d3d8gl/GlContext.h"
#include "platform/d3d8gl/GlSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace collision_hull_gl_test {

namespace {
std::string gameData(const std::string& relative) {
  std::ifstream in(std::string(QUARNEL_GAME_DATA) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

class CollisionHullGlTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    std::string whyNot;
    d3d8gl::GlPlatform* platform = d3d8gl::offscreenPlatform(&whyNot);
    if (platform == nullptr) GTEST_SKIP() << "EGL cannot make an OpenGL context here: " << whyNot;
    system = std::make_unique<d3d8gl::GlSystem>(*platform);
    d3d8::installSystemBackEnd(system.get());
    for (const char* f : {"renderdefault.txt", "collision.mtl"}) dir.writeFile(std::string("data/") + f, gameData(f));
    MatCore.BuildKeywordMaps();
    ASSERT_TRUE(start());
    ASSERT_TRUE(createDevice(320, 240, 32, false));
    width = D3DCore.PresentParams.BackBufferWidth;
    height = D3DCore.PresentParams.BackBufferHeight;
    ASSERT_GT(width, 0u);
    ASSERT_GT(height, 0u);
    // The world lies flat on the screen: x to the right, y up, 4 units from the middle to
    // each edge; depth is z / 100 + 0.5.
    D3DMATRIX identity{}, projection{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    projection._11 = 0.25f * static_cast<float>(height) / static_cast<float>(width);
    projection._22 = 0.25f;
    projection._33 = 0.01f;
    projection._43 = 0.5f;
    projection._44 = 1.0f;
    DXInterface.ID3DDevice->SetTransform(D3DTS_VIEW, &identity);
    DXInterface.ID3DDevice->SetTransform(D3DTS_PROJECTION, &projection);
    getProjData()->setDebugViewer(Vector3(0, 0, -100), Vector3(0, 0, 1));
  }
  void TearDown() override {
    if (hull.debugDisplayList) D3DCore.DeleteDisplayList(hull.debugDisplayList);
    hull.debugDisplayList = nullptr;
    resetMatCore();
    resetProjData();
    resetWorldMgr();
    CoreTest::TearDown();
    d3d8::installSystemBackEnd(nullptr);
    system.reset();
  }

  // A square prism of half size 1 (and deep in z), turned by the owner's matrix.
  void makeHull(const Matrix3x3* turn) {
    hull.position = &owner;
    hull.orientation = turn;
    hull.allocatePlanes(6);
    const Vector3 normals[6] = {Vector3(1, 0, 0),  Vector3(-1, 0, 0), Vector3(0, 1, 0),
                                Vector3(0, -1, 0), Vector3(0, 0, 1),  Vector3(0, 0, -1)};
    for (std::uint32_t i = 0; i < 6; ++i) hull.setPlane(i, normals[i], i < 4 ? -1.0f : -10.0f);
    hull.radius = std::sqrt(102.0f);
  }

  // Draws the hull on black and reads the picture back.
  void drawAndRead() {
    IDirect3DDevice8* device = DXInterface.ID3DDevice;
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    hull.renderDebug();
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    D3DDISPLAYMODE desktop{};
    DXInterface.ID3D->GetAdapterDisplayMode(0, &desktop);
    IDirect3DSurface8* front = nullptr;
    ASSERT_EQ(device->CreateImageSurface(desktop.Width, desktop.Height, D3DFMT_A8R8G8B8, &front), D3D_OK);
    ASSERT_EQ(device->GetFrontBuffer(front), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(front->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    pixels.assign(width * height, 0);
    for (UINT y = 0; y < height; ++y)
      std::memcpy(&pixels[y * width], static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch, width * 4);
    front->UnlockRect();
    front->Release();
  }
  // Whether the picture shows anything where world (x, y) lies.
  bool covered(float x, float y) const {
    const float u = x * 0.25f * static_cast<float>(height) / static_cast<float>(width), v = y * 0.25f;
    const auto px = static_cast<UINT>((u + 1.0f) * 0.5f * static_cast<float>(width));
    const auto py = static_cast<UINT>((1.0f - v) * 0.5f * static_cast<float>(height));
    return (pixels[py * width + px] & 0x00FFFFFF) != 0;
  }

  std::unique_ptr<d3d8gl::GlSystem> system;
  UINT width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  Vector3 owner;
  CCollisionConvexHull hull;
};

// The mesh is cut from the planes in the hull's own frame and placed by the world matrix:
// a square turned 45 degrees by its owner shows as a diamond, about the world centre.
TEST_F(CollisionHullGlTest, ATurnedHullIsDrawnTurnedAboutItsWorldCentre) {
  const float c = std::sqrt(0.5f);
  Matrix3x3 turned;
  turned.set(c, c, 0, -c, c, 0, 0, 0, 1);
  makeHull(&turned);
  ASSERT_TRUE(hull.checkDebugRender());
  ASSERT_NE(hull.debugDisplayList, nullptr);
  ASSERT_GT(hull.debugDisplayList->Entries, 0u);

  drawAndRead();
  EXPECT_TRUE(covered(0, 0));
  EXPECT_TRUE(covered(1.3f, 0));     // a corner of the diamond: outside the unturned square
  EXPECT_TRUE(covered(0, -1.3f));
  // Inside the unturned square, outside the diamond (and off the axis lines along the diagonals).
  EXPECT_FALSE(covered(0.95f, 0.6f));
  EXPECT_FALSE(covered(-0.6f, -0.95f));
  EXPECT_FALSE(covered(2.5f, 0));

  // The owner moves and the offset turns with it: the world centre is where it is drawn.
  owner = Vector3(1, 0, 0);
  hull.offset = Vector3(c, -c, 0);  // (1, 0) once turned
  getWorldMgr()->setFrameCount(getWorldMgr()->getFrameCount() + 1);
  drawAndRead();
  EXPECT_TRUE(covered(2, 0));
  EXPECT_TRUE(covered(3.3f, 0));
  EXPECT_FALSE(covered(0.4f, 0));

  // Out of the viewer's sight nothing at all is drawn, neither the mesh nor the axes.
  const float off = 0.8726646f;  // 50 degrees
  const struct {
    const char* name;
    Vector3 eye, view;
  } unseen[] = {
      {"beside the viewer (a = 0)", Vector3(2, -100, 0), Vector3(1, 0, 0)},
      {"5000 ahead", Vector3(2, 0, -5000), Vector3(0, 0, 1)},
      {"50 degrees off", Vector3(2, 0, -100), Vector3(std::sin(off), 0, std::cos(off))},
  };
  for (const auto& k : unseen) {
    SCOPED_TRACE(k.name);
    getProjData()->setDebugViewer(k.eye, k.view);
    drawAndRead();
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p & 0x00FFFFFF) == 0; }));
  }
  getProjData()->setDebugViewer(Vector3(2, 0, -4999), Vector3(0, 0, 1));
  drawAndRead();
  EXPECT_TRUE(covered(2, 0)) << "4999 ahead is still drawn";
}

}  // namespace collision_hull_gl_test
