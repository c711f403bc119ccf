/*
 * Test inputs are made here at two levels: format structures for opening a stream or reading a
 * layout, and raw block bytes for decoding. The builder and adpcmBlock follow the same rule of 7
 * header bytes per channel, so block sizes chosen for one fit the other. toSamples turns decoded
 * bytes back into numbers for comparison.
 */
#pragma once
// Builds MS ADPCM wave formats (with the standard coefficient table) and PCM
// formats for the conversion-stream tests.
#include "platform/acm/Acm.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace acm_test {

// Pairs of weights for the previous sample and the one before it, in units of 1/256: {512, -256}
// predicts twice the last sample minus the older one.
inline constexpr ADPCMCOEFSET kStandardCoefficients[7] = {{256, 0},   {512, -256}, {0, 0},     {192, 64},
                                                           {240, 0},   {460, -208}, {392, -232}};

// Bytes of an ADPCMWAVEFORMAT with its table; editable through format().
class AdpcmFormatBuilder {
 public:
  // Fills in a consistent format, which a test may then spoil. The coefficient table lies directly
  // behind the structure, and cbSize counts all bytes past WAVEFORMATEX, table included.
  AdpcmFormatBuilder(WORD channels, DWORD rate, WORD blockAlign, WORD coefficientCount = 7) {
    bytes_.resize(sizeof(ADPCMWAVEFORMAT) + coefficientCount * sizeof(ADPCMCOEFSET));
    ADPCMWAVEFORMAT* f = adpcm();
    f->wfx.wFormatTag = WAVE_FORMAT_ADPCM;
    f->wfx.nChannels = channels;
    f->wfx.nSamplesPerSec = rate;
    f->wfx.nBlockAlign = blockAlign;
    f->wfx.wBitsPerSample = 4;
    f->wfx.cbSize = static_cast<WORD>(bytes_.size() - sizeof(WAVEFORMATEX));
    const unsigned header = 7u * channels;
    // Two samples per channel sit in the header and each further byte holds two nibbles: 256 mono
    // bytes give 249 * 2 + 2 = 500. A block smaller than its headers gets 0, for which the byte
    // rate below divides by 1.
    f->wSamplesPerBlock = static_cast<WORD>(blockAlign >= header ? (blockAlign - header) * 2 / channels + 2 : 0);
    f->wNumCoef = coefficientCount;
    f->wfx.nAvgBytesPerSec = rate * blockAlign / (f->wSamplesPerBlock ? f->wSamplesPerBlock : 1);
    for (WORD i = 0; i < coefficientCount; ++i) {
      // The index wraps after seven, so a table of eight ends with a repeat of the first pair.
      std::memcpy(bytes_.data() + sizeof(ADPCMWAVEFORMAT) + i * sizeof(ADPCMCOEFSET), &kStandardCoefficients[i % 7],
                  sizeof(ADPCMCOEFSET));
    }
  }

  // Points into bytes_, so it is valid while the builder lives. The storage is not resized after
  // construction.
  ADPCMWAVEFORMAT* adpcm() { return reinterpret_cast<ADPCMWAVEFORMAT*>(bytes_.data()); }
  WAVEFORMATEX* format() { return reinterpret_cast<WAVEFORMATEX*>(bytes_.data()); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Derives the dependent sizes: stereo at 22050 gives a block align of 4 and 88200 bytes per
// second.
inline WAVEFORMATEX pcm16(WORD channels, DWORD rate) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.nBlockAlign = static_cast<WORD>(2 * channels);
  f.nAvgBytesPerSec = f.nBlockAlign * rate;
  f.wBitsPerSample = 16;
  return f;
}

// One MS ADPCM block header per channel, followed by `nibbleBytes`.
struct ChannelStart {
  std::uint8_t predictor;
  std::int16_t delta;
  std::int16_t sample1;
  std::int16_t sample2;
};

inline std::vector<std::uint8_t> adpcmBlock(const std::vector<ChannelStart>& channels,
                                            const std::vector<std::uint8_t>& nibbleBytes) {
  std::vector<std::uint8_t> block;
  auto put16 = [&block](std::int16_t v) {
    block.push_back(static_cast<std::uint8_t>(v & 0xFF));
    block.push_back(static_cast<std::uint8_t>((static_cast<std::uint16_t>(v) >> 8) & 0xFF));
  };
  // Fields are grouped by kind, not by channel: all predictors, then all deltas, then the newer
  // samples, then the older. A stereo header takes 2 + 4 + 4 + 4 = 14 bytes.
  for (const auto& c : channels) block.push_back(c.predictor);
  for (const auto& c : channels) put16(c.delta);
  for (const auto& c : channels) put16(c.sample1);
  for (const auto& c : channels) put16(c.sample2);
  block.insert(block.end(), nibbleBytes.begin(), nibbleBytes.end());
  return block;
}

inline std::vector<std::int16_t> toSamples(const std::vector<std::uint8_t>& pcm, std::size_t bytes) {
  // An odd last byte is dropped; pcm must hold at least `bytes` bytes.
  std::vector<std::int16_t> samples(bytes / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Going through uint16_t restores the sign: the bytes 2C FF become 0xFF2C, which is -212.
    samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8)));
  }
  return samples;
}

}  // namespace acm_test
