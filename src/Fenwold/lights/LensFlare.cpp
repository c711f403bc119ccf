/*
 * Loads, draws and releases the sun's sprites, which share one state: a material handle per
 * sprite, a dynamic vertex buffer and the sun's visibility. Loading fills the handles and the
 * buffer, and drawing does nothing until that has happened. For a frame the sun is projected to
 * the screen, and the sprites are placed along the line from there through the centre. Sprite 0
 * belongs to the sun glare and the others to the lens flare, so the two level switches choose
 * which part of the row is drawn.
 */
#include "Fenwold/lights/LensFlare.h"

#include "D3DCore8/D3DCore.h"
#include "FEGameLink/FEGameLink.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/SceneCore.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/Strings.h"

#include <cstdio>

const float LENS_FLARE_FACTORS[LENS_FLARE_SPRITES] = {1.0f, 0.8f, 0.5f, 0.35f, 0.1f, -0.2f, -0.35f, -0.5f, -0.75f, -1.0f};

namespace {

LensFlareState g_flare;

struct FlareVertex {
  float x, y, z, rhw;
  float u, v;
};
static_assert(sizeof(FlareVertex) == 24, "XYZRHW + TEX1");

// The sun a long way out along the to-sun direction: far enough to stand for infinity.
constexpr float SUN_DISTANCE = 10000000.0f;
// Half a sprite's side as a share of the screen width: 100 pixels on a screen 1024 wide.
constexpr float HALF_SIZE_PER_WIDTH = 0.09765625f;
// The glare sprite covers much more of the screen than the ring of reflections.
constexpr float GLARE_SPRITE_SCALE = 10.0f;

// Draws one square as two triangles around a screen point. A sprite without a material, or a
// buffer that cannot be locked, is skipped without an error.
void drawSprite(std::uint32_t sprite, float cx, float cy, float half, DynamicVB* buffer) {
  StateBlock* SB = g_flare.materials[sprite] == NO_STATEBLOCK_HANDLE ? nullptr : GetSB(g_flare.materials[sprite]);
  if (!SB) return;
  auto* v = static_cast<FlareVertex*>(buffer->Lock(6));
  if (!v) return;
  const float x0 = cx - half, y0 = cy - half, x1 = cx + half, y1 = cy + half;
  // The positions are already in screen pixels, so no matrix is applied to them.
  const FlareVertex tl{x0, y0, 0.01f, 100.0f, 0.0f, 0.0f}, tr{x1, y0, 0.01f, 100.0f, 1.0f, 0.0f};
  const FlareVertex bl{x0, y1, 0.01f, 100.0f, 0.0f, 1.0f}, br{x1, y1, 0.01f, 100.0f, 1.0f, 1.0f};
  v[0] = tl, v[1] = tr, v[2] = bl;
  v[3] = tr, v[4] = br, v[5] = bl;
  buffer->Unlock();
  D3DCore.ApplyStateBlock(SB, 0, LENS_FLARE_FVF);
  buffer->DrawTriList(6);
}

}  // namespace

LensFlareState::LensFlareState() {
  for (std::uint32_t& m : materials) m = NO_STATEBLOCK_HANDLE;
}

LensFlareState& lensFlareState() { return g_flare; }
void resetLensFlare() { g_flare = LensFlareState(); }

void LoadLensFlare() {
  // A load over a level whose sprites are still held must not lose them.
  ReleaseLensFlare();
  const char* level = getProjData()->getCurrentLevelPath();
  char material[512];
  std::snprintf(material, sizeof material, "%sextras\\lens.mtl", level);
  for (std::uint32_t i = 1; i <= LENS_FLARE_SPRITES; ++i) {
    TextureNames names;
    names.TotalNames = 1;
    // A level path too long for the name gives no texture rather than another file's.
    const int length = std::snprintf(names.Name[0], sizeof names.Name[0], "%sextras\\lens%u.tga", level, i);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof names.Name[0]) names.Name[0][0] = 0;
    std::uint32_t handle = NO_STATEBLOCK_HANDLE;
    const bool OK = MatCore.LoadMaterial(material, names, &handle);
    ASSERT(OK);
    ASSERT_TEXT(handle != 0xffffffff, "i != 0xffffffff");
    const StateBlock* SB = handle == NO_STATEBLOCK_HANDLE ? nullptr : GetSB(handle);
    const GMaterial* gm = SB ? SB->GMaterial : nullptr;
    ASSERT_TEXT(gm && gm->FVFFormat.D3DFlags == (D3DFVF_XYZRHW | D3DFVF_TEX1),
                "FVFFormat->D3DFlags == (D3DFVF_XYZRHW | D3DFVF_TEX1)");
    g_flare.materials[i - 1] = handle;
  }
  // The state starts with index -1, which both drawing functions take as no buffer.
  g_flare.vertexBuffer = D3DCore.GetDynamicVB(LENS_FLARE_FVF);
}

void ReleaseLensFlare() {
  // Clearing each handle after its release makes a second call harmless; LoadLensFlare relies on
  // this when nothing is held.
  for (std::uint32_t& m : g_flare.materials) {
    if (m != NO_STATEBLOCK_HANDLE) D3DCore.StateBlocks.Release(m);
    m = NO_STATEBLOCK_HANDLE;
  }
}

void WarmUpLensFlare() {
  const CFEGameLink& link = feLink();
  if (!link.levelLensFlare && !link.levelSunGlare) return;
  DynamicVB* buffer = g_flare.vertexBuffer < 0 ? nullptr : D3DCore.DynamicVBFor(g_flare.vertexBuffer);
  if (!buffer) return;
  const float width = static_cast<float>(D3DCore.GetScreenWidth());
  const float height = static_cast<float>(D3DCore.GetScreenHeight());
  // A half size of 1 makes each square two pixels wide. The sun's visibility is not asked here,
  // unlike in DrawLensFlare.
  for (std::uint32_t i = 0; i < LENS_FLARE_SPRITES; ++i) drawSprite(i, width / 2.0f, height / 2.0f, 1.0f, buffer);
}

void DrawLensFlare() {
  const CFEGameLink& link = feLink();
  if (!link.levelLensFlare && !link.levelSunGlare) return;
  if (!g_flare.sunVisible) return;
  CWorldMgr* world = getProjData()->peekWorldMgr();
  DynamicVB* buffer = g_flare.vertexBuffer < 0 ? nullptr : D3DCore.DynamicVBFor(g_flare.vertexBuffer);
  if (!world || !buffer) return;

  const float width = static_cast<float>(D3DCore.GetScreenWidth());
  const float height = static_cast<float>(D3DCore.GetScreenHeight());
  const float cx = width / 2.0f, cy = height / 2.0f;
  const float half = width * HALF_SIZE_PER_WIDTH;

  const Vector3 toSun = sunToward(*world);
  const Vector3 P = toSun * SUN_DISTANCE;
  const Matrix4x4& V = Scene.cameraMatrix;
  // Depth of the sun point along the view: behind the camera there is no flare.
  if (P.x * V(0, 0) + P.y * V(1, 0) + P.z * V(2, 0) + V(3, 0) < 0.0f) return;
  Vector3 q;
  WorldToScreen(P, &q);
  const float dx = q.x - cx, dy = q.y - cy;

  // Both switches on give sprites 0 to 9, the glare alone only 0, and the flare alone 1 to 9. Both
  // off has returned above, so the range is not empty.
  const std::uint32_t first = link.levelSunGlare ? 0 : 1;
  const std::uint32_t last = link.levelLensFlare ? LENS_FLARE_SPRITES - 1 : 0;
  for (std::uint32_t i = first; i <= last; ++i) {
    const float size = i == 0 ? half * GLARE_SPRITE_SCALE : half;
    // The factor scales the step from the centre to the sun. With the sun 200 pixels to the right,
    // 0.5 lands 100 to the right and -0.5 lands 100 to the left.
    drawSprite(i, cx + dx * LENS_FLARE_FACTORS[i], cy + dy * LENS_FLARE_FACTORS[i], size, buffer);
  }
}
