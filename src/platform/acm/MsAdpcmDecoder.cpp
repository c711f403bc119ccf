#include "platform/acm/MsAdpcmDecoder.h"

#include <algorithm>
#include <climits>

namespace acm {
namespace {

constexpr int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
constexpr int kMinDelta = 16;
// A hostile block can make the step grow threefold per sample; holding it here
// keeps the arithmetic in range, and real streams never come near it.
constexpr int kMaxDelta = INT_MAX / 768;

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

std::uint8_t* putSample(std::uint8_t* out, int sample) {
  const auto bits = static_cast<std::uint16_t>(sample);
  out[0] = static_cast<std::uint8_t>(bits & 0xFF);
  out[1] = static_cast<std::uint8_t>(bits >> 8);
  return out + 2;
}

int expandNibble(ChannelState& state, unsigned nibble) {
  // The quotient truncates toward zero, as the format's reference codec does.
  const long long predicted =
      (static_cast<long long>(state.sample1) * state.first + static_cast<long long>(state.sample2) * state.second) / 256;
  const int signedNibble = nibble >= 8 ? static_cast<int>(nibble) - 16 : static_cast<int>(nibble);
  const long long value = std::clamp(predicted + static_cast<long long>(signedNibble) * state.delta, -32768LL, 32767LL);

  state.sample2 = state.sample1;
  state.sample1 = static_cast<int>(value);
  state.delta = std::clamp(kAdaptation[nibble] * state.delta / 256, kMinDelta, kMaxDelta);
  return state.sample1;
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
  ChannelState& high = state[0];
  ChannelState& low = state[channels - 1];
  const std::size_t bytesOfNibbles = std::size_t{samples - 2} * channels / 2;
  for (std::size_t i = 0; i < bytesOfNibbles; ++i) {
    out = putSample(out, expandNibble(high, p[i] >> 4));
    out = putSample(out, expandNibble(low, p[i] & 0x0F));
  }
  return true;
}

}  // namespace acm
