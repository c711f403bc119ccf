/*
 * Draws textured grids that follow the landscape around a given position. CreateShadowDisplayList
 * writes a grid's texture coordinates and indices once and records the material's vertex format in
 * ShadowFVFFormat; RenderMechShadow then rewrites only the positions in the locked vertex buffer
 * and draws the list. Both number the vertices row by row, cells + 1 to a row, so the cell count
 * passed for drawing should be the one the grid was built with. After FreeShadowTextures both list
 * pointers are null, and drawing with them returns early.
 */
#include "Fenwold/lights/Shadow.h"

#include "D3DCore8/D3DCore.h"
#include "D3DCore8/DisplayList.h"
#include "GameManagement/TreeInterface.h"
#include "MatCore8/MatCore.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <cmath>
#include <cstdio>
#include <cstring>

DisplayList* PlaneShadowList = nullptr;
DisplayList* MechShadowList = nullptr;
FVFFormat ShadowFVFFormat;

namespace {

constexpr float kShadowPi = 3.14159265358979f;
constexpr float kShadowTwoPi = 2.0f * kShadowPi;
constexpr float kLift = 3.5f;  // off the ground along its normal, so the grid does not fight it
constexpr const char* kShadowMaterial = "data\\models\\shadow\\shadow.mtl";

// The grid's one vertex list, or null when the list has none.
VertexList* gridVertices(DisplayList* list) {
  if (list == nullptr || list->First == nullptr) return nullptr;
  return list->First->FirstList;
}

// The level landscape's ground height under (point.x, point.y) and, when asked, its normal;
// -1.0 without a landscape. Where the landscape has no answer the normal stays straight up.
float groundHeight(const Vector3* point, Vector3* normal) {
  if (normal) *normal = Vector3(0.0f, 0.0f, 1.0f);
  CTreeInterface* tree = getProjData()->getTree();
  if (tree == nullptr) return -1.0f;
  return tree->getGroundHeight(point, 0, normal);
}

std::uint32_t gridVertexCount(std::int32_t cells) {
  // Neighbouring cells share their edges: 4 cells a side need 5 x 5 = 25 vertices.
  const std::uint32_t side = static_cast<std::uint32_t>(cells) + 1;
  return side * side;
}

}  // namespace

float ShadowWrapAngle(float angle) {
  // fmod keeps the sign of the angle and stays within one turn of zero, so a single correction
  // below is enough. For example 1.5 pi becomes -0.5 pi, and -pi becomes pi.
  float a = std::fmod(angle, kShadowTwoPi);
  if (a > kShadowPi) a -= kShadowTwoPi;
  if (a <= -kShadowPi) a += kShadowTwoPi;
  return a;
}

float ShadowRollAngle(float angleX) {
  const float a = ShadowWrapAngle(angleX);
  // These are 67.5, 90 and 112.5 degrees. An angle between the outer two snaps to the limit on its
  // own side of the right angle: 80 gives 67.5, while 90 and 100 give 112.5. Negative angles
  // mirror this.
  const float lowQ = 3.0f * kShadowPi / 8.0f, right = kShadowPi / 2.0f, highQ = 5.0f * kShadowPi / 8.0f;
  if (a > lowQ && a < right) return lowQ;
  if (a >= right && a < highQ) return highQ;
  if (a < -lowQ && a > -right) return -lowQ;
  if (a <= -right && a > -highQ) return -highQ;
  return a;
}

DisplayList* CreateShadowDisplayList(const char* textureName, std::int32_t cells, float size) {
  (void)size;
  TextureNames names;
  names.TotalNames = 1;
  std::snprintf(names.Name[0], MAXTEXTURENAME, "%s", textureName);
  MultiBlock block;
  const bool loaded = MatCore.LoadMultiMaterial(kShadowMaterial, names, &block);
  ASSERT(loaded);
  // One format is shared by both grids and the latest build sets it, which is why RenderMechShadow
  // compares its size with the grid's own before writing.
  ShadowFVFFormat = block.MainFVF;

  DisplayList* list = D3DCore.CreateDisplayList();
  ASSERT(cells >= 1);
  if (list != nullptr && cells >= 1 && cells <= 254) {  // beyond 254 the grid outgrows 16-bit indices
    const std::uint32_t n = static_cast<std::uint32_t>(cells);
    AddTrisConfig config;
    config.Vertices = gridVertexCount(cells);
    // Two triangles of three indices per cell: 4 cells a side give 96.
    config.Indices = 6 * n * n;
    config.ListType = D3DPT_TRIANGLELIST;
    void* vertices = nullptr;
    std::uint16_t* indices = nullptr;
    VertexList* v = D3DCore.AddTris(list, block, config, &vertices, &indices, nullptr);
    ASSERT(ShadowFVFFormat.TexSets == 1);
    if (v != nullptr) {
      auto* bytes = static_cast<std::uint8_t*>(vertices);
      if (ShadowFVFFormat.TexSets >= 1) {
        for (std::uint32_t r = 0; r <= n; ++r)
          for (std::uint32_t c = 0; c <= n; ++c) {
            const float uv[2] = {static_cast<float>(c) / static_cast<float>(n),
                                 static_cast<float>(r) / static_cast<float>(n)};
            // The material decides the vertex layout, so the address is computed from the format's
            // size and offset rather than from a struct. With 4 cells, row 1 and column 2 is
            // vertex 7 and gets (0.5, 0.25).
            std::memcpy(bytes + (r * (n + 1) + c) * ShadowFVFFormat.Size + ShadowFVFFormat.TexOffset[0], uv,
                        sizeof uv);
          }
      }
      std::uint16_t* out = indices;
      for (std::uint32_t r = 0; r < n; ++r)
        for (std::uint32_t c = 0; c < n; ++c) {
          // a is the cell's corner in this row and b the one below it in the next. With 4 cells
          // the first cell has a = 0 and b = 5, giving triangles 0, 1, 5 and 1, 6, 5, both wound
          // the same way.
          const auto a = static_cast<std::uint16_t>(r * (n + 1) + c);
          const auto b = static_cast<std::uint16_t>(a + n + 1);
          const std::uint16_t tris[6] = {a, static_cast<std::uint16_t>(a + 1), b,
                                         static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(b + 1), b};
          std::memcpy(out, tris, sizeof tris);
          out += 6;
        }
      D3DCore.EndAddTris();
    }
  }
  // The display list took its own references to the material.
  if (loaded) block.Release();
  return list;
}

void LoadShadowTextures() {
  PlaneShadowList = CreateShadowDisplayList("data\\models\\shadow\\plane shadow.tga", 4, 100.0f);
  MechShadowList = CreateShadowDisplayList("data\\models\\shadow\\MechShad.tga", 4, 40.0f);
}

void FreeShadowTextures() {
  if (PlaneShadowList) D3DCore.DeleteDisplayList(PlaneShadowList);
  if (MechShadowList) D3DCore.DeleteDisplayList(MechShadowList);
  PlaneShadowList = nullptr;
  MechShadowList = nullptr;
}

void RenderMechShadow(DisplayList* list, const Vector3& position, float angleZ, float angleY, float angleX,
                      std::int32_t cells, float halfSize) {
  // The ground height at the centre is the zero level for the vertex heights, and the world
  // transform adds it back at the end.
  const float h0 = groundHeight(&position, nullptr);
  VertexList* v = gridVertices(list);
  if (v == nullptr) return;
  // A grid finer than the one built would be written past the end of its buffer.
  const bool fits = cells >= 1 && cells <= 254 && gridVertexCount(cells) <= v->Vertices;
  ASSERT_TEXT(fits, "(Cells + 1) * (Cells + 1) <= Vertices");
  ASSERT(ShadowFVFFormat.Size == v->FVFSize);
  // All checks come before the lock, so no early return leaves the buffer locked. A differing
  // vertex size would put each position at the wrong stride.
  if (!fits || ShadowFVFFormat.Size != v->FVFSize || ShadowFVFFormat.Size == 0) return;
  void* data = nullptr;
  if (!v->LockVB(&data, 0, 0, 0)) return;

  Matrix3x3 rx, ry, rz;
  rx.setRotationX(ShadowRollAngle(angleX));
  ry.setRotationY(ShadowWrapAngle(angleY));
  rz.setRotationZ(-angleZ);
  const Matrix3x3 turn = rx.multiply(ry).multiply(rz);

  const auto n = static_cast<std::uint32_t>(cells);
  const float s = halfSize;
  auto* bytes = static_cast<std::uint8_t*>(data);
  for (std::uint32_t r = 0; r <= n; ++r)
    for (std::uint32_t c = 0; c <= n; ++c) {
      // Columns run from -s to s and rows from s down to -s. With 4 cells and a half size of 40,
      // the columns lie at -40, -20, 0, 20 and 40.
      const Vector3 local(2.0f * static_cast<float>(c) * s / static_cast<float>(n) - s,
                          s - 2.0f * static_cast<float>(r) * s / static_cast<float>(n), 0.0f);
      const Vector3 d = local.multiplyByMatrix(turn);
      // Only x and y of the turned vertex are used. Tilting therefore narrows the shadow's
      // outline, while the height comes from the landscape alone.
      const Vector3 under(position.x + d.x, position.y + d.y, 0.0f);
      Vector3 normal;
      const float h = groundHeight(&under, &normal);
      // On level ground at 12 with the centre at 10, z is 2 + 3.5 = 5.5. Without a landscape both
      // heights are -1, so the grid lies flat 3.5 above that level.
      const float xyz[3] = {d.x + kLift * normal.x, d.y + kLift * normal.y, (h - h0) + kLift * normal.z};
      std::memcpy(bytes + (r * (n + 1) + c) * ShadowFVFFormat.Size + ShadowFVFFormat.XYZOffset, xyz, sizeof xyz);
    }
  const bool unlocked = v->UnlockVB();
  ASSERT(unlocked);
  // The vertices were written relative to position and h0, so the transform has to carry exactly
  // those values.
  D3DCore.SetWorldTransform(0.0f, 0.0f, position.x, position.y, h0, 1.0f);
  D3DCore.DrawDisplayList(list, 0);
}
