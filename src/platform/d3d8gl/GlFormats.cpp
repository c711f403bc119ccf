/*
 * Maps Direct3D texture formats to the GL formats and flags their upload needs, and unpacks DXT
 * blocks on the CPU. The two functions meet in the `decoded` flag: without S3TC, glTextureFormat
 * describes an RGBA8 upload, which is the byte layout decodeDxt produces. Neither calls GL or
 * keeps state.
 */
#include "platform/d3d8gl/GlFormats.h"

#include <epoxy/gl.h>
#include <squish.h>

#include <algorithm>

namespace d3d8gl {

GlTextureFormat glTextureFormat(D3DFORMAT format, bool s3tc) {
  GlTextureFormat f;
  f.supported = true;
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      f.internalFormat = GL_RGBA8;
      f.format = GL_BGRA;
      // GL_BGRA with a _REV type puts blue in the lowest bits, matching 0xAARRGGBB texels, so they
      // upload without swizzling.
      f.type = GL_UNSIGNED_INT_8_8_8_8_REV;
      f.opaque = format == D3DFMT_X8R8G8B8;
      break;
    case D3DFMT_R5G6B5:
      f.internalFormat = GL_RGB565;
      f.format = GL_RGB;
      f.type = GL_UNSIGNED_SHORT_5_6_5;
      f.opaque = true;
      break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      f.internalFormat = GL_RGB5_A1;
      f.format = GL_BGRA;
      f.type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
      f.opaque = format == D3DFMT_X1R5G5B5;
      break;
    case D3DFMT_A4R4G4B4:
      f.internalFormat = GL_RGBA4;
      f.format = GL_BGRA;
      f.type = GL_UNSIGNED_SHORT_4_4_4_4_REV;
      break;
    case D3DFMT_P8:
      f.internalFormat = GL_R8;
      f.format = GL_RED;
      f.type = GL_UNSIGNED_BYTE;
      f.paletted = true;
      break;
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      if (s3tc) {
        f.compressed = true;
        // DXT2 and DXT4 share the block layouts of DXT3 and DXT5; they differ only in having
        // colours premultiplied by alpha.
        f.internalFormat = format == D3DFMT_DXT1   ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                           : (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                                                              : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
      } else {
        f.decoded = true;
        f.internalFormat = GL_RGBA8;
        f.format = GL_RGBA;
        f.type = GL_UNSIGNED_BYTE;
      }
      break;
    default:
      // The GL fields stay zero here, so `supported` has to be checked before they are used.
      f.supported = false;
      break;
  }
  return f;
}

// `blocks` must hold every block, partial ones included, as no length is passed: a 5x5 DXT1 level
// takes 2 * 2 * 8 = 32 bytes.
std::vector<std::uint8_t> decodeDxt(D3DFORMAT format, const std::uint8_t* blocks, unsigned width, unsigned height) {
  const int flags = format == D3DFMT_DXT1 ? squish::kDxt1
                    : (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) ? squish::kDxt3
                                                                      : squish::kDxt5;
  const unsigned blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  // Rounded up, so a partial block counts: width 5 gives (5 + 3) / 4 = 2.
  const unsigned blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
  for (unsigned by = 0; by < blocksHigh; ++by) {
    for (unsigned bx = 0; bx < blocksWide; ++bx) {
      squish::u8 pixels[64];
      squish::Decompress(pixels, blocks + (static_cast<std::size_t>(by) * blocksWide + bx) * blockBytes, flags);
      // Edge blocks reach past the image and are clipped: at width 5 the second block gives only
      // its first column.
      for (unsigned y = 0; y < 4 && by * 4 + y < height; ++y)
        for (unsigned x = 0; x < 4 && bx * 4 + x < width; ++x)
          std::copy_n(&pixels[(y * 4 + x) * 4], 4,
                      &rgba[((static_cast<std::size_t>(by) * 4 + y) * width + bx * 4 + x) * 4]);
    }
  }
  return rgba;
}

}  // namespace d3d8gl
