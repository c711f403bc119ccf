#include "platform/acm/MsAdpcmDecoder.h"

#include "AdpcmFormatBuilder.h"

#include <gtest/gtest.h>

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

}  // namespace
