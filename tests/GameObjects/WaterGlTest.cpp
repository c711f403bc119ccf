// The water surface drawn for real on EGL: a translucent red lake over a blue background
// shows both colours, and nothing is drawn over a dry tile.
#include "CoreFixture.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/EffectObjectResourceManager.h"
#include "GameObjects/Water.h"
#include "MatCore8/MatCore.h"
#include "global/ProjectData.h"
#include "platform/d3d8gl/GlContext.h"
#include "platform/d3d8gl/GlSystem.h"
#include "utility/LList.h"
#include "utility/blockFile.h"
#include "ai/WorldMgr.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace water_gl_test {

namespace {
// A file that cannot be opened gives an empty string, not an error. Binary mode keeps the line
// ends as they are on disk.
std::string gameData(const std::string& relative) {
  std::ifstream in(std::string(QUARNEL_GAME_DATA) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Colour from the vertices alone, blended over what is there by the vertex alpha.
constexpr const char* MATERIAL =
    "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|diffuse|tex1\n[pass]\nstages 1\n"
    "setrenderstate alphablendenable true\nsetrenderstate srcblend srcalpha\nsetrenderstate destblend invsrcalpha\n"
    "setrenderstate zenable false\nsetrenderstate zwriteenable false\nsetrenderstate cullmode none\n"
    "settexturestagestate 0 colorop selectarg1\nsettexturestagestate 0 colorarg1 diffuse\n"
    "settexturestagestate 0 alphaop selectarg1\nsettexturestagestate 0 alphaarg1 diffuse\n[end]\n[end]\n";

// 2 x 2 tiles of 2 around the origin, the top-right one dry; alpha 128 everywhere, red.
constexpr const char* BLOCK =
    "Water\n{\n  Position 0, 0, 0\n  collidable 0\n  Tile_Width 2\n  Tile_Height 2\n  X_Tiles 2\n  Y_Tiles 2\n"
    "  material data\\water.mtl\n  edge_alpha 128\n  non_edge_alpha 128\n"
    "  shadowed_color\n  {\n    red 0\n    green 1\n    blue 0\n  }\n"
    "  non_shadowed_color\n  {\n    red 1\n    green 0\n    blue 0\n  }\n"
    "  Texture\n  {\n    num_array_items 0\n  }\n"
    "  Texture_Set\n  {\n    num_array_items 1\n    Texture_Set0\n    {\n      Tiled 1\n    }\n  }\n"
    "  Tile_Mask0 10\n  Tile_Mask1 11\n}\n";
}  // namespace

// SetUp builds a device on the OpenGL back end, drawAndRead() leaves the finished picture in
// pixels, and at() finds the pixel under a point of the world. The test makes the water itself,
// once the managers are in place.
class WaterGlTest : public CoreTest {
 protected:
  // After a skip or a failed ASSERT_ in here the test body does not run but TearDown still does,
  // so TearDown has to cope with members that are null.
  void SetUp() override {
    CoreTest::SetUp();
    std::string whyNot;
    d3d8gl::GlPlatform* platform = d3d8gl::offscreenPlatform(&whyNot);
    if (platform == nullptr) GTEST_SKIP() << "EGL cannot make an OpenGL context here: " << whyNot;
    system = std::make_unique<d3d8gl::GlSystem>(*platform);
    // Installed before start() and createDevice() so that the device draws through OpenGL. The
    // pointer is only lent: system keeps the ownership.
    d3d8::installSystemBackEnd(system.get());
    dir.writeFile("data/renderdefault.txt", gameData("renderdefault.txt"));
    dir.writeFile("data/water.mtl", MATERIAL);
    MatCore.BuildKeywordMaps();
    ASSERT_TRUE(start());
    ASSERT_TRUE(createDevice(320, 240, 32, false));
    D3DCore.Loading.LoadingScreenOn = 0;
    width = D3DCore.PresentParams.BackBufferWidth;
    height = D3DCore.PresentParams.BackBufferHeight;
    // The world lies flat on the screen: x to the right, y up, 4 units from the middle to each edge.
    D3DMATRIX identity{}, projection{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    // The factor height / width makes a unit as many pixels wide as it is tall. With a 320 x 240
    // back buffer it gives 0.1875, so a unit covers 0.1875 * 160 = 30 pixels across and 0.25 * 120
    // = 30 up.
    projection._11 = 0.25f * static_cast<float>(height) / static_cast<float>(width);
    projection._22 = 0.25f;
    projection._33 = 0.01f;
    // Depth comes out as 0.01 * z + 0.5, which puts the water at z 0 in the middle of the 0 to 1
    // clip range, away from both limits.
    projection._43 = 0.5f;
    projection._44 = 1.0f;
    DXInterface.ID3DDevice->SetTransform(D3DTS_VIEW, &identity);
    DXInterface.ID3DDevice->SetTransform(D3DTS_PROJECTION, &projection);

    if (!pElementMem) initListElementPool();
    getProjData()->setCurrentLevelPath((dir.path() + "/").c_str());
    objects = std::make_unique<CGameObjectManager>();
    ASSERT_TRUE(objects->registerResourceManager(new CEffectObjectResourceManager));
    ASSERT_TRUE(objects->registerResourceManager(new CCollisionObjectResourceManager));
    objects->initialiseResourceManagers();
  }
  void TearDown() override {
    // The water goes first, while its managers still exist. The back end is uninstalled only after
    // the base fixture's TearDown, and before system is freed, so no dangling pointer stays
    // installed.
    water.reset();
    objects.reset();
    resetMatCore();
    resetProjData();
    resetWorldMgr();
    CoreTest::TearDown();
    d3d8::installSystemBackEnd(nullptr);
    system.reset();
  }

  // The ASSERT_ macros need a function that returns void, so the picture is handed over in pixels.
  void drawAndRead() {
    IDirect3DDevice8* device = DXInterface.ID3DDevice;
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    water->render();
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    D3DDISPLAYMODE desktop{};
    DXInterface.ID3D->GetAdapterDisplayMode(0, &desktop);
    IDirect3DSurface8* front = nullptr;
    // GetFrontBuffer copies the whole screen, so the surface takes the size of the display mode,
    // not that of the back buffer. Only its top-left width x height pixels are kept.
    ASSERT_EQ(device->CreateImageSurface(desktop.Width, desktop.Height, D3DFMT_A8R8G8B8, &front), D3D_OK);
    ASSERT_EQ(device->GetFrontBuffer(front), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(front->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    pixels.assign(width * height, 0);
    // Copied row by row because Pitch, the distance between rows in bytes, can be larger than
    // width * 4.
    for (UINT y = 0; y < height; ++y)
      std::memcpy(&pixels[y * width], static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch, width * 4);
    front->UnlockRect();
    front->Release();
  }
  // Repeats the projection of SetUp by hand, so the two must change together. At 320 x 240 the
  // point (-1, 1) gives u -0.1875 and v 0.25, hence column 130 and row 90; v is flipped because
  // rows count downwards. The point must lie inside the view, as the index is not checked.
  std::uint32_t at(float x, float y) const {
    const float u = x * 0.25f * static_cast<float>(height) / static_cast<float>(width), v = y * 0.25f;
    const auto px = static_cast<UINT>((u + 1.0f) * 0.5f * static_cast<float>(width));
    const auto py = static_cast<UINT>((1.0f - v) * 0.5f * static_cast<float>(height));
    return pixels[py * width + px];
  }

  // Declared from the back end up to the water, so destruction in reverse order also ends with the
  // back end.
  std::unique_ptr<d3d8gl::GlSystem> system;
  std::unique_ptr<CGameObjectManager> objects;
  std::unique_ptr<CWater> water;
  UINT width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

TEST_F(WaterGlTest, TheSurfaceIsDrawnSeeThroughOverTheWetTilesOnly) {
  std::string text = BLOCK;
  // parseBlock moves a writable char pointer through the text, hence the copy of the constant.
  char* cursor = text.data();
  CBlock* parsed = nullptr;
  ASSERT_TRUE(parseBlock(&cursor, &parsed, 0, 8));
  std::unique_ptr<CBlock> owned(parsed);
  water = std::make_unique<CWater>();
  ASSERT_TRUE(water->readParameters(parsed, 0));
  drawAndRead();
  auto red = [](std::uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); };
  auto blue = [](std::uint32_t p) { return static_cast<int>(p & 0xFF); };
  // Half red over blue on the three wet tiles.
  for (const auto& [x, y] : {std::pair{-1.0f, 1.0f}, std::pair{-1.0f, -1.0f}, std::pair{1.0f, -1.0f}}) {
    const std::uint32_t p = at(x, y);
    // Alpha 128 of 255 leaves 128 of the red and 127 of the blue background; the 3 allows for
    // rounding in the blend. Both alphas in the block are 128, so depth plays no part, and the
    // shadowed colour is green, so a wrongly shadowed vertex would lower the red.
    EXPECT_NEAR(red(p), 128, 3) << x << " " << y;
    EXPECT_NEAR(blue(p), 127, 3) << x << " " << y;
  }
  // The dry tile (top right) and the world beyond the grid keep the background.
  for (const auto& [x, y] : {std::pair{1.0f, 1.0f}, std::pair{3.0f, 0.0f}}) {
    // Compared exactly, because a pixel that was never blended keeps the clear colour. The grid
    // ends at x 2, so (3, 0) lies outside it but still in view.
    EXPECT_EQ(red(at(x, y)), 0) << x << " " << y;
    EXPECT_EQ(blue(at(x, y)), 255) << x << " " << y;
  }
}

}  // namespace water_gl_test
