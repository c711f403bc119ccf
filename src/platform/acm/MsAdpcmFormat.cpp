/*
 * Reduces an MS ADPCM wave format to a checked MsAdpcmLayout and does the block-size arithmetic.
 * readMsAdpcmLayout writes the layout after the last check, so a refused format leaves it as it
 * was.
 */
#include "platform/acm/MsAdpcmFormat.h"

#include <algorithm>

namespace acm {

unsigned msAdpcmSamplesPerBlock(unsigned blockAlign, unsigned channels) {
  const unsigned header = kMsAdpcmHeaderBytesPerChannel * channels;
  if (channels == 0 || blockAlign < header) return 0;
  // Two samples sit in the header; every further byte holds two 4-bit samples.
  return (blockAlign - header) * 2 / channels + 2;
}

unsigned MsAdpcmLayout::samplesInBlock(std::size_t bytes) const {
  if (channels == 0 || bytes < headerBytes()) return 0;
  const std::size_t samples = (bytes - headerBytes()) * 2 / channels + 2;
  // The cap keeps an oversized block from reporting more than a full one. Stereo with 20 bytes
  // gives (20 - 14) * 2 / 2 + 2 = 8 samples per channel.
  return static_cast<unsigned>(std::min<std::size_t>(samples, samplesPerBlock));
}

bool readMsAdpcmLayout(const WAVEFORMATEX& format, MsAdpcmLayout* layout) {
  if (format.wFormatTag != WAVE_FORMAT_ADPCM) return false;
  if (format.nChannels == 0 || format.nChannels > kMsAdpcmMaxChannels) return false;
  if (format.wBitsPerSample != 4 || format.nSamplesPerSec == 0) return false;
  if (format.nBlockAlign < kMsAdpcmHeaderBytesPerChannel * format.nChannels) return false;

  constexpr unsigned kFixedExtra = sizeof(ADPCMWAVEFORMAT) - sizeof(WAVEFORMATEX);
  // cbSize counts the bytes after WAVEFORMATEX, so it must cover the fixed ADPCM fields before the
  // cast below reads them.
  if (format.cbSize < kFixedExtra) return false;
  const auto& adpcm = reinterpret_cast<const ADPCMWAVEFORMAT&>(format);
  if (adpcm.wNumCoef == 0) return false;
  if (std::size_t{format.cbSize} < kFixedExtra + std::size_t{adpcm.wNumCoef} * sizeof(ADPCMCOEFSET)) return false;
  if (adpcm.wSamplesPerBlock != msAdpcmSamplesPerBlock(format.nBlockAlign, format.nChannels)) return false;

  layout->channels = format.nChannels;
  layout->blockAlign = format.nBlockAlign;
  layout->samplesPerBlock = adpcm.wSamplesPerBlock;
  // A block's one-byte predictor cannot reach past entry 255, and the cap keeps the copy inside
  // the fixed array.
  layout->coefficientCount = std::min<unsigned>(adpcm.wNumCoef, kMsAdpcmMaxCoefficients);
  for (unsigned i = 0; i < layout->coefficientCount; ++i) {
    layout->coefficients[i] = {adpcm.aCoef[i].iCoef1, adpcm.aCoef[i].iCoef2};
  }
  return true;
}

}  // namespace acm
