// Conversion streams: handle and header bookkeeping around the codec seam.
#include "platform/acm/Acm.h"

#include "platform/acm/AcmCodec.h"

#include <mutex>
#include <new>
#include <unordered_set>

// The opaque handle type is the stream itself.
struct HACMSTREAM__ {
  std::unique_ptr<acm::AcmCodec> codec;
};

namespace {

// What prepare remembers in the header's driver area: the lengths that a later
// convert may not exceed.
constexpr int kPreparedSourceLength = 0;
constexpr int kPreparedDestinationLength = 1;

// The open streams. A handle is checked against this set before it is touched, so a
// pointer that was never a stream, or a stream closed already, is refused without
// reading its memory.
std::mutex g_streamsLock;
std::unordered_set<HACMSTREAM> g_openStreams;

bool isLive(HACMSTREAM stream) {
  std::lock_guard<std::mutex> guard(g_streamsLock);
  return g_openStreams.count(stream) != 0;
}

bool isUsableHeader(const ACMSTREAMHEADER* header) {
  return header != nullptr && header->cbStruct >= sizeof(ACMSTREAMHEADER);
}

}  // namespace

MMRESULT acmStreamOpen(LPHACMSTREAM stream, HACMDRIVER driver, LPWAVEFORMATEX source, LPWAVEFORMATEX destination,
                       LPWAVEFILTER filter, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  (void)instance;
  constexpr DWORD kKnownFlags = ACM_STREAMOPENF_QUERY | ACM_STREAMOPENF_ASYNC | ACM_STREAMOPENF_NONREALTIME;
  if (flags & ~kKnownFlags) return MMSYSERR_INVALFLAG;
  if (source == nullptr || destination == nullptr) return MMSYSERR_INVALPARAM;
  const bool query = (flags & ACM_STREAMOPENF_QUERY) != 0;
  if (!query && stream == nullptr) return MMSYSERR_INVALPARAM;
  if (stream) *stream = nullptr;
  // No drivers to choose, no filters, and no callback thread to report on.
  if (driver != nullptr) return MMSYSERR_INVALHANDLE;
  if (filter != nullptr || callback != 0 || (flags & ACM_STREAMOPENF_ASYNC)) return ACMERR_NOTPOSSIBLE;

  std::unique_ptr<acm::AcmCodec> codec;
  const MMRESULT result = acm::openAcmCodec(*source, *destination, &codec);
  if (result != MMSYSERR_NOERROR || query) return result;

  auto* opened = new (std::nothrow) HACMSTREAM__;
  if (opened == nullptr) return MMSYSERR_NOMEM;
  opened->codec = std::move(codec);
  {
    std::lock_guard<std::mutex> guard(g_streamsLock);
    g_openStreams.insert(opened);
  }
  *stream = opened;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM stream, DWORD input, LPDWORD output, DWORD flags) {
  if (!isLive(stream)) return MMSYSERR_INVALHANDLE;
  if (output == nullptr) return MMSYSERR_INVALPARAM;
  *output = 0;
  if (flags & ~ACM_STREAMSIZEF_QUERYMASK) return MMSYSERR_INVALFLAG;
  switch (flags & ACM_STREAMSIZEF_QUERYMASK) {
    case ACM_STREAMSIZEF_SOURCE: *output = stream->codec->destinationBytesFor(input); break;
    case ACM_STREAMSIZEF_DESTINATION: *output = stream->codec->sourceBytesFor(input); break;
    default: return MMSYSERR_INVALFLAG;
  }
  // Too little input for one sample, or too little room for one block.
  return *output == 0 ? ACMERR_NOTPOSSIBLE : MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD flags) {
  if (!isLive(stream)) return MMSYSERR_INVALHANDLE;
  if (flags != 0) return MMSYSERR_INVALFLAG;
  if (!isUsableHeader(header)) return MMSYSERR_INVALPARAM;
  if (header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) return MMSYSERR_NOERROR;
  if ((header->pbSrc == nullptr && header->cbSrcLength != 0) || (header->pbDst == nullptr && header->cbDstLength != 0)) {
    return MMSYSERR_INVALPARAM;
  }
  header->dwReservedDriver[kPreparedSourceLength] = header->cbSrcLength;
  header->dwReservedDriver[kPreparedDestinationLength] = header->cbDstLength;
  header->fdwStatus = ACMSTREAMHEADER_STATUSF_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD flags) {
  if (!isLive(stream)) return MMSYSERR_INVALHANDLE;
  constexpr DWORD kKnownFlags = ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END;
  if (flags & ~kKnownFlags) return MMSYSERR_INVALFLAG;
  if (!isUsableHeader(header)) return MMSYSERR_INVALPARAM;
  if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
  // The buffers may shrink after preparing but never grow.
  if (header->cbSrcLength > header->dwReservedDriver[kPreparedSourceLength] ||
      header->cbDstLength > header->dwReservedDriver[kPreparedDestinationLength]) {
    return MMSYSERR_INVALPARAM;
  }

  header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
  const bool wholeBlocksOnly = (flags & ACM_STREAMCONVERTF_BLOCKALIGN) != 0;
  const bool decoded = stream->codec->convert(header->pbSrc, header->cbSrcLength, header->pbDst, header->cbDstLength,
                                              wholeBlocksOnly, &header->cbSrcLengthUsed, &header->cbDstLengthUsed);
  header->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
  return decoded ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD flags) {
  if (!isLive(stream)) return MMSYSERR_INVALHANDLE;
  if (flags != 0) return MMSYSERR_INVALFLAG;
  if (!isUsableHeader(header)) return MMSYSERR_INVALPARAM;
  if (!(header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
  header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM stream, DWORD flags) {
  if (!isLive(stream)) return MMSYSERR_INVALHANDLE;
  if (flags != 0) return MMSYSERR_INVALFLAG;
  {
    std::lock_guard<std::mutex> guard(g_streamsLock);
    g_openStreams.erase(stream);
  }
  delete stream;
  return MMSYSERR_NOERROR;
}
