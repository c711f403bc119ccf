// Pack conversion through the library's one-call and clip-by-clip exports.
#include "pcmconvert/Transv.h"
#include "support/ScratchDir.h"
#include "WaveFiles.h"

#include <gtest/gtest.h>

namespace pack_convert_test {

using namespace transv_test;

namespace {

// Caption and text are searched for in standard error, so a change to the library's wording has to
// be made here as well.
const char* const kConversionErrorCaption = "Audio conversion error";
const char* const kConversionErrorText =
    "Unable to perform audio conversion. Please check that the\nMSADPCM audio codec is installed and enabled.";

// One per clip, in table order. The tests expect them to come out unchanged, although the clip
// bytes they accompany are converted.
const std::vector<std::uint32_t> kChecksums = {0x0000A001u, 0x8217891Cu, 0xB3ABD68Au};

std::string fixture(const std::string& name) { return readFile(fixturePath(name + ".wav")); }

// Three clips of different sizes; the data lie in another order than the table.
std::string threeClipPack(const std::string& second = fixture("stereo-11025-b512-short-last-block")) {
  return buildPack(kChecksums, {fixture("mono-8000-b256"), second, fixture("mono-22050-b128-short-last-block")},
                   {2, 0, 1});
}

// Uses the single-clip export as the reference for packs. Each call overwrites alone.wav, so the
// bytes are returned rather than the file name.
std::string convertedAlone(const std::string& name) {
  EXPECT_EQ(TransvertToPCM(fixturePath(name + ".wav").c_str(), "alone.wav"), 1);
  return readFile("alone.wav");
}

// Runs the clip-by-clip conversion to its end; returns the results in order.
std::vector<int> convertClipByClip(const char* source, const char* destination, std::uint32_t* count) {
  std::vector<int> results;
  PckConvertContext* context = AcmBeginPCKToPCM(source, destination, count);
  // An empty result means that no context was given, which differs from {2}, a context whose first
  // clip failed.
  if (!context) return results;
  for (;;) {
    const int result = AcmContinuePCKToPCM(context);
    results.push_back(result);
    // A nonzero result, 1 for finished or 2 for failed, is the last one; the context is not used
    // again after it. The size limit ends the loop after 11 results should the library keep
    // returning 0.
    if (result != 0 || results.size() > 10) break;
  }
  return results;
}

class PackConversion : public ::testing::Test {
 protected:
  testing_support::ScratchDir scratch_;
};

TEST_F(PackConversion, ThreeClipsOneCallKeepOrderAndChecksumsAndChainOffsets) {
  writeFile("in.pck", threeClipPack());
  ASSERT_EQ(TransvertPCKToPCM("in.pck", "out.pck"), 1);
  const std::string out = readFile("out.pck");
  const auto entries = readPackEntries(out);
  ASSERT_EQ(entries.size(), 3u);
  // The table takes a four-byte count and twelve bytes per entry (checksum, offset, size): 4 + 3 *
  // 12 = 40, where the first clip starts.
  EXPECT_EQ(entries[0].offset, 40u);
  // Output clips must follow each other without gaps in table order, whatever order the source
  // data had. Each size moves the expected offset on, and the last sum must equal the file's
  // length.
  std::uint32_t expectedOffset = 40;
  const char* names[] = {"mono-8000-b256", "stereo-11025-b512-short-last-block", "mono-22050-b128-short-last-block"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].checksum, kChecksums[i]);
    EXPECT_EQ(entries[i].offset, expectedOffset);
    // Each clip is exactly what converting it alone gives.
    EXPECT_TRUE(out.substr(entries[i].offset, entries[i].size) == convertedAlone(names[i])) << names[i];
    expectedOffset += entries[i].size;
  }
  EXPECT_EQ(out.size(), expectedOffset);
}

TEST_F(PackConversion, ClipByClipReturnsZeroZeroOneAndTheSameBytes) {
  writeFile("in.pck", threeClipPack());
  ASSERT_EQ(TransvertPCKToPCM("in.pck", "one-call.pck"), 1);
  // Starts at a wrong value, so a library that never writes the count is noticed.
  std::uint32_t count = 99;
  EXPECT_EQ(convertClipByClip("in.pck", "by-clip.pck", &count), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(count, 3u);
  EXPECT_TRUE(readFile("by-clip.pck") == readFile("one-call.pck"));
}

TEST_F(PackConversion, SingleClipPackFinishesOnTheFirstContinue) {
  writeFile("in.pck", buildPack({7}, {fixture("stereo-48000-b2048")}));
  std::uint32_t count = 0;
  EXPECT_EQ(convertClipByClip("in.pck", "out.pck", &count), (std::vector<int>{1}));
  EXPECT_EQ(count, 1u);
  const std::string out = readFile("out.pck");
  // With one entry the table ends at 4 + 12 = 16, so the rest of the file is the clip.
  EXPECT_TRUE(readPcmClip(out.substr(16)).data == readFile(fixturePath("stereo-48000-b2048.s16")));
}

// The second clip fails: once because the codec refuses its format (nothing
// of it written), once because a block inside it cannot be decoded (what was
// written of it is taken back).
class SecondClipFails : public PackConversion, public ::testing::WithParamInterface<int> {
 protected:
  std::string brokenClip() const {
    std::string clip = fixture("stereo-11025-b512");
    if (GetParam() == 0) {
      // The tag is at byte 20: 12 bytes of RIFF header, then the 8-byte header of the format
      // chunk.
      clip.replace(20, 2, u16(0x55));  // an unknown format tag
    } else {
      // Skips the chunk's four-byte id and four-byte size to reach the first codec block.
      const std::size_t data = clip.find("data") + 8;
      // Block index 5 starts 5 * 512 = 2560 bytes into the data, and a block begins with its
      // predictor index. The five blocks before it decode, so the failure comes in the middle of
      // the clip.
      clip[data + 5 * 512] = 7;  // predictor outside the table in the sixth block
    }
    return clip;
  }
};

TEST_P(SecondClipFails, OneCallReportsOnceAndKeepsTheFirstClip) {
  writeFile("in.pck", threeClipPack(brokenClip()));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(TransvertPCKToPCM("in.pck", "out.pck"), 0);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find(kConversionErrorCaption), std::string::npos) << errors;
  EXPECT_NE(errors.find(kConversionErrorText), std::string::npos) << errors;
  // First and last occurrence coincide, so the message appears exactly once and the third clip
  // adds none.
  EXPECT_EQ(errors.find(kConversionErrorCaption), errors.rfind(kConversionErrorCaption));

  const std::string out = readFile("out.pck");
  const std::string first = convertedAlone("mono-8000-b256");
  // The count is that of the source pack, even though only one clip was converted.
  EXPECT_EQ(getU32(out, 0), 3u);
  EXPECT_EQ(getU32(out, 4), kChecksums[0]);
  EXPECT_EQ(getU32(out, 8), 40u);
  EXPECT_EQ(getU32(out, 12), first.size());
  // Bytes 16 to 39 are the second and third entries, 12 bytes each. They stay zero because an
  // entry is filled in only for a clip that succeeded.
  EXPECT_EQ(out.substr(16, 24), std::string(24, '\0'));  // the other entries were never written
  // Table plus first clip and nothing more: no bytes of the failed clip remain, and the third was
  // not converted.
  EXPECT_EQ(out.size(), 40 + first.size());
  EXPECT_TRUE(out.substr(40) == first);
}

TEST_P(SecondClipFails, ClipByClipGivesZeroThenTwoAndTheSameBytes) {
  writeFile("in.pck", threeClipPack(brokenClip()));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(TransvertPCKToPCM("in.pck", "one-call.pck"), 0);
  ::testing::internal::GetCapturedStderr();

  ::testing::internal::CaptureStderr();
  std::uint32_t count = 0;
  // The first clip gives 0 and the broken one 2, which ends the loop before the third is tried.
  EXPECT_EQ(convertClipByClip("in.pck", "by-clip.pck", &count), (std::vector<int>{0, 2}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // the caller shows its own message
  EXPECT_TRUE(readFile("by-clip.pck") == readFile("one-call.pck"));
}

// Both tests run once for each value; the names replace the bare 0 and 1 in the test output.
INSTANTIATE_TEST_SUITE_P(Failures, SecondClipFails, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "CodecRefusesFormat" : "BlockCannotBeDecoded"; });

TEST_F(PackConversion, EmptyPackConvertsInOneCallButStartsNoContext) {
  writeFile("in.pck", u32(0));
  // Nothing to convert counts as success here, and the output is just the zero count.
  EXPECT_EQ(TransvertPCKToPCM("in.pck", "one-call.pck"), 1);
  EXPECT_EQ(readFile("one-call.pck"), u32(0));

  std::uint32_t count = 99;
  // Null does not always mean that no output was made: there is no clip to continue with, yet the
  // destination is complete.
  EXPECT_EQ(AcmBeginPCKToPCM("in.pck", "by-clip.pck", &count), nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(readFile("by-clip.pck"), u32(0));
}

TEST_F(PackConversion, UnopenableFilesFailWithoutAContext) {
  std::uint32_t count = 99;
  EXPECT_EQ(TransvertPCKToPCM("missing.pck", "out.pck"), 0);
  EXPECT_EQ(AcmBeginPCKToPCM("missing.pck", "out.pck", &count), nullptr);
  EXPECT_EQ(count, 0u);
  // A missing source must be noticed before the destination is created.
  EXPECT_FALSE(fileExists("out.pck"));

  writeFile("in.pck", threeClipPack());
  // Set back to 99, as the failure above left 0 and would hide a count that is not written.
  count = 99;
  EXPECT_EQ(TransvertPCKToPCM("in.pck", "no/such/folder/out.pck"), 0);
  EXPECT_EQ(AcmBeginPCKToPCM("in.pck", "no/such/folder/out.pck", &count), nullptr);
  EXPECT_EQ(count, 0u);
  // A null context gives the same result as a failed clip, so a caller's loop ends on it.
  EXPECT_EQ(AcmContinuePCKToPCM(nullptr), 2);
}

TEST_F(PackConversion, TableThatDoesNotFitTheFileIsRefusedBeforeAnyClip) {
  std::string pack = threeClipPack();
  pack.replace(0, 4, u32(1000000));  // 12 MB of table in a small file
  writeFile("in.pck", pack);
  EXPECT_EQ(TransvertPCKToPCM("in.pck", "one-call.pck"), 0);
  // The destination is already open when the table is refused, so an empty file is left.
  EXPECT_EQ(readFile("one-call.pck"), "");
  std::uint32_t count = 99;
  EXPECT_EQ(AcmBeginPCKToPCM("in.pck", "by-clip.pck", &count), nullptr);
  EXPECT_EQ(count, 0u);

  // Shorter than the four-byte count, so not even the number of clips can be read.
  writeFile("short.pck", "\x01\x00");
  EXPECT_EQ(TransvertPCKToPCM("short.pck", "one-call.pck"), 0);
}

TEST_F(PackConversion, EntryOutsideTheFileFailsItsClip) {
  struct Case {
    const char* what;
    // The second entry starts at 4 + 12 = 16: checksum at 16, offset at 20, size at 24.
    std::size_t field;  // byte of the second entry to overwrite
    std::uint32_t value;
  };
  const std::uint32_t fileSize = static_cast<std::uint32_t>(threeClipPack().size());
  // The wrapping case needs the sum in more than 32 bits: an offset of 40 plus 0xFFFFFFF0 would
  // wrap to 24 and seem to lie inside the file. A size of 300 stays inside the file but ends
  // before the clip's own data does.
  for (const Case& c : {Case{"offset beyond the end", 20, fileSize + 10},
                        Case{"size reaching past the end", 24, fileSize},
                        Case{"offset and size wrapping 32 bits", 24, 0xFFFFFFF0u},
                        Case{"size cutting the clip short", 24, 300}}) {
    std::string pack = threeClipPack();
    pack.replace(c.field, 4, u32(c.value));
    writeFile("in.pck", pack);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(TransvertPCKToPCM("in.pck", "one-call.pck"), 0) << c.what;
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(kConversionErrorCaption), std::string::npos) << c.what;
    std::uint32_t count = 0;
    // The first entry is untouched, so its clip still converts before the second fails.
    EXPECT_EQ(convertClipByClip("in.pck", "by-clip.pck", &count), (std::vector<int>{0, 2})) << c.what;
    EXPECT_TRUE(readFile("by-clip.pck") == readFile("one-call.pck")) << c.what;
  }
}

TEST_F(PackConversion, SeveralContextsConvertSideBySide) {
  writeFile("a.pck", threeClipPack());
  writeFile("b.pck", buildPack({1, 2}, {fixture("mono-44100-b1024"), fixture("stereo-22050-b1024")}));
  std::uint32_t countA = 0;
  std::uint32_t countB = 0;
  PckConvertContext* a = AcmBeginPCKToPCM("a.pck", "a-out.pck", &countA);
  PckConvertContext* b = AcmBeginPCKToPCM("b.pck", "b-out.pck", &countB);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The calls are interleaved, and b with two clips finishes while a still has one left. State
  // shared between contexts, or freed with b, would show up in a's output.
  EXPECT_EQ(AcmContinuePCKToPCM(a), 0);
  EXPECT_EQ(AcmContinuePCKToPCM(b), 0);
  EXPECT_EQ(AcmContinuePCKToPCM(a), 0);
  EXPECT_EQ(AcmContinuePCKToPCM(b), 1);
  EXPECT_EQ(AcmContinuePCKToPCM(a), 1);
  // The references are made after both contexts have finished, so they cannot disturb them.
  ASSERT_EQ(TransvertPCKToPCM("a.pck", "a-ref.pck"), 1);
  ASSERT_EQ(TransvertPCKToPCM("b.pck", "b-ref.pck"), 1);
  EXPECT_TRUE(readFile("a-out.pck") == readFile("a-ref.pck"));
  EXPECT_TRUE(readFile("b-out.pck") == readFile("b-ref.pck"));
}

}  // namespace

}  // namespace pack_convert_test
