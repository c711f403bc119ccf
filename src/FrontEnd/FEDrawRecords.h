#pragma once
// The two drawing records every visible front-end element draws through: the image record
// (one textured rectangle) and the text record (lines of text in a glyph font, aligned,
// optionally fully justified, with an optional cursor). Both are drawn at once through the
// render core's dynamic buffers: no batching, no sorting. Vertices carry a position (depth,
// x, y in view coordinates) and texture coordinates only; colour and fades come from the
// record's material.
//
// The vertex writers are separate from the draws so that the layout can be checked (and
// timed) without a device.
#include "FrontEnd/FEFont.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBlock;
class CFrontEnd;
class frontendelement;

constexpr std::int32_t FE_ALIGN_LEFT = 0, FE_ALIGN_RIGHT = 1, FE_ALIGN_CENTRED = 2;
constexpr std::int32_t FE_VALIGN_CENTRED = 2, FE_VALIGN_TOP = 3, FE_VALIGN_BOTTOM = 4;
constexpr std::size_t FE_MAX_TEXT_CHARS = 2047;
constexpr std::int32_t FE_NO_MATERIAL = -1;
// The 0xAC that ends a paragraph line.
constexpr char16_t FE_LINE_END_MARK = 0xAC;

struct FEImageAtom {
  FEImageAtom() = default;
  ~FEImageAtom() { Release(); }
  FEImageAtom(const FEImageAtom&) = delete;
  FEImageAtom& operator=(const FEImageAtom&) = delete;

  // Releases the material when the record has one.
  void Release();
  // Four strip vertices of `texSets` rectangles (stride 3 + 2 x texSets floats) into out;
  // engine may be null (no wide-screen adjustment or crop).
  void WriteVertices(const CFrontEnd* engine, std::uint32_t texSets, float* out) const;
  void Draw(const CFrontEnd* engine) const;
  // The screen pixels (left, top, right, bottom) the rectangle covers as Draw lays it out.
  void DrawnRect(const CFrontEnd* engine, float rect[4]) const;

  std::int32_t Material = FE_NO_MATERIAL;
  float UVSet[2][4] = {};
  float Corner[2][3] = {};
  std::int32_t DynamicBuffer = -1;
  bool WideScreenAdjust = false;
  bool WideScreenUAdj = false;
  bool Language = false;
  float CursorOffset[2][3] = {};
};

struct FETextAtom {
  FETextAtom() = default;
  ~FETextAtom();
  FETextAtom(const FETextAtom&) = delete;
  FETextAtom& operator=(const FETextAtom&) = delete;

  // Lines from a "|"-separated text; a line ending in 0xAC loses it and ends a paragraph.
  // Each line buffer holds max(length, MaxLength) characters. An empty text gives one
  // empty line.
  void SetText(const char* text);
  void SetWideText(const char16_t* text);
  std::int32_t NumLines() const { return static_cast<std::int32_t>(Unicode ? WText.size() : Text.size()); }
  std::size_t LineLength(std::int32_t line) const;
  std::size_t TotalChars() const;

  // Vertical alignment, Origin, LineStep and LineX from Box and the font.
  void ComputeLayout(const CFrontEnd* engine);
  // Four vertices (depth, x, y, u, v) per character into out (room for 4 x TotalChars), and
  // the pen position after the last character (depth, x, y).
  void WriteVertices(const CFrontEnd* engine, const FontInfo& font, float* out, float pen[3]) const;
  // The justification shares of line i at its spaces, in order; empty when the line is
  // not stretched.
  std::vector<std::int32_t> JustifyShares(std::int32_t line, const FontInfo& font) const;
  void Draw(CFrontEnd* engine);
  // The screen pixels (left, top, right, bottom) its glyph cells cover as Draw lays them
  // out; false when it draws no glyph (hidden, no font, no characters).
  bool DrawnRect(const CFrontEnd* engine, float rect[4]) const;

  std::int32_t Material = FE_NO_MATERIAL;
  std::vector<std::string> Text;
  std::vector<std::u16string> WText;
  bool Unicode = false;
  std::vector<float> LineX;
  std::vector<bool> LineEnd;
  float Scale = 1.0f;
  float LineStep = 0;
  float HGap = 0;
  std::int32_t VGap = 0;
  float Origin[3] = {};
  std::int32_t DynamicBuffer = -1;
  std::int32_t Alignment = FE_ALIGN_LEFT;
  std::int32_t VAlignment = FE_VALIGN_CENTRED;
  bool WordWrap = false;
  bool FullJustify = false;
  std::int32_t FontHandle = -1;  // the script's "posfile": an index into the engine's fonts
  std::int32_t MaxLength = 0;
  std::unique_ptr<FEImageAtom> Cursor;
  float Box[4] = {};  // Left, Top, Right, Bottom in input space
  bool WideScreenAdjust = false;
  bool Hidden = false;
};

// Fill a record from an element's block, each key looked up in the block and then in the
// defaults block (may be null). Faults are reported; the record keeps what it had.
void LoadImageAtom(frontendelement* element, CBlock* block, FEImageAtom* atom, CBlock* defaults, bool relative);
void LoadTextAtom(frontendelement* element, CBlock* block, FETextAtom* atom, CBlock* defaults);
