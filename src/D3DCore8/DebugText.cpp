// Debug text on screen: the 16 x 8 glyph font drawn as two triangles per character from
// the debug-print dynamic buffer, one lock and one draw per text.
#include "D3DCore8/D3DCore.h"

#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"

#include <cstdio>
#include <cstring>

namespace {

// Draws debug strings as pre-transformed, textured triangles. The Print methods filter on TextMode
// and pass the text to DrawDebugText, which needs BegunScene set, fills a locked dynamic vertex
// buffer, unlocks it, applies the FontBlock state block and draws once.
struct GlyphVertex {
  float x, y, z, rhw, u, v;
};
static_assert(sizeof(GlyphVertex) == 24, "XYZRHW|TEX1 vertex");

constexpr std::uint32_t VERTICES_PER_CHAR = 6;
constexpr unsigned char MISSING_GLYPH = '?';  // the font holds codes 0..127 only

}  // namespace

void D3DCore::PrintRunTime() {
  const std::uint32_t now = timeGetTime();
  if (!RunTimeStarted) {
    RunTimeStarted = true;
    RunTimeStart = now;
  }
  char line[32];
  // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps.
  std::snprintf(line, sizeof line, "Time: %d", static_cast<int>((now - RunTimeStart) / 1000));
  PrintText(line, 100, 60);
}

void D3DCore::PrintText(const char* text, int x, int y) {
  if (TextMode != 0) return;
  DrawDebugText(text, x, y, 1);
}

void D3DCore::PrintStatusText(const char* text, int x, int y) {
  if (TextMode > 1) return;
  DrawDebugText(text, x, y, 1);
}

void D3DCore::PrintTextScaled(const char* text, int x, int y, int scale, bool forceScene, bool showInMode2) {
  // Modes 0 and 1 let the text through, mode 2 only with showInMode2, and higher modes nothing.
  if (TextMode > 2 || (TextMode == 2 && !showInMode2)) return;
  if (text == nullptr || text[0] == 0) return;
  if (forceScene) BegunScene = 1;
  DrawDebugText(text, x, y, scale);
}

void D3DCore::DrawDebugText(const char* text, int x, int y, int scale) {
  if (text == nullptr || text[0] == 0 || !BegunScene) return;
  DynamicVB* vb = DynamicVBFor(DebugPrintVertexBuffer);
  if (vb == nullptr) return;

  // A text longer than one lock may take is cut to what fits rather than refused.
  std::size_t length = std::strlen(text);
  // One text may take a third of the buffer at most: 3000 vertices leave 1000, which is 166
  // characters.
  const std::size_t fits = (vb->MaxVertices / 3) / VERTICES_PER_CHAR;
  if (length > fits) length = fits;
  if (length == 0) return;

  auto* v = static_cast<GlyphVertex*>(vb->Lock(static_cast<std::uint32_t>(length * VERTICES_PER_CHAR)));
  if (v == nullptr) return;

  const float k = static_cast<float>(scale);
  float pen = static_cast<float>(x) + static_cast<float>(LastViewPort.X);
  // Direct3D 8 puts pixel centres on whole coordinates, so the half-pixel shift lines texels up
  // with pixels.
  const float top = static_cast<float>(y) + static_cast<float>(LastViewPort.Y) - 0.5f;
  const float bottom = static_cast<float>(y) + static_cast<float>(LastViewPort.Y) + 8.0f * k - 0.5f;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c > 127) c = MISSING_GLYPH;
    // The low four bits pick one of 16 columns and the rest one of 8 rows: 'A' (65) is column 1,
    // row 4, so u = 0.0625 and v = 0.5.
    const float uL = static_cast<float>(c % 16) * 0.0625f;
    const float vT = static_cast<float>(c / 16) * 0.125f;
    const float uR = uL + 0.0625f, vB = vT + 0.125f;
    // A character is 4 pixels wide and 8 high at scale 1, and the pen advances by that same width.
    const float left = pen - 0.5f, right = pen + 4.0f * k - 0.5f;
    *v++ = {left, top, 0.01f, 100.0f, uL, vT};
    *v++ = {right, top, 0.01f, 100.0f, uR, vT};
    *v++ = {left, bottom, 0.01f, 100.0f, uL, vB};
    *v++ = {right, top, 0.01f, 100.0f, uR, vT};
    *v++ = {right, bottom, 0.01f, 100.0f, uR, vB};
    *v++ = {left, bottom, 0.01f, 100.0f, uL, vB};
    pen += 4.0f * k;
  }
  vb->Unlock();

  if (FontBlock == -1) assertFailed("i != 0xffffffff", __FILE__, __LINE__);
  StateBlock* SB = GetSB(static_cast<std::uint32_t>(FontBlock));
  ASSERT(SB != NULL);
  if (SB) ApplyStateBlock(SB, 0, 0);
  vb->DrawTriList(-1);
}
