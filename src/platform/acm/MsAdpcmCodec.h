#pragma once
// MS ADPCM to 16-bit PCM of the same channels and rate.
#include "platform/acm/AcmCodec.h"
#include "platform/acm/MsAdpcmFormat.h"

namespace acm {

class MsAdpcmCodec final : public AcmCodec {
 public:
  // True when this codec converts `source` to `destination`; fills the layout.
  static bool accepts(const WAVEFORMATEX& source, const WAVEFORMATEX& destination, MsAdpcmLayout* layout);

  explicit MsAdpcmCodec(const MsAdpcmLayout& layout) : layout_(layout) {}

  DWORD destinationBytesFor(DWORD sourceBytes) const override;
  DWORD sourceBytesFor(DWORD destinationBytes) const override;
  bool convert(const BYTE* source, DWORD sourceBytes, BYTE* destination, DWORD destinationBytes, bool wholeBlocksOnly,
               DWORD* sourceUsed, DWORD* destinationUsed) override;

 private:
  MsAdpcmLayout layout_;
};

}  // namespace acm
