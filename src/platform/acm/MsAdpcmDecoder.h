#pragma once
// MS ADPCM block decoder: 4-bit samples predicted from the two previous ones
// through a coefficient pair chosen per block, with an adaptive step.
#include "platform/acm/MsAdpcmFormat.h"

#include <cstddef>
#include <cstdint>

namespace acm {

// Decodes one block (a full block, or a stream's shorter last block) into
// interleaved 16-bit little-endian PCM: layout.samplesInBlock(bytes) samples
// per channel. `out` may sit at any address.
// False, with nothing promised about `out`, when the block is shorter than its
// header or names a predictor outside the coefficient table.
bool decodeMsAdpcmBlock(const MsAdpcmLayout& layout, const std::uint8_t* block, std::size_t bytes,
                        std::uint8_t* out);

}  // namespace acm
