/*
 * Answers size questions about pixel and vertex formats from fixed tables, without any state. Two
 * kinds of pixel format are kept apart: plain ones have a bit count, block-compressed ones have a
 * block size, and each kind gets zero from the other's function. The row functions and
 * isKnownFormat combine the two. Zero is also the answer for an unknown format, so callers can
 * test for it.
 */
#include "platform/d3d8/D3D8Formats.h"

namespace d3d8 {

bool isCompressed(D3DFORMAT format) {
  return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
         format == D3DFMT_DXT5;
}

bool isDepthFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D16:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
      return true;
    default:
      return false;
  }
}

bool hasStencil(D3DFORMAT format) {
  return format == D3DFMT_D15S1 || format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4;
}

// Counts the bits a pixel occupies, unused ones included: D24X8 is 32, not 24.
UINT bitsPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_G16R16:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_V16U16:
    case D3DFMT_W11V11U10:
    case D3DFMT_A2W10V10U10:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_INDEX32:
      return 32;
    case D3DFMT_R8G8B8:
      return 24;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8P8:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
    case D3DFMT_UYVY:
    case D3DFMT_YUY2:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_D16:
    case D3DFMT_INDEX16:
      return 16;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
      return 8;
    default:
      return 0;
  }
}

UINT blockBytes(D3DFORMAT format) {
  if (format == D3DFMT_DXT1) return 8;
  return isCompressed(format) ? 16 : 0;
}

bool isKnownFormat(D3DFORMAT format) { return bitsPerPixel(format) != 0 || isCompressed(format); }

UINT rowBytes(D3DFORMAT format, UINT width) {
  // Rounds up to whole blocks, as a partly covered block is stored in full: a DXT1 row 5 pixels
  // wide is (5 + 3) / 4 = 2 blocks, or 16 bytes.
  if (isCompressed(format)) return ((width + 3) / 4) * blockBytes(format);
  return width * (bitsPerPixel(format) / 8);
}

UINT rowCount(D3DFORMAT format, UINT height) { return isCompressed(format) ? (height + 3) / 4 : height; }

UINT fvfVertexSize(DWORD fvf) {
  UINT size = 0;
  // The position field is one value, not a set of flags, so it is compared as a whole. Each blend
  // weight adds one 4-byte float to the 12 bytes of x, y, z.
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    case D3DFVF_XYZB1: size = 16; break;
    case D3DFVF_XYZB2: size = 20; break;
    case D3DFVF_XYZB3: size = 24; break;
    case D3DFVF_XYZB4: size = 28; break;
    case D3DFVF_XYZB5: size = 32; break;
    default: return 0;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_PSIZE) size += 4;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The count field can hold up to 15, but there are only eight 2-bit size fields in bits 16 to
  // 31; going further would shift by 32 or more.
  for (UINT set = 0; set < sets && set < 8; ++set) {
    // Two-component coordinates are encoded as zero, so a code without size bits gets 8 bytes a
    // set. XYZ with a normal and one such set is 12 + 12 + 8 = 32.
    switch ((fvf >> (set * 2 + 16)) & 3) {
      case D3DFVF_TEXTUREFORMAT1: size += 4; break;
      case D3DFVF_TEXTUREFORMAT2: size += 8; break;
      case D3DFVF_TEXTUREFORMAT3: size += 12; break;
      default: size += 16; break;
    }
  }
  return size;
}

}  // namespace d3d8
