#pragma once
// The checked shape of an MS ADPCM stream: what the decoder needs from a wave
// format, taken once when a conversion opens so that blocks never have to
// trust the header again.
#include "platform/acm/Acm.h"

#include <array>
#include <cstddef>

namespace acm {

constexpr unsigned kMsAdpcmMaxChannels = 2;
constexpr unsigned kMsAdpcmHeaderBytesPerChannel = 7;  // predictor, delta, two samples
constexpr unsigned kMsAdpcmMaxCoefficients = 256;      // a block names its predictor in one byte

struct MsAdpcmCoefficientPair {
  int first;   // weight of the previous sample
  int second;  // weight of the one before it
};

struct MsAdpcmLayout {
  unsigned channels = 0;
  unsigned blockAlign = 0;        // bytes of a full block
  unsigned samplesPerBlock = 0;   // per channel, in a full block
  unsigned coefficientCount = 0;  // usable entries of the table
  std::array<MsAdpcmCoefficientPair, kMsAdpcmMaxCoefficients> coefficients{};

  std::size_t headerBytes() const { return std::size_t{kMsAdpcmHeaderBytesPerChannel} * channels; }
  std::size_t pcmBytesPerBlock() const { return std::size_t{samplesPerBlock} * channels * 2; }
  // Samples per channel held by a block of `bytes` bytes: a full block or the
  // shorter last block of a stream; 0 when it cannot even hold its header.
  unsigned samplesInBlock(std::size_t bytes) const;
};

// Samples per channel that a full block of blockAlign bytes holds.
unsigned msAdpcmSamplesPerBlock(unsigned blockAlign, unsigned channels);

// Fills `layout` from an MS ADPCM wave format. Refuses (false) anything the
// decoder cannot honour: another tag, channel counts other than 1 or 2, bits
// per sample other than 4, a zero rate, a block too small for its header, a
// samples-per-block that disagrees with the block align, or a coefficient table
// that is empty or does not fit inside cbSize.
bool readMsAdpcmLayout(const WAVEFORMATEX& format, MsAdpcmLayout* layout);

}  // namespace acm
