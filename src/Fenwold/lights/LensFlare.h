#pragma once
// The sun's two screen effects. The sun glare lifts the middle tones of the whole picture
// through the render core's base gamma tables while the camera looks towards a sun the
// terrain does not hide; the lens flare draws ten sprites on the line from the sun's screen
// point through the screen centre. The level's extras switch each on (the front-end link
// holds them, already gated by the user's video settings).
//
//   LoadLensFlare();                       // level load: the ten sprite materials
//   UpdateSunGlare();                      // after each in-game frame that was played
//   D3DCore.BeginScene(false, true); DrawLensFlare(); D3DCore.EndScene(false);
//   ReleaseLensFlare();                    // level unload
#include "utility/vectormath.h"

#include <cstdint>

class CWorldMgr;

constexpr std::uint32_t LENS_FLARE_SPRITES = 10;
// Pre-transformed vertices with one texture coordinate.
constexpr std::uint32_t LENS_FLARE_FVF = 0x104;

// Where each sprite sits on the line from the screen centre (0) to the sun's point (1).
extern const float LENS_FLARE_FACTORS[LENS_FLARE_SPRITES];

struct LensFlareState {
  std::uint32_t materials[LENS_FLARE_SPRITES];
  std::int32_t vertexBuffer = -1;
  bool sunVisible = true;        // the last glare test found a clear line to the sun
  float glare = 0.0f;            // kept across levels
  double lastAnimTime = 0.0;     // the render core's animation time at the last glare step
  LensFlareState();
};

LensFlareState& lensFlareState();
// Back to the program-start state (test fixtures); releases nothing.
void resetLensFlare();

void LoadLensFlare();
void ReleaseLensFlare();
void UpdateSunGlare();
void DrawLensFlare();
// Draws every sprite the level may show once at the screen's centre, sun or none: the level's
// load does it off screen, so that the renderer prepares their drawing before play.
void WarmUpLensFlare();

// The glare a view at angleDegrees from the sun aims for: the maximum inside the inner angle,
// nothing beyond the outer one, a straight fall in between.
float sunGlareTarget(float angleDegrees, float innerDegrees, float outerDegrees, float maximum);
// One base gamma table (0 to 255 units) lifting the middle tones by up to strength; black and
// white stay where they are.
void fillSunGlareTable(std::uint16_t table[256], float strength);
// The unit vector towards the sun (the world manager's sun direction points away from it).
Vector3 sunToward(const CWorldMgr& world);
