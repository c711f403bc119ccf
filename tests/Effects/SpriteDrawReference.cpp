/*
 * Turns live sprite particles into camera-aligned quads in world space and submits them as
 * triangle lists. For each particle that passes the alive test, a TSpriteData record is filled
 * with its blended position, squared camera distance, packed colour, capped size, angle and sheet
 * coordinates. The records are optionally sorted as a whole, then expanded in batches that fit the
 * dynamic vertex buffer. The view and projection matrices and the scene camera are read from
 * globals, so they must be set before drawing.
 */
#include "SpriteDrawReference.h"

#include "D3DCore8/D3DCore.h"
#include "Effects/ParticleKindRead.h"
#include "Effects/ParticleSystem.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/SceneCore.h"
#include "utility/Assert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Multiplies row vectors, world point first with an implied w of 1, so translation sits in row 3
// of the view matrix.
void project(const Vector3& world, float out[4]) {
  const Matrix4x4& V = D3DCore.ViewMatrix;
  const Matrix4x4& P = D3DCore.ProjectionMatrix;
  float c[4];
  for (int k = 0; k < 4; ++k) c[k] = world.x * V(0, k) + world.y * V(1, k) + world.z * V(2, k) + V(3, k);
  for (int k = 0; k < 4; ++k) out[k] = c[0] * P(0, k) + c[1] * P(1, k) + c[2] * P(2, k) + c[3] * P(3, k);
}

// After the divide by w, x of -1..1 maps to 0..width, while y is flipped so that +1 lands on row
// 0.
void screenPosition(const Vector3& world, float out[4]) {
  float clip[4];
  project(world, clip);
  const float width = static_cast<float>(GetScreenWidth());
  const float height = static_cast<float>(GetScreenHeight());
  out[0] = (clip[0] / clip[3] + 1.0f) * width / 2.0f;
  out[1] = height / 2.0f - (clip[1] / clip[3]) * height / 2.0f;
  out[2] = clip[2] / clip[3];
  out[3] = clip[3];
}

// Cells run left to right, then down. On a 3 by 2 sheet, cell 4 is column 1, row 1, giving u
// 1/3..2/3 and v 1/2..1.
std::array<float, 4> cellCoordinatesOf(const SpriteParticlesData& d, std::int32_t cell) {
  const float columns = static_cast<float>(d.x_frames);
  const float rows = static_cast<float>(d.y_frames);
  const float column = static_cast<float>(cell % d.x_frames);
  const float row = static_cast<float>(cell / d.x_frames);
  return {column / columns, (column + 1.0f) / columns, row / rows, (row + 1.0f) / rows};
}

TSpriteData record(SpriteParticles& kind, std::int32_t i, float t) {
  const auto& d = *static_cast<const SpriteParticlesData*>(kind.data);
  CEffect& effect = *kind.system;
  Vector3 offset;
  Matrix3x3 offsetOrientation;
  effect.GetOffset(&offset, &offsetOrientation);
  const std::int32_t age = kind.ages[i];
  // t = 1 gives the current position and t = 0 the previous one.
  const Vector3 p = kind.positions[i] * t + kind.previousPositions[i] * (1.0f - t);
  TSpriteData r;
  r.used = 1;
  r.worldPosition = offsetOrientation.transformRowVector(p) + offset;
  const Vector3 W = r.worldPosition;
  const Vector3 toCamera = W - Scene.cameraPosition;
  // Left squared, which orders sprites just as the true distance would.
  r.distance = toCamera.dot(toCamera);
  float size = d.sizeKeys->GetValue(age) + kind.GetSizeVariation(i);
  const Vector3 colour = d.colourKeys->GetValue(age);
  const std::int32_t cell = SpriteSheetCell(d, age);
  // With fade_frames, alpha is the fraction of the current cell already played: 6 cells, age 15 of
  // 60 gives 1.5, less cell 1 is 0.5, so 127.5. The effect's fade factor enters only the keyed
  // branch.
  const float alpha = d.fade_frames ? 255.0f * (static_cast<float>(d.cells) * static_cast<float>(age) /
                                                    static_cast<float>(d.lifespan) -
                                                static_cast<float>(cell))
                                    : d.alphaKeys->GetValue(age) * effect.GetFadeFactor();
  r.colour = TruncatedLowByte(alpha) << 24 | TruncatedLowByte(colour.x) << 16 | TruncatedLowByte(colour.y) << 8 |
             TruncatedLowByte(colour.z);

  const Vector3 Q = effect.GetOrientation()->transformRowVector(offset) + W;
  const Matrix4x4& V = D3DCore.ViewMatrix;
  const Matrix4x4& P = D3DCore.ProjectionMatrix;
  const float z = Q.x * V(0, 2) + Q.y * V(1, 2) + Q.z * V(2, 2) + V(3, 2);
  const float X = size * P(0, 0) + z * P(2, 0) + P(3, 0);
  const float w = size * P(0, 3) + z * P(2, 3) + P(3, 3);
  // Half of |X / w| is the sprite's size as a fraction of the screen width. With size 10, f 0.25
  // and sizecap 0.1, the size becomes 4.
  const float f = std::fabs(0.5f * X / w);
  if (d.sizecap < f) size = size * d.sizecap / f;
  r.size = size;

  if (d.orient_to_travel) {
    float here[4], ahead[4];
    screenPosition(W, here);
    screenPosition(kind.positions[i] + kind.velocities[i], ahead);
    const float dx = ahead[0] - here[0];
    const float dy = ahead[1] - here[1];
    // Equal steps of +10 in x and y give -pi/4 + pi = 3pi/4.
    r.angle = dx == 0.0f || dy == 0.0f ? 0.0f : std::atan2(-dx, dy) + 3.14159265358979f;
  } else {
    const float keyed = d.angleKeys->GetValue(age);
    r.angle = keyed + t * kind.GetSpin(i) + (1.0f - t) * kind.GetPreviousSpin(i);
    // The test compares reported expressions too, so this text is part of the expected output.
    ASSERT_TEXT(!std::isnan(keyed) && !std::isnan(r.angle), "!_isnan(m_pSpriteData[m_nextSprite].angle)");
  }
  const std::array<float, 4> uv = cellCoordinatesOf(d, cell);
  r.uL = uv[0];
  r.uR = uv[1];
  r.vT = uv[2];
  r.vB = uv[3];
  return r;
}

}  // namespace

void DrawSpritesTheReferenceWay(SpriteParticles& kind, float t) {
  const auto& d = *static_cast<const SpriteParticlesData*>(kind.data);
  std::vector<TSpriteData> records;
  // Blending needs both end positions, so a particle must be alive in both updates.
  for (std::int32_t i = 0; i < kind.GetCount(); ++i)
    if (kind.states[i] == ParticleState::ALIVE && kind.previousStates[i] == ParticleState::ALIVE)
      records.push_back(record(kind, i, t));
  if (records.empty()) return;
  // The last argument is an inclusive index; the empty return above keeps it from being -1.
  if (d.sort_particles) SortSprites(records.data(), 0, static_cast<std::int32_t>(records.size()) - 1);
  StateBlock* SB = d.material == NO_STATEBLOCK_HANDLE ? nullptr : GetSB(d.material);
  DynamicVB* buffer = D3DCore.DynamicVBFor(d.vertexBuffer);
  if (!SB || !buffer) return;

  const Matrix4x4& camera = Scene.cameraMatrix;
  const Vector3 L(camera(0, 1), camera(1, 1), camera(2, 1));
  const Vector3 U0(camera(0, 2), camera(1, 2), camera(2, 2));
  // Whole sprites per lock: 126 vertices make 42 triangles, hence 7 sprites. Zero must return
  // below, or the batch loop would never advance.
  const std::int64_t perLock = static_cast<std::int64_t>(buffer->MaxVertices / 3) / 6;
  if (perLock <= 0) return;
  D3DCore.SetWorldMatrix(Matrix4x4());
  D3DCore.ApplyStateBlock(SB, 0, 0);
  if (D3DCore.CurrentVertexShader != SPRITE_FVF && DXInterface.ID3DDevice) {
    DXInterface.ID3DDevice->SetVertexShader(SPRITE_FVF);
    D3DCore.NoteVertexShader(SPRITE_FVF);
  }
  std::size_t next = 0;
  while (next < records.size()) {
    // 40 sprites at 7 per lock make five full batches and one of 5.
    const auto batch = static_cast<std::uint32_t>(std::min<std::int64_t>(records.size() - next, perLock));
    auto* v = static_cast<SpriteVertex*>(buffer->Lock(6 * batch));
    if (!v) return;
    for (std::uint32_t k = 0; k < batch; ++k, ++next) {
      const TSpriteData& r = records[next];
      const float cs = std::cos(r.angle);
      const float sn = std::sin(r.angle);
      // Turns the two camera axes by the sprite's angle: at 0 they stay U0 and L, at a quarter
      // turn U is -L and V is U0.
      const Vector3 U = L * -sn + U0 * cs;
      const Vector3 V = L * cs + U0 * sn;
      const float h = r.size * 0.5f;
      const Vector3 P0 = r.worldPosition - V * h - U * h;
      const Vector3 P1 = r.worldPosition + V * h - U * h;
      const Vector3 P2 = r.worldPosition - V * h + U * h;
      const Vector3 P3 = r.worldPosition + V * h + U * h;
      // Two triangles share the P1-P2 edge, whose corners are repeated because the list has no
      // indices.
      const SpriteVertex quad[6] = {
          {P0.x, P0.y, P0.z, r.colour, r.uR, r.vB}, {P1.x, P1.y, P1.z, r.colour, r.uL, r.vB},
          {P2.x, P2.y, P2.z, r.colour, r.uR, r.vT}, {P3.x, P3.y, P3.z, r.colour, r.uL, r.vT},
          {P2.x, P2.y, P2.z, r.colour, r.uR, r.vT}, {P1.x, P1.y, P1.z, r.colour, r.uL, r.vB},
      };
      std::memcpy(v + 6 * k, quad, sizeof(quad));
    }
    // The batch's vertices are complete before the unlock, and the draw follows it; the next pass
    // locks again.
    buffer->Unlock();
    buffer->DrawTriList(static_cast<std::int32_t>(6 * batch));
  }
}
