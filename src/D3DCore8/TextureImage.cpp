#include "D3DCore8/TextureImage.h"

#include "D3DCore8/D3DCore.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One channel byte cut to its bit count and moved to its place.
std::uint32_t channel(std::uint32_t byte, std::uint32_t bits, std::uint32_t shift) {
  if (bits == 0) return 0;
  return (bits >= 8 ? byte : byte >> (8 - bits)) << shift;
}

// The source columns (or rows) that one destination column covers, with their weights.
struct Span {
  std::uint32_t first = 0;
  std::vector<float> weights;
};

std::vector<Span> spansFor(std::uint32_t src, std::uint32_t dst) {
  std::vector<Span> spans(dst);
  for (std::uint32_t d = 0; d < dst; ++d) {
    const float lo = static_cast<float>(src) * static_cast<float>(d) / static_cast<float>(dst);
    const float hi = static_cast<float>(src) * static_cast<float>(d + 1) / static_cast<float>(dst);
    const auto first = static_cast<std::uint32_t>(lo);
    const auto last = static_cast<std::uint32_t>(hi);
    Span& span = spans[d];
    span.first = first;
    if (first == last) {
      span.weights.push_back(hi - lo);
      continue;
    }
    const float width = hi - lo;
    float used = 1.0f - (lo - static_cast<float>(first));
    span.weights.push_back(used);
    for (std::uint32_t c = first + 1; c <= last; ++c) {
      const float w = std::min(1.0f, width - used);
      used += w;
      span.weights.push_back(w);
    }
    // A box ending on the image's edge names the column past it with (about) no weight;
    // it is never read.
    while (span.first + span.weights.size() > src) span.weights.pop_back();
  }
  return spans;
}

// Whole-number shrink factors: every weight of the general filter is exactly 1 (or 0 and
// skipped), so each float sum adds the box's bytes one at a time in row order. While a sum
// stays below 2^24 every partial sum is an exact integer: boxes too small to reach it are
// summed in integers. Larger boxes are summed in float in that same order, which rounds as
// the general filter does; the boxes of a row are advanced pixel by pixel side by side so
// that their float sums overlap instead of waiting on one another.
using Channels = float __attribute__((vector_size(16)));
using ChannelBytes = std::uint8_t __attribute__((vector_size(4)));

Channels channelsAt(const std::uint8_t* p) {
#if defined(__SSE2__)
  // Widened in the vector unit: the generic conversion goes through four scalar ones.
  std::int32_t word;
  std::memcpy(&word, p, sizeof word);
  const __m128i zero = _mm_setzero_si128();
  const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
  return reinterpret_cast<Channels>(_mm_cvtepi32_ps(lanes));
#else
  ChannelBytes bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  return __builtin_convertvector(bytes, Channels);
#endif
}

void storeScaled(std::uint8_t* out, const float sum[4], float scale) {
  for (int c = 0; c < 4; ++c) {
    const auto value = static_cast<std::uint32_t>(sum[c] * scale);
    out[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(value, 255));
  }
}

// The float sums of `Boxes` neighbouring boxes from column `first` on, kept in registers.
template <std::uint32_t Boxes>
void sumBoxesInFloat(const std::uint8_t* boxRow, std::uint32_t srcW, std::uint32_t kx, std::uint32_t ky,
                     std::uint32_t first, Channels* sums) {
  Channels sum[Boxes];
  for (Channels& s : sum) s = Channels{0.0f, 0.0f, 0.0f, 0.0f};
  for (std::uint32_t j = 0; j < ky; ++j) {
    const std::uint8_t* p = boxRow + (static_cast<std::size_t>(j) * srcW + static_cast<std::size_t>(first) * kx) * 4;
    for (std::uint32_t i = 0; i < kx; ++i, p += 4)
      for (std::uint32_t b = 0; b < Boxes; ++b) sum[b] += channelsAt(p + static_cast<std::size_t>(b) * kx * 4);
  }
  for (std::uint32_t b = 0; b < Boxes; ++b) sums[b] = sum[b];
}

void scaleByWholeFactor(const std::uint8_t* source, std::uint8_t* dest, std::uint32_t srcW, std::uint32_t dstW,
                        std::uint32_t dstH, std::uint32_t kx, std::uint32_t ky, float scale) {
  constexpr std::uint64_t EXACT = 1u << 24;
  const bool exactInIntegers = static_cast<std::uint64_t>(kx) * ky * 255 < EXACT;
  std::vector<Channels> sums(exactInIntegers ? 0 : dstW);
  for (std::uint32_t y = 0; y < dstH; ++y) {
    const std::uint8_t* boxRow = source + static_cast<std::size_t>(y) * ky * srcW * 4;
    std::uint8_t* out = dest + static_cast<std::size_t>(y) * dstW * 4;
    if (exactInIntegers) {
      for (std::uint32_t x = 0; x < dstW; ++x) {
        const std::uint8_t* box = boxRow + static_cast<std::size_t>(x) * kx * 4;
        std::uint32_t total[4] = {0, 0, 0, 0};
        for (std::uint32_t j = 0; j < ky; ++j) {
          const std::uint8_t* p = box + static_cast<std::size_t>(j) * srcW * 4;
          for (std::uint32_t i = 0; i < kx; ++i, p += 4) {
            total[0] += p[0];
            total[1] += p[1];
            total[2] += p[2];
            total[3] += p[3];
          }
        }
        const float sum[4] = {static_cast<float>(total[0]), static_cast<float>(total[1]),
                              static_cast<float>(total[2]), static_cast<float>(total[3])};
        storeScaled(out + static_cast<std::size_t>(x) * 4, sum, scale);
      }
      continue;
    }
    std::uint32_t x = 0;
    for (; x + 4 <= dstW; x += 4) sumBoxesInFloat<4>(boxRow, srcW, kx, ky, x, &sums[x]);
    for (; x < dstW; ++x) sumBoxesInFloat<1>(boxRow, srcW, kx, ky, x, &sums[x]);
    for (x = 0; x < dstW; ++x) {
      const float sum[4] = {sums[x][0], sums[x][1], sums[x][2], sums[x][3]};
      storeScaled(out + static_cast<std::size_t>(x) * 4, sum, scale);
    }
  }
}

// Whether the general filter's box edges for this axis fall exactly on whole columns:
// src a multiple of dst, and src x (d + 1) exact in float.
bool wholeFactor(std::uint32_t src, std::uint32_t dst) {
  return src % dst == 0 && static_cast<std::uint64_t>(src) * dst <= (1u << 24);
}

}  // namespace

void ScaleImage(const std::uint8_t* source, std::uint8_t* dest, std::uint32_t srcW, std::uint32_t srcH,
                std::uint32_t dstW, std::uint32_t dstH) {
  if (srcW == 0 || srcH == 0 || dstW == 0 || dstH == 0) return;
  const float scale = static_cast<float>(dstW) * static_cast<float>(dstH) /
                      (static_cast<float>(srcW) * static_cast<float>(srcH));
  if (wholeFactor(srcW, dstW) && wholeFactor(srcH, dstH)) {
    scaleByWholeFactor(source, dest, srcW, dstW, dstH, srcW / dstW, srcH / dstH, scale);
    return;
  }
  const std::vector<Span> columns = spansFor(srcW, dstW);
  const std::vector<Span> rows = spansFor(srcH, dstH);
  for (std::uint32_t y = 0; y < dstH; ++y) {
    const Span& row = rows[y];
    for (std::uint32_t x = 0; x < dstW; ++x) {
      const Span& column = columns[x];
      float sum[4] = {0, 0, 0, 0};
      for (std::size_t j = 0; j < row.weights.size(); ++j) {
        const std::uint8_t* line = source + (static_cast<std::size_t>(row.first + j) * srcW + column.first) * 4;
        for (std::size_t i = 0; i < column.weights.size(); ++i) {
          const float weight = column.weights[i] * row.weights[j];
          if (weight <= 1e-8f) continue;
          const std::uint8_t* p = line + i * 4;
          sum[0] += p[0] * weight;
          sum[1] += p[1] * weight;
          sum[2] += p[2] * weight;
          sum[3] += p[3] * weight;
        }
      }
      storeScaled(dest + (static_cast<std::size_t>(y) * dstW + x) * 4, sum, scale);
    }
  }
}

void CopyImageToSurface(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                        const TextureFormat* format, IDirect3DSurface8* surface) {
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  D3DLOCKED_RECT locked{};
  HRESULT Err = surface->LockRect(&locked, nullptr, 0);
  if (Err != D3D_OK) {
    D3DCore.ReportDXError(Err);
    return;
  }
  const std::uint32_t columns = std::min(width, desc.Width);
  const std::uint32_t rows = std::min(height, desc.Height);
  auto* base = static_cast<std::uint8_t*>(locked.pBits);
  if (format->Format == D3DFMT_P8) {
    for (std::uint32_t y = 0; y < rows; ++y)
      std::memcpy(base + static_cast<std::size_t>(y) * locked.Pitch, pixels + static_cast<std::size_t>(y) * width,
                  columns);
  } else {
    const TextureFormat& f = *format;
    const std::uint32_t bytes = f.BitsPerPixel / 8;
    const bool plain8888 = bytes == 4 && f.ABits == 8 && f.RBits == 8 && f.GBits == 8 && f.BBits == 8 &&
                           f.AShift == 24 && f.RShift == 16 && f.GShift == 8 && f.BShift == 0;
    const std::uint32_t alphaRound = f.ABits < 8 ? 1u << (7 - f.ABits) : 0;
    for (std::uint32_t y = 0; y < rows; ++y) {
      const std::uint8_t* in = pixels + static_cast<std::size_t>(y) * width * 4;
      std::uint8_t* out = base + static_cast<std::size_t>(y) * locked.Pitch;
      if (plain8888) {
        std::memcpy(out, in, static_cast<std::size_t>(columns) * 4);
        continue;
      }
      for (std::uint32_t x = 0; x < columns; ++x, in += 4, out += bytes) {
        const std::uint32_t a = std::min<std::uint32_t>(in[3] + alphaRound, 255);
        const std::uint32_t value = channel(in[0], f.BBits, f.BShift) + channel(in[1], f.GBits, f.GShift) +
                                    channel(in[2], f.RBits, f.RShift) + channel(a, f.ABits, f.AShift);
        for (std::uint32_t b = 0; b < bytes; ++b) out[b] = static_cast<std::uint8_t>(value >> (8 * b));
      }
    }
  }
  Err = surface->UnlockRect();
  if (Err != D3D_OK) D3DCore.ReportDXError(Err);
}
