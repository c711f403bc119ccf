/*
 * Converts a stream of MS ADPCM blocks to 16-bit PCM, one block at a time. accepts checks both
 * formats and fills the layout that the sizing methods and convert share, so sizes and output
 * follow the same block arithmetic. No decoder state passes from one block to the next.
 */
#include "platform/acm/MsAdpcmCodec.h"

#include "platform/acm/MsAdpcmDecoder.h"

#include <cstdint>
#include <limits>

namespace acm {
namespace {

// A destination that describes PCM correctly: 16-bit, same channels and rate,
// block align and byte rate that agree with them.
bool isMatchingPcm16(const WAVEFORMATEX& pcm, const WAVEFORMATEX& source) {
  if (pcm.wFormatTag != WAVE_FORMAT_PCM || pcm.wBitsPerSample != 16) return false;
  if (pcm.nChannels != source.nChannels || pcm.nSamplesPerSec != source.nSamplesPerSec) return false;
  if (pcm.nBlockAlign != 2u * pcm.nChannels) return false;
  // Multiplied in 64 bits so that a large rate cannot wrap round and match by accident. Stereo at
  // 22050 Hz needs 4 * 22050 = 88200.
  return std::uint64_t{pcm.nAvgBytesPerSec} == std::uint64_t{pcm.nBlockAlign} * pcm.nSamplesPerSec;
}

DWORD clampToDword(std::uint64_t value) {
  return value > std::numeric_limits<DWORD>::max() ? std::numeric_limits<DWORD>::max() : static_cast<DWORD>(value);
}

}  // namespace

bool MsAdpcmCodec::accepts(const WAVEFORMATEX& source, const WAVEFORMATEX& destination, MsAdpcmLayout* layout) {
  return readMsAdpcmLayout(source, layout) && isMatchingPcm16(destination, source);
}

DWORD MsAdpcmCodec::destinationBytesFor(DWORD sourceBytes) const {
  const std::uint64_t blocks = sourceBytes / layout_.blockAlign;
  // Gives 0 when the remainder is empty or shorter than a header. Mono with 256-byte blocks holds
  // 500 samples a block, so 600 source bytes make 2 * 1000 + 164 * 2 = 2328 bytes.
  const std::uint64_t shortSamples = layout_.samplesInBlock(sourceBytes % layout_.blockAlign);
  return clampToDword(blocks * layout_.pcmBytesPerBlock() + shortSamples * layout_.channels * 2);
}

DWORD MsAdpcmCodec::sourceBytesFor(DWORD destinationBytes) const {
  return clampToDword(std::uint64_t{destinationBytes / layout_.pcmBytesPerBlock()} * layout_.blockAlign);
}

bool MsAdpcmCodec::convert(const BYTE* source, DWORD sourceBytes, BYTE* destination, DWORD destinationBytes,
                           bool wholeBlocksOnly, DWORD* sourceUsed, DWORD* destinationUsed) {
  *sourceUsed = 0;
  *destinationUsed = 0;
  while (*sourceUsed < sourceBytes) {
    const DWORD left = sourceBytes - *sourceUsed;
    const DWORD blockBytes = left < layout_.blockAlign ? left : layout_.blockAlign;
    if (blockBytes < layout_.blockAlign) {
      if (wholeBlocksOnly) break;
      if (blockBytes < layout_.headerBytes()) {
        // A trailing fragment too short for a header holds no samples.
        *sourceUsed += blockBytes;
        break;
      }
    }
    const std::size_t outBytes = std::size_t{layout_.samplesInBlock(blockBytes)} * layout_.channels * 2;
    // A block is converted whole or not at all. The subtraction cannot wrap, since this test keeps
    // *destinationUsed within destinationBytes.
    if (outBytes > destinationBytes - *destinationUsed) break;
    // On failure the two counts still cover the blocks decoded before this one.
    if (!decodeMsAdpcmBlock(layout_, source + *sourceUsed, blockBytes, destination + *destinationUsed)) return false;
    *sourceUsed += blockBytes;
    *destinationUsed += static_cast<DWORD>(outBytes);
  }
  return true;
}

}  // namespace acm
