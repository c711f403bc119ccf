// Single-clip conversion through the library's TransvertToPCM.
#include "pcmconvert/Transv.h"
#include "pcmconvert/WaveConvert.h"
#include "support/ScratchDir.h"
#include "WaveFiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace wave_convert_test {

using namespace transv_test;

namespace {

struct FixtureCase {
  // Stem of two files: the encoded .wav and the .s16 with the expected samples.
  const char* name;
  std::uint16_t channels;
  std::uint32_t rate;
};

// GoogleTest finds this by the argument's type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name; }

class FixtureClip : public ::testing::TestWithParam<FixtureCase> {
 protected:
  testing_support::ScratchDir scratch_;
};

// Fixtures encoded by independent tools, references decoded by another
// decoder that truncates its prediction: every sample must agree.
TEST_P(FixtureClip, ConvertsSampleForSampleLikeTheReferenceDecoder) {
  const FixtureCase& c = GetParam();
  ASSERT_EQ(TransvertToPCM(fixturePath(std::string(c.name) + ".wav").c_str(), "out.wav"), 1);
  const std::string output = readFile("out.wav");
  const PcmClip clip = readPcmClip(output);

  // A RIFF size leaves out its own eight-byte header, the id and the size field.
  EXPECT_EQ(clip.riffSize, output.size() - 8);
  EXPECT_EQ(clip.form, "WAVE");
  // The 16 bytes of the basic format fields plus the two-byte extra-size field.
  EXPECT_EQ(clip.formatChunkSize, 18u);
  EXPECT_EQ(clip.tag, 1);
  EXPECT_EQ(clip.channels, c.channels);
  EXPECT_EQ(clip.rate, c.rate);
  EXPECT_EQ(clip.blockAlign, 2 * c.channels);
  // Two bytes per sample for each channel: stereo at 11025 Hz gives 2 * 2 * 11025 = 44100.
  EXPECT_EQ(clip.byteRate, 2u * c.channels * c.rate);
  EXPECT_EQ(clip.bits, 16);
  EXPECT_EQ(clip.extraSize, 18);

  const std::string reference = readFile(fixturePath(std::string(c.name) + ".s16"));
  // Asserted first, so the loop below cannot read past the end of the shorter one.
  ASSERT_EQ(clip.data.size(), reference.size());
  // Steps by one 16-bit sample and stops at the first mismatch. In stereo the channels alternate,
  // so the reported index counts left and right samples separately.
  for (std::size_t i = 0; i < reference.size(); i += 2) {
    ASSERT_EQ(getU16(clip.data, i), getU16(reference, i)) << "sample " << i / 2;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureClip,
                         ::testing::Values(FixtureCase{"mono-8000-b256", 1, 8000},
                                           FixtureCase{"mono-22050-b512", 1, 22050},
                                           FixtureCase{"mono-44100-b1024", 1, 44100},
                                           FixtureCase{"mono-22050-b128-short-last-block", 1, 22050},
                                           FixtureCase{"stereo-11025-b512", 2, 11025},
                                           FixtureCase{"stereo-11025-b512-short-last-block", 2, 11025},
                                           FixtureCase{"stereo-22050-b1024", 2, 22050},
                                           FixtureCase{"stereo-48000-b2048", 2, 48000}),
                         [](const auto& info) {
                           // GoogleTest parameter names may hold only letters, digits and
                           // underscores, so the dashes have to go.
                           std::string name = info.param.name;
                           for (char& ch : name) if (ch == '-') ch = '_';
                           return name;
                         });

TEST(SourceBlocks, AreWholeCodecBlocksOfAtMost256K) {
  EXPECT_EQ(transv::sourceBlockBytes(512, 600000), 262144u);
  // Rounded down to whole blocks: 262144 / 500 leaves 524 blocks, and 524 * 500 = 262000. A piece
  // ending inside a block would split that block between two reads.
  EXPECT_EQ(transv::sourceBlockBytes(500, 600000), 262000u);
  // What is left of a clip is taken as it is, even if it is no multiple of the block: 19 * 512 =
  // 9728, so this piece ends in a short block of 272 bytes.
  EXPECT_EQ(transv::sourceBlockBytes(512, 10000), 10000u);
  EXPECT_EQ(transv::sourceBlockBytes(2048, 0), 0u);
}

TEST(WaveConvert, SixHundredThousandByteClipConvertsAcrossThreeSourceBlocks) {
  testing_support::ScratchDir scratch;
  // 262144 + 262144 + 75712 bytes; the last piece ends in a 448-byte short block.
  const LongClip clip = repeatFixtureBlocks("mono-22050-b512", 600000);
  // Each full piece holds 512 codec blocks of 512 bytes, so no block straddles two pieces. The
  // last one is 147 whole blocks and the short one: 147 * 512 + 448 = 75712.
  writeFile("long.wav", clip.wave);
  ASSERT_EQ(TransvertToPCM("long.wav", "out.wav"), 1);
  const PcmClip out = readPcmClip(readFile("out.wav"));
  EXPECT_EQ(out.channels, 1);
  EXPECT_EQ(out.rate, 22050u);
  EXPECT_EQ(out.byteRate, 44100u);
  EXPECT_EQ(out.blockAlign, 2);
  ASSERT_EQ(out.data.size(), clip.expectedPcm.size());
  // Compared inside EXPECT_TRUE, so a mismatch does not print both long buffers.
  EXPECT_TRUE(out.data == clip.expectedPcm);
}

// A fault found in a late source block, while the blocks before it are still being
// written, fails the whole clip and leaves nothing behind.
TEST(WaveConvert, BadBlockAfterTwoSourceBlocksLeavesNothingBehind) {
  testing_support::ScratchDir scratch;
  LongClip clip = repeatFixtureBlocks("mono-22050-b512", 600000);
  const std::size_t data = clip.wave.find("data");
  ASSERT_NE(data, std::string::npos);
  // Past the chunk header (8) and two full source blocks, then three codec blocks on: the fourth
  // block of the third piece. The offset must hit the start of a block, where a mono block keeps
  // its predictor.
  clip.wave[data + 8 + 2 * 262144 + 3 * 512] = 7;  // a predictor outside the table
  writeFile("long.wav", clip.wave);
  // An existing destination shows that a failed conversion also discards what the file held
  // before.
  writeFile("out.wav", "old contents");
  EXPECT_EQ(TransvertToPCM("long.wav", "out.wav"), 0);
  EXPECT_EQ(readFile("out.wav"), "");
}

TEST(WaveConvert, StereoClipLongerThanOneSourceBlock) {
  testing_support::ScratchDir scratch;
  // Splits into 262144 + 37856 bytes, the second piece being 36 blocks of 1024 and a short one of
  // 992.
  const LongClip clip = repeatFixtureBlocks("stereo-22050-b1024", 300000);
  writeFile("long.wav", clip.wave);
  ASSERT_EQ(TransvertToPCM("long.wav", "out.wav"), 1);
  EXPECT_TRUE(readPcmClip(readFile("out.wav")).data == clip.expectedPcm);
}

// Variations of a good clip, built from the mono 8000 Hz fixture's chunks.
struct Variant {
  // The generated test names are only numbers such as Case0, so this text, printed by PrintTo,
  // tells which variation failed.
  const char* what;
  // Gets the bodies of the fixture's format and data chunks, without their headers, and returns
  // the complete file to convert.
  std::function<std::string(const std::string& format, const std::string& data)> build;
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.what; }

// Offsets count from the start of the chunk's body: 0 is the format tag, 2 the channels, 12 the
// block align, 16 cbSize and 18 the samples per block. The length stays the same, so only the one
// field is wrong.
std::string withFormat(const std::string& format, std::size_t at, std::uint16_t value) {
  std::string f = format;
  f.replace(at, 2, u16(value));
  return f;
}

class GoodVariant : public ::testing::TestWithParam<Variant> {};

TEST_P(GoodVariant, ConvertsLikeTheFixture) {
  testing_support::ScratchDir scratch;
  const std::string fixture = readFile(fixturePath("mono-8000-b256.wav"));
  writeFile("in.wav", GetParam().build(chunkBody(fixture, "fmt "), chunkBody(fixture, "data")));
  ASSERT_EQ(TransvertToPCM("in.wav", "out.wav"), 1);
  // The surroundings of the audio may vary but the samples may not, so the untouched fixture's
  // reference serves for each variation.
  EXPECT_TRUE(readPcmClip(readFile("out.wav")).data == readFile(fixturePath("mono-8000-b256.s16")));
}

// RIFF chunks start at even offsets, so the three bytes "abc" are followed by a pad byte outside
// the chunk's size; a reader that did not skip it would look for "data" one byte too early.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoodVariant,
    ::testing::Values(
        Variant{"odd-sized chunk and its pad byte before data",
                [](auto& f, auto& d) { return assembleWave({{"fmt ", f}, {"LIST", "abc"}, {"data", d}}); }},
        Variant{"format chunk after another chunk",
                [](auto& f, auto& d) { return assembleWave({{"fact", u32(6500)}, {"fmt ", f}, {"data", d}}); }},
        Variant{"longer format chunk than the codec needs",
                [](auto& f, auto& d) { return assembleWave({{"fmt ", f + std::string(6, '\0')}, {"data", d}}); }},
        Variant{"bytes after the data chunk",
                [](auto& f, auto& d) { return assembleWave({{"fmt ", f}, {"data", d}, {"JUNK", "xyz!"}}); }}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(WaveConvert, EmptyDataChunkGivesAnEmptyPcmClip) {
  testing_support::ScratchDir scratch;
  const std::string fixture = readFile(fixturePath("mono-8000-b256.wav"));
  writeFile("in.wav", assembleWave({{"fmt ", chunkBody(fixture, "fmt ")}, {"data", ""}}));
  ASSERT_EQ(TransvertToPCM("in.wav", "out.wav"), 1);
  const PcmClip out = readPcmClip(readFile("out.wav"));
  // 12 bytes of RIFF header, 8 + 18 for the format chunk and 8 for the empty data chunk's header
  // make 46; the RIFF size is 8 less.
  EXPECT_EQ(out.length, 46u);
  EXPECT_EQ(out.riffSize, 38u);
  EXPECT_TRUE(out.data.empty());
}

class BadClip : public ::testing::TestWithParam<Variant> {};

// Every refused clip leaves an empty destination: no half-written WAVE.
TEST_P(BadClip, FailsAndLeavesNothingBehind) {
  testing_support::ScratchDir scratch;
  const std::string fixture = readFile(fixturePath("stereo-11025-b512.wav"));
  // The fixture is stereo with blocks of 512 bytes, which the altered fields and offsets in the
  // cases below rely on.
  writeFile("in.wav", GetParam().build(chunkBody(fixture, "fmt "), chunkBody(fixture, "data")));
  EXPECT_EQ(TransvertToPCM("in.wav", "out.wav"), 0);
  EXPECT_EQ(readFile("out.wav"), "");
}

// A third value in a chunk is the size it claims in place of its real one. Stereo block headers
// take 14 bytes, so a block align of 10 cannot hold them. A 512-byte stereo block carries 2 + (512
// - 14) = 500 samples per channel, so 499 contradicts it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadClip,
    ::testing::Values(
        Variant{"empty file", [](auto&, auto&) { return std::string(); }},
        Variant{"ends inside a chunk header",
                [](auto& f, auto&) { return assembleWave({{"fmt ", f}}) + "dat"; }},
        Variant{"no data chunk", [](auto& f, auto&) { return assembleWave({{"fmt ", f}, {"fact", u32(1)}}); }},
        Variant{"data before format", [](auto& f, auto& d) { return assembleWave({{"data", d}, {"fmt ", f}}); }},
        Variant{"data chunk longer than the file",
                [](auto& f, auto& d) { return assembleWave({{"fmt ", f}, {"data", d, static_cast<std::uint32_t>(d.size() + 512)}}); }},
        Variant{"format chunk of 14 bytes",
                [](auto& f, auto& d) { return assembleWave({{"fmt ", f.substr(0, 14)}, {"data", d}}); }},
        Variant{"format chunk claiming 2 GB",
                [](auto& f, auto& d) { return assembleWave({{"fmt ", f, 0x7FFFFFF0u}, {"data", d}}); }},
        Variant{"format chunk over the size bound",
                [](auto& f, auto& d) { return assembleWave({{"fmt ", f + std::string(70000, '\0')}, {"data", d}}); }},
        Variant{"cbSize beyond the format chunk",
                [](auto& f, auto& d) { return assembleWave({{"fmt ", withFormat(f, 16, 40)}, {"data", d}}); }},
        Variant{"zero channels", [](auto& f, auto& d) { return assembleWave({{"fmt ", withFormat(f, 2, 0)}, {"data", d}}); }},
        Variant{"block align too small for the headers",
                [](auto& f, auto& d) { return assembleWave({{"fmt ", withFormat(f, 12, 10)}, {"data", d}}); }},
        Variant{"samples per block disagree with the block align",
                [](auto& f, auto& d) { return assembleWave({{"fmt ", withFormat(f, 18, 499)}, {"data", d}}); }},
        Variant{"PCM source the codec cannot take",
                [](auto& f, auto& d) { return assembleWave({{"fmt ", withFormat(f, 0, 1)}, {"data", d}}); }},
        Variant{"predictor outside the table in the third block",
                [](auto& f, auto& d) {
                  std::string bad = d;
                  // The third block starts at 2 * 512 = 1024, and a stereo block opens with the
                  // left predictor followed by the right. The left one stays valid, so both have
                  // to be checked.
                  bad[2 * 512 + 1] = 7;  // the right channel's predictor
                  return assembleWave({{"fmt ", f}, {"data", bad}});
                }}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(WaveConvert, UnopenableFilesFail) {
  testing_support::ScratchDir scratch;
  EXPECT_EQ(TransvertToPCM("missing.wav", "out.wav"), 0);
  // The source is opened first, so a missing one leaves no destination file at all, unlike the
  // refused clips above, which leave an empty one.
  EXPECT_FALSE(fileExists("out.wav"));
  EXPECT_EQ(TransvertToPCM(fixturePath("mono-8000-b256.wav").c_str(), "no/such/folder/out.wav"), 0);
  // A null path on either side is reported as an ordinary failure.
  EXPECT_EQ(TransvertToPCM(nullptr, "out.wav"), 0);
  EXPECT_EQ(TransvertToPCM(fixturePath("mono-8000-b256.wav").c_str(), nullptr), 0);
}

}  // namespace

}  // namespace wave_convert_test
