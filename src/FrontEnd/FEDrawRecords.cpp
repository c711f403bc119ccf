/*
 * Turns image and text records into textured quads in dynamic vertex buffers and draws them once
 * per material pass. Text passes through three stages in order: SetText or SetWideText splits the
 * string into line buffers, ComputeLayout turns the box and alignment into an origin, a line step
 * and an x offset per line, and WriteVertices walks a pen along the characters from those values.
 * In both records Draw and DrawnRect share WriteVertices, so the quads that are measured have the
 * same geometry as the quads that are drawn. Positions are stored as depth, x, y. The widescreen
 * factor goes only into the written x, so the stored corners, origin and pen stay unscaled.
 */
#include "FrontEnd/FEDrawRecords.h"

#include "D3DCore8/D3DCore.h"
#include "D3DCore8/DynamicBuffers.h"
#include "D3DCore8/StateBlocks.h"
#include "FrontEnd/FEReport.h"
#include "FrontEnd/FrontEnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

float wideScreenFactor(const CFrontEnd* engine, bool adjust) {
  return engine && engine->WideScreen && adjust ? 0.75f : 1.0f;
}

// Returns null both for a negative handle and for a handle without a state block, so callers need
// one test before they use drawPasses.
GMaterial* materialOf(std::int32_t handle) {
  if (handle < 0) return nullptr;
  StateBlock* sb = GetSB(static_cast<std::uint32_t>(handle));
  return sb ? sb->GMaterial : nullptr;
}

// Does not check the handle: the caller must have got a material from materialOf first, and must
// have unlocked the buffers. The texture matrices are set and reset around every pass, so one
// pass's matrices do not carry over to the next.
void drawPasses(std::int32_t material, DynamicVB* vb, bool indexed) {
  StateBlock* sb = GetSB(static_cast<std::uint32_t>(material));
  for (std::uint32_t pass = 0; pass < sb->GMaterial->Passes; ++pass) {
    D3DCore.ApplyTextureMatrices(sb, pass);
    D3DCore.ApplyStateBlock(sb, pass, 0);
    if (indexed)
      vb->DrawIndexed(&D3DCore.DynamicIndexBuffer8, -1, -1);
    else
      vb->DrawTriStrip(-1);
    D3DCore.ResetTextureMatrices(sb, pass);
  }
}

// Counts up to the first terminator: a buffer of 8 characters holding "abc" gives 3, and a buffer
// filled to its end gives its full size.
template <typename Char>
std::size_t lengthOf(const std::basic_string<Char>& line) {
  // A line buffer is longer than its text while there is room for editing.
  const std::size_t end = line.find(Char(0));
  return end == std::basic_string<Char>::npos ? line.size() : end;
}

// The cast keeps characters above 127 from becoming negative glyph indices where char is signed.
const FontChar& glyphOf(const FontInfo& font, char c) { return font.Glyph8(static_cast<std::uint8_t>(c)); }
const FontChar& glyphOf(const FontInfo& font, char16_t c) { return font.Glyph16(c); }

void measure(const std::string& line, const FontInfo& font, float scale, float hgap, std::int32_t* w,
             std::int32_t* s) {
  measureLine(line.c_str(), font, scale, hgap, w, s);
}
void measure(const std::u16string& line, const FontInfo& font, float scale, float hgap, std::int32_t* w,
             std::int32_t* s) {
  measureWideLine(line.c_str(), font, scale, hgap, w, s);
}

// Width in pixels of a line for alignment: advances and gaps of all characters but the last,
// plus the last one's width.
template <typename Char>
float alignedWidth(const std::basic_string<Char>& line, std::size_t length, const FontInfo& font, float scale,
                   float hgap) {
  float width = 0;
  // Writing the bound as i + 1 < length keeps an empty line from wrapping the unsigned length. Two
  // characters with advance 10, width 8, scale 1 and gap 1 give 10 + 1 + 8 = 19.
  for (std::size_t i = 0; i + 1 < length; ++i) width += static_cast<float>(glyphOf(font, line[i]).Advance) * scale + hgap;
  if (length > 0) width += static_cast<float>(glyphOf(font, line[length - 1]).Width) * scale;
  return width;
}

// Splits at '|' and keeps empty pieces: "a||b" gives "a", "" and "b". Null or empty text still
// gives one empty line, so there is a line to lay out. Text beyond FE_MAX_TEXT_CHARS is dropped
// before the split, and lines and lineEnd end up with the same size.
template <typename Char>
void splitLines(const Char* text, std::int32_t maxLength, std::vector<std::basic_string<Char>>* lines,
                std::vector<bool>* lineEnd) {
  lines->clear();
  lineEnd->clear();
  std::basic_string<Char> all;
  for (const Char* p = text; p && *p && all.size() < FE_MAX_TEXT_CHARS; ++p) all.push_back(*p);
  std::size_t start = 0;
  if (all.empty()) {
    lines->emplace_back();
  } else {
    for (;;) {
      const std::size_t bar = all.find(Char('|'), start);
      lines->push_back(all.substr(start, bar == std::basic_string<Char>::npos ? bar : bar - start));
      if (bar == std::basic_string<Char>::npos) break;
      start = bar + 1;
    }
  }
  for (auto& line : *lines) {
    bool end = false;
    // Char is made unsigned before it is widened; a negative char would otherwise sign-extend to
    // 0xFFxx and could not match a mark between 128 and 255. The mark is removed from the text and
    // remembered in lineEnd, which exempts the line from justification.
    if (!line.empty() && static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(line.back())) == FE_LINE_END_MARK) {
      line.pop_back();
      end = true;
    }
    lineEnd->push_back(end);
    // Room for editing: the buffer is at least MaxLength characters, the rest terminators.
    if (line.size() < static_cast<std::size_t>(std::max(0, maxLength))) line.resize(static_cast<std::size_t>(maxLength), Char(0));
  }
}

}  // namespace

// ---- image record ----

void FEImageAtom::Release() {
  if (Material >= 0) D3DCore.StateBlocks.Release(static_cast<std::uint32_t>(Material));
  Material = FE_NO_MATERIAL;
}

// Builds four vertices in triangle strip order from two opposite corners: bit 0 of v picks the
// corner that gives x, bit 1 the one that gives depth and y. The caller provides 4 * (3 + 2 *
// texSets) floats.
void FEImageAtom::WriteVertices(const CFrontEnd* engine, std::uint32_t texSets, float* out) const {
  const float k = wideScreenFactor(engine, WideScreenAdjust);
  const bool crop = engine && !engine->WideScreen && WideScreenUAdj;
  const std::size_t stride = 3 + 2 * texSets;
  for (int v = 0; v < 4; ++v) {
    const float* xCorner = Corner[v & 1];
    const float* yCorner = Corner[v >> 1];
    float* o = out + stride * static_cast<std::size_t>(v);
    o[0] = yCorner[0];
    o[1] = k * xCorner[1];
    o[2] = yCorner[2];
    for (std::uint32_t t = 0; t < texSets && t < 2; ++t) {
      const float* uv = UVSet[t];
      // Outside widescreen the crop takes an eighth of the u range off each side: 0 to 1 becomes
      // 0.125 to 0.875, three quarters of the image.
      const float c = crop ? (uv[2] - uv[0]) / 8.0f : 0.0f;
      o[3 + 2 * t] = (v & 1) ? uv[2] - c : uv[0] + c;
      o[4 + 2 * t] = (v >> 1) ? uv[3] : uv[1];
    }
  }
}

void FEImageAtom::DrawnRect(const CFrontEnd* engine, float rect[4]) const {
  // With no texture sets the stride is 3 floats, so the array holds exactly the four positions.
  float vertices[4 * 3];
  WriteVertices(engine, 0, vertices);
  for (int v = 0; v < 4; ++v) {
    float x = 0, y = 0;
    engine->ViewToPixel(&vertices[3 * v], &x, &y);
    // The first vertex seeds the rectangle, which ends as min x, min y, max x, max y. Taking
    // minima and maxima makes the result independent of which corner is which.
    rect[0] = v == 0 ? x : std::min(rect[0], x);
    rect[1] = v == 0 ? y : std::min(rect[1], y);
    rect[2] = v == 0 ? x : std::max(rect[2], x);
    rect[3] = v == 0 ? y : std::max(rect[3], y);
  }
}

void FEImageAtom::Draw(const CFrontEnd* engine) const {
  GMaterial* gm = materialOf(Material);
  if (!gm) {
    feReport("FrontEnd: image record drawn without a material");
    return;
  }
  const FVFFormat& format = gm->FVFFormat;
  // WriteVertices emits only a position and up to two uv pairs. Any other component in the format
  // would shift every float after it, so such materials are refused.
  if (!format.XYZ || format.RHW || format.Normal || format.Diffuse || format.Specular || format.Weights ||
      format.TexSets > 2) {
    feReport("FrontEnd: image material's vertex format is not position with 0, 1 or 2 texture sets");
    return;
  }
  DynamicVB* vb = D3DCore.DynamicVBFor(DynamicBuffer);
  if (!vb || vb->FVF != format.D3DFlags) return;
  auto* v = static_cast<float*>(vb->Lock(4));
  if (!v) return;
  WriteVertices(engine, format.TexSets, v);
  vb->Unlock();
  drawPasses(Material, vb, false);
}

// ---- text record ----

FETextAtom::~FETextAtom() {
  if (Material >= 0) D3DCore.StateBlocks.Release(static_cast<std::uint32_t>(Material));
}

void FETextAtom::SetText(const char* text) {
  Unicode = false;
  WText.clear();
  splitLines(text, MaxLength, &Text, &LineEnd);
  // The offsets go back to 0 with one entry per line, because WriteVertices indexes LineX by line.
  // Alignment takes effect again only after ComputeLayout.
  LineX.assign(Text.size(), 0.0f);
}

void FETextAtom::SetWideText(const char16_t* text) {
  Unicode = true;
  Text.clear();
  splitLines(text, MaxLength, &WText, &LineEnd);
  LineX.assign(WText.size(), 0.0f);
}

std::size_t FETextAtom::LineLength(std::int32_t line) const {
  const auto i = static_cast<std::size_t>(line);
  return Unicode ? lengthOf(WText[i]) : lengthOf(Text[i]);
}

// Counts characters without the editing padding. Buffers are sized from this number and
// WriteVertices emits one quad per counted character, so both must keep using LineLength.
std::size_t FETextAtom::TotalChars() const {
  std::size_t n = 0;
  for (std::int32_t i = 0; i < NumLines(); ++i) n += LineLength(i);
  return n;
}

void FETextAtom::ComputeLayout(const CFrontEnd* engine) {
  // An unusable font is treated as height 0: the origin is still mapped, but the lines keep offset
  // 0.
  const FontInfo* font = FontHandle >= 0 && FontHandle < FE_MAX_FONTS && engine->Font[FontHandle].Used
                             ? &engine->Font[FontHandle]
                             : nullptr;
  const float charHeight = font ? static_cast<float>(font->CharHeight) : 0.0f;
  const std::int32_t lines = NumLines();
  // The gap counts only between lines: 3 lines of height 20 at scale 1 with VGap 2 make 64.
  // Centred in a box from 0 to 100, the top line starts at 18.
  const float h = static_cast<float>(lines) * charHeight * Scale + static_cast<float>((lines - 1) * VGap);
  const float left = Box[0], top = Box[1], right = Box[2], bottom = Box[3];
  float topLine = top;
  if (VAlignment == FE_VALIGN_CENTRED)
    topLine = std::floor((bottom - top - h) * 0.5f + top + 0.5f);
  else if (VAlignment == FE_VALIGN_BOTTOM)
    topLine = std::floor(bottom - h + 0.5f);
  engine->MapPoint(left, topLine, Origin, false);
  LineStep = engine->ScaleY(charHeight * Scale + static_cast<float>(VGap));
  LineX.assign(static_cast<std::size_t>(lines), 0.0f);
  if (Alignment == FE_ALIGN_LEFT || !font) return;
  for (std::int32_t i = 0; i < lines; ++i) {
    const std::size_t length = LineLength(i);
    // An empty narrow line keeps offset 0, while an empty wide line is aligned as a line of zero
    // width.
    if (length == 0 && !Unicode) continue;
    const float w = Unicode ? alignedWidth(WText[static_cast<std::size_t>(i)], length, *font, Scale, HGap)
                            : alignedWidth(Text[static_cast<std::size_t>(i)], length, *font, Scale, HGap);
    const float spare = right - left;
    LineX[static_cast<std::size_t>(i)] = Alignment == FE_ALIGN_RIGHT ? engine->ScaleX(std::floor(spare - w + 0.5f))
                                                                     : engine->ScaleX(std::floor((spare - w + 1.0f) * 0.5f));
  }
}

// Returns the extra pixels for each space of a line, in the order writeLine meets the spaces. An
// empty result means no stretching: justification is off, the line is the last one, it carried the
// line end mark, or it is a single space.
std::vector<std::int32_t> FETextAtom::JustifyShares(std::int32_t line, const FontInfo& font) const {
  std::vector<std::int32_t> shares;
  const std::int32_t lines = NumLines();
  if (!FullJustify || line >= lines - 1 || LineEnd[static_cast<std::size_t>(line)]) return shares;
  const std::size_t length = LineLength(line);
  std::int32_t width = 0, spaces = 0;
  if (Unicode) {
    const std::u16string text = WText[static_cast<std::size_t>(line)].substr(0, length);
    if (text == u" ") return shares;
    measure(text, font, Scale, HGap, &width, &spaces);
  } else {
    const std::string text = Text[static_cast<std::size_t>(line)].substr(0, length);
    if (text == " ") return shares;
    measure(text, font, Scale, HGap, &width, &spaces);
  }
  // Clamped at 0, so a line wider than the box is not squeezed.
  std::int32_t spare = std::max(0, static_cast<std::int32_t>((Box[2] - Box[0]) - static_cast<float>(width)));
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t c = Unicode ? WText[static_cast<std::size_t>(line)][i]
                               : static_cast<unsigned char>(Text[static_cast<std::size_t>(line)][i]);
    if (c != u' ') continue;
    // A trailing space is not counted among the line's spaces: it gets nothing.
    const std::int32_t extra = spaces > 0 ? spare / spaces : 0;
    // Dividing what is left by the spaces left spreads the rounding without losing pixels: 10
    // spare over 3 spaces gives 3, 3 and 4.
    spare -= extra;
    if (spaces > 0) --spaces;
    shares.push_back(extra);
  }
  return shares;
}

namespace {

// Writes 20 floats per character, and both out and pen move on for the caller. The factor k scales
// only the stored x; scaling the pen too would compound it from one character to the next.
template <typename Char>
void writeLine(const CFrontEnd* engine, const FontInfo& font, const std::basic_string<Char>& line, std::size_t length,
               const std::vector<std::int32_t>& shares, float scale, float hgap, float k, float depth, float* pen,
               float*& out) {
  const float height = engine->ScaleY(static_cast<float>(font.CharHeight) * scale);
  std::size_t space = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const FontChar& g = glyphOf(font, line[i]);
    const float right = pen[0] + engine->ScaleX(static_cast<float>(g.Width) * scale);
    const float bottom = pen[1] + height;
    const float xs[2] = {pen[0], right}, ys[2] = {pen[1], bottom};
    const float us[2] = {g.U0, g.U1}, vs[2] = {g.V0, g.V1};
    for (int v = 0; v < 4; ++v) {
      *out++ = depth;
      *out++ = k * xs[v & 1];
      *out++ = ys[v >> 1];
      *out++ = us[v & 1];
      *out++ = vs[v >> 1];
    }
    float extra = 0;
    // Spaces beyond the end of shares get no extra, which also covers lines that are not
    // justified.
    if (line[i] == Char(' ') && space < shares.size()) extra = static_cast<float>(shares[space++]);
    pen[0] += engine->ScaleX(static_cast<float>(g.Advance) * scale + extra + hgap);
  }
}

}  // namespace

// Needs Origin, LineStep and LineX from ComputeLayout, and room for 20 floats per character in
// out. On return pen holds the unscaled depth, x and y just after the last line's text.
void FETextAtom::WriteVertices(const CFrontEnd* engine, const FontInfo& font, float* out, float pen[3]) const {
  const float k = wideScreenFactor(engine, WideScreenAdjust);
  pen[0] = Origin[0];
  pen[1] = Origin[1];
  pen[2] = Origin[2];
  float xy[2] = {Origin[1], Origin[2]};
  for (std::int32_t i = 0; i < NumLines(); ++i) {
    const auto at = static_cast<std::size_t>(i);
    xy[0] = Origin[1] + LineX[at];
    xy[1] = Origin[2] + static_cast<float>(i) * LineStep;
    const std::vector<std::int32_t> shares = JustifyShares(i, font);
    if (Unicode)
      writeLine(engine, font, WText[at], LineLength(i), shares, Scale, HGap, k, Origin[0], xy, out);
    else
      writeLine(engine, font, Text[at], LineLength(i), shares, Scale, HGap, k, Origin[0], xy, out);
  }
  // The cursor follows the text: at Origin when there is none.
  if (TotalChars() > 0) {
    pen[1] = xy[0];
    pen[2] = xy[1];
  }
}

bool FETextAtom::DrawnRect(const CFrontEnd* engine, float rect[4]) const {
  const std::size_t n = TotalChars();
  // Returns false and leaves rect untouched when the record has no text to show.
  if (Hidden || n == 0 || FontHandle < 0 || FontHandle >= FE_MAX_FONTS || !engine->Font[FontHandle].Used) return false;
  std::vector<float> vertices(4 * 5 * n);
  float pen[3];
  WriteVertices(engine, engine->Font[FontHandle], vertices.data(), pen);
  auto cover = [&](const float* view, bool first) {
    float x = 0, y = 0;
    engine->ViewToPixel(view, &x, &y);
    rect[0] = first ? x : std::min(rect[0], x);
    rect[1] = first ? y : std::min(rect[1], y);
    rect[2] = first ? x : std::max(rect[2], x);
    rect[3] = first ? y : std::max(rect[3], y);
  };
  for (std::size_t v = 0; v < 4 * n; ++v) cover(&vertices[5 * v], v == 0);
  // An edited field's cursor follows its last character.
  if (Cursor)
    for (const auto& offset : Cursor->CursorOffset) {
      const float corner[3] = {pen[0] + offset[0], pen[1] + offset[1], pen[2] + offset[2]};
      cover(corner, false);
    }
  return true;
}

void FETextAtom::Draw(CFrontEnd* engine) {
  if (Hidden) return;
  GMaterial* gm = materialOf(Material);
  if (!gm || FontHandle < 0 || FontHandle >= FE_MAX_FONTS || !engine->Font[FontHandle].Used) {
    feReport("FrontEnd: text record drawn without a material or a font");
    return;
  }
  const FVFFormat& format = gm->FVFFormat;
  if (format.D3DFlags != (D3DFVF_XYZ | D3DFVF_TEX1)) {
    feReport("FrontEnd: text material's vertex format is not position with one texture set");
    return;
  }
  const FontInfo& font = engine->Font[FontHandle];
  const std::size_t n = TotalChars();
  float pen[3];
  DynamicVB* vb = D3DCore.DynamicVBFor(DynamicBuffer);
  // Indices are 16 bits wide, so at most 16383 characters fit: 4 * 16383 = 65532 vertices.
  if (n > 0 && vb && vb->FVF == format.D3DFlags && 4 * n <= 0xFFFF) {
    auto* v = static_cast<float*>(vb->Lock(static_cast<std::uint32_t>(4 * n)));
    std::uint16_t* idx = v ? D3DCore.DynamicIndexBuffer8.Lock(static_cast<std::uint32_t>(6 * n)) : nullptr;
    if (v && idx) {
      WriteVertices(engine, font, v, pen);
      for (std::size_t q = 0; q < n; ++q) {
        const auto b = static_cast<std::uint16_t>(4 * q);
        // Two triangles per quad that share the edge from vertex 0 to vertex 3; the second
        // character uses 6, 4, 7, 7, 4, 5.
        const std::uint16_t tri[6] = {static_cast<std::uint16_t>(b + 2), b, static_cast<std::uint16_t>(b + 3),
                                      static_cast<std::uint16_t>(b + 3), b, static_cast<std::uint16_t>(b + 1)};
        std::memcpy(idx + 6 * q, tri, sizeof tri);
      }
      D3DCore.DynamicIndexBuffer8.Unlock();
      vb->Unlock();
      drawPasses(Material, vb, true);
    } else if (v) {
      vb->Unlock();
    }
  } else {
    // Nothing is drawn on this path, but the cursor still needs the pen, so the vertices go to a
    // scratch block. An empty field therefore places its cursor at Origin.
    std::vector<float> scratch(4 * 5 * std::max<std::size_t>(n, 1));
    WriteVertices(engine, font, scratch.data(), pen);
  }
  if (Cursor) {
    for (int c = 0; c < 2; ++c) {
      Cursor->Corner[c][0] = pen[0] + Cursor->CursorOffset[c][0];
      Cursor->Corner[c][1] = pen[1] + Cursor->CursorOffset[c][1];
      Cursor->Corner[c][2] = pen[2] + Cursor->CursorOffset[c][2];
    }
    Cursor->Draw(engine);
  }
}
