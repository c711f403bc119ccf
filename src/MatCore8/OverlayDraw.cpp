// Drawing overlay sprites and text: quads appended to the page's locked dynamic vertex
// buffer and the shared dynamic index buffer, drawn as one indexed list per batch.
#include "D3DCore8/D3DCore.h"
#include "MatCore8/MatCore.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr float OVERLAY_Z = 0.01f;
constexpr float OVERLAY_RHW = 100.0f;

// A quad's six indices from its first vertex V. Each is stored on its own: a quad put
// together in a small array and copied was read back across its 16-bit halves, a stall that
// cost more than the rest of the sprite.
void putQuadIndices(std::uint16_t* index, std::uint32_t first) {
  const auto V = static_cast<std::uint16_t>(first);
  index[0] = V;
  index[1] = static_cast<std::uint16_t>(V + 1);
  index[2] = static_cast<std::uint16_t>(V + 2);
  index[3] = static_cast<std::uint16_t>(V + 2);
  index[4] = static_cast<std::uint16_t>(V + 1);
  index[5] = static_cast<std::uint16_t>(V + 3);
}

// One 28-byte vertex of a one-texture quad whose coordinates no matrix moves, each value
// stored once straight into the batch; x and y already hold the half-pixel offset.
void writeOneSetVertex(std::uint8_t* out, float x, float y, std::uint32_t colour, float u, float v) {
  std::memcpy(out, &x, 4);
  std::memcpy(out + 4, &y, 4);
  std::memcpy(out + 8, &OVERLAY_Z, 4);
  std::memcpy(out + 12, &OVERLAY_RHW, 4);
  std::memcpy(out + 16, &colour, 4);
  std::memcpy(out + 20, &u, 4);
  std::memcpy(out + 24, &v, 4);
}

}  // namespace

void MatCore::LockOverlayBatch() {
  OverlayVertices = nullptr;
  OverlayIndices = nullptr;
  NextOverlayVertex = 0;
  NextOverlayIndex = 0;
  DynamicVB* vb = D3DCore.DynamicVBFor(OverlayPage[CurrentOverlayPage].VertexBuffer);
  if (vb == nullptr) return;
  auto* v = static_cast<std::uint8_t*>(vb->Lock(OVERLAYVERTICES));
  if (v == nullptr) return;
  std::uint16_t* idx = D3DCore.DynamicIndexBuffer8.Lock(OVERLAYINDICES);
  if (idx == nullptr) {
    // Half a batch cannot be drawn: the whole batch draws nothing.
    vb->Unlock();
    return;
  }
  OverlayVertices = v;
  OverlayIndices = idx;
}

// Unlocks the batch and draws what it holds; afterwards nothing is locked.
void MatCore::FlushOverlayBatch() {
  if (OverlayVertices == nullptr) return;
  DynamicVB* vb = D3DCore.DynamicVBFor(OverlayPage[CurrentOverlayPage].VertexBuffer);
  D3DCore.DynamicIndexBuffer8.Unlock();
  if (vb) vb->Unlock();
  OverlayVertices = nullptr;
  OverlayIndices = nullptr;
  if (vb && NextOverlayVertex > 0 && NextOverlayIndex > 0)
    vb->DrawIndexed(&D3DCore.DynamicIndexBuffer8, static_cast<std::int32_t>(NextOverlayVertex),
                    static_cast<std::int32_t>(NextOverlayIndex));
}

void MatCore::BeginOverlay(std::int32_t page) {
  ASSERT(!OverlayStarted);
  if (OverlayStarted) return;
  ASSERT_TEXT(page >= 0 && page < MAXOVERLAYPAGES && OverlayPage[page].Used, "OverlayPage[Id].Used");
  if (page < 0 || page >= MAXOVERLAYPAGES || !OverlayPage[page].Used) return;
  if (StateBlock* SB = GetSB(OverlayPage[page].StateBlock)) D3DCore.ApplyStateBlock(SB, 0, 0);
  CurrentOverlayPage = page;
  LockOverlayBatch();
  OverlayStarted = true;
}

void MatCore::EndOverlay() {
  ASSERT(OverlayStarted);
  if (!OverlayStarted) return;
  FlushOverlayBatch();
  OverlayStarted = false;
}

void MatCore::SetOverlayTextureMatrix(std::int32_t Coord, const Matrix3x3& m) {
  ASSERT(Coord >= 0 && Coord <= 1);
  if (Coord < 0 || Coord > 1) return;
  if (CurrentOverlayPage >= 0 && OverlayPage[CurrentOverlayPage].Textures == 1 && Coord == 1)
    assertFailedMsg("Can't set second texture matrix. Only 1 texture!",
                    "!(OverlayPage[CurrentOverlayPage].Textures == 1 && Coord == 1)", __FILE__, __LINE__);
  OverlayMatrix[Coord] = m;
  OverlayMatrixUsed[Coord] = true;
}

void MatCore::ClearOverlayTextureMatrix(std::int32_t Coord) {
  if (Coord < 0 || Coord > 1) return;
  OverlayMatrixUsed[Coord] = false;
}

void MatCore::TransformOverlayUV(std::int32_t Coord, float* u, float* v) const {
  const float* m = OverlayMatrix[Coord].M;
  const float U = *u, V = *v;
  *u = U * m[0] + V * m[3] + m[6];
  *v = U * m[1] + V * m[4] + m[7];
}

void MatCore::PutSprite(const SpriteRect& r, const float corners[8], std::uint32_t colour) {
  const OverlayPageInfo& Op = OverlayPage[CurrentOverlayPage];
  const bool dual = Op.Textures == 2;
  if (OverlayMatrixUsed[1] && !dual) assertFailed("!(OverlayMatrixUsed[1] && !DualTexture)", __FILE__, __LINE__);

  putQuadIndices(OverlayIndices + NextOverlayIndex, NextOverlayVertex);
  NextOverlayIndex += 6;

  const float us[4] = {r.u0, r.u1, r.u0, r.u1};
  const float vs[4] = {r.v0, r.v0, r.v1, r.v1};
  const std::int32_t sets = Op.Textures;
  const std::uint32_t stride = dual ? 36 : 28;
  std::uint8_t* out = OverlayVertices + static_cast<std::size_t>(NextOverlayVertex) * stride;
  for (int c = 0; c < 4; ++c, out += stride) {
    const float x = corners[2 * c] + 0.5f, y = corners[2 * c + 1] + 0.5f;
    std::memcpy(out, &x, 4);
    std::memcpy(out + 4, &y, 4);
    std::memcpy(out + 8, &OVERLAY_Z, 4);
    std::memcpy(out + 12, &OVERLAY_RHW, 4);
    std::memcpy(out + 16, &colour, 4);
    for (std::int32_t set = 0; set < sets; ++set) {
      float u = us[c], v = vs[c];
      if (OverlayMatrixUsed[set]) TransformOverlayUV(set, &u, &v);
      std::memcpy(out + 20 + 8 * set, &u, 4);
      std::memcpy(out + 24 + 8 * set, &v, 4);
    }
  }
  NextOverlayVertex += 4;

  if (RecordOverlayBoxes) {
    float l = corners[0], t = corners[1], rr = corners[0], b = corners[1];
    for (int c = 1; c < 4; ++c) {
      l = std::min(l, corners[2 * c]);
      rr = std::max(rr, corners[2 * c]);
      t = std::min(t, corners[2 * c + 1]);
      b = std::max(b, corners[2 * c + 1]);
    }
    if (OpenTextBox) {
      OverlayDrawnBox& box = *OpenTextBox;
      const bool first = box.right <= box.left;
      box.left = first ? l : std::min(box.left, l);
      box.top = first ? t : std::min(box.top, t);
      box.right = first ? rr : std::max(box.right, rr);
      box.bottom = first ? b : std::max(box.bottom, b);
    } else {
      const auto sprite = static_cast<std::int32_t>(&r - Op.SpriteRects);
      OverlayDrawn.push_back(OverlayDrawnBox{CurrentOverlayPage, sprite, {}, l, t, rr, b, colour});
    }
  }

  NextBatchWhenFull();
}

void MatCore::NextBatchWhenFull() {
  if (OVERLAYVERTICES - NextOverlayVertex < 4) {
    ASSERT(NextOverlayVertex == OVERLAYVERTICES);
    ASSERT(NextOverlayIndex == OVERLAYINDICES);
    FlushOverlayBatch();
    LockOverlayBatch();
  }
}

namespace {

// The sprite record a draw may use: none outside a batch whose lock held, on a page
// without sprites, or for a number outside the page.
const SpriteRect* drawableSprite(const class MatCore& M, std::int32_t SpriteNum) {
  if (!M.OverlayStarted || M.OverlayVertices == nullptr) return nullptr;
  const OverlayPageInfo& Op = M.OverlayPage[M.CurrentOverlayPage];
  if (Op.SpriteRects == nullptr || SpriteNum < 0 || SpriteNum >= Op.Sprites) return nullptr;
  return &Op.SpriteRects[SpriteNum];
}

// The checks of the placed draws (centred, rotated) ahead of the sprite record: a bad
// number or a draw outside a batch is reported, then drawn as nothing.
const SpriteRect* checkedSprite(const class MatCore& M, std::int32_t SpriteNum) {
  ASSERT(SpriteNum >= 0);
  // Logged as the members' own names, as the draws themselves wrote them.
  ASSERT_TEXT(M.OverlayStarted, "OverlayStarted");
  if (!M.OverlayStarted) return nullptr;
  ASSERT_TEXT(SpriteNum < M.OverlayPage[M.CurrentOverlayPage].Sprites,
              "SpriteNum < OverlayPage[CurrentOverlayPage].Sprites");
  return drawableSprite(M, SpriteNum);
}

}  // namespace

void MatCore::DrawSprite(std::int32_t SpriteNum, float x, float y, float scaleX, float scaleY,
                         std::uint32_t colour) {
  ASSERT(OverlayStarted);
  const SpriteRect* r = drawableSprite(*this, SpriteNum);
  if (r == nullptr) return;
  const float X0 = static_cast<float>(D3DCore.LastViewPort.X) + x;
  const float Y0 = static_cast<float>(D3DCore.LastViewPort.Y) + y;
  const float X1 = X0 + static_cast<float>(r->Width) * scaleX;
  const float Y1 = Y0 + static_cast<float>(r->Height) * scaleY;
  if (OverlayPage[CurrentOverlayPage].Textures == 1 && !OverlayMatrixUsed[0] && !OverlayMatrixUsed[1] &&
      !RecordOverlayBoxes) {
    // The usual sprite (one texture, no matrix, no boxes kept): what PutSprite does for it,
    // with the corners in registers rather than an array handed over, and everything read
    // before the first store (the batch's bytes may alias anything).
    const float left = X0 + 0.5f, top = Y0 + 0.5f, right = X1 + 0.5f, bottom = Y1 + 0.5f;
    const float u0 = r->u0, v0 = r->v0, u1 = r->u1, v1 = r->v1;
    const std::uint32_t first = NextOverlayVertex;
    std::uint8_t* out = OverlayVertices + static_cast<std::size_t>(first) * 28;
    std::uint16_t* index = OverlayIndices + NextOverlayIndex;
    putQuadIndices(index, first);
    NextOverlayIndex += 6;
    writeOneSetVertex(out, left, top, colour, u0, v0);
    writeOneSetVertex(out + 28, right, top, colour, u1, v0);
    writeOneSetVertex(out + 56, left, bottom, colour, u0, v1);
    writeOneSetVertex(out + 84, right, bottom, colour, u1, v1);
    NextOverlayVertex = first + 4;
    NextBatchWhenFull();
    return;
  }
  const float corners[8] = {X0, Y0, X1, Y0, X0, Y1, X1, Y1};
  PutSprite(*r, corners, colour);
}

void MatCore::DrawSpriteCentred(std::int32_t SpriteNum, float x, float y, float scaleX, float scaleY,
                                std::uint32_t colour) {
  const SpriteRect* r = checkedSprite(*this, SpriteNum);
  if (r == nullptr) return;
  // The viewport origin is added here and again by DrawSprite; callers draw with the
  // viewport at the screen origin.
  const float X = static_cast<float>(D3DCore.LastViewPort.X) + x - static_cast<float>(r->Width) * scaleX * 0.5f;
  const float Y = static_cast<float>(D3DCore.LastViewPort.Y) + y - static_cast<float>(r->Height) * scaleY * 0.5f;
  DrawSprite(SpriteNum, X, Y, scaleX, scaleY, colour);
}

void MatCore::DrawSpriteRotated(std::int32_t SpriteNum, float angle, float x, float y, float scaleX, float scaleY,
                                std::uint32_t colour) {
  const SpriteRect* r = checkedSprite(*this, SpriteNum);
  if (r == nullptr) return;
  const float hw = static_cast<float>(r->Width) * scaleX * 0.5f;
  const float hh = static_cast<float>(r->Height) * scaleY * 0.5f;
  // PutSprite adds the half-pixel offset itself.
  const float cx = static_cast<float>(D3DCore.LastViewPort.X) + x;
  const float cy = static_cast<float>(D3DCore.LastViewPort.Y) + y;
  const float c = std::cos(angle), s = std::sin(angle);
  const float a[4] = {-hw, hw, -hw, hw}, b[4] = {-hh, -hh, hh, hh};
  float corners[8];
  for (int k = 0; k < 4; ++k) {
    corners[2 * k] = cx + a[k] * c - b[k] * s;
    corners[2 * k + 1] = cy + a[k] * s + b[k] * c;
  }
  PutSprite(*r, corners, colour);
}

void MatCore::DrawOverlayText(char* text, float x, float y, float scaleX, float scaleY, std::uint32_t colour) {
  ASSERT(OverlayStarted);
  if (!OverlayStarted || text == nullptr) return;
  const OverlayPageInfo& Op = OverlayPage[CurrentOverlayPage];
  ASSERT(Op.Font);
  if (!Op.Font || Op.FontMap == nullptr || Op.Widths == nullptr) return;
  float penX = static_cast<float>(D3DCore.LastViewPort.X) + x;
  const float penY = static_cast<float>(D3DCore.LastViewPort.Y) + y;
  if (RecordOverlayBoxes) {
    OverlayDrawn.push_back(OverlayDrawnBox{CurrentOverlayPage, -1, text, 0, 0, 0, 0, colour});
    OpenTextBox = &OverlayDrawn.back();
  }
  for (char* p = text; *p; ++p) {
    if (static_cast<unsigned char>(*p) == 146) *p = '\'';
    const std::int32_t sprite = Op.FontMap[static_cast<unsigned char>(*p)];
    DrawSprite(sprite, penX, penY, scaleX, scaleY, colour);
    if (sprite < Op.Sprites) penX += static_cast<float>(Op.Widths[sprite]) * scaleX;
  }
  OpenTextBox = nullptr;
}
