#pragma once
// Particles drawn as camera-facing textured squares: keyed size, colour, alpha and angle
// over the life, a random size offset and spin per particle, optional turning along the
// screen motion, cells of an animation sheet, a cap on the on-screen size and an optional
// nearest-first order. All sprites of one system go out as one triangle list.
#include "Effects/KeyFrames.h"
#include "Effects/Particles.h"
#include "Effects/SpriteQuad.h"
#include "Effects/SpriteSort.h"

#include <cmath>
#include <cstdint>
#include <vector>

class CBlock;

// What a sprite shows at one age, from the definition alone: the keyed size and angle, the
// keyed alpha (or the fade-frames ramp), the colour's bytes and its sheet cell's corners.
struct SpriteAgeRow {
  float size = 0.0f;
  float alpha = 0.0f;    // a keyed alpha is scaled by the effect's fade as it is drawn
  float angle = 0.0f;    // unused when the sprites turn to their travel
  std::uint32_t rgb = 0;  // R << 16 | G << 8 | B
  float uL = 0.0f, vT = 0.0f, uR = 0.0f, vB = 0.0f;  // as a record holds them: one copy moves all four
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
  // The row of each age from 0 while the ages are within every track's keys (at most
  // MAX_LISTED_AGES of them): a drawn sprite reads its row instead of working it out. Other
  // ages work theirs out, the tracks reporting those past their last key.
  static constexpr std::int32_t MAX_LISTED_AGES = 1024;
  std::vector<SpriteAgeRow> ageRows;

  void WarmUpDraw(std::int32_t pass) const override;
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
  // The records of the particles alive now and at the last update; their number.
  template <bool ORIENT_TO_TRAVEL>
  std::int32_t fillRecords(float t, const FrameConstants& constants);
  void draw();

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

// The row of `age` worked out from the tracks and the sheet, reading only the tracks a
// sprite's drawing reads (not the alpha track with fade_frames, not the angle track with
// orient_to_travel), in the order size, colour, alpha, angle.
SpriteAgeRow WorkOutSpriteAgeRow(const SpriteParticlesData& d, std::int32_t age);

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
