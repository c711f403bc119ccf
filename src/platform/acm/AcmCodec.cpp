/*
 * Tries the one codec, MS ADPCM to 16-bit PCM, and hands it to the caller; a refused pair leaves
 * *codec untouched.
 */
#include "platform/acm/AcmCodec.h"

#include "platform/acm/MsAdpcmCodec.h"

#include <new>

namespace acm {

MMRESULT openAcmCodec(const WAVEFORMATEX& source, const WAVEFORMATEX& destination, std::unique_ptr<AcmCodec>* codec) {
  MsAdpcmLayout layout;
  if (!MsAdpcmCodec::accepts(source, destination, &layout)) return ACMERR_NOTPOSSIBLE;
  codec->reset(new (std::nothrow) MsAdpcmCodec(layout));
  return *codec ? MMSYSERR_NOERROR : MMSYSERR_NOMEM;
}

}  // namespace acm
