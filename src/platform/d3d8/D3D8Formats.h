#pragma once
// Sizes of the pixel formats: how many bytes a surface of a format takes and how its
// rows are laid out. Block-compressed formats are counted in 4x4 blocks.
#include "platform/d3d8/D3D8Types.h"

namespace d3d8 {

bool isCompressed(D3DFORMAT format);           // DXT1..DXT5
bool isDepthFormat(D3DFORMAT format);          // D16, D24S8, ...
bool hasStencil(D3DFORMAT format);             // D15S1, D24S8, D24X4S4
UINT bitsPerPixel(D3DFORMAT format);           // 0 for compressed and unknown formats
UINT blockBytes(D3DFORMAT format);             // 8 for DXT1, 16 for DXT2..DXT5, else 0
bool isKnownFormat(D3DFORMAT format);

// Bytes of one row of pixels (or of one row of 4x4 blocks), without padding.
UINT rowBytes(D3DFORMAT format, UINT width);
// Number of rows of pixels (or of blocks) a surface of this height has.
UINT rowCount(D3DFORMAT format, UINT height);
// Bytes per vertex of a flexible vertex format; 0 when it has no position.
UINT fvfVertexSize(DWORD fvf);

}  // namespace d3d8
