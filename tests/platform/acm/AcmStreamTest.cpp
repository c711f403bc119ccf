/*
 * The conversion-stream functions are driven here through their public calls: open, size, prepare,
 * convert, unprepare, close. Format tests start from a matching ADPCM and PCM pair and pass it to
 * tryOpen, the refused cases after spoiling one aspect of it. The MonoStream tests share a fixture
 * that holds one open stream per test, and its convert() wraps a conversion in the required
 * prepare and unprepare calls. Results are checked by return code and by the used lengths left in
 * the header.
 */
#include "platform/acm/Acm.h"

#include "AdpcmFormatBuilder.h"

#include <gtest/gtest.h>

#include <functional>

namespace acm_stream_test {

using acm_test::adpcmBlock;
using acm_test::AdpcmFormatBuilder;
using acm_test::pcm16;

namespace {

// Opens and at once closes again, so a caller gets the result code without owning a stream. It
// also checks that the handle agrees with the code: set on success, still null on refusal.
MMRESULT tryOpen(WAVEFORMATEX* source, WAVEFORMATEX* destination) {
  HACMSTREAM stream = nullptr;
  const MMRESULT result =
      acmStreamOpen(&stream, nullptr, source, destination, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
  if (result == MMSYSERR_NOERROR) {
    EXPECT_NE(stream, nullptr);
    EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_NOERROR);
  } else {
    EXPECT_EQ(stream, nullptr);
  }
  return result;
}

// One way to break a valid pair. spoil edits both formats in place, and what names the case in
// failure messages.
struct FormatCase {
  const char* what;
  std::function<void(AdpcmFormatBuilder&, WAVEFORMATEX&)> spoil;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.what; }

class RefusedPair : public ::testing::TestWithParam<FormatCase> {};

TEST_P(RefusedPair, IsNotPossible) {
  // This pair would match if left alone: 1024 stereo bytes hold (1024 - 14) * 2 / 2 + 2 = 1012
  // samples per channel, the count the builder writes.
  AdpcmFormatBuilder source(2, 22050, 1024);
  WAVEFORMATEX destination = pcm16(2, 22050);
  GetParam().spoil(source, destination);
  EXPECT_EQ(tryOpen(source.format(), &destination), ACMERR_NOTPOSSIBLE) << GetParam().what;
}

// Cases about the source's channels or rate change the destination too, so that a plain mismatch
// between the two cannot be what refuses them. The block of 13 bytes is one short of two 7-byte
// headers. Tests are named by index because GoogleTest allows no spaces in parameter names.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPair,
    ::testing::Values(
        FormatCase{"PCM source", [](auto& s, auto&) { s.format()->wFormatTag = WAVE_FORMAT_PCM; }},
        FormatCase{"zero channels", [](auto& s, auto& d) { s.format()->nChannels = 0, d.nChannels = 0; }},
        FormatCase{"three channels", [](auto& s, auto& d) { s.format()->nChannels = 3, d.nChannels = 3; }},
        FormatCase{"8 bits per sample", [](auto& s, auto&) { s.format()->wBitsPerSample = 8; }},
        FormatCase{"block too small for two headers", [](auto& s, auto&) { s.format()->nBlockAlign = 13; }},
        FormatCase{"samples per block disagree", [](auto& s, auto&) { s.adpcm()->wSamplesPerBlock -= 1; }},
        FormatCase{"empty coefficient table", [](auto& s, auto&) { s.adpcm()->wNumCoef = 0; }},
        FormatCase{"table beyond cbSize", [](auto& s, auto&) { s.format()->cbSize -= 1; }},
        FormatCase{"cbSize without the fixed fields", [](auto& s, auto&) { s.format()->cbSize = 2; }},
        FormatCase{"zero rate", [](auto& s, auto& d) { s.format()->nSamplesPerSec = 0, d.nSamplesPerSec = 0; }},
        // A stereo destination that declares mono sizes does not describe PCM.
        FormatCase{"stereo destination with block align 2", [](auto&, auto& d) { d.nBlockAlign = 2; }},
        FormatCase{"destination byte rate wrong", [](auto&, auto& d) { d.nAvgBytesPerSec = 2 * 22050; }},
        FormatCase{"destination 8-bit", [](auto&, auto& d) { d.wBitsPerSample = 8, d.nBlockAlign = 2; }},
        FormatCase{"destination rate differs", [](auto&, auto& d) { d.nSamplesPerSec = 44100; }},
        FormatCase{"destination channels differ", [](auto&, auto& d) { d = pcm16(1, 22050); }}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The counterpart to the refused pairs: it shows that unspoiled formats from the same builders do
// open, with one and with two channels.
TEST(AcmStreamOpen, AcceptsMonoAndStereoToMatchingPcm) {
  AdpcmFormatBuilder mono(1, 22050, 512);
  WAVEFORMATEX monoPcm = pcm16(1, 22050);
  EXPECT_EQ(tryOpen(mono.format(), &monoPcm), MMSYSERR_NOERROR);
  AdpcmFormatBuilder stereo(2, 44100, 2048);
  WAVEFORMATEX stereoPcm = pcm16(2, 44100);
  EXPECT_EQ(tryOpen(stereo.format(), &stereoPcm), MMSYSERR_NOERROR);
}

TEST(AcmStreamOpen, QueryOpensNothingAndBadArgumentsAreReported) {
  AdpcmFormatBuilder source(1, 8000, 256);
  WAVEFORMATEX destination = pcm16(1, 8000);
  // A query hands out no stream, so the handle pointer may be null.
  EXPECT_EQ(acmStreamOpen(nullptr, nullptr, source.format(), &destination, nullptr, 0, 0, ACM_STREAMOPENF_QUERY),
            MMSYSERR_NOERROR);
  HACMSTREAM stream = nullptr;
  EXPECT_EQ(acmStreamOpen(&stream, nullptr, nullptr, &destination, nullptr, 0, 0, 0), MMSYSERR_INVALPARAM);
  // Both formats are valid here, which leaves the unknown flag bit as the reason for the refusal.
  EXPECT_EQ(acmStreamOpen(&stream, nullptr, source.format(), &destination, nullptr, 0, 0, 0x100), MMSYSERR_INVALFLAG);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(acmStreamClose(nullptr, 0), MMSYSERR_INVALHANDLE);
  DWORD size = 0;
  EXPECT_EQ(acmStreamSize(nullptr, 256, &size, ACM_STREAMSIZEF_SOURCE), MMSYSERR_INVALHANDLE);
}

TEST(AcmStream, ClosedAndForeignHandlesAreRefusedWithoutBeingRead) {
  AdpcmFormatBuilder source(1, 8000, 256);
  WAVEFORMATEX destination = pcm16(1, 8000);
  HACMSTREAM stream = nullptr;
  ASSERT_EQ(acmStreamOpen(&stream, nullptr, source.format(), &destination, nullptr, 0, 0, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_NOERROR);
  // Under AddressSanitizer, touching the freed stream here would fail the test.
  EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_INVALHANDLE);
  DWORD size = 0;
  EXPECT_EQ(acmStreamSize(stream, 256, &size, ACM_STREAMSIZEF_SOURCE), MMSYSERR_INVALHANDLE);
  // The address of a live int is neither null nor a former stream, so a null check alone would not
  // refuse it.
  int notAStream = 0;
  EXPECT_EQ(acmStreamClose(reinterpret_cast<HACMSTREAM>(&notAStream), 0), MMSYSERR_INVALHANDLE);
}

// A mono stream with 256-byte blocks (500 samples, 1000 PCM bytes each).
class MonoStream : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acmStreamOpen(&stream_, nullptr, source_.format(), &destination_, nullptr, 0, 0,
                            ACM_STREAMOPENF_NONREALTIME),
              MMSYSERR_NOERROR);
  }
  void TearDown() override { EXPECT_EQ(acmStreamClose(stream_, 0), MMSYSERR_NOERROR); }

  // Three full blocks and a 100-byte short block, all predictor 0.
  std::vector<std::uint8_t> threeBlocksAndAHundred(std::uint8_t secondPredictor = 0) {
    // Each block is a 7-byte mono header plus nibble bytes: 7 + 249 = 256 three times, then 7 + 93
    // = 100, for 868 bytes in all.
    std::vector<std::uint8_t> data;
    for (int b = 0; b < 4; ++b) {
      // secondPredictor goes into the block at index 1, so a bad value there leaves one good block
      // in front of it.
      auto block = adpcmBlock({{static_cast<std::uint8_t>(b == 1 ? secondPredictor : 0), 16, 0, 0}},
                              std::vector<std::uint8_t>(b < 3 ? 249 : 93, 0x12));
      data.insert(data.end(), block.begin(), block.end());
    }
    return data;
  }

  // Runs one whole prepare, convert and unprepare cycle on a header reset beforehand, so nothing
  // carries over from an earlier call. The result is kept until after unpreparing, which therefore
  // happens on failure too. The caller reads the used lengths from the header afterwards.
  MMRESULT convert(std::vector<std::uint8_t>& source, std::vector<std::uint8_t>& destination, DWORD flags,
                   ACMSTREAMHEADER* header) {
    *header = ACMSTREAMHEADER{};
    header->cbStruct = sizeof(ACMSTREAMHEADER);
    header->pbSrc = source.data();
    header->cbSrcLength = static_cast<DWORD>(source.size());
    header->pbDst = destination.data();
    header->cbDstLength = static_cast<DWORD>(destination.size());
    EXPECT_EQ(acmStreamPrepareHeader(stream_, header, 0), MMSYSERR_NOERROR);
    const MMRESULT result = acmStreamConvert(stream_, header, flags);
    EXPECT_EQ(acmStreamUnprepareHeader(stream_, header, 0), MMSYSERR_NOERROR);
    return result;
  }

  AdpcmFormatBuilder source_{1, 8000, 256};
  WAVEFORMATEX destination_ = pcm16(1, 8000);
  HACMSTREAM stream_ = nullptr;
};

TEST_F(MonoStream, SizesCountWholeBlocksAndTheShortLastOne) {
  DWORD size = 0;
  EXPECT_EQ(acmStreamSize(stream_, 3 * 256 + 100, &size, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
  // The short block adds 188 samples of two bytes, so the total is 3000 + 376 = 3376.
  EXPECT_EQ(size, 3u * 1000 + ((100 - 7) * 2 + 2) * 2);
  // Asked the other way round, the answer is rounded down: 2500 PCM bytes have room for two blocks
  // of 1000, not three.
  EXPECT_EQ(acmStreamSize(stream_, 2500, &size, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOERROR);
  EXPECT_EQ(size, 2u * 256);
  // Three bytes are less than a block header and give no samples.
  EXPECT_EQ(acmStreamSize(stream_, 3, &size, ACM_STREAMSIZEF_SOURCE), ACMERR_NOTPOSSIBLE);
  EXPECT_EQ(acmStreamSize(stream_, 256, &size, 0x10), MMSYSERR_INVALFLAG);
}

TEST_F(MonoStream, BlockAlignedCallsLeaveTheShortBlockAndEndConvertsIt) {
  auto source = threeBlocksAndAHundred();
  std::vector<std::uint8_t> destination(5000);
  ACMSTREAMHEADER header;
  // The 100 bytes left over are no error: the call succeeds and reports 768 of the 868 bytes as
  // used.
  EXPECT_EQ(convert(source, destination, ACM_STREAMCONVERTF_BLOCKALIGN, &header), MMSYSERR_NOERROR);
  EXPECT_TRUE(header.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE);
  EXPECT_EQ(header.cbSrcLengthUsed, 3u * 256);
  EXPECT_EQ(header.cbDstLengthUsed, 3000u);

  // This call gets the whole source again from its start, so its counts cover all four blocks and
  // not just the remainder.
  EXPECT_EQ(convert(source, destination, ACM_STREAMCONVERTF_END, &header), MMSYSERR_NOERROR);
  EXPECT_EQ(header.cbSrcLengthUsed, source.size());
  EXPECT_EQ(header.cbDstLengthUsed, 3000u + 188 * 2);
}

TEST_F(MonoStream, StopsAtTheLastBlockThatFitsTheDestination) {
  auto source = threeBlocksAndAHundred();
  // One byte too few for the third block's PCM. No part of that block is written, and the call
  // still succeeds even with the END flag.
  std::vector<std::uint8_t> destination(2999);
  ACMSTREAMHEADER header;
  EXPECT_EQ(convert(source, destination, ACM_STREAMCONVERTF_END, &header), MMSYSERR_NOERROR);
  EXPECT_EQ(header.cbSrcLengthUsed, 2u * 256);
  EXPECT_EQ(header.cbDstLengthUsed, 2000u);
}

TEST_F(MonoStream, BadPredictorFailsTheCallAfterTheGoodBlocks) {
  // Index 9 lies outside the builder's table of seven coefficient pairs.
  auto source = threeBlocksAndAHundred(9);
  std::vector<std::uint8_t> destination(5000);
  ACMSTREAMHEADER header;
  EXPECT_EQ(convert(source, destination, ACM_STREAMCONVERTF_BLOCKALIGN, &header), MMSYSERR_ERROR);
  // The first block still counts as used, which tells a caller where the bad one begins.
  EXPECT_EQ(header.cbSrcLengthUsed, 256u);
}

// The steps depend on their order: one header goes from unprepared to prepared, through two
// refused conversions, to a good one. The refusals must leave it prepared, or the last conversion
// would fail.
TEST_F(MonoStream, HeadersMustBePreparedAndMayOnlyShrink) {
  auto source = threeBlocksAndAHundred();
  std::vector<std::uint8_t> destination(5000);
  ACMSTREAMHEADER header{};
  header.cbStruct = sizeof header;
  header.pbSrc = source.data();
  header.cbSrcLength = 256;
  header.pbDst = destination.data();
  header.cbDstLength = static_cast<DWORD>(destination.size());
  EXPECT_EQ(acmStreamConvert(stream_, &header, 0), ACMERR_UNPREPARED);
  EXPECT_EQ(acmStreamUnprepareHeader(stream_, &header, 0), ACMERR_UNPREPARED);
  ASSERT_EQ(acmStreamPrepareHeader(stream_, &header, 0), MMSYSERR_NOERROR);
  // The buffer really holds 868 bytes, but the header was prepared for 256, and a length above the
  // prepared one is refused.
  header.cbSrcLength = 512;
  EXPECT_EQ(acmStreamConvert(stream_, &header, 0), MMSYSERR_INVALPARAM);
  // Back to the prepared length, so that the next refusal can come from the flag alone.
  header.cbSrcLength = 256;
  EXPECT_EQ(acmStreamConvert(stream_, &header, 0x1000), MMSYSERR_INVALFLAG);
  EXPECT_EQ(acmStreamConvert(stream_, &header, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
  EXPECT_EQ(header.cbDstLengthUsed, 1000u);
  EXPECT_EQ(acmStreamUnprepareHeader(stream_, &header, 0), MMSYSERR_NOERROR);

  ACMSTREAMHEADER tooSmall = header;
  // The copy comes from a used header. Clearing its status leaves the structure size as the one
  // thing wrong with it.
  tooSmall.fdwStatus = 0;
  tooSmall.cbStruct = 40;
  EXPECT_EQ(acmStreamPrepareHeader(stream_, &tooSmall, 0), MMSYSERR_INVALPARAM);
}

}  // namespace

}  // namespace acm_stream_test
