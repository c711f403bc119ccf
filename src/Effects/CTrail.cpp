/*
 * Draws a ribbon through the recent positions of points owned elsewhere. SetFollowPoints fills the
 * history and gets a vertex buffer handle, Update pushes the current points and then refreshes the
 * bounds, and Render blends neighbouring steps into one triangle strip. While vbHandle is -1,
 * Update returns false and Render draws nothing.
 */
#include "Effects/CTrail.h"

#include "D3DCore8/D3DCore.h"
#include "Effects/TrailDraw.h"

#include <new>

namespace {
constexpr std::uint32_t kTrailColour = 0x00FFFFFF;  // a trail ignores the fade factor
}  // namespace

CEffect* CreateTrail(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
                     const Matrix3x3* orientation) {
  return new (std::nothrow) CTrail(manager, data, extra, position, orientation);
}

CTrail::CTrail(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
               const Matrix3x3* orientation)
    : CEffect(manager, data, extra, position, orientation), trailData(static_cast<TrailData*>(data)) {}

void CTrail::SetFollowPoints(std::int32_t count, Vector3* points) {
  // The same array and count keep their history, so repeating the call does not reset the ribbon.
  if (count == followCount && points == followPoints) return;
  history.Free();
  followCount = count;
  followPoints = points;
  vbHandle = -1;
  if (!points || count < 0) return;
  // Every step starts at the points themselves: zeros would stretch the ribbon and its
  // bounds back to the world origin until the history had filled.
  if (!history.AllocateFilled(trailData->trail_length + 2, count, points)) return;
  vbHandle = TrailVertexBuffer();
}

bool CTrail::Update() {
  if (vbHandle == -1) return false;
  history.Push(followPoints);
  history.Bounds(position, &boundsCentre, &boundsRadius);
  return true;
}

bool CTrail::GetBoundingSphere(Vector3* centre, float* radius) {
  *centre = boundsCentre;
  *radius = boundsRadius;
  return true;
}

void CTrail::Render(std::int32_t pass, float t) {
  const std::int32_t n = followCount;
  const std::int32_t L = trailData->trail_length;
  // A single point spans no strip, and n - 1 would make the divisor of u zero.
  if (pass != trailData->render_type || vbHandle == -1 || n < 2) return;
  D3DCore.SetWorldMatrix(Matrix4x4());
  // Each of the n - 1 strips takes 2L + 2 vertices and each join two more: n = 3 and L = 4 give 2
  // * 10 + 2 = 22.
  const std::uint64_t vertices = static_cast<std::uint64_t>(n - 1) * (2ull * L + 2) + 2ull * (n - 2);
  DynamicVB* buffer = nullptr;
  TrailVertex* v = LockTrailVertices(vbHandle, vertices, &buffer);
  if (!v) return;

  // At j = L this reads step L + 1, hence the two extra steps in the history. A t of 0 gives the
  // older step, 1 the newer.
  const auto P = [&](std::int32_t j, std::int32_t k) {
    const Vector3& older = history.At(j + 1, k);
    return older + (history.At(j, k) - older) * t;
  };
  const auto put = [&v](const Vector3& p, float u, float vv) { *v++ = {p.x, p.y, p.z, kTrailColour, u, vv}; };
  const float last = static_cast<float>(n - 1);
  for (std::int32_t i = 0; i <= n - 2; ++i) {
    for (std::int32_t j = 0; j <= L; ++j) {
      const float along = static_cast<float>(j) / static_cast<float>(L);
      put(P(j, i), static_cast<float>(i) / last, along);
      put(P(j, i + 1), static_cast<float>(i + 1) / last, along);
    }
    if (i < n - 2) {
      // Two repeated vertices join this strip to the next without a draw of its own.
      put(P(L, i + 1), 0.0f, 0.0f);
      put(P(0, i + 1), 0.0f, 0.0f);
    }
  }
  // Unlocked before the draw is prepared, so a refused draw does not leave the buffer locked.
  buffer->Unlock();
  if (!BeginTrailDraw(trailData->material)) return;
  buffer->DrawTriStrip(-1);
}
