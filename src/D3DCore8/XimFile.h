#pragma once
// The cached texture file (.xim): every level and cube face of a texture as the device
// holds it, so that loading is a copy of rows.
//
//   magic 0x29190313, Direct3D format, format code (u32 each), then per level (largest
//   first) and face: XimX, XimY, BlockLength, XBlocks (u32 each) and XBlocks rows of
//   BlockLength bytes; a P8 texture ends with its 256 palette entries (r, g, b, 255).
#include "D3DCore8/Textures.h"
#include "platform/d3d8/D3D8.h"
#include "platform/win32/Win32Kernel.h"

#include <cstdint>

class CBaseFile;

constexpr std::uint32_t XIM_MAGIC = 0x29190313;
constexpr std::uint32_t XIM_HEADER_SIZE = 12;
constexpr std::uint32_t XIM_BLOCK_HEADER_SIZE = 16;
constexpr std::uint32_t XIM_MAX_SOURCE = 0xFFFF;  // a TGA is at most this wide

// One block of a level `width` pixels wide: bytes per row, rows, and the header's format
// code. False for a format that has no .xim.
struct XimBlockShape {
  std::uint32_t BlockLength = 0;
  std::uint32_t XBlocks = 0;
};
bool XimShapeFor(D3DFORMAT format, std::uint32_t width, XimBlockShape* shape);
bool XimFormatCode(D3DFORMAT format, std::uint32_t* code);

// What the reader needs of the texture it fills.
struct XimRequest {
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  std::int32_t MinMipSize = 0;
  std::uint32_t MaxEdge = 0;  // the device's largest texture
  std::uint32_t Faces = 1;    // 6 for a cube map
};

// Where the blocks go. The reader calls Create once, after every block header has been
// checked, then Lock/Unlock for each block.
class XimSink {
 public:
  virtual ~XimSink() = default;
  // Makes the texture for a source of sizeX pixels, shaped as planned; false when it
  // cannot be made so.
  virtual bool Create(std::uint32_t sizeX, const TextureShape& shape) = 0;
  // The memory of one level of one face (face order of the file), able to hold
  // shape.XBlocks rows of shape.BlockLength bytes at *pitch; false when it cannot.
  virtual bool Lock(std::uint32_t level, std::uint32_t face, const XimBlockShape& shape, std::uint8_t** bits,
                    std::size_t* pitch) = 0;
  virtual void Unlock(std::uint32_t level, std::uint32_t face) = 0;
};

enum class XimRead {
  Loaded,   // every block asked for copied (and the palette read for P8)
  Invalid,  // not a cache of this format (magic or format differ): nothing was made
  Damaged,  // a cache of this format whose blocks do not fit the request: nothing was made
  Failed,   // the file broke off after the texture was made: its contents are not whole
};

// Reads a .xim opened for reading. The magic, the format and the header of each block
// the texture needs are checked against the request before anything is made. Only the
// levels the request asks for are read: a cache written with more levels, or followed by
// other bytes, still loads. On Damaged or Failed, *failedCheck (when given) names the
// check that failed.
XimRead ReadXim(CBaseFile& file, const XimRequest& request, XimSink& sink, PALETTEENTRY* palette,
                const char** failedCheck = nullptr);

// Writes a texture as a .xim: into a temporary file beside `name`, every write checked,
// then stamped with `stamp` and renamed to `name`. False (reported) when anything
// failed; no file is left then.
bool WriteXim(const char* name, D3DFORMAT format, std::uint32_t sourceSize, IDirect3DBaseTexture8* texture,
              bool cubeMap, const PALETTEENTRY* palette, const FILETIME& stamp);
