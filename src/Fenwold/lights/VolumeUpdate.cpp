// The cloud layer image and the per-frame scroll, fade and draw of the volume fog.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/TGAFile.h"
#include "Fenwold/lights/Volume.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/ModelInst.h"
#include "global/ProjectData.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Drift speed in world units per millisecond: a 16 ms frame moves an instance 2 units along each
// horizontal axis.
constexpr float kScrollPerMs = 0.125f;
constexpr float kDrawRangeSquared = 4.41e8f;  // 21000 units
constexpr float kEdgeFade = 6000.0f;
constexpr float kFadeStart = 15000.0f;
constexpr float kPartAhead = 1158.0f;  // 4 x 289.5
constexpr std::int32_t kMaxStep = 179;
constexpr float kAlphaPerStep = 1.424581f;  // 255 / 179

// Ramps from 0 at either border of the world to 1 at kEdgeFade units inside it, so 3000 units from
// a border gives 0.5. A position outside the world would come out negative and is held at 0,
// because InstanceFade reserves negative values for "do not draw".
float edgeFade(float v) {
  float f = 1.0f;
  if (v < kEdgeFade)
    f = v / kEdgeFade;
  else if (v > VOLUME_WORLD_SIZE - kEdgeFade)
    f = (VOLUME_WORLD_SIZE - v) / kEdgeFade;
  return f < 0.0f ? 0.0f : f;
}

// Back into [0, VOLUME_WORLD_SIZE): however far a long frame carried it.
float wrap(float v) {
  if (v < 0.0f || v >= VOLUME_WORLD_SIZE) {
    // fmod keeps the sign of its argument, so a negative remainder still has to be lifted by one
    // world size. Adding the size to a tiny negative value can round to exactly the size, which
    // the last test folds back to 0 to keep the range half-open.
    v = std::fmod(v, VOLUME_WORLD_SIZE);
    if (v < 0.0f) v += VOLUME_WORLD_SIZE;
    if (v >= VOLUME_WORLD_SIZE) v -= VOLUME_WORLD_SIZE;
  }
  return v;
}

}  // namespace

void CVolume::LoadCloudLayer() {
  char name[VOLUME_FILE_NAME_SIZE + 64];
  std::snprintf(name, sizeof name, "%smodels\\volumefog\\cloudlevel.tga", getProjData()->currentworldpath);
  std::uint8_t* pixels = nullptr;
  std::uint32_t SizeX = 0, SizeY = 0;
  const std::uint32_t depth = LoadTGA(name, false, &pixels, nullptr, &SizeX, &SizeY, nullptr, false);
  ASSERT(SizeX == 256);
  ASSERT(SizeY == 256);
  if (pixels != nullptr && SizeX == CLOUD_LAYER_SIZE && SizeY == CLOUD_LAYER_SIZE) {
    // Colour-mapped files keep one index byte a pixel, true-colour ones four bytes.
    const std::uint32_t stride = depth == 8 ? 1 : 4;
    // The image is turned while it is copied: file row i, column j lands in
    // CloudLayer[j][CLOUD_LAYER_SIZE - 1 - i], so the first file row fills the last second index.
    for (std::uint32_t i = 0; i < CLOUD_LAYER_SIZE; ++i)
      for (std::uint32_t j = 0; j < CLOUD_LAYER_SIZE; ++j)
        CloudLayer[j][CLOUD_LAYER_SIZE - 1 - i] = pixels[(i * CLOUD_LAYER_SIZE + j) * stride];
  }
  // The pixel buffer belongs to this method once LoadTGA returns; free accepts null, so a load
  // that gave no pixels needs no separate path.
  std::free(pixels);
  LastUpdateTime = timeGetTime();
}

void CVolume::Scroll(Vector3& P, std::uint32_t dt) {
  const float step = kScrollPerMs * static_cast<float>(dt);
  P.x = wrap(P.x - step);
  P.y = wrap(P.y + step);
}

// Gives -1 beyond the draw range and otherwise an opacity from 0 to 1, the smaller of the border
// fade and the distance fade. The range test is written negated so that a NaN distance is rejected
// too.
float CVolume::InstanceFade(const Vector3& P, const Vector3& camera) {
  const float distanceSquared = (P - camera).lengthSquared();
  if (!(distanceSquared <= kDrawRangeSquared)) return -1.0f;
  const float fx = edgeFade(P.x), fy = edgeFade(P.y);
  float a = fx < fy ? fx : fy;
  const float d = std::sqrt(distanceSquared);
  if (d > kFadeStart) {
    // Linear falloff that meets both limits: 15000 units gives 1, 18000 gives 0.5 and 21000 gives
    // 0.
    float far = 3.5f - d / 6000.0f;
    if (far < 0.0f) far = 0.0f;
    if (far < a) a = far;
  }
  return a;
}

void CVolume::Update() {
  const Vector3 camera(D3DCore.CameraPosition[0], D3DCore.CameraPosition[1], D3DCore.CameraPosition[2]);
  Matrix3x3 rotation;
  for (int r = 0; r < 3; ++r)
    rotation.setRow(r, Vector3(D3DCore.CameraRotation(r, 0), D3DCore.CameraRotation(r, 1), D3DCore.CameraRotation(r, 2)));
  const Vector3 forward = rotation.getRow(0);

  const std::uint32_t now = timeGetTime();
  if (LastUpdateTime == 0) LastUpdateTime = now;
  // Unsigned subtraction stays correct when the millisecond clock wraps past its 32-bit limit. The
  // stamp is renewed before the Model test, so time spent without a model does not pile up into
  // one large scroll step.
  const std::uint32_t dt = now - LastUpdateTime;
  LastUpdateTime = now;

  if (Model == nullptr) return;
  for (std::int32_t m = 0; m < Models; ++m) {
    TVolumeModel& record = Model[m];
    if (record.BaseModelInst != nullptr) {
      record.BaseModelInst->transform.rotation = rotation;
      record.BaseModelInst->transform.scale = Vector3(2.0f, 2.0f, 2.0f);
    }
    for (std::int32_t i = 0; i < record.Instances; ++i) {
      Vector3& P = record.Instance[i];
      // Scrolling comes before the range test so that undrawn instances keep drifting with the
      // rest and the cloud field holds together.
      Scroll(P, dt);
      const float a = InstanceFade(P, camera);
      if (a < 0.0f || record.BaseModelInst == nullptr) continue;
      for (std::int32_t v = 0; v < record.Vertices; ++v) {
        // DrawCloudPart takes no model argument; it finds the instance to render through this
        // index.
        CurrentDrawModel = m;
        DrawCloudPart(P + record.Vertex[v], forward, camera, a);
      }
    }
  }
}

// Pushes the part ahead along the view direction, then derives opacity and pull-back from its
// distance to the camera. At distance 1000, k is -200 + 225 = 25, so with fade 1 the alpha is 35
// and the part moves back 800 + 100 units. Below distance 900 k is negative and nothing is drawn;
// from 1616 on the step stays at 179.
TCloudPartDraw CVolume::CloudPartPlacement(const Vector3& point, const Vector3& forward, const Vector3& camera,
                                           float fade) {
  TCloudPartDraw out;
  const Vector3 q = point + forward * kPartAhead;
  const float dSquared = (q - camera).lengthSquared();
  const float dq = dSquared > 0.0f ? std::sqrt(dSquared) : 0.0f;
  // Worked in floats and clamped before it becomes an integer: far points give huge steps.
  const float k = -200.0f - std::trunc((dq - 100.0f) * -0.25f);
  if (!(k >= 0.0f)) return out;
  out.drawn = true;
  out.step = k < static_cast<float>(kMaxStep) ? static_cast<std::int32_t>(k) : kMaxStep;
  out.alpha = static_cast<std::int32_t>(std::trunc(static_cast<float>(out.step) * fade * kAlphaPerStep));
  out.place = q - forward * 800.0f - forward * (4.0f * static_cast<float>(out.step));
  return out;
}

void CVolume::DrawCloudPart(const Vector3& point, const Vector3& forward, const Vector3& camera, float fade) {
  const TCloudPartDraw part = CloudPartPlacement(point, forward, camera, fade);
  if (!part.drawn) return;
  MatCore::SetMaterialColour(CloudPartBlock, 0, 0, 0, part.alpha);
  // One model instance serves all of a model's parts: its translation is overwritten and it is
  // rendered again for each. Rotation and scale were already set by Update.
  CModelInst* instance =
      (Model != nullptr && CurrentDrawModel >= 0 && CurrentDrawModel < Models) ? Model[CurrentDrawModel].BaseModelInst
                                                                               : nullptr;
  if (instance == nullptr) return;
  instance->transform.translation = part.place;
  instance->Render();
}
