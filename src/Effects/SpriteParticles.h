#pragma once
// Particles drawn as camera-facing textured squares: keyed size, colour, alpha and angle
// over the life, a random size offset and spin per particle, optional turning along the
// screen motion, cells of an animation sheet, a cap on the on-screen size and an optional
// nearest-first order. All sprites of one system go out as one triangle list.
#include "Effects/KeyFrames.h"
#include "Effects/Particles.h"
#include "Effects/SpriteSort.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

class CBlock;

// The sprites' vertex format: position, diffuse colour, one texture coordinate pair.
constexpr std::uint32_t SPRITE_FVF = 0x142;

struct SpriteVertex {
  float x, y, z;
  std::uint32_t colour;  // A8R8G8B8
  float u, v;
};
static_assert(sizeof(SpriteVertex) == 24);

// A track's values at each age from 0 to its last key (at most MAX_AGES of them), read
// instead of worked out for every drawn sprite; other ages go to the track itself, which
// reports those past its last key.
template <typename Value>
struct KeyFramesByAge {
  static constexpr std::int32_t MAX_AGES = 1024;
  std::vector<Value> values;

  void build(const KeyFrames<Value>* keys) {
    values.clear();
    if (keys == nullptr || keys->GetNumFrames() <= 0) return;
    const std::int32_t last = keys->GetFrame(keys->GetNumFrames() - 1);
    for (std::int32_t age = 0; age <= last && age < MAX_AGES; ++age) values.push_back(keys->GetValue(age));
  }
  Value at(const KeyFrames<Value>* keys, std::int32_t age) const {
    return age >= 0 && age < static_cast<std::int32_t>(values.size()) ? values[static_cast<std::size_t>(age)]
                                                                       : keys->GetValue(age);
  }
};

struct SpriteParticlesData : ParticleData {
  ~SpriteParticlesData() override;

  std::int32_t renderPass = -1;  // -1: a render_type of no pass, never drawn
  VectorKeyFrames* colourKeys = nullptr;
  ScalarKeyFrames* alphaKeys = nullptr;
  ScalarKeyFrames* sizeKeys = nullptr;
  ScalarKeyFrames* angleKeys = nullptr;  // radians
  std::int32_t x_frames = 1;
  std::int32_t y_frames = 1;
  std::int32_t cells = 1;
  std::int32_t anim_count = 1;
  float rotation = 0.0f;  // radians per update
  float size_variation = 0.0f;
  float rotation_dampening = 1.0f;
  float sizecap = 0.2f;  // fraction of the screen width
  bool orient_to_travel = false;
  bool sort_particles = false;
  bool fade_frames = false;
  bool fixedRadius = false;
  float collisionradius = 0.0f;
  std::uint32_t material = 0xFFFFFFFFu;  // state-block handle; none when it did not load
  std::int32_t vertexBuffer = -1;        // the render core's dynamic buffer for SPRITE_FVF
  // uL, uR, vT, vB of each cell of a sheet of at most MAX_LISTED_CELLS cells, worked out once
  // (larger sheets work each drawn cell out as it comes).
  static constexpr std::int32_t MAX_LISTED_CELLS = 4096;
  std::vector<std::array<float, 4>> cellCoordinates;
  // The sheet cell at each age from 0 to the lifespan (at most MAX_AGES of them); other ages
  // work theirs out.
  std::vector<std::int32_t> cellByAge;
  KeyFramesByAge<Vector3> colourByAge;
  KeyFramesByAge<float> alphaByAge, sizeByAge, angleByAge;
};

class SpriteParticles : public Particles {
 public:
  SpriteParticles(ParticleSystem* system, SpriteParticlesData* data);
  ~SpriteParticles() override;

  std::int32_t GetType() override { return ParticleKindType::SPRITE; }
  void Render(std::int32_t pass, float t) override;
  void Update(const Vector3* position, const Matrix3x3* orientation) override;
  float GetCollisionRadius(std::int32_t i) override;
  void OnBounce(std::int32_t i) override;
  void OnRespawn(std::int32_t i) override;

  std::int32_t GetSpriteCount() const { return m_nextSprite; }
  const TSpriteData* GetSprites() const { return m_pSpriteData; }
  float GetSpinRate(std::int32_t i) const { return spinRate[i]; }
  float GetSizeVariation(std::int32_t i) const { return sizeVariation[i]; }
  float GetSpin(std::int32_t i) const { return spin[i]; }
  float GetPreviousSpin(std::int32_t i) const { return previousSpin[i]; }

 private:
  // What every record of one render reads from the effect.
  struct FrameConstants {
    Vector3 offset;              // the effect's offset position
    Matrix3x3 offsetOrientation;
    Vector3 orientedOffset;      // the offset through the effect's orientation
    float fade;
    // Read once per render rather than once per sprite: the camera, the view matrix's depth
    // column and the projection entries the size cap reads.
    Vector3 cameraPosition;
    float viewDepth[4];
    float p00, p20, p30, p03, p23, p33;
  };
  void fillRecord(std::int32_t i, float t, const FrameConstants& frame, TSpriteData* record);
  void draw(std::int32_t sprites);

  std::int32_t m_nextSprite = 0;
  SpriteParticlesData* spriteData;
  TSpriteData* m_pSpriteData;
  float* spinRate;
  float* sizeVariation;
  float* spin;
  float* previousSpin;
};

// The sheet cell a sprite of `age` shows: how far through the life, times the plays, in
// cells, wrapped to the sheet.
std::int32_t SpriteSheetCell(const SpriteParticlesData& d, std::int32_t age);

// `size` reduced so that its half width on screen, |0.5 X / w| (X and w: the size's projected
// x and w), stays within `sizecap`.
inline float CapSpriteSize(float size, float X, float w, float sizecap) {
  const float half = 0.5f * X;
  // Products of two floats are exact in double, so this says exactly that the quotient is
  // within the cap, and so is its rounding: most sprites skip the division.
  if (static_cast<double>(std::fabs(half)) <= static_cast<double>(sizecap) * static_cast<double>(std::fabs(w)))
    return size;
  const float f = std::fabs(half / w);
  return sizecap < f ? size * sizecap / f : size;
}

bool LoadSpriteParticles(const CBlock* block, ParticleData** data);
Particles* CreateSpriteParticles(ParticleSystem* system, ParticleData* data, void* extra);
