// Loading and freeing overlay pages and the debug font: the material, the size of the
// first texture, and the sprite file's rectangles (and, for a font, its glyph map).
#include "D3DCore8/D3DCore.h"
#include "MatCore8/MatCore.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "winfile/BaseFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr int SPRITE_LINE_SIZE = 512;
// Enough for the longest record, a font line, whose last used word is tokens[6]; further words are
// ignored.
constexpr int MAX_LINE_TOKENS = 8;

// Splits a line into at most MAX_LINE_TOKENS words; the line is cut in place.
int splitLine(char* line, char* tokens[MAX_LINE_TOKENS]) {
  int n = 0;
  char* p = line;
  while (*p && n < MAX_LINE_TOKENS) {
    while (*p && std::strchr(" \t\r\n,", *p)) ++p;
    if (!*p) break;
    // The words point into the line buffer, so they hold only until the next line is read into it.
    tokens[n++] = p;
    while (*p && !std::strchr(" \t\r\n,", *p)) ++p;
    if (*p) *p++ = 0;
  }
  return n;
}

bool overlayPageLoadIsComment(const char* token) { return token[0] == ';' || (token[0] == '/' && token[1] == '/'); }

// The next line with words that is not a comment; 0 words at the end of the file.
int nextLine(CBaseFile& file, char* line, char* tokens[MAX_LINE_TOKENS]) {
  while (file.ReadLine(line, SPRITE_LINE_SIZE)) {
    const int n = splitLine(line, tokens);
    if (n > 0 && !overlayPageLoadIsComment(tokens[0])) return n;
  }
  return 0;
}

// Pixels times the page's scale, rounded down; kept within a range that sums and
// differences of two values cannot overflow.
std::int32_t scaled(const char* token, float scale) {
  // Rounds towards minus infinity: at scale 0.5, 3 gives 1 and -3 gives -2.
  const double v = std::floor(static_cast<double>(crt::atoi(token)) * static_cast<double>(scale));
  // Written as a negated test so that NaN lands here too and becomes 0. With the limits at 1e9, a
  // sum or difference of two values is at most 2e9, which still fits 32 bits.
  if (!(v > -1e9)) return v != v ? 0 : -1000000000;
  if (v > 1e9) return 1000000000;
  return static_cast<std::int32_t>(v);
}

void reportLine(const char* file, std::int32_t sprite, const char* why) {
  char text[400];
  std::snprintf(text, sizeof text, "%s: sprite %d skipped (%s)", file, sprite, why);
  assertFailedMsg(text, "sprite line", __FILE__, __LINE__);
}

}  // namespace

// Goes through PageMaterialLoader, so Init has to come first. On failure FontBlock and FontLoaded
// keep their values.
void MatCore::LoadFont() {
  TextureNames names;
  names.TotalNames = 1;
  std::snprintf(names.Name[0], MAXTEXTURENAME, "%s", "data\\font.tga");
  std::uint32_t handle = NO_STATEBLOCK_HANDLE;
  const bool OK = PageMaterialLoader && PageMaterialLoader("data\\font.mtl", names, &handle);
  ASSERT(OK);
  StateBlock* SB = OK ? GetSB(handle) : nullptr;
  if (SB == nullptr || SB->GMaterial == nullptr) return;
  // Unlike overlay pages, the debug font's vertices carry no colour, only a position and one
  // texture coordinate set.
  ASSERT_TEXT(SB->GMaterial->FVFFormat.D3DFlags == (D3DFVF_XYZRHW | D3DFVF_TEX1),
              "FVFFormat->D3DFlags == (D3DFVF_XYZRHW | D3DFVF_TEX1)");
  D3DCore.FontBlock = static_cast<std::int32_t>(handle);
  D3DCore.FontLoaded = 1;
}

std::int32_t MatCore::LoadOverlayPage(const char* textureName, const char* materialName, const char* spriteFile,
                                      bool font, const char* secondTexture, float scale) {
  // Takes the first free slot; its index is the page number that BeginOverlay and FreeOverlayPage
  // expect. Returns -1 if no slot is free or the material is unusable.
  std::int32_t i = 0;
  while (i < MAXOVERLAYPAGES && OverlayPage[i].Used) ++i;
  ASSERTMSG(i < MAXOVERLAYPAGES, "Too many overlay pages");
  if (i >= MAXOVERLAYPAGES) return -1;
  OverlayPageInfo& Op = OverlayPage[i];

  const bool dual = secondTexture != nullptr;
  TextureNames names;
  names.TotalNames = dual ? 2 : 1;
  std::snprintf(names.Name[0], MAXTEXTURENAME, "%s", textureName ? textureName : "");
  if (dual) std::snprintf(names.Name[1], MAXTEXTURENAME, "%s", secondTexture);
  std::uint32_t handle = NO_STATEBLOCK_HANDLE;
  const bool OK = PageMaterialLoader && PageMaterialLoader(materialName, names, &handle);
  ASSERT(OK);
  StateBlock* SB = OK ? GetSB(handle) : nullptr;
  if (SB == nullptr || SB->GMaterial == nullptr) {
    // The block was loaded but cannot be used, so its handle is given back here.
    if (SB) D3DCore.StateBlocks.Release(handle);
    return -1;
  }

  // Sprites are written in the page's vertex size: a material of another format would
  // have them read with the wrong stride, so such a page is not made.
  const std::uint32_t flags = SB->GMaterial->FVFFormat.D3DFlags;
  // 580 and 324 are position (4) plus colour (64) plus two texture sets (512) or one (256).
  if (dual)
    ASSERT_TEXT(flags == OVERLAY_FVF2, "SB->GMaterial->FVFFormat.D3DFlags == 580");
  else
    ASSERT_TEXT(flags == OVERLAY_FVF1, "SB->GMaterial->FVFFormat.D3DFlags == 324");
  if (flags != (dual ? OVERLAY_FVF2 : OVERLAY_FVF1)) {
    D3DCore.StateBlocks.Release(handle);
    return -1;
  }

  std::uint32_t width = 0, height = 0;
  if (SB->NumDiskTextures > 0)
    if (const DiskTexture* t = D3DCore.Textures.GetDiskTexture(SB->DiskTextures[0])) {
      width = t->SizeX;
      height = t->SizeY;
    }
  // An unknown size counts as 1, which avoids a division by zero below.
  const float w = static_cast<float>(width ? width : 1), h = static_cast<float>(height ? height : 1);

  // The slot is filled only once the material is accepted, so the failures above leave it free.
  // From here on the page exists, and its number is returned even if no sprites can be read.
  Op = OverlayPageInfo{};
  Op.Used = 1;
  Op.StateBlock = handle;
  Op.Textures = dual ? 2 : 1;
  Op.Font = font ? 1 : 0;
  Op.VertexBuffer = D3DCore.GetDynamicVB(flags);

  CBaseFile file;
  const bool FileOK = spriteFile && file.Open(spriteFile, FILE_READ | FILE_BUFFERED);
  ASSERT(FileOK);
  if (!FileOK) return i;

  char line[SPRITE_LINE_SIZE];
  char* tokens[MAX_LINE_TOKENS];
  // The first line that is not blank or a comment starts with the number of sprites.
  const std::int32_t count = nextLine(file, line, tokens) ? crt::atoi(tokens[0]) : 0;
  ASSERT(count > 0);
  ASSERT_TEXT(count <= MAXOVERLAYSPRITES, "Sprites <= MAXOVERLAYSPRITES");
  if (count <= 0 || count > MAXOVERLAYSPRITES) return i;

  Op.Sprites = count;
  // Zero-filled, so sprites missing from a file that ends early are empty rectangles. In a font,
  // characters without a line of their own map to sprite 0.
  Op.SpriteRects = new SpriteRect[count]();
  if (font) {
    Op.FontMap = new std::uint8_t[256]();
    Op.Widths = new std::int32_t[count]();
  }

  std::int32_t sprite = 0;
  // The number advances only on an accepted line, so after a refused line the next good one takes
  // the same number.
  while (sprite < count) {
    const int n = nextLine(file, line, tokens);
    if (n == 0) break;
    SpriteRect& r = Op.SpriteRects[sprite];
    std::int32_t x0, y0, x1, y1;
    if (font) {
      if (n < 7) {
        reportLine(spriteFile, sprite, "too few numbers");
        continue;
      }
      std::int32_t code = crt::atoi(tokens[0]);
      // The Unicode values of the euro sign and of Y with diaeresis are moved to their
      // Windows-1252 codes, which fit the 256-entry map.
      if (code == 8364) code = 128;
      if (code == 376) code = 159;
      if (code < 0 || code > 255) {
        reportLine(spriteFile, sprite, "character code outside 0..255");
        continue;
      }
      // The map holds one byte per character, so sprite 256 would be stored as 0.
      if (sprite > 255) {
        reportLine(spriteFile, sprite, "a glyph map entry holds sprites 0..255 only");
        continue;
      }
      Op.FontMap[static_cast<unsigned char>(code)] = static_cast<std::uint8_t>(sprite);
      // A font line gives a corner and a size, so the far corner is a sum. At scale 0.5, x 10 and
      // width 9 give x0 = 5 and x1 = 5 + 4 = 9.
      x0 = scaled(tokens[2], scale);
      y0 = scaled(tokens[3], scale);
      x1 = x0 + scaled(tokens[4], scale);
      y1 = y0 + scaled(tokens[5], scale);
      // How far DrawOverlayText moves the pen, which may differ from the rectangle's own width.
      Op.Widths[sprite] = scaled(tokens[6], scale);
    } else {
      if (n < 4) {
        reportLine(spriteFile, sprite, "too few numbers");
        continue;
      }
      // Other pages give both corners directly.
      x0 = scaled(tokens[0], scale);
      y0 = scaled(tokens[1], scale);
      x1 = scaled(tokens[2], scale);
      y1 = scaled(tokens[3], scale);
    }
    // Texture coordinates are fractions of the first texture's size: x0 = 64 on a texture 256 wide
    // gives 0.25.
    r.u0 = static_cast<float>(x0) / w;
    r.v0 = static_cast<float>(y0) / h;
    r.u1 = static_cast<float>(x1) / w;
    r.v1 = static_cast<float>(y1) / h;
    r.Width = x1 - x0;
    r.Height = y1 - y0;
    ++sprite;
  }
  return i;
}

void MatCore::FreeOverlayPage(std::int32_t Id) {
  ASSERT_TEXT(Id >= 0 && Id < MAXOVERLAYPAGES, "Id >= 0 && Id < MAXOVERLAYPAGES");
  if (Id < 0 || Id >= MAXOVERLAYPAGES) return;
  OverlayPageInfo& Op = OverlayPage[Id];
  ASSERT_TEXT(Op.Used, "OverlayPage[Id].Used");
  if (!Op.Used) return;
  delete[] Op.SpriteRects;
  delete[] Op.Widths;
  delete[] Op.FontMap;
  // Saved first, because clearing the record wipes the handle that still has to be released.
  const std::uint32_t handle = Op.StateBlock;
  Op = OverlayPageInfo{};
  if (handle != NO_STATEBLOCK_HANDLE) D3DCore.StateBlocks.Release(handle);
}

void MatCore::FreeOverlayPages() {
  for (std::int32_t i = 0; i < MAXOVERLAYPAGES; ++i)
    if (OverlayPage[i].Used) FreeOverlayPage(i);
  // With the pages gone, an open batch must not go on: its page number and buffer pointers would
  // be stale. Init also uses this to set the starting state.
  OverlayStarted = false;
  CurrentOverlayPage = -1;
  OverlayVertices = nullptr;
  OverlayIndices = nullptr;
  OverlayMatrixUsed[0] = OverlayMatrixUsed[1] = false;
}
