#include "platform/acm/MsAdpcmDecoder.h"

#include "AdpcmFormatBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

namespace ms_adpcm_decoder_test {

using acm_test::adpcmBlock;
using acm_test::AdpcmFormatBuilder;
using acm_test::ChannelStart;

namespace {

acm::MsAdpcmLayout layoutFor(WORD channels, WORD blockAlign, WORD coefficients = 7) {
  AdpcmFormatBuilder builder(channels, 22050, blockAlign, coefficients);
  acm::MsAdpcmLayout layout;
  EXPECT_TRUE(acm::readMsAdpcmLayout(*builder.format(), &layout));
  return layout;
}

std::vector<std::int16_t> decode(const acm::MsAdpcmLayout& layout, const std::vector<std::uint8_t>& block,
                                 bool* ok = nullptr) {
  std::vector<std::uint8_t> pcm(std::size_t{layout.samplesInBlock(block.size())} * layout.channels * 2 + 1);
  // Odd address on purpose: output need not be aligned.
  const bool decoded = acm::decodeMsAdpcmBlock(layout, block.data(), block.size(), pcm.data() + 1);
  if (ok) *ok = decoded;
  std::vector<std::uint8_t> shifted(pcm.begin() + 1, pcm.end());
  return acm_test::toSamples(shifted, shifted.size());
}

struct MonoCase {
  const char* what;
  ChannelStart start;
  std::uint8_t nibbles;
  std::vector<std::int16_t> expected;  // sample2, sample1, then the two nibbles
};

void PrintTo(const MonoCase& c, std::ostream* os) { *os << c.what; }

class MonoBlock : public ::testing::TestWithParam<MonoCase> {};

TEST_P(MonoBlock, DecodesHandComputedSamples) {
  const MonoCase& c = GetParam();
  const auto layout = layoutFor(1, 8);  // header plus one byte: four samples
  EXPECT_EQ(decode(layout, adpcmBlock({c.start}, {c.nibbles})), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MonoBlock,
    ::testing::Values(
        // (-3 x 192) / 256 = -2.25: truncation gives -2 where flooring would give -3.
        MonoCase{"prediction truncates toward zero", {3, 16, -3, 0}, 0x00, {0, -3, -2, -2}},
        // +7 x 100, then the step grows to 614 x 100 / 256 = 239 and -8 x 239 follows.
        MonoCase{"signed nibbles and step adaptation", {0, 100, 1000, 0}, 0x78, {0, 1000, 1700, -212}},
        MonoCase{"results clamp to the 16-bit range", {1, 1000, 32000, 0}, 0x70, {0, 32000, 32767, 32767}},
        MonoCase{"negative results clamp too", {0, 1000, -32000, 0}, 0x80, {0, -32000, -32768, -32768}},
        // A negative step is used once, then raised to the minimum of 16.
        MonoCase{"step never stays below 16", {0, -100, 0, 0}, 0x11, {0, 0, -100, -84}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(MsAdpcmDecoder, StereoInterleavesHeaderFieldsAndNibbles) {
  const auto layout = layoutFor(2, 15);  // two headers plus one byte: three samples per channel
  const auto block = adpcmBlock({{0, 16, 10, 20}, {2, 16, -5, -6}}, {0x1F});
  // Older header samples first; high nibble is the left channel.
  EXPECT_EQ(decode(layout, block), (std::vector<std::int16_t>{20, -6, 10, -5, 26, -16}));
}

TEST(MsAdpcmDecoder, RefusesPredictorOutsideTheTable) {
  bool ok = true;
  decode(layoutFor(1, 8), adpcmBlock({{7, 16, 0, 0}}, {0x00}), &ok);
  EXPECT_FALSE(ok);
  decode(layoutFor(2, 15), adpcmBlock({{0, 16, 0, 0}, {200, 16, 0, 0}}, {0x00}), &ok);
  EXPECT_FALSE(ok);
  // A format with a longer table makes the same index valid.
  decode(layoutFor(1, 8, 8), adpcmBlock({{7, 16, 0, 0}}, {0x00}), &ok);
  EXPECT_TRUE(ok);
}

TEST(MsAdpcmDecoder, ShortLastBlockDecodesWhatItHolds) {
  const auto layout = layoutFor(1, 256);  // 500 samples per full block
  EXPECT_EQ(layout.samplesPerBlock, 500u);
  EXPECT_EQ(layout.samplesInBlock(256), 500u);
  EXPECT_EQ(layout.samplesInBlock(8), 4u);
  EXPECT_EQ(layout.samplesInBlock(7), 2u);
  EXPECT_EQ(layout.samplesInBlock(6), 0u);
  EXPECT_EQ(layout.samplesInBlock(100000), 500u);

  bool ok = true;
  const auto samples = decode(layout, adpcmBlock({{0, 100, 1000, 0}}, {0x78}), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(samples, (std::vector<std::int16_t>{0, 1000, 1700, -212}));
  decode(layout, {0, 16, 0, 0}, &ok);  // not even a header
  EXPECT_FALSE(ok);
}

// The decoding rule written the long way, sample by sample, for comparison
// with the decoder on blocks no real encoder would make.
std::vector<std::int16_t> referenceDecode(const acm::MsAdpcmLayout& layout, const std::vector<std::uint8_t>& block) {
  static const int adaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
  const unsigned channels = layout.channels;
  auto i16 = [&block](std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(block[at] | (block[at + 1] << 8)));
  };
  long long first[2], second[2], delta[2], s1[2], s2[2];
  for (unsigned c = 0; c < channels; ++c) {
    first[c] = layout.coefficients[block[c]].first;
    second[c] = layout.coefficients[block[c]].second;
    delta[c] = i16(channels + 2 * c);
    s1[c] = i16(3 * channels + 2 * c);
    s2[c] = i16(5 * channels + 2 * c);
  }
  std::vector<std::int16_t> out;
  for (unsigned c = 0; c < channels; ++c) out.push_back(static_cast<std::int16_t>(s2[c]));
  for (unsigned c = 0; c < channels; ++c) out.push_back(static_cast<std::int16_t>(s1[c]));
  const std::size_t total = std::size_t{layout.samplesInBlock(block.size()) - 2} * channels;
  for (std::size_t n = 0; n < total; ++n) {
    const unsigned c = channels == 2 ? n % 2 : 0;
    const std::uint8_t byte = block[7 * channels + n / 2];
    const int nibble = n % 2 == 0 ? byte >> 4 : byte & 0x0F;
    const long long predicted = (s1[c] * first[c] + s2[c] * second[c]) / 256;  // truncates toward zero
    const long long value = std::clamp(predicted + (nibble >= 8 ? nibble - 16 : nibble) * delta[c], -32768LL, 32767LL);
    s2[c] = s1[c];
    s1[c] = value;
    delta[c] = std::clamp(adaptation[nibble] * delta[c] / 256, 16LL, static_cast<long long>(INT_MAX / 768));
    out.push_back(static_cast<std::int16_t>(value));
  }
  return out;
}

TEST(MsAdpcmDecoder, AgreesWithTheSampleBySampleRuleOnHostileBlocks) {
  std::mt19937 random(15);
  for (WORD channels : {WORD{1}, WORD{2}}) {
    for (int round = 0; round < 200; ++round) {
      SCOPED_TRACE(testing::Message() << channels << " channel(s), round " << round);
      const WORD blockAlign = static_cast<WORD>(7 * channels + 1 + random() % 300);
      acm::MsAdpcmLayout layout = layoutFor(channels, blockAlign, 4);
      // Extreme weights make both products reach 2^30, and a sum past 32 bits.
      const int extremes[] = {-32768, 32767, 0, 256, -256};
      for (unsigned k = 0; k < layout.coefficientCount; ++k) {
        layout.coefficients[k] = {extremes[random() % 5], extremes[random() % 5]};
      }
      std::vector<std::uint8_t> block(7u * channels + random() % (blockAlign - 7u * channels + 1));
      for (auto& b : block) b = static_cast<std::uint8_t>(random());
      for (unsigned c = 0; c < channels; ++c) block[c] = static_cast<std::uint8_t>(random() % 4);
      // Runs of large nibbles drive the step to its ceiling.
      if (round % 3 == 0) std::fill(block.begin() + 7 * channels, block.end(), std::uint8_t{0x88});
      bool ok = false;
      EXPECT_EQ(decode(layout, block, &ok), referenceDecode(layout, block));
      EXPECT_TRUE(ok);
    }
  }
}

}  // namespace

}  // namespace ms_adpcm_decoder_test
