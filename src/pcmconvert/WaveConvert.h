#pragma once
// Converts one WAVE clip to a 16-bit PCM WAVE clip through a conversion stream.
#include "platform/acm/Acm.h"

#include <cstdint>
#include <cstdio>

namespace transv {

// Compressed bytes handed to the codec per call: whole codec blocks, at most this many.
constexpr std::uint32_t kMaxSourceBlockBytes = 0x40000;
// Room added to the codec's own estimate of the output of one call.
constexpr std::uint32_t kDestinationMarginBytes = 10240;

// The PCM format the clip is converted to: 16 bits, the source's channels and rate.
WAVEFORMATEX pcmFormatFor(const WAVEFORMATEX& source);

// Source bytes per conversion call for a clip of `dataSize` bytes in blocks of `blockAlign`.
std::uint32_t sourceBlockBytes(std::uint32_t blockAlign, std::uint32_t dataSize);

// Reads the clip at the source's position (it must end by `sourceEnd`) and
// writes the PCM clip at the destination's position. On success reports the
// output clip's length. On failure nothing of the clip is left behind: the
// destination is cut back to where the clip would have begun.
bool ConvertWaveToPCM(std::FILE* source, std::uint64_t sourceEnd, std::FILE* destination, std::uint32_t* bytesWritten);

}  // namespace transv
