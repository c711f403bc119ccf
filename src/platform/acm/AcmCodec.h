#pragma once
// Back-end seam of the conversion streams: one codec object per open stream.
// The stream functions (Acm.cpp) keep handles, headers and flags; a codec only
// sizes buffers and converts bytes, so another codec can be added without
// touching the stream rules.
#include "platform/acm/Acm.h"

#include <memory>

namespace acm {

class AcmCodec {
 public:
  virtual ~AcmCodec() = default;

  // Destination bytes that `sourceBytes` of source convert to (whole blocks and
  // a last short block).
  virtual DWORD destinationBytesFor(DWORD sourceBytes) const = 0;
  // Source bytes, in whole blocks, whose output fits in `destinationBytes`.
  virtual DWORD sourceBytesFor(DWORD destinationBytes) const = 0;

  // Converts from the start of `source` for as long as the output fits.
  // With wholeBlocksOnly a short last block is left for a later call;
  // without it the short block is converted too. Reports what was used; false
  // when the source holds data the codec cannot decode.
  virtual bool convert(const BYTE* source, DWORD sourceBytes, BYTE* destination, DWORD destinationBytes,
                       bool wholeBlocksOnly, DWORD* sourceUsed, DWORD* destinationUsed) = 0;
};

// The codec for this pair of formats: ACMERR_NOTPOSSIBLE when none can do it,
// MMSYSERR_NOMEM when it cannot be made.
MMRESULT openAcmCodec(const WAVEFORMATEX& source, const WAVEFORMATEX& destination, std::unique_ptr<AcmCodec>* codec);

}  // namespace acm
