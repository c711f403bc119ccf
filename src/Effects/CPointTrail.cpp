/*
 * Draws a fading ribbon behind each point of an array owned by the caller. SetFollowPoints fills
 * the history and obtains a vertex buffer, each Update pushes the points' current positions as the
 * newest step, and Render turns the steps into two strips, coloured through StepWeight. Null
 * points start a countdown in which nothing more is pushed; Update returns false when it runs out.
 */
#include "Effects/CPointTrail.h"

#include "D3DCore8/D3DCore.h"
#include "Effects/TrailDraw.h"
#include "R3Adudez/SceneCore.h"
#include "utility/Assert.h"

#include <new>
#include <vector>

namespace {
constexpr std::uint32_t kJoinColour = 0x00FFFFFF;
}  // namespace

CEffect* CreatePointTrail(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
                          const Matrix3x3* orientation) {
  return new (std::nothrow) CPointTrail(manager, data, extra, position, orientation);
}

CPointTrail::CPointTrail(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
                         const Matrix3x3* orientation)
    : CEffect(manager, data, extra, position, orientation),
      trailData(static_cast<PointTrailData*>(data)),
      startupCountdown(trailData->trail_length) {}

void CPointTrail::SetFollowPoints(std::int32_t count, Vector3* points) {
  // Null points start the death even when none were ever given: an owner hands every
  // trail (0, null) when it ends, and waits for the effect to end.
  if (!points) {
    // From here on Update and Render no longer read the followed array, only the history.
    dying = true;
    deathCountdown = trailData->death_clock;
    return;
  }
  // Compares the pointer, not the positions, so handing over the same array again neither reports
  // nor refills anything.
  if (count == followCount && points == followPoints) return;
  followCount = count;
  followPoints = points;
  if (m_vbId != -1)
    assertFailedMsg("Tried to change the thing that a point trail is following", "m_vbId==-1", __FILE__, __LINE__);
  m_vbId = -1;
  // L segments need L + 1 steps. On failure m_vbId stays -1, which keeps Update and Render from
  // using the freed history.
  if (count < 0 || !history.AllocateFilled(trailData->trail_length + 1, count, points)) {
    history.Free();
    return;
  }
  m_vbId = TrailVertexBuffer();
}

bool CPointTrail::Update() {
  if (m_vbId == -1 && !dying) return true;
  if (startupCountdown >= 1) --startupCountdown;
  if (dying) {
    // The history stays frozen while the trail fades out.
    --deathCountdown;
    // With a death clock of 3, two updates return true (2 and 1 left) and the third returns false.
    return deathCountdown > 0;
  }
  history.Push(followPoints);
  scroll += trailData->vscroll;
  // Moves the scroll by a whole unit: 0.9 + 0.3 gives 1.2, which becomes 0.2. One correction per
  // step is enough while vscroll lies within [-1, 1].
  if (scroll <= -1.0f) scroll += 1.0f;
  if (scroll >= 1.0f) scroll -= 1.0f;
  history.Bounds(position, &boundsCentre, &boundsRadius);
  return true;
}

bool CPointTrail::GetBoundingSphere(Vector3* centre, float* radius) {
  *centre = boundsCentre;
  *radius = boundsRadius;
  return true;
}

// Step 0 is the newest. Full weight holds up to fade_start and then falls linearly to 0 at the
// last step: with L = 10 and F = 6, step 8 gets 1 - 2/4 = 0.5. A dying trail scales this by the
// share of its clock left, so 5 of 20 gives 0.125. When F equals L the division is never reached.
float CPointTrail::StepWeight(std::int32_t j) const {
  const std::int32_t L = trailData->trail_length;
  const std::int32_t F = trailData->fade_start;
  float A = 1.0f;
  if (dying) A = deathCountdown > 0 ? static_cast<float>(deathCountdown) / static_cast<float>(trailData->death_clock) : 0.0f;
  float w = A;
  if (j > F) w = (1.0f - static_cast<float>(j - F) / static_cast<float>(L - F)) * A;
  // Hides steps that still hold the initial fill. With L = 10, one update leaves the countdown at
  // 9, so step 0 shows (9 < 9 is false) and step 1 does not (8 < 9).
  if (L - j - 1 < startupCountdown) w = 0.0f;
  return w;
}

void CPointTrail::Render(std::int32_t pass, float) {
  const std::int32_t n = followCount;
  const std::int32_t L = trailData->trail_length;
  if (pass != trailData->render_type || m_vbId == -1 || n < 1 || history.Empty()) return;
  D3DCore.SetWorldMatrix(Matrix4x4());
  // Each point takes two vertices for each of its L + 1 steps, and each gap between ribbons takes
  // two more: n = 3 and L = 10 give 3 * 22 + 4 = 70. The sum is done in 64 bits so that large
  // counts do not overflow.
  const std::uint64_t vertices = static_cast<std::uint64_t>(n) * (2ull * L + 2) + 2ull * (n - 1);
  StateBlock* SB = BeginTrailDraw(trailData->material);
  if (!SB) return;
  const bool blackFog = SB->GMaterial->BlackFog != 0;
  if (blackFog) D3DCore.SetRenderState(D3DRS_FOGCOLOR, 0xFF000000);

  // Per-step colours: the same for every point and both sweeps.
  std::vector<std::uint32_t> colour(static_cast<std::size_t>(L) + 1);
  for (std::int32_t j = 0; j <= L; ++j) {
    // The fade goes into all four channels, so colour dims together with alpha: 0.5 * 0.4 * 255 =
    // 51 gives 0x33333333.
    const std::int32_t c = roundToInt(fadeFactor * StepWeight(j) * 255.0f);
    const std::uint32_t byte = static_cast<std::uint32_t>(c < 0 ? 0 : (c > 255 ? 255 : c));
    colour[j] = byte << 24 | byte << 16 | byte << 8 | byte;
  }
  const Matrix4x4& camera = GetCameraMatrix();
  const float halfWidth = trailData->trail_width * 0.5f;
  const Vector3 sides[2] = {Vector3(camera(0, 1), camera(1, 1), camera(2, 1)) * halfWidth,
                            Vector3(camera(0, 2), camera(1, 2), camera(2, 2)) * halfWidth};
  for (const Vector3& S : sides) {
    DynamicVB* buffer = nullptr;
    TrailVertex* v = LockTrailVertices(m_vbId, vertices, &buffer);
    // Leaves the loop and not the method, because the fog colour must still be restored below.
    if (!v) break;
    const auto put = [&v](const Vector3& p, std::uint32_t c, float u, float vv) { *v++ = {p.x, p.y, p.z, c, u, vv}; };
    for (std::int32_t i = 0; i < n; ++i) {
      for (std::int32_t j = 0; j <= L; ++j) {
        const float along = static_cast<float>(j) / static_cast<float>(L) * trailData->tile + scroll;
        put(history.At(j, i) - S, colour[j], 0.0f, along);
        put(history.At(j, i) + S, colour[j], 1.0f, along);
      }
      // Repeats the last vertex of this ribbon and the first of the next. The triangles between
      // them have no area, so one strip can hold all ribbons without visible bridges.
      if (i < n - 1) {
        put(history.At(L, i) + S, kJoinColour, 0.0f, 0.0f);
        put(history.At(0, i + 1) - S, kJoinColour, 0.0f, 0.0f);
      }
    }
    DrawTrailStrip(buffer);
  }
  if (blackFog)
    D3DCore.SetRenderState(D3DRS_FOGCOLOR, 0xFF000000u | (D3DCore.FogColour[0] & 255) << 16 |
                                               (D3DCore.FogColour[1] & 255) << 8 | (D3DCore.FogColour[2] & 255));
}
