#pragma once
// How each texture format the adapter offers goes into GL: the packed GL types in BGRA
// order for the 16- and 32-bit formats, S3TC for DXT (or RGBA8 decoded on upload
// where the context lacks S3TC), an 8-bit index texture for P8.
#include "platform/d3d8/D3D8Types.h"

#include <cstdint>
#include <vector>

namespace d3d8gl {

struct GlTextureFormat {
  unsigned internalFormat = 0;
  unsigned format = 0;  // of the uploaded data
  unsigned type = 0;
  bool compressed = false;  // uploaded with glCompressedTexImage2D
  bool decoded = false;     // DXT decoded to RGBA8 by us
  bool opaque = false;      // no alpha in the format: alpha reads as one
  bool paletted = false;    // P8: the texture holds indices
  bool supported = false;
};

// The GL form of `format`; `s3tc` tells whether the context offers S3TC textures.
GlTextureFormat glTextureFormat(D3DFORMAT format, bool s3tc);

// Decodes a DXT1/2/3/4/5 level of width x height into RGBA8 rows (top row first).
std::vector<std::uint8_t> decodeDxt(D3DFORMAT format, const std::uint8_t* blocks, unsigned width, unsigned height);

}  // namespace d3d8gl
