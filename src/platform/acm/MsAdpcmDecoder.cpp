#include "platform/acm/MsAdpcmDecoder.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace acm {
namespace {

constexpr int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
constexpr int kSignedNibble[16] = {0, 1, 2, 3, 4, 5, 6, 7, -8, -7, -6, -5, -4, -3, -2, -1};
constexpr int kMinDelta = 16;
// A hostile block can make the step grow threefold per sample; holding it here
// keeps the arithmetic in range, and real streams never come near it.
constexpr int kMaxDelta = INT_MAX / 768;

// One channel's predictor. The decoding loops keep these as plain locals, one
// per channel, so the sample-to-sample chain stays in registers instead of
// going through memory (which it would if the two channels could alias).
struct ChannelState {
  int first = 0;   // coefficient of sample1
  int second = 0;  // coefficient of sample2
  int delta = 0;
  int sample1 = 0;  // newest sample
  int sample2 = 0;
};

std::int16_t readI16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

inline std::uint8_t* putSample(std::uint8_t* out, int sample) {
  const auto bits = static_cast<std::uint16_t>(sample);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &bits, 2);
  } else {
    out[0] = static_cast<std::uint8_t>(bits & 0xFF);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
  }
  return out + 2;
}

// Weights up to this size keep the prediction's sum of products inside 32 bits
// (2 x 32768 x 16384 = 2^30); every table a real encoder writes is far below it.
constexpr int kNarrowWeight = 16384;

bool isNarrow(const ChannelState& state) {
  return std::abs(state.first) <= kNarrowWeight && std::abs(state.second) <= kNarrowWeight;
}

// `Wide` takes the prediction in 64 bits for blocks whose weights could
// overflow 32; the results are the same wherever both can be used.
template <bool Wide>
inline __attribute__((always_inline)) int expandNibble(ChannelState& state, unsigned nibble) {
  using Sum = std::conditional_t<Wide, long long, int>;
  // The quotient truncates toward zero, as the format's reference codec does.
  const Sum predicted = (static_cast<Sum>(state.sample1) * state.first + static_cast<Sum>(state.sample2) * state.second) / 256;
  const Sum value = std::clamp<Sum>(predicted + static_cast<Sum>(kSignedNibble[nibble]) * state.delta, -32768, 32767);

  state.sample2 = state.sample1;
  state.sample1 = static_cast<int>(value);
  // A negative step (only possible from a header) gives a non-positive product
  // either way it is rounded, and is held at the minimum, so a shift does.
  state.delta = std::clamp((kAdaptation[nibble] * state.delta) >> 8, kMinDelta, kMaxDelta);
  return state.sample1;
}

template <bool Wide>
void decodeMono(ChannelState state, const std::uint8_t* p, std::size_t bytes, std::uint8_t* out) {
  for (std::size_t i = 0; i < bytes; ++i) {
    const unsigned byte = p[i];
    out = putSample(out, expandNibble<Wide>(state, byte >> 4));
    out = putSample(out, expandNibble<Wide>(state, byte & 0x0F));
  }
}

template <bool Wide>
void decodeStereo(ChannelState left, ChannelState right, const std::uint8_t* p, std::size_t bytes,
                  std::uint8_t* out) {
  for (std::size_t i = 0; i < bytes; ++i) {
    const unsigned byte = p[i];
    out = putSample(out, expandNibble<Wide>(left, byte >> 4));
    out = putSample(out, expandNibble<Wide>(right, byte & 0x0F));
  }
}

}  // namespace

bool decodeMsAdpcmBlock(const MsAdpcmLayout& layout, const std::uint8_t* block, std::size_t bytes,
                        std::uint8_t* out) {
  const unsigned channels = layout.channels;
  const unsigned samples = layout.samplesInBlock(bytes);
  if (samples == 0) return false;

  // The header is field by field, each field once per channel.
  ChannelState state[kMsAdpcmMaxChannels];
  const std::uint8_t* p = block;
  for (unsigned c = 0; c < channels; ++c) {
    const unsigned predictor = *p++;
    if (predictor >= layout.coefficientCount) return false;
    state[c].first = layout.coefficients[predictor].first;
    state[c].second = layout.coefficients[predictor].second;
  }
  for (unsigned c = 0; c < channels; ++c, p += 2) state[c].delta = readI16(p);
  for (unsigned c = 0; c < channels; ++c, p += 2) state[c].sample1 = readI16(p);
  for (unsigned c = 0; c < channels; ++c, p += 2) state[c].sample2 = readI16(p);

  // The older header sample comes first in time.
  for (unsigned c = 0; c < channels; ++c) out = putSample(out, state[c].sample2);
  for (unsigned c = 0; c < channels; ++c) out = putSample(out, state[c].sample1);

  // Each byte holds two samples, high nibble first: both for the one channel
  // of a mono block, left then right for a stereo one.
  const std::size_t bytesOfNibbles = std::size_t{samples - 2} * channels / 2;
  const bool narrow = isNarrow(state[0]) && isNarrow(state[channels - 1]);
  if (channels == 1) {
    narrow ? decodeMono<false>(state[0], p, bytesOfNibbles, out) : decodeMono<true>(state[0], p, bytesOfNibbles, out);
  } else if (narrow) {
    decodeStereo<false>(state[0], state[1], p, bytesOfNibbles, out);
  } else {
    decodeStereo<true>(state[0], state[1], p, bytesOfNibbles, out);
  }
  return true;
}

}  // namespace acm
