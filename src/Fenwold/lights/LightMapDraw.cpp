// Splats: where a light's glow lands on the AI height map, how large and how bright it is,
// and the patch of ground cells it is drawn on.
#include "D3DCore8/D3DCore.h"
#include "Fenwold/lights/LightMaps.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cmath>

namespace {

// These two must stay reciprocals: DrawSplat finds cells with one and turns them back into
// positions with the other.
constexpr float CELL_SIZE = 100.0f;
constexpr float INV_CELL_SIZE = 0.01f;
constexpr D3DCOLOR BLACK = 0xFF000000u;
// A slanted spot splat is stretched at most until its length times twice its half height reaches this.
constexpr float MAX_STRETCHED_AREA = 60000000.0f;
constexpr float MIN_DOWNWARD_COSINE = 0.2f;
constexpr float SPOT_RAY_REACH = 1.1f;

// trunc(v) limited to 0 .. width - 1, for any float (a NaN gives 0).
std::uint32_t clampedCell(float v, std::uint32_t width) {
  // Values below 1 and NaN leave here, and the zero width test keeps width - 1 from wrapping
  // round. The upper limit is checked before the cast because an out-of-range float conversion is
  // undefined.
  if (!(v >= 1.0f) || width == 0) return 0;
  const float last = static_cast<float>(width - 1);
  if (v >= last) return width - 1;
  return static_cast<std::uint32_t>(v);
}

// d limited to 0 .. range (a NaN gives 0).
float clampedDistance(float d, float range) {
  if (!(d > 0.0f)) return 0.0f;
  return d > range ? range : d;
}

// round((v) - 0.5) of a cell bound, to nearest, kept within int range.
std::int64_t roundedCell(float v) {
  // Between whole numbers this acts as a floor: 3.2 and 3.9 both give 3. Exact whole numbers are
  // ties, which the default rounding mode sends to the even neighbour, so 3.0 gives 2 but 4.0
  // gives 4.
  const float r = std::nearbyint(v - 0.5f);
  if (!(r > -1.0e9f)) return -1000000000;
  if (r > 1.0e9f) return 1000000000;
  return static_cast<std::int64_t>(r);
}

// Each of R, G, B from near towards far by d / range; alpha 255.
D3DCOLOR fadedColour(D3DCOLOR nearColour, D3DCOLOR farColour, float d, float range) {
  D3DCOLOR out = 0xFF000000u;
  // Goes through blue, green and red in turn. A channel of 200 fading to 0 is 150 at a quarter of
  // the range.
  for (int shift = 0; shift <= 16; shift += 8) {
    const float n = static_cast<float>((nearColour >> shift) & 0xFF);
    const float f = static_cast<float>((farColour >> shift) & 0xFF);
    // A zero range leaves the light at the ground: the near colour.
    const float c = range > 0.0f ? n + (f - n) * d / range : n;
    out |= static_cast<D3DCOLOR>(std::clamp(c, 0.0f, 255.0f)) << shift;
  }
  return out;
}

// Does not clamp, so d must come from clampedDistance for the result to stay between the two
// sizes: 100 to 500 at a quarter of the range gives 200.
float grown(float minimum, float maximum, float d, float range) {
  return range > 0.0f ? minimum + (maximum - minimum) * d / range : minimum;
}

}  // namespace

void CLightMaps::RenderLightMap(const LightMapSplat& splat) {
  const CAIMap* map = getWorldMgr()->getAIMap();
  if (!map) return;

  switch (splat.type) {
    case LightMapType::Flat:
      D3DCore.SetRenderState(D3DRS_TEXTUREFACTOR, splat.nearColour);
      DrawSplat(splat.position.x, splat.position.y, splat.minWidth, splat.minHeight, splat.angle, splat.Map);
      return;

    case LightMapType::Point: {
      // The width limits both axes, so the play area is treated as square. A position of 1234
      // falls in cell 12.
      const std::uint32_t i = clampedCell(splat.position.x * INV_CELL_SIZE, map->d_playAreaW);
      const std::uint32_t j = clampedCell(splat.position.y * INV_CELL_SIZE, map->d_playAreaW);
      // The light's height above its cell decides both fading and growth. A light below the ground
      // counts as distance 0 and gets the near colour and minimum size.
      const float d =
          clampedDistance(splat.position.z - static_cast<float>(map->getCellHeight(i, j)), splat.range);
      const D3DCOLOR colour = fadedColour(splat.nearColour, splat.farColour, d, splat.range);
      if (colour == BLACK) return;
      D3DCore.SetRenderState(D3DRS_TEXTUREFACTOR, colour);
      DrawSplat(splat.position.x, splat.position.y, grown(splat.minWidth, splat.maxWidth, d, splat.range),
                grown(splat.minHeight, splat.maxHeight, d, splat.range), splat.angle, splat.Map);
      return;
    }

    case LightMapType::Spot: {
      const float reach = splat.range * SPOT_RAY_REACH;
      // Limited before the cast to stay within 32 bits; a negative or NaN reach becomes 0. The ray
      // runs a tenth past the range, so a range of 1000 searches 1100, and hits beyond 1000 are
      // treated as lying at the range.
      const std::int32_t length = reach >= 2.0e9f ? 2000000000 : reach > 0.0f ? static_cast<std::int32_t>(reach) : 0;
      Vector3 hit, normal;
      std::int32_t distance = 0;
      if (!map->intersectRay(splat.position, splat.direction, length, &hit, &normal, &distance)) return;
      // For a unit direction this is the cosine of the angle from straight down. A vertical beam
      // gives stretch 1, one at 60 degrees gives 2, and the lower limit holds flat or upward beams
      // to 5.
      const float c = std::max(-splat.direction.z, MIN_DOWNWARD_COSINE);
      float stretch = 1.0f / c;
      const float d = clampedDistance(static_cast<float>(distance), splat.range);
      const D3DCOLOR colour = fadedColour(splat.nearColour, splat.farColour, d, splat.range);
      if (colour == BLACK) return;
      D3DCore.SetRenderState(D3DRS_TEXTUREFACTOR, colour);
      const float w = grown(splat.minWidth, splat.maxWidth, d, splat.range);
      const float h = grown(splat.minHeight, splat.maxHeight, d, splat.range);
      // A grazing beam would otherwise stretch the patch without bound.
      if (stretch * w > MAX_STRETCHED_AREA / (2.0f * h)) stretch = MAX_STRETCHED_AREA / (2.0f * h) / w;
      const float L = stretch * w;
      float u = splat.direction.x, v = splat.direction.y;
      const float len = std::sqrt(u * u + v * v);
      // A vertical beam has no heading on the ground; u and v then stay 0 and the splat remains
      // centred on the hit.
      if (len > 0.0f) u /= len, v /= len;
      // Moving the centre by L - w keeps the near edge w behind the hit when the patch is turned
      // along the beam. With w = 100 and L = 200 it runs from 100 behind to 300 ahead.
      DrawSplat(hit.x + u * (L - w), hit.y + v * (L - w), L, h, splat.angle, splat.Map);
      return;
    }
  }
  // Any other type draws nothing.
}

void CLightMaps::DrawSplat(float x, float y, float hw, float hh, float angle, std::uint32_t map) {
  ASSERT_TEXT(m_initialised, "Initialised");
  ASSERT_TEXT(m_begunLightMapping, "BegunLightMapping");
  const std::uint32_t LightMaps = m_numLightMaps;
  const std::uint32_t Map = map;
  ASSERT(Map < LightMaps);
  if (!m_initialised || !m_begunLightMapping || Map >= LightMaps) return;
  // A lightmap whose material never loaded has nothing to draw with.
  StateBlock* SB = m_pMaterials[map] == NO_LIGHTMAP_HANDLE ? nullptr : GetSB(m_pMaterials[map]);
  // Each lookup needs the one before it, and a null anywhere passes down to the single test on vb.
  GMaterial* GM = SB ? SB->GMaterial : nullptr;
  DynamicVB* vb = GM ? D3DCore.DynamicVBFor(m_pVertexBuffers[map]) : nullptr;
  const CAIMap* aiMap = getWorldMgr()->getAIMap();
  if (!vb || !aiMap) return;

  // Vertex numbers are stored in 16 bits below, so this cap also matters for the index buffer:
  // raising it enlarges the grid.
  hw = std::min(hw, LIGHTMAP_MAX_HALF_SIZE);
  hh = std::min(hh, LIGHTMAP_MAX_HALF_SIZE);

  float ex = hw, ey = hh;
  if (angle != 0.0f) {
    const float c = std::cos(angle), s = std::sin(angle);
    // Half extents of the upright box round the turned rectangle; by symmetry two corners are
    // enough. Half sizes 200 by 100 turned 90 degrees give 100 by 200.
    ex = std::max(std::fabs(c * hw - s * hh), std::fabs(c * hw + s * hh));
    ey = std::max(std::fabs(s * hw - c * hh), std::fabs(s * hw + c * hh));
  }

  const std::int64_t width = aiMap->d_playAreaW;
  const std::int64_t x0 = std::max<std::int64_t>(roundedCell((x - ex) * INV_CELL_SIZE), 0);
  const std::int64_t y0 = std::max<std::int64_t>(roundedCell((y - ey) * INV_CELL_SIZE), 0);
  const std::int64_t x1 = std::min<std::int64_t>(roundedCell((x + ex + CELL_SIZE) * INV_CELL_SIZE), width - 1);
  const std::int64_t y1 = std::min<std::int64_t>(roundedCell((y + ey + CELL_SIZE) * INV_CELL_SIZE), width - 1);
  // A box wholly off the map ends up with crossed bounds after the limits above and is dropped
  // here, before any buffer is locked.
  if (!(x0 < x1 && y0 < y1)) return;
  const auto GridSizeX = static_cast<std::uint32_t>(x1 - x0);
  const auto GridSizeY = static_cast<std::uint32_t>(y1 - y0);
  ASSERT(GridSizeX >= 1);
  ASSERT(GridSizeY >= 1);

  // A row has one more vertex than it has cells: 5 by 5 cells take 36 vertices and 150 indices.
  const std::uint32_t r = GridSizeX + 1;
  const std::uint32_t vertexCount = r * (GridSizeY + 1);
  auto* vertices = static_cast<LightMapVertex*>(vb->Lock(vertexCount));
  if (!vertices) return;
  // Texture coordinates come from the unturned rectangle, not from ex and ey, since the texture
  // matrix does the turning. The centre gets (0.5, 0.5), and v falls as Y rises.
  const float left = x - hw, top = y + hh, width2 = 2.0f * hw, height2 = 2.0f * hh;
  LightMapVertex* out = vertices;
  for (std::int64_t j = y0; j <= y1; ++j) {
    for (std::int64_t i = x0; i <= x1; ++i) {
      const float X = static_cast<float>(i) * CELL_SIZE, Y = static_cast<float>(j) * CELL_SIZE;
      out->x = X;
      out->y = Y;
      out->z = static_cast<float>(aiMap->getCellHeight(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j))) +
               LIGHTMAP_RAISE;
      out->u = (X - left) / width2;
      out->v = (top - Y) / height2;
      ++out;
    }
  }
  vb->Unlock();

  DynamicIB* ib = &D3DCore.DynamicIndexBuffer8;
  std::uint16_t* indices = ib->Lock(GridSizeX * GridSizeY * 6);
  if (!indices) return;
  std::uint16_t* idx = indices;
  for (std::uint32_t cj = 0; cj < GridSizeY; ++cj) {
    for (std::uint32_t ci = 0; ci < GridSizeX; ++ci) {
      // The cell's first corner and the one a row further on: with r = 6, row 1 and column 2 give
      // a = 8 and ar = 14.
      const auto a = static_cast<std::uint16_t>(cj * r + ci);
      const auto ar = static_cast<std::uint16_t>(a + r);
      // Looked up by map cell, hence the offsets. The patch must fold along the same diagonal as
      // the ground, or it would cut through uneven cells; both branches keep the same winding.
      const std::uint32_t split = aiMap->getTriangleSplit(static_cast<std::uint32_t>(x0) + ci,
                                                          static_cast<std::uint32_t>(y0) + cj);
      if (split == m_diagonal) {
        *idx++ = a, *idx++ = ar, *idx++ = static_cast<std::uint16_t>(a + 1);
        *idx++ = ar, *idx++ = static_cast<std::uint16_t>(ar + 1), *idx++ = static_cast<std::uint16_t>(a + 1);
      } else {
        *idx++ = ar, *idx++ = static_cast<std::uint16_t>(ar + 1), *idx++ = a;
        *idx++ = a, *idx++ = static_cast<std::uint16_t>(ar + 1), *idx++ = static_cast<std::uint16_t>(a + 1);
      }
    }
  }
  ib->Unlock();

  if (angle == 0.0f) {
    // Without this, an unturned splat would inherit the matrix of the turned one before it. The
    // flag saves repeating the state change between splats of the same kind.
    if (m_texMatrixActive) disableTextureTransform();
  } else {
    if (!m_texMatrixActive) {
      D3DCore.SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
      m_texMatrixActive = 1;
    }
    // Set for every turned splat, since the matrix depends on its size as well as its angle.
    setTextureTurn(angle, hw, hh);
  }

  // The fog colour is shared device state, so it is put back from D3DCore.FogColour after the
  // passes for whatever is drawn next.
  if (GM->BlackFog) D3DCore.SetRenderState(D3DRS_FOGCOLOR, 0xFF000000u);
  for (std::uint32_t pass = 0; pass < GM->Passes; ++pass) {
    D3DCore.ApplyStateBlock(SB, pass, LIGHTMAP_FVF);
    vb->DrawIndexed(ib, -1, -1);
  }
  if (GM->BlackFog)
    D3DCore.SetRenderState(D3DRS_FOGCOLOR, 0xFF000000u | (D3DCore.FogColour[0] & 255) << 16 |
                                               (D3DCore.FogColour[1] & 255) << 8 | (D3DCore.FogColour[2] & 255));
}

void CLightMaps::setTextureTurn(float angle, float hw, float hh) {
  // Turn (u, v) about the texture's centre; v is scaled to u's units first so that the
  // turn is a true rotation on the ground. Two-coordinate transforms take the third row
  // as the translation.
  const float aspect = hw > 0.0f && hh > 0.0f ? hw / hh : 1.0f;
  const float c = std::cos(angle), s = std::sin(angle);
  // u' = c (u - .5) - s (v - .5) / aspect + .5 ; v' = s aspect (u - .5) + c (v - .5) + .5
  D3DMATRIX m{};
  m.m[0][0] = c;
  m.m[0][1] = s * aspect;
  m.m[1][0] = -s / aspect;
  m.m[1][1] = c;
  // The translation keeps (0.5, 0.5) in place. For 90 degrees and aspect 2 the row is (0.75,
  // -0.5), and the centre maps to u = 0.75 - 0.25 and v = 1 - 0.5, both 0.5.
  m.m[2][0] = 0.5f - 0.5f * c + 0.5f * s / aspect;
  m.m[2][1] = 0.5f - 0.5f * s * aspect - 0.5f * c;
  m.m[2][2] = 1.0f;
  m.m[3][3] = 1.0f;
  if (DXInterface.ID3DDevice) DXInterface.ID3DDevice->SetTransform(D3DTS_TEXTURE0, &m);
}
