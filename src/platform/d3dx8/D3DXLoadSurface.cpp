// Surface conversion: plain formats to plain formats and into the DXT block formats.
// The block compression itself is libsquish's.
#include "platform/d3d8/D3D8Formats.h"
#include "platform/d3dx8/D3DX8.h"

#include <squish.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Rgba = std::vector<std::uint8_t>;  // r, g, b, a per pixel

// Layout of one pixel read as a little-endian number. A bit count of 0 marks a channel the format
// lacks, and its shift then goes unused.
struct Channels {
  D3DFORMAT format;
  int a, r, g, b;          // bit counts
  int as, rs, gs, bs;      // shifts
  int bytes;
};

const Channels kPlain[] = {
    {D3DFMT_A8R8G8B8, 8, 8, 8, 8, 24, 16, 8, 0, 4}, {D3DFMT_X8R8G8B8, 0, 8, 8, 8, 0, 16, 8, 0, 4},
    {D3DFMT_R8G8B8, 0, 8, 8, 8, 0, 16, 8, 0, 3},    {D3DFMT_R5G6B5, 0, 5, 6, 5, 0, 11, 5, 0, 2},
    {D3DFMT_X1R5G5B5, 0, 5, 5, 5, 0, 10, 5, 0, 2},  {D3DFMT_A1R5G5B5, 1, 5, 5, 5, 15, 10, 5, 0, 2},
    {D3DFMT_A4R4G4B4, 4, 4, 4, 4, 12, 8, 4, 0, 2},  {D3DFMT_X4R4G4B4, 0, 4, 4, 4, 0, 8, 4, 0, 2},
};

// Null means the format is not in kPlain, which the caller uses to choose between plain output and
// block output.
const Channels* plain(D3DFORMAT format) {
  for (const Channels& c : kPlain)
    if (c.format == format) return &c;
  return nullptr;
}

// DXT2 shares the DXT3 block layout, and DXT4 falls to the default with DXT5. The
// premultiplication that sets DXT2 and DXT4 apart is done in writeBlocks.
int squishFlags(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_DXT1: return squish::kDxt1;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3: return squish::kDxt3;
    default: return squish::kDxt5;
  }
}

std::uint8_t expand(std::uint32_t value, int bits) {
  // A missing channel reads as full, so formats without alpha come out opaque.
  if (bits == 0) return 255;
  if (bits >= 8) return static_cast<std::uint8_t>(value);
  // Replicate the high bits into the low ones so full scale stays full scale.
  std::uint32_t v = value << (8 - bits);
  // A 5-bit 0x10 is first shifted to 0x80, then or-ed with 0x80 >> 5 to give 0x84. A 1-bit alpha
  // of 1 takes seven passes from 0x80 to 0xFF.
  for (int filled = bits; filled < 8; filled += bits) v |= v >> bits;
  return static_cast<std::uint8_t>(v);
}

// Keeps the high bits of each channel without rounding, which undoes expand exactly. Absent
// channels are written as 0. For R5G6B5, (255, 128, 0) gives 31 << 11 | 32 << 5 = 0xFC00.
std::uint32_t pack(const std::uint8_t* p, const Channels& c) {
  auto part = [](std::uint8_t v, int bits, int shift) -> std::uint32_t {
    return bits ? (static_cast<std::uint32_t>(v) >> (8 - bits)) << shift : 0;
  };
  return part(p[0], c.r, c.rs) | part(p[1], c.g, c.gs) | part(p[2], c.b, c.bs) | part(p[3], c.a, c.as);
}

void readPixels(const D3DLOCKED_RECT& lr, const Channels& c, UINT w, UINT h, Rgba& out) {
  out.resize(static_cast<std::size_t>(w) * h * 4);
  for (UINT y = 0; y < h; ++y) {
    // Rows are stepped by Pitch, since a locked row can be longer than its pixels.
    const auto* row = static_cast<const std::uint8_t*>(lr.pBits) + static_cast<std::ptrdiff_t>(y) * lr.Pitch;
    for (UINT x = 0; x < w; ++x) {
      std::uint32_t v = 0;
      // Copies only the pixel's own bytes: a three-byte format leaves the top byte of v zero, and
      // nothing is read past the last pixel of a row.
      std::memcpy(&v, row + x * c.bytes, static_cast<std::size_t>(c.bytes));
      std::uint8_t* p = &out[(static_cast<std::size_t>(y) * w + x) * 4];
      auto field = [v](int bits, int shift) { return bits ? (v >> shift) & ((1u << bits) - 1) : 0u; };
      p[0] = expand(field(c.r, c.rs), c.r);
      p[1] = expand(field(c.g, c.gs), c.g);
      p[2] = expand(field(c.b, c.bs), c.b);
      p[3] = expand(field(c.a, c.as), c.a);
    }
  }
}

void writePixels(const D3DLOCKED_RECT& lr, const Channels& c, UINT w, UINT h, const Rgba& in) {
  for (UINT y = 0; y < h; ++y) {
    auto* row = static_cast<std::uint8_t*>(lr.pBits) + static_cast<std::ptrdiff_t>(y) * lr.Pitch;
    for (UINT x = 0; x < w; ++x) {
      const std::uint32_t v = pack(&in[(static_cast<std::size_t>(y) * w + x) * 4], c);
      std::memcpy(row + x * c.bytes, &v, static_cast<std::size_t>(c.bytes));
    }
  }
}

// Takes its pixels by value because premultiplying changes them in place.
void writeBlocks(const D3DLOCKED_RECT& lr, D3DFORMAT format, UINT w, UINT h, Rgba in) {
  if (format == D3DFMT_DXT2 || format == D3DFMT_DXT4) {
    // The premultiplied-alpha variants store colour times alpha.
    for (std::size_t i = 0; i < in.size(); i += 4)
      for (int k = 0; k < 3; ++k) in[i + k] = static_cast<std::uint8_t>((in[i + k] * in[i + 3] + 127) / 255);
  }
  const int flags = squishFlags(format) | squish::kColourIterativeClusterFit;
  // squish fills one tightly packed run of blocks, while the surface has its own pitch, so the
  // result is built here first and then copied one row of blocks at a time.
  std::vector<std::uint8_t> blocks(static_cast<std::size_t>(squish::GetStorageRequirements(
      static_cast<int>(w), static_cast<int>(h), flags)));
  squish::CompressImage(in.data(), static_cast<int>(w), static_cast<int>(h), blocks.data(), flags);
  const UINT rowBytes = d3d8::rowBytes(format, w);
  for (UINT by = 0; by < d3d8::rowCount(format, h); ++by)
    std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + static_cast<std::ptrdiff_t>(by) * lr.Pitch,
                &blocks[static_cast<std::size_t>(by) * rowBytes], rowBytes);
}

RECT wholeOrGiven(const RECT* rect, const D3DSURFACE_DESC& desc) {
  return rect ? *rect : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
}

}  // namespace

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface8* destSurface, const PALETTEENTRY* destPalette,
                                   const RECT* destRect, IDirect3DSurface8* sourceSurface,
                                   const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                                   D3DCOLOR colourKey) {
  if (destSurface == nullptr || sourceSurface == nullptr || destPalette || sourcePalette || colourKey != 0)
    return D3DERR_INVALIDCALL;
  // Only the low 16 bits select the filter, so flags above them pass and have no effect.
  // D3DX_DEFAULT is accepted too, although no filtering takes place.
  if ((filter & 0xFFFF) != D3DX_FILTER_NONE && filter != D3DX_DEFAULT) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC sd{}, dd{};
  if (FAILED(sourceSurface->GetDesc(&sd)) || FAILED(destSurface->GetDesc(&dd))) return D3DERR_INVALIDCALL;
  const Channels* from = plain(sd.Format);
  const Channels* to = plain(dd.Format);
  // The source has to be a plain format, as nothing here decompresses blocks. A null destination
  // layout is allowed only for a compressed format.
  if (from == nullptr || (to == nullptr && !d3d8::isCompressed(dd.Format))) return D3DERR_INVALIDCALL;
  const RECT sr = wholeOrGiven(sourceRect, sd), dr = wholeOrGiven(destRect, dd);
  const UINT w = static_cast<UINT>(sr.right - sr.left), h = static_cast<UINT>(sr.bottom - sr.top);
  // No resampling: both rectangles must have one size.
  if (sr.right <= sr.left || sr.bottom <= sr.top || w != static_cast<UINT>(dr.right - dr.left) ||
      h != static_cast<UINT>(dr.bottom - dr.top))
    return D3DERR_INVALIDCALL;

  D3DLOCKED_RECT src{}, dst{};
  if (FAILED(sourceSurface->LockRect(&src, sourceRect, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
  Rgba pixels;
  // The pixels go through an RGBA copy, so the source is unlocked before the destination is locked
  // and the two locks never overlap, even if both arguments name one surface.
  readPixels(src, *from, w, h, pixels);
  sourceSurface->UnlockRect();
  if (FAILED(destSurface->LockRect(&dst, destRect, 0))) return D3DERR_INVALIDCALL;
  if (to)
    writePixels(dst, *to, w, h, pixels);
  else
    writeBlocks(dst, dd.Format, w, h, std::move(pixels));
  destSurface->UnlockRect();
  return D3D_OK;
}
