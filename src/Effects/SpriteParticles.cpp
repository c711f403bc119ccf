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
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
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

bool spriteParticlesReadFlag(const CBlock* block, const char* key) {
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

// The angle that turns a sprite at `here` along its screen motion towards `ahead`.
float travelAngle(const Vector3& here, const Vector3& ahead) {
  float from[4], to[4];
  screenPosition(here, from);
  screenPosition(ahead, to);
  const float dx = to[0] - from[0];
  const float dy = to[1] - from[1];
  return dx == 0.0f || dy == 0.0f ? 0.0f : std::atan2(-dx, dy) + 3.14159265358979f;
}

// uL, uR, vT, vB of a cell of the sheet.
std::array<float, 4> cellCoordinatesOf(const SpriteParticlesData& d, std::int32_t cell) {
  const float columns = static_cast<float>(d.x_frames);
  const float rows = static_cast<float>(d.y_frames);
  const float column = static_cast<float>(cell % d.x_frames);
  const float row = static_cast<float>(cell / d.x_frames);
  return {column / columns, (column + 1.0f) / columns, row / rows, (row + 1.0f) / rows};
}

// How many ages from 0 the track gives without passing its last key.
template <typename Value>
std::int64_t agesWithinKeys(const KeyFrames<Value>* keys) {
  if (keys->GetNumFrames() <= 0) return 0;
  return std::max<std::int64_t>(0, std::int64_t{keys->GetFrame(keys->GetNumFrames() - 1)} + 1);
}

}  // namespace

std::int32_t SpriteSheetCell(const SpriteParticlesData& d, std::int32_t age) {
  const std::int32_t n = d.cells;
  const float cellPosition = static_cast<float>(age) / static_cast<float>(d.lifespan) *
                             static_cast<float>(d.anim_count) * static_cast<float>(n);
  return TruncateToInt(cellPosition) % n;
}

SpriteAgeRow WorkOutSpriteAgeRow(const SpriteParticlesData& d, std::int32_t age) {
  SpriteAgeRow row;
  row.size = d.sizeKeys->GetValue(age);
  const Vector3 colour = d.colourKeys->GetValue(age);
  row.rgb = TruncatedLowByte(colour.x) << 16 | TruncatedLowByte(colour.y) << 8 | TruncatedLowByte(colour.z);
  const std::int32_t cell = SpriteSheetCell(d, age);
  if (d.fade_frames) {
    row.alpha = 255.0f * (static_cast<float>(d.cells) * static_cast<float>(age) / static_cast<float>(d.lifespan) -
                          static_cast<float>(cell));
  } else {
    row.alpha = d.alphaKeys->GetValue(age);
  }
  if (!d.orient_to_travel) row.angle = d.angleKeys->GetValue(age);
  const std::array<float, 4> uv = cellCoordinatesOf(d, cell);
  row.uL = uv[0];
  row.vT = uv[2];
  row.uR = uv[1];
  row.vB = uv[3];
  return row;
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
  block->parseInt("x_frames", &d->x_frames);
  block->parseInt("y_frames", &d->y_frames);
  // A sheet of no columns or rows would divide by zero when picking a cell: one cell then.
  if (d->x_frames <= 0) d->x_frames = 1;
  if (d->y_frames <= 0) d->y_frames = 1;
  // Held within the integer range; a real sheet is far smaller.
  d->cells = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{d->x_frames} * d->y_frames, INT32_MAX));
  block->parseInt("anim_count", &d->anim_count);
  if (block->parseFloat("rotation", &d->rotation)) d->rotation *= PARTICLE_DEGREES_TO_RADIANS;
  block->parseFloat("size_variation", &d->size_variation);
  float percent = 100.0f;
  block->parseFloat("rotation_dampening", &percent);
  d->rotation_dampening = percent * 0.01f;
  percent = 20.0f;
  block->parseFloat("sizecap", &percent);
  d->sizecap = percent * 0.01f;
  d->orient_to_travel = spriteParticlesReadFlag(block, "orient_to_travel");
  d->sort_particles = spriteParticlesReadFlag(block, "sort_particles");
  d->fade_frames = spriteParticlesReadFlag(block, "fade_frames");
  d->fixedRadius = block->parseFloat("collisionradius", &d->collisionradius);
  d->ageRows.clear();
  // Rows for the ages that every track the drawing reads gives without passing its last key.
  const std::int64_t withinKeys = std::min({agesWithinKeys(d->sizeKeys), agesWithinKeys(d->colourKeys),
                                            d->fade_frames ? INT64_MAX : agesWithinKeys(d->alphaKeys),
                                            d->orient_to_travel ? INT64_MAX : agesWithinKeys(d->angleKeys)});
  const std::int64_t listedAges = std::min<std::int64_t>(withinKeys, SpriteParticlesData::MAX_LISTED_AGES);
  for (std::int32_t age = 0; age < listedAges; ++age) d->ageRows.push_back(WorkOutSpriteAgeRow(*d, age));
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
  m_nextSprite = spriteData->orient_to_travel ? fillRecords<true>(t, frame) : fillRecords<false>(t, frame);
  draw();
}

// A record is written as three runs of four floats, and a row's sheet corners are its last.
static_assert(sizeof(TSpriteData) == 48 && offsetof(TSpriteData, worldPosition) == 4 &&
              offsetof(TSpriteData, distance) == 16 && offsetof(TSpriteData, colour) == 20 &&
              offsetof(TSpriteData, size) == 24 && offsetof(TSpriteData, angle) == 28 &&
              offsetof(TSpriteData, uL) == 32 && offsetof(TSpriteData, vT) == 36 && offsetof(TSpriteData, uR) == 40 &&
              offsetof(TSpriteData, vB) == 44);
static_assert(offsetof(SpriteAgeRow, vT) == offsetof(SpriteAgeRow, uL) + 4 &&
              offsetof(SpriteAgeRow, uR) == offsetof(SpriteAgeRow, uL) + 8 &&
              offsetof(SpriteAgeRow, vB) == offsetof(SpriteAgeRow, uL) + 12);

template <bool ORIENT_TO_TRAVEL>
std::int32_t SpriteParticles::fillRecords(float t, const FrameConstants& constants) {
  const SpriteParticlesData& d = *spriteData;
  const FrameConstants frame = constants;
  // Everything the loop reads, in locals: the records' stores cannot be taken to change them.
  const std::int32_t* const state = states;
  const std::int32_t* const previousState = previousStates;
  const std::int32_t* const age = ages;
  const Vector3* const position = positions;
  const Vector3* const previousPosition = previousPositions;
  const float* const variation = sizeVariation;
  const float* const spinNow = spin;
  const float* const spinBefore = previousSpin;
  const SpriteAgeRow* const rows = d.ageRows.data();
  const auto listedAges = static_cast<std::uint32_t>(d.ageRows.size());
  const float sizecap = d.sizecap;
  // Only the sort reads the distance.
  const bool sorted = d.sort_particles;
  // The fade-frames ramp is the alpha itself; a keyed alpha is scaled by the effect's fade.
  const float alphaScale = d.fade_frames ? 1.0f : frame.fade;
  // The effect's turn as the columns a row vector's x, y and z scale, then its offset.
  const float* const M = frame.offsetOrientation.M;
  const SpriteLanes column0{M[0], M[1], M[2], 0.0f};
  const SpriteLanes column1{M[3], M[4], M[5], 0.0f};
  const SpriteLanes column2{M[6], M[7], M[8], 0.0f};
  const SpriteLanes offset = LoadSpriteVector(frame.offset);
  const SpriteLanes orientedOffset = LoadSpriteVector(frame.orientedOffset);
  const SpriteLanes camera = LoadSpriteVector(frame.cameraPosition);
  const SpriteLanes viewDepth{frame.viewDepth[0], frame.viewDepth[1], frame.viewDepth[2], 0.0f};
  // A record's first four bytes: `used` 1 and its padding.
  const SpriteLanes used{std::bit_cast<float>(std::uint32_t{1}), 0.0f, 0.0f, 0.0f};
  const float u = 1.0f - t;
  TSpriteData* const records = m_pSpriteData;
  const std::int32_t n = count;

  std::int32_t filled = 0;
  // One sprite's record, worked out on its own: turning along the travel, and the sprites
  // whose age has no listed row.
  auto fillOne = [&](std::int32_t i) {
    const std::int32_t a = age[i];
    SpriteAgeRow workedOut;
    const SpriteAgeRow* row = &workedOut;
    if (static_cast<std::uint32_t>(a) < listedAges)
      row = rows + a;
    else
      workedOut = WorkOutSpriteAgeRow(d, a);
    const SpriteLanes p = LoadSpriteVector(position[i]) * t + LoadSpriteVector(previousPosition[i]) * u;
    const SpriteLanes W = column0 * p[0] + column1 * p[1] + column2 * p[2] + offset;
    float distance = 0.0f;
    if (sorted) {
      const SpriteLanes toCamera = W - camera;
      const SpriteLanes squares = toCamera * toCamera;
      distance = squares[0] + squares[1] + squares[2];
    }
    const std::uint32_t colour = TruncatedLowByte(row->alpha * alphaScale) << 24 | row->rgb;

    // The on-screen size cap, measured at the effect's own depth.
    const float size = row->size + variation[i];
    const SpriteLanes depths = (orientedOffset + W) * viewDepth;
    const float z = depths[0] + depths[1] + depths[2] + frame.viewDepth[3];
    const float X = size * frame.p00 + z * frame.p20 + frame.p30;
    const float w = size * frame.p03 + z * frame.p23 + frame.p33;
    const float cappedSize = CapSpriteSize(size, X, w, sizecap);

    float angle;
    if constexpr (ORIENT_TO_TRAVEL) {
      angle = travelAngle(Vector3(W[0], W[1], W[2]), position[i] + velocities[i]);
    } else {
      angle = row->angle + t * spinNow[i] + u * spinBefore[i];
      ASSERT_TEXT(!std::isnan(row->angle) && !std::isnan(angle), "!_isnan(m_pSpriteData[m_nextSprite].angle)");
    }
    // The record as three runs of four: used W | distance colour size angle | uL vT uR vB.
    char* const record = reinterpret_cast<char*>(records + filled++);
    StoreSpriteLanes(record, __builtin_shufflevector(used, W, 0, 4, 5, 6));
    StoreSpriteLanes(record + 16, SpriteLanes{distance, std::bit_cast<float>(colour), cappedSize, angle});
    StoreSpriteLanes(record + 32, LoadSpriteLanes(&row->uL));
  };

  if (ORIENT_TO_TRAVEL || listedAges == 0) {
    for (std::int32_t i = 0; i < n; ++i)
      if (state[i] == ParticleState::ALIVE && previousState[i] == ParticleState::ALIVE) fillOne(i);
  } else {
    // The rest go a block at a time: their inputs gathered into arrays, worked out in loops of
    // plain arithmetic that the compiler takes four sprites at a time (a branch or a call in
    // one of them, and it goes one at a time), then put into records in order. Each value
    // comes from the same operations in the same order as in fillOne.
    constexpr std::int32_t BLOCK = 64;
    std::int32_t index[BLOCK];
    const SpriteAgeRow* rowOf[BLOCK];
    float px[BLOCK], py[BLOCK], pz[BLOCK];  // between the last update's place and this one's
    float sizeOf[BLOCK], alphaOf[BLOCK], keyedAngle[BLOCK], spinOf[BLOCK], spinBeforeOf[BLOCK];
    float Wx[BLOCK], Wy[BLOCK], Wz[BLOCK], distanceOf[BLOCK], XOf[BLOCK], wOf[BLOCK], angleOf[BLOCK], alphaValue[BLOCK];
    float withinCap[BLOCK], colourOf[BLOCK];  // a colour's bits, moved as a float's
    std::int32_t alphaByteOf[BLOCK], angleIsNumber[BLOCK];
    const float m0 = M[0], m1 = M[1], m2 = M[2], m3 = M[3], m4 = M[4], m5 = M[5], m6 = M[6], m7 = M[7], m8 = M[8];
    const Vector3 T = frame.offset;
    const Vector3 O = frame.orientedOffset;
    const Vector3 C = frame.cameraPosition;
    const float vd0 = frame.viewDepth[0], vd1 = frame.viewDepth[1], vd2 = frame.viewDepth[2], vd3 = frame.viewDepth[3];
    const float p00 = frame.p00, p20 = frame.p20, p30 = frame.p30, p03 = frame.p03, p23 = frame.p23, p33 = frame.p33;
    const double cap = sizecap;
    auto alive = [&](std::int32_t i) {
      return state[i] == ParticleState::ALIVE && previousState[i] == ParticleState::ALIVE;
    };
    for (std::int32_t next = 0; next < n;) {
      std::int32_t m = 0;
      bool allListed = true;
      // One sprite's row, size and keyed values; its place is gathered by the caller.
      auto gatherKeyed = [&](std::int32_t i) {
        const auto a = static_cast<std::uint32_t>(age[i]);
        const bool listed = a < listedAges;
        allListed = allListed && listed;
        const SpriteAgeRow* const row = rows + (listed ? a : 0);  // row 0 stands in until the block goes one by one
        index[m] = i;
        rowOf[m] = row;
        sizeOf[m] = row->size + variation[i];
        alphaOf[m] = row->alpha;
        keyedAngle[m] = row->angle;
      };
      while (next < n && m < BLOCK) {
        if (next + 4 <= n && m + 4 <= BLOCK && alive(next) && alive(next + 1) && alive(next + 2) && alive(next + 3)) {
          // Four live sprites in a row: their places and spins taken four at a time.
          SpriteLanes now[3], before[3];
          LoadFourSpriteVectors(position + next, now);
          LoadFourSpriteVectors(previousPosition + next, before);
          StoreSpriteLanes(px + m, now[0] * t + before[0] * u);
          StoreSpriteLanes(py + m, now[1] * t + before[1] * u);
          StoreSpriteLanes(pz + m, now[2] * t + before[2] * u);
          StoreSpriteLanes(spinOf + m, LoadSpriteLanes(spinNow + next));
          StoreSpriteLanes(spinBeforeOf + m, LoadSpriteLanes(spinBefore + next));
          for (std::int32_t j = 0; j < 4; ++j, ++m) gatherKeyed(next + j);
          next += 4;
          continue;
        }
        if (alive(next)) {
          px[m] = position[next].x * t + previousPosition[next].x * u;
          py[m] = position[next].y * t + previousPosition[next].y * u;
          pz[m] = position[next].z * t + previousPosition[next].z * u;
          spinOf[m] = spinNow[next];
          spinBeforeOf[m] = spinBefore[next];
          gatherKeyed(next);
          ++m;
        }
        ++next;
      }
      if (!allListed) {
        // Working out a row may report a track read past its last key: in sprite order.
        for (std::int32_t k = 0; k < m; ++k) fillOne(index[k]);
        continue;
      }
      for (std::int32_t k = 0; k < m; ++k) {
        const float x = px[k], y = py[k], z = pz[k];
        const float wx = m0 * x + m3 * y + m6 * z + T.x;
        const float wy = m1 * x + m4 * y + m7 * z + T.y;
        const float wz = m2 * x + m5 * y + m8 * z + T.z;
        Wx[k] = wx;
        Wy[k] = wy;
        Wz[k] = wz;
        const float dx = wx - C.x, dy = wy - C.y, dz = wz - C.z;
        distanceOf[k] = dx * dx + dy * dy + dz * dz;
        const float depth = (O.x + wx) * vd0 + (O.y + wy) * vd1 + (O.z + wz) * vd2 + vd3;
        const float size = sizeOf[k];
        const float X = size * p00 + depth * p20 + p30;
        const float w = size * p03 + depth * p23 + p33;
        XOf[k] = X;
        wOf[k] = w;
        const float angle = keyedAngle[k] + t * spinOf[k] + u * spinBeforeOf[k];
        angleOf[k] = angle;
        angleIsNumber[k] = (keyedAngle[k] == keyedAngle[k]) & (angle == angle);
        // TruncatedLowByte's quick answer, converting only values within the integer range;
        // -1 for the others.
        const float alpha = alphaOf[k] * alphaScale;
        const bool inRange = alpha > -2147483648.0f && alpha < 2147483648.0f;
        alphaValue[k] = alpha;
        alphaByteOf[k] = inRange ? static_cast<std::int32_t>(inRange ? alpha : 0.0f) & 0xFF : -1;
      }
      // CapSpriteSize's quick answer, 1 where the size stands (a loop of its own: the compiler
      // takes the comparison in doubles four at a time only so).
      for (std::int32_t k = 0; k < m; ++k)
        withinCap[k] =
            static_cast<double>(std::fabs(0.5f * XOf[k])) <= cap * static_cast<double>(std::fabs(wOf[k])) ? 1.0f : 0.0f;
      // The slow answers and the reports, in sprite order.
      for (std::int32_t k = 0; k < m; ++k) {
        const std::uint32_t alphaByte = alphaByteOf[k] >= 0 ? static_cast<std::uint32_t>(alphaByteOf[k])
                                                            : WideTruncatedLowByte(alphaValue[k]);
        colourOf[k] = std::bit_cast<float>(alphaByte << 24 | rowOf[k]->rgb);
        if (withinCap[k] == 0.0f) sizeOf[k] = CapSpriteSize(sizeOf[k], XOf[k], wOf[k], sizecap);
        ASSERT_TEXT(angleIsNumber[k], "!_isnan(m_pSpriteData[m_nextSprite].angle)");
      }
      if (!sorted) std::fill_n(distanceOf, m, 0.0f);
      // The records, four at a time: the arrays' runs of four turned into four records' runs.
      const SpriteLanes usedLanes{used[0], used[0], used[0], used[0]};
      std::int32_t k = 0;
      for (; k + 4 <= m; k += 4) {
        SpriteLanes first[4], second[4];
        TransposeSpriteLanes(usedLanes, LoadSpriteLanes(Wx + k), LoadSpriteLanes(Wy + k), LoadSpriteLanes(Wz + k), first);
        TransposeSpriteLanes(LoadSpriteLanes(distanceOf + k), LoadSpriteLanes(colourOf + k), LoadSpriteLanes(sizeOf + k),
                             LoadSpriteLanes(angleOf + k), second);
        for (std::int32_t j = 0; j < 4; ++j) {
          char* const record = reinterpret_cast<char*>(records + filled++);
          StoreSpriteLanes(record, first[j]);
          StoreSpriteLanes(record + 16, second[j]);
          StoreSpriteLanes(record + 32, LoadSpriteLanes(&rowOf[k + j]->uL));
        }
      }
      for (; k < m; ++k) {
        char* const record = reinterpret_cast<char*>(records + filled++);
        StoreSpriteLanes(record, SpriteLanes{used[0], Wx[k], Wy[k], Wz[k]});
        StoreSpriteLanes(record + 16, SpriteLanes{distanceOf[k], colourOf[k], sizeOf[k], angleOf[k]});
        StoreSpriteLanes(record + 32, LoadSpriteLanes(&rowOf[k]->uL));
      }
    }
  }
  return filled;
}

namespace {

// One lock may take a third of the buffer: more sprites go out in batches of whole ones.
std::int32_t spritesPerLock(const DynamicVB& buffer) {
  return static_cast<std::int32_t>(std::min<std::uint32_t>(buffer.MaxVertices / 3 / 6, INT32_MAX));
}

// The definition's buffer with its material and vertex format set for a draw; null when it
// has nothing to draw with (no material, no buffer, or a buffer too small for one sprite).
DynamicVB* beginSpriteDraw(const SpriteParticlesData& d) {
  StateBlock* SB = d.material == NO_STATEBLOCK_HANDLE ? nullptr : GetSB(d.material);
  DynamicVB* buffer = D3DCore.DynamicVBFor(d.vertexBuffer);
  if (!SB || !buffer || spritesPerLock(*buffer) <= 0) return nullptr;
  D3DCore.SetWorldMatrix(Matrix4x4());
  D3DCore.ApplyStateBlock(SB, 0, 0);
  if (D3DCore.CurrentVertexShader != SPRITE_FVF && DXInterface.ID3DDevice) {
    DXInterface.ID3DDevice->SetVertexShader(SPRITE_FVF);
    D3DCore.NoteVertexShader(SPRITE_FVF);
  }
  return buffer;
}

}  // namespace

void SpriteParticlesData::WarmUpDraw(std::int32_t pass) const {
  if (pass != renderPass) return;
  DynamicVB* buffer = beginSpriteDraw(*this);
  if (!buffer) return;
  auto* v = static_cast<SpriteVertex*>(buffer->Lock(6));
  if (!v) return;
  // One sprite of no area: the draw runs the material's program and covers no pixel.
  for (int i = 0; i < 6; ++i) v[i] = SpriteVertex{0.0f, 0.0f, 0.0f, 0u, 0.0f, 0.0f};
  buffer->Unlock();
  buffer->DrawTriList(6);
}

void SpriteParticles::draw() {
  const std::int32_t sprites = m_nextSprite;
  if (sprites == 0) return;
  if (spriteData->sort_particles) SortSprites(m_pSpriteData, 0, sprites - 1);
  DynamicVB* buffer = beginSpriteDraw(*spriteData);
  if (!buffer) return;

  const Matrix4x4& camera = Scene.cameraMatrix;
  const SpriteLanes L{camera(0, 1), camera(1, 1), camera(2, 1), 0.0f};
  const SpriteLanes U0{camera(0, 2), camera(1, 2), camera(2, 2), 0.0f};

  const std::int32_t perLock = spritesPerLock(*buffer);
  const TSpriteData* const records = m_pSpriteData;
  float heldAngle = 0.0f;
  SpriteAxes held = TurnSpriteAxes(std::cos(heldAngle), std::sin(heldAngle), L, U0);
  for (std::int32_t first = 0; first < sprites;) {
    const std::int32_t batch = std::min(sprites - first, perLock);
    auto* v = static_cast<SpriteVertex*>(buffer->Lock(6 * static_cast<std::uint32_t>(batch)));
    if (!v) return;
    // The turned axes go first, a run at a time, so that no call comes between the quads
    // (each would spill the camera axes). Sprites that do not turn share an angle, whose
    // cosine, sine and axes are then worked out once.
    constexpr std::int32_t RUN = 64;
    SpriteAxes axes[RUN];
    for (std::int32_t run = 0; run < batch; run += RUN) {
      const TSpriteData* const r = records + first + run;
      const std::int32_t m = std::min(RUN, batch - run);
      for (std::int32_t k = 0; k < m; ++k) {
        if (std::bit_cast<std::uint32_t>(r[k].angle) != std::bit_cast<std::uint32_t>(heldAngle)) {
          heldAngle = r[k].angle;
          held = TurnSpriteAxes(std::cos(heldAngle), std::sin(heldAngle), L, U0);
        }
        axes[k] = held;
      }
      for (std::int32_t k = 0; k < m; ++k) WriteSpriteQuad(r[k], axes[k], v + 6 * (run + k));
    }
    buffer->Unlock();
    buffer->DrawTriList(6 * batch);
    first += batch;
  }
}
