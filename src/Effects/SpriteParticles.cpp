#include "Effects/SpriteParticles.h"

#include "D3DCore8/D3DCore.h"
#include "Effects/ParticleComponents.h"
#include "Effects/ParticleKindRead.h"
#include "Effects/ParticleSystem.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/SceneCore.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr const char* DEFAULT_SPRITE_MATERIAL = "Particles\\PartLinearAdd.mtl";
constexpr std::int32_t SPRITE_PASSES[3] = {0, 1, 2};

// "material" with its texture replaced by "texture"; none without a texture or on failure.
std::uint32_t loadSpriteMaterial(const CBlock* block) {
  char material[MAX_PARAMETER_VALUE_LENGTH + 1];
  std::strcpy(material, DEFAULT_SPRITE_MATERIAL);
  block->parseString("material", material, sizeof(material));
  TextureNames names;
  if (!block->parseString("texture", names.Name[0], sizeof(names.Name[0]))) {
    ASSERT(0);
    return NO_STATEBLOCK_HANDLE;
  }
  names.TotalNames = 1;
  std::uint32_t handle = NO_STATEBLOCK_HANDLE;
  const bool res = MatCore.LoadMaterial(material, names, &handle) && handle != NO_STATEBLOCK_HANDLE;
  ASSERT(res);
  return res ? handle : NO_STATEBLOCK_HANDLE;
}

bool readFlag(const CBlock* block, const char* key) {
  std::int32_t value = 0;
  block->parseInt(key, &value);
  return value != 0;
}

// A point through the view and projection matrices: (X, Y, Z, w).
void project(const Vector3& world, float out[4]) {
  const Matrix4x4& V = D3DCore.ViewMatrix;
  const Matrix4x4& P = D3DCore.ProjectionMatrix;
  float c[4];
  for (int k = 0; k < 4; ++k) c[k] = world.x * V(0, k) + world.y * V(1, k) + world.z * V(2, k) + V(3, k);
  for (int k = 0; k < 4; ++k) out[k] = c[0] * P(0, k) + c[1] * P(1, k) + c[2] * P(2, k) + c[3] * P(3, k);
}

// Pixels x, y, then Z / w and w, on the current render target.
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

// uL, uR, vT, vB of a cell of the sheet.
std::array<float, 4> cellCoordinatesOf(const SpriteParticlesData& d, std::int32_t cell) {
  const float columns = static_cast<float>(d.x_frames);
  const float rows = static_cast<float>(d.y_frames);
  const float column = static_cast<float>(cell % d.x_frames);
  const float row = static_cast<float>(cell / d.x_frames);
  return {column / columns, (column + 1.0f) / columns, row / rows, (row + 1.0f) / rows};
}

}  // namespace

std::int32_t SpriteSheetCell(const SpriteParticlesData& d, std::int32_t age) {
  const std::int32_t n = d.cells;
  const float cellPosition = static_cast<float>(age) / static_cast<float>(d.lifespan) *
                             static_cast<float>(d.anim_count) * static_cast<float>(n);
  return TruncateToInt(cellPosition) % n;
}

SpriteParticlesData::~SpriteParticlesData() {
  delete colourKeys;
  delete alphaKeys;
  delete sizeKeys;
  delete angleKeys;
  if (material != NO_STATEBLOCK_HANDLE) D3DCore.StateBlocks.Release(material);
}

bool LoadSpriteParticles(const CBlock* block, ParticleData** data) {
  if (!*data) *data = new SpriteParticlesData;
  auto* d = static_cast<SpriteParticlesData*>(*data);
  if (!LoadParticleData(block, d)) return false;
  if (!ReadParticleRenderType(block, SPRITE_PASSES, &d->renderPass)) return false;
  const std::int32_t lifespan = d->lifespan;
  d->colourKeys = ReadVectorTrack(block, "colourkeys", "colour", lifespan, Vector3(255.0f, 255.0f, 255.0f));
  d->alphaKeys = ReadScalarTrack(block, "alphakeys", "alpha", lifespan, 255.0f);
  d->sizeKeys = ReadScalarTrack(block, "sizekeys", "size", lifespan, 100.0f);
  d->angleKeys = ReadScalarTrack(block, "anglekeys", "angle", lifespan, 0.0f, KeyValueForm::Degrees);
  d->colourByAge.build(d->colourKeys);
  d->alphaByAge.build(d->alphaKeys);
  d->sizeByAge.build(d->sizeKeys);
  d->angleByAge.build(d->angleKeys);
  block->parseInt("x_frames", &d->x_frames);
  block->parseInt("y_frames", &d->y_frames);
  // A sheet of no columns or rows would divide by zero when picking a cell: one cell then.
  if (d->x_frames <= 0) d->x_frames = 1;
  if (d->y_frames <= 0) d->y_frames = 1;
  // Held within the integer range; a real sheet is far smaller.
  d->cells = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{d->x_frames} * d->y_frames, INT32_MAX));
  d->cellCoordinates.clear();
  if (d->cells <= SpriteParticlesData::MAX_LISTED_CELLS)
    for (std::int32_t cell = 0; cell < d->cells; ++cell) d->cellCoordinates.push_back(cellCoordinatesOf(*d, cell));
  block->parseInt("anim_count", &d->anim_count);
  d->cellByAge.clear();
  const std::int32_t listedAges = lifespan < 0 ? 0 : std::min(lifespan, KeyFramesByAge<float>::MAX_AGES - 1) + 1;
  for (std::int32_t age = 0; age < listedAges; ++age) d->cellByAge.push_back(SpriteSheetCell(*d, age));
  if (block->parseFloat("rotation", &d->rotation)) d->rotation *= PARTICLE_DEGREES_TO_RADIANS;
  block->parseFloat("size_variation", &d->size_variation);
  float percent = 100.0f;
  block->parseFloat("rotation_dampening", &percent);
  d->rotation_dampening = percent * 0.01f;
  percent = 20.0f;
  block->parseFloat("sizecap", &percent);
  d->sizecap = percent * 0.01f;
  d->orient_to_travel = readFlag(block, "orient_to_travel");
  d->sort_particles = readFlag(block, "sort_particles");
  d->fade_frames = readFlag(block, "fade_frames");
  d->fixedRadius = block->parseFloat("collisionradius", &d->collisionradius);
  d->material = loadSpriteMaterial(block);
  d->vertexBuffer = D3DCore.GetDynamicVB(SPRITE_FVF);
  return true;
}

Particles* CreateSpriteParticles(ParticleSystem* system, ParticleData* data, void*) {
  return new SpriteParticles(system, static_cast<SpriteParticlesData*>(data));
}

SpriteParticles::SpriteParticles(ParticleSystem* system, SpriteParticlesData* data)
    : Particles(system, data),
      spriteData(data),
      m_pSpriteData(new TSpriteData[data->count]),
      spinRate(new float[data->count]),
      sizeVariation(new float[data->count]),
      spin(new float[data->count]),
      previousSpin(new float[data->count]) {
  for (std::int32_t i = 0; i < count; ++i) {
    spin[i] = previousSpin[i] = 0.0f;
    OnRespawn(i);
  }
}

SpriteParticles::~SpriteParticles() {
  delete[] m_pSpriteData;
  delete[] spinRate;
  delete[] sizeVariation;
  delete[] spin;
  delete[] previousSpin;
}

void SpriteParticles::Update(const Vector3* position, const Matrix3x3* orientation) {
  Particles::Update(position, orientation);
  for (std::int32_t i = 0; i < count; ++i) {
    previousSpin[i] = spin[i];
    spin[i] += spinRate[i];
  }
}

float SpriteParticles::GetCollisionRadius(std::int32_t i) {
  if (spriteData->fixedRadius) return spriteData->collisionradius;
  return (spriteData->sizeKeys->GetValue(ages[i]) + sizeVariation[i]) * 0.5f;
}

void SpriteParticles::OnBounce(std::int32_t i) { spinRate[i] *= spriteData->rotation_dampening; }

void SpriteParticles::OnRespawn(std::int32_t i) {
  spinRate[i] = ParticleRandomSpread(spriteData->rotation);
  sizeVariation[i] = ParticleRandomSpread(spriteData->size_variation);
}

void SpriteParticles::Render(std::int32_t pass, float t) {
  if (pass != spriteData->renderPass) return;
  m_nextSprite = 0;
  std::int32_t visible = 0;
  FrameConstants frame;
  system->GetOffset(&frame.offset, &frame.offsetOrientation);
  frame.orientedOffset = system->GetOrientation()->transformRowVector(frame.offset);
  frame.fade = system->GetFadeFactor();
  frame.cameraPosition = Scene.cameraPosition;
  const Matrix4x4& V = D3DCore.ViewMatrix;
  for (int r = 0; r < 4; ++r) frame.viewDepth[r] = V(r, 2);
  const Matrix4x4& P = D3DCore.ProjectionMatrix;
  frame.p00 = P(0, 0);
  frame.p20 = P(2, 0);
  frame.p30 = P(3, 0);
  frame.p03 = P(0, 3);
  frame.p23 = P(2, 3);
  frame.p33 = P(3, 3);
  for (std::int32_t i = 0; i < count; ++i) {
    if (states[i] != ParticleState::ALIVE || previousStates[i] != ParticleState::ALIVE) continue;
    fillRecord(i, t, frame, &m_pSpriteData[m_nextSprite]);
    ++visible;
    ++m_nextSprite;
  }
  draw(visible);
}

void SpriteParticles::fillRecord(std::int32_t i, float t, const FrameConstants& frame, TSpriteData* record) {
  const SpriteParticlesData& d = *spriteData;
  const std::int32_t age = ages[i];
  const Vector3 p = positions[i] * t + previousPositions[i] * (1.0f - t);
  const Vector3 W = frame.offsetOrientation.transformRowVector(p) + frame.offset;
  record->used = 1;
  record->worldPosition = W;
  const Vector3 toCamera = W - frame.cameraPosition;
  record->distance = toCamera.dot(toCamera);

  float size = d.sizeByAge.at(d.sizeKeys, age) + sizeVariation[i];
  const Vector3 colour = d.colourByAge.at(d.colourKeys, age);

  const std::int32_t cell = age >= 0 && age < static_cast<std::int32_t>(d.cellByAge.size())
                                ? d.cellByAge[static_cast<std::size_t>(age)]
                                : SpriteSheetCell(d, age);
  float alpha;
  if (d.fade_frames) {
    alpha = 255.0f * (static_cast<float>(d.cells) * static_cast<float>(age) / static_cast<float>(d.lifespan) -
                      static_cast<float>(cell));
  } else {
    alpha = d.alphaByAge.at(d.alphaKeys, age) * frame.fade;
  }
  record->colour = TruncatedLowByte(alpha) << 24 | TruncatedLowByte(colour.x) << 16 |
                   TruncatedLowByte(colour.y) << 8 | TruncatedLowByte(colour.z);

  // The on-screen size cap, measured at the effect's own depth.
  const Vector3 Q = frame.orientedOffset + W;
  const float z = Q.x * frame.viewDepth[0] + Q.y * frame.viewDepth[1] + Q.z * frame.viewDepth[2] + frame.viewDepth[3];
  const float X = size * frame.p00 + z * frame.p20 + frame.p30;
  const float w = size * frame.p03 + z * frame.p23 + frame.p33;
  size = CapSpriteSize(size, X, w, d.sizecap);
  record->size = size;

  if (d.orient_to_travel) {
    // Only the travel direction reads the screen position: the projection is costly per sprite.
    float here[4], ahead[4];
    screenPosition(W, here);
    screenPosition(positions[i] + velocities[i], ahead);
    const float dx = ahead[0] - here[0];
    const float dy = ahead[1] - here[1];
    record->angle = dx == 0.0f || dy == 0.0f ? 0.0f : std::atan2(-dx, dy) + 3.14159265358979f;
  } else {
    const float keyed = d.angleByAge.at(d.angleKeys, age);
    record->angle = keyed + t * spin[i] + (1.0f - t) * previousSpin[i];
    ASSERT_TEXT(!std::isnan(keyed) && !std::isnan(record->angle), "!_isnan(m_pSpriteData[m_nextSprite].angle)");
  }

  // A cell before the first (from a negative age or play count) is worked out like a large sheet's.
  const std::array<float, 4> uv = cell >= 0 && cell < static_cast<std::int32_t>(d.cellCoordinates.size())
                                      ? d.cellCoordinates[static_cast<std::size_t>(cell)]
                                      : cellCoordinatesOf(d, cell);
  record->uL = uv[0];
  record->uR = uv[1];
  record->vT = uv[2];
  record->vB = uv[3];
}

void SpriteParticles::draw(std::int32_t sprites) {
  if (m_nextSprite == 0 || sprites == 0) return;
  if (spriteData->sort_particles) SortSprites(m_pSpriteData, 0, m_nextSprite - 1);
  StateBlock* SB = spriteData->material == NO_STATEBLOCK_HANDLE ? nullptr : GetSB(spriteData->material);
  DynamicVB* buffer = D3DCore.DynamicVBFor(spriteData->vertexBuffer);
  // Without a material or a buffer there is nothing to draw with.
  if (!SB || !buffer) return;

  const Matrix4x4& camera = Scene.cameraMatrix;
  const Vector3 L(camera(0, 1), camera(1, 1), camera(2, 1));
  const Vector3 U0(camera(0, 2), camera(1, 2), camera(2, 2));

  // One lock may take a third of the buffer: more sprites go out in batches of whole ones.
  const std::int64_t perLock = static_cast<std::int64_t>(buffer->MaxVertices / 3) / 6;
  if (perLock <= 0) return;
  D3DCore.SetWorldMatrix(Matrix4x4());
  D3DCore.ApplyStateBlock(SB, 0, 0);
  if (D3DCore.CurrentVertexShader != SPRITE_FVF && DXInterface.ID3DDevice) {
    DXInterface.ID3DDevice->SetVertexShader(SPRITE_FVF);
    D3DCore.CurrentVertexShader = SPRITE_FVF;
  }
  std::int32_t next = 0;
  std::int64_t left = sprites;
  while (left > 0) {
    const auto batch = static_cast<std::uint32_t>(std::min(left, perLock));
    auto* v = static_cast<SpriteVertex*>(buffer->Lock(6 * batch));
    if (!v) return;
    std::uint32_t written = 0;
    for (; written < batch && next < m_nextSprite; ++next) {
      const TSpriteData& r = m_pSpriteData[next];
      if (!r.used) continue;
      const float cs = std::cos(r.angle);
      const float sn = std::sin(r.angle);
      const Vector3 U = L * -sn + U0 * cs;
      const Vector3 V = L * cs + U0 * sn;
      const float h = r.size * 0.5f;
      const Vector3 P0 = r.worldPosition - V * h - U * h;
      const Vector3 P1 = r.worldPosition + V * h - U * h;
      const Vector3 P2 = r.worldPosition - V * h + U * h;
      const Vector3 P3 = r.worldPosition + V * h + U * h;
      const SpriteVertex quad[6] = {
          {P0.x, P0.y, P0.z, r.colour, r.uR, r.vB}, {P1.x, P1.y, P1.z, r.colour, r.uL, r.vB},
          {P2.x, P2.y, P2.z, r.colour, r.uR, r.vT}, {P3.x, P3.y, P3.z, r.colour, r.uL, r.vT},
          {P2.x, P2.y, P2.z, r.colour, r.uR, r.vT}, {P1.x, P1.y, P1.z, r.colour, r.uL, r.vB},
      };
      std::memcpy(v + 6 * written, quad, sizeof(quad));
      ++written;
    }
    // Records not marked used leave their places unwritten: draw only what was written.
    buffer->Unlock();
    if (written > 0) buffer->DrawTriList(static_cast<std::int32_t>(6 * written));
    left -= batch;
    if (written < batch) break;
  }
}
