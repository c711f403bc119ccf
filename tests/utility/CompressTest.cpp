/*
 * Tests the compressor's two faces: blocks packed and unpacked in memory, and whole files packed
 * and unpacked through a temporary. Generated noise and repeating text drive both the stored and
 * the compressed form, and helpers read or patch the header fields so that a good block can be
 * turned into a faulty one. The file tests work inside a scratch directory with relative names,
 * and AssertCapture holds the failure messages they compare. Some tests change process-wide state
 * (resource limit, signal handling, pack mode) and put it back before they assert on the result.
 */
#include "utility/Compress.h"

#include "winfile/PackFile.h"

#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace compress_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Results are written through a temporary beside the target: none may be left behind.
bool temporaryLeftIn(const ScratchDir& dir, const std::string& folder = ".") {
  // Only the named folder is scanned, not its subfolders, so a test whose target lies in "saves"
  // has to pass that name.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() + "/" + folder))
    if (entry.path().extension() == ".tmp") return true;
  return false;
}

// A linear generator that wraps at 32 bits: the same seed gives the same bytes on each run, so
// failures repeat. The top byte is taken because the low bits of such a generator follow short
// cycles and might compress.
Bytes noise(std::size_t size, std::uint32_t seed) {
  Bytes b(size);
  for (auto& x : b) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<std::uint8_t>(seed >> 24);
  }
  return b;
}

// Repeats one 54-byte line, so byte 54 is the first letter again and the result compresses well at
// larger sizes. The "- 1" keeps the string's terminating zero out of the pattern.
Bytes text(std::size_t size) {
  static const char words[] = "level state object 42 position 1.5 0.25 -3 health 100\n";
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(words[i % (sizeof words - 1)]);
  return b;
}

// Packs a buffer in memory. The destination gets 12 bytes beyond the source, the least
// deflateBuffer accepts: header plus an unpacked copy. The size goes in as capacity and comes back
// as the length used, to which the block is then cut.
Bytes deflated(const Bytes& source) {
  Bytes block(source.size() + 12);
  std::uint32_t size = static_cast<std::uint32_t>(block.size());
  EXPECT_TRUE(deflateBuffer(source.data(), block.data(), static_cast<std::uint32_t>(source.size()), &size));
  block.resize(size);
  return block;
}

// Reads a little-endian field, so bytes 10 27 00 00 (hex) give 10000. The top byte is widened to
// unsigned before the shift because a value of 0x80 or more would otherwise reach the sign bit of
// an int. The caller must make sure that at + 3 is inside the buffer.
std::uint32_t le32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Writes the low byte first, the counterpart of le32: 4001 is 0x0FA1 and becomes A1 0F 00 00. It
// overwrites four existing bytes and never grows the buffer.
void putLe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::string asString(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes asBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

// Pins the block layout: F1 DE at 0, the stored flag at 2, zero at 3, the unpacked size at 4, the
// data size at 8 and the data from 12. A stored block is source plus 12 bytes; a compressed one
// has a closing zero byte, hence data size plus 13. The 21 zero bytes are expected stored although
// they are so uniform, while 10000 of them are compressed.
TEST(CompressBuffer, StoredAndDeflatedBlocksRoundTrip) {
  struct Case {
    const char* what;
    Bytes source;
    bool stored;
  } cases[] = {
      {"100 random bytes", noise(100, 1), true},
      {"21 zero bytes", Bytes(21, 0), true},
      {"10000 zero bytes", Bytes(10000, 0), false},
      {"text", text(5000), false},
      {"random 64 KB", noise(65536, 2), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes block = deflated(c.source);
    ASSERT_GE(block.size(), 12u);
    EXPECT_EQ(block[0], 0xF1);
    EXPECT_EQ(block[1], 0xDE);
    EXPECT_EQ(block[2], c.stored ? 1 : 0);
    EXPECT_EQ(block[3], 0);
    EXPECT_EQ(le32(block, 4), c.source.size());
    const std::uint32_t dataSize = le32(block, 8);
    if (c.stored) {
      EXPECT_EQ(dataSize, c.source.size());
      EXPECT_EQ(block.size(), c.source.size() + 12);
    } else {
      EXPECT_EQ(block.size(), dataSize + 13u);
      EXPECT_EQ(block.back(), 0) << "compressed blocks end with one zero byte";
      EXPECT_LT(block.size(), c.source.size());
    }
    std::uint32_t inflatedSize = 0;
    EXPECT_TRUE(getInflatedSize(block.data(), &inflatedSize));
    EXPECT_EQ(inflatedSize, c.source.size());
    // Five spare bytes make capacity and content differ, which shows that inflateBuffer replaces
    // destBytes with the real length.
    Bytes back(c.source.size() + 5);
    std::uint32_t destBytes = static_cast<std::uint32_t>(back.size());
    ASSERT_TRUE(inflateBuffer(block.data(), back.data(), static_cast<std::uint32_t>(block.size()), &destBytes));
    ASSERT_EQ(destBytes, c.source.size());
    back.resize(destBytes);
    EXPECT_TRUE(back == c.source);
  }
}

TEST(CompressBuffer, InteroperatesWithRawZlib) {
  const Bytes source = text(20000);
  // Our body is a plain zlib stream...
  Bytes block = deflated(source);
  ASSERT_EQ(block[2], 0);
  // Sized exactly to the source, so uncompress reports an error if the body unpacks to even one
  // byte more.
  Bytes raw(source.size());
  uLongf rawSize = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &rawSize, block.data() + 12, le32(block, 8)), Z_OK);
  EXPECT_EQ(rawSize, source.size());
  EXPECT_TRUE(raw == source);

  // ...and a zlib stream made elsewhere, at another level, inflates behind our header.
  Bytes stream(compressBound(source.size()));
  uLongf streamSize = stream.size();
  ASSERT_EQ(compress2(stream.data(), &streamSize, source.data(), source.size(), 9), Z_OK);
  // Zero filling already supplies the flag for compressed data at byte 2, the zero at byte 3 and
  // the closing zero after the stream; only the magic and the two sizes remain to be set.
  Bytes foreign(12 + streamSize + 1, 0);
  foreign[0] = 0xF1;
  foreign[1] = 0xDE;
  putLe32(foreign, 4, static_cast<std::uint32_t>(source.size()));
  putLe32(foreign, 8, static_cast<std::uint32_t>(streamSize));
  std::copy(stream.begin(), stream.begin() + streamSize, foreign.begin() + 12);
  Bytes back(source.size());
  std::uint32_t destBytes = static_cast<std::uint32_t>(back.size());
  ASSERT_TRUE(inflateBuffer(foreign.data(), back.data(), static_cast<std::uint32_t>(foreign.size()), &destBytes));
  EXPECT_TRUE(back == source);
}

// A thousand zero bytes would pack into far less than 1011 bytes, yet the call must fail: the
// required room is source plus 12, here 1012, whatever the content. The 0xAA fill would reveal a
// single written byte.
TEST(CompressBuffer, TooSmallDestinationIsRefusedWithoutWriting) {
  ScratchDir dir;  // failed assertions write the log here
  AssertCapture capture;
  const Bytes source = Bytes(1000, 0);
  Bytes dest(1000 + 11, 0xAA);
  std::uint32_t destBytes = static_cast<std::uint32_t>(dest.size());
  EXPECT_FALSE(deflateBuffer(source.data(), dest.data(), 1000, &destBytes));
  EXPECT_TRUE(capture.sawMessage("Deflate dest buffer must be at least12bytes bigger than src"));
  EXPECT_TRUE(capture.sawExpression("destBytes >= sourceBytes+sizeof(SDeflateHeader)"));
  EXPECT_EQ(destBytes, dest.size());
  EXPECT_EQ(dest, Bytes(1011, 0xAA));
}

TEST(CompressBuffer, TruncatedOrLyingHeadersAreRefused) {
  ScratchDir dir;  // failed assertions write the log here
  const Bytes source = text(4000);
  const Bytes goodDeflated = deflated(source);
  const Bytes goodStored = deflated(noise(300, 3));
  // The first six cases contradict the header or the block length, so they are caught before
  // unpacking. The last three keep a plausible header and fail only in the stream: with 3999
  // announced the 4000 bytes do not fit, with 4001 the stream ends one byte early.
  struct Case {
    const char* what;
    const Bytes* base;
    std::function<void(Bytes&)> damage;
    const char* message;  // null: refused without a message
  } cases[] = {
      {"wrong magic", &goodDeflated, [](Bytes& b) { b[0] = 0xF2; }, "Inflate: Data header is invalid"},
      {"shorter than a header", &goodDeflated, [](Bytes& b) { b.resize(11); }, "Inflate: Data header is invalid"},
      {"truncated stream", &goodDeflated, [](Bytes& b) { b.resize(b.size() - 20); }, "Inflate: Data header is invalid"},
      {"truncated stored data", &goodStored, [](Bytes& b) { b.resize(b.size() - 1); }, "Inflate: Data header is invalid"},
      {"stored with differing sizes", &goodStored, [](Bytes& b) { putLe32(b, 4, 200); }, "Inflate: Data header is invalid"},
      {"absurd unpacked size", &goodDeflated, [](Bytes& b) { putLe32(b, 4, 0xFFFFFFF0); }, "Inflate: Data header is invalid"},
      {"unpacked size too small", &goodDeflated, [](Bytes& b) { putLe32(b, 4, 3999); }, nullptr},
      {"unpacked size too large", &goodDeflated, [](Bytes& b) { putLe32(b, 4, 4001); }, nullptr},
      {"damaged stream", &goodDeflated, [](Bytes& b) { b[20] ^= 0x5A; b[21] ^= 0xFF; }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes block = *c.base;
    c.damage(block);
    // Twice the size of the largest source, so a refusal of a 4000-byte block cannot be put down
    // to a small destination.
    Bytes out(8000, 0);
    std::uint32_t destBytes = static_cast<std::uint32_t>(out.size());
    // Created anew for each case, so a message from an earlier case cannot satisfy the check.
    AssertCapture capture;
    EXPECT_FALSE(inflateBuffer(block.data(), out.data(), static_cast<std::uint32_t>(block.size()), &destBytes));
    if (c.message) {
      EXPECT_TRUE(capture.sawMessage(c.message));
    }
  }
  AssertCapture capture;
  // The stored block holds 300 bytes, so this buffer is one short. The block itself is valid,
  // which is why a different message is expected.
  Bytes small(299);
  std::uint32_t destBytes = 299;
  EXPECT_FALSE(inflateBuffer(goodStored.data(), small.data(), static_cast<std::uint32_t>(goodStored.size()), &destBytes));
  EXPECT_TRUE(capture.sawMessage("Inflate: Output buffer too small"));
  // The magic bytes are swapped. getInflatedSize takes no length, so the array is a full 12-byte
  // header; on refusal the caller's value 7 must survive.
  Bytes notABlock = {0xDE, 0xF1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::uint32_t size = 7;
  EXPECT_FALSE(getInflatedSize(notABlock.data(), &size));
  EXPECT_EQ(size, 7u);
}

TEST(CompressFile, DeflateThenInflateInPlaceGivesTheFileBack) {
  ScratchDir dir;
  const std::string original = asString(text(30000));
  dir.writeFile("saves/level1.pst", original);
  // A null target replaces the source. The name differs from the one on disk in case and in its
  // separator, and the result must still land in the existing lower-case file, which the next read
  // confirms.
  ASSERT_TRUE(deflateFile("Saves\\Level1.pst", nullptr));
  const std::string packed = dir.readFile("saves/level1.pst");
  EXPECT_LT(packed.size(), original.size());
  EXPECT_EQ(packed.substr(0, 2), "\xF1\xDE");
  ASSERT_TRUE(inflateFile("saves\\level1.pst", "saves\\level1.txt"));
  EXPECT_EQ(dir.readFile("saves/level1.txt"), original);
  EXPECT_EQ(dir.readFile("saves/level1.pst"), packed) << "a separate target leaves the source alone";
  ASSERT_TRUE(inflateFile("saves\\level1.pst", nullptr));
  EXPECT_EQ(dir.readFile("saves/level1.pst"), original);
  EXPECT_FALSE(temporaryLeftIn(dir, "saves"));
}

TEST(CompressFile, BadInputNeverDamagesTheFiles) {
  ScratchDir dir;
  AssertCapture capture;
  EXPECT_FALSE(deflateFile("missing.txt", nullptr));
  EXPECT_TRUE(capture.sawMessage("Deflate file: Cannot open missing.txt"));
  EXPECT_FALSE(inflateFile("missing.pst", nullptr));

  // The last two contents start empty because they are built from real blocks below and assigned
  // by index, so reordering the table means changing those indices too.
  struct Case {
    const char* what;
    std::string contents;
    const char* message;
  } cases[] = {
      {"not a block", "plain text, not compressed", "Failed to inflate bad.pst. Bad header."},
      {"tiny", "ab", "Failed to inflate bad.pst. Bad header."},
      {"lying size", "", "Failed to inflate bad.pst. Bad header."},
      {"broken stream", "", "Inflate failed on bad.pst"},
  };
  Bytes lying = deflated(text(3000));
  // The header announces 0x7FFFFFFF bytes for a block that really holds 3000, and this has to be
  // refused as a bad header.
  putLe32(lying, 4, 0x7FFFFFFF);
  cases[2].contents = asString(lying);
  Bytes broken = deflated(text(3000));
  // Bytes 30 and 31 lie in the data after the 12-byte header. The header stays valid, so the error
  // appears during unpacking and is reported with the other message.
  broken[30] ^= 0xFF;
  broken[31] ^= 0xFF;
  cases[3].contents = asString(broken);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.writeFile("bad.pst", c.contents);
    dir.writeFile("target.txt", "keep me");
    // One capture serves all cases; without clearing, the "Bad header" text of one case would
    // satisfy the next.
    capture.clear();
    EXPECT_FALSE(inflateFile("bad.pst", "target.txt"));
    EXPECT_TRUE(capture.sawMessage(c.message));
    EXPECT_EQ(dir.readFile("bad.pst"), c.contents);
    EXPECT_EQ(dir.readFile("target.txt"), "keep me");
    EXPECT_FALSE(temporaryLeftIn(dir));
  }
}

// Forces a write error with a file size limit. Noise is stored, so the result needs 200012 bytes
// and passes the limit of 100000, and the source must survive although it is also the target.
TEST(CompressFile, AFailedWriteKeepsTheTarget) {
  ScratchDir dir;
  const std::string original = asString(noise(200000, 9));  // stores: the result is larger
  dir.writeFile("state.pst", original);
  struct sigaction ignore {};
  // By default the kernel ends the process with SIGXFSZ when a write passes the limit. Ignoring
  // the signal makes the write return an error instead, which is the path under test.
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit limited = before;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be restored without
  // privileges.
  limited.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  AssertCapture capture;
  const bool result = deflateFile("state.pst", nullptr);
  // Limit and handler belong to the whole process, so they are restored before the checks, which
  // may themselves write files or output.
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_FALSE(result);
  EXPECT_TRUE(capture.sawMessage("Failed to write state.pst"));
  EXPECT_TRUE(dir.readFile("state.pst") == original);
  EXPECT_FALSE(temporaryLeftIn(dir));
}

// Packs a valid block into an archive, then overwrites the loose file of the same name with plain
// text. Since that text would be refused as a bad header, success proves that the bytes came from
// the pack.
TEST(CompressFile, InflateFileReadsThroughTheOpenPack) {
  ScratchDir dir;
  const std::string original = asString(text(10000));
  dir.writeFile("save.pst", asString(deflated(asBytes(original))));
  PackFile::Initialise(0);
  ASSERT_TRUE(PackFile::Open("start.pck", PackFile::MODE_WRITE, 4));
  PackFile::AddFile("save.pst");
  PackFile::Close(nullptr);
  PackFile::Shutdown();
  dir.writeFile("save.pst", "the loose file is not what is read");

  PackFile::Initialise(0);
  ASSERT_TRUE(PackFile::Open("start.pck", PackFile::MODE_READ, 0));
  // The mode is a static shared by the process. The result is kept in a variable and asserted only
  // after the mode is off and the pack closed, because a failing ASSERT leaves the test at once
  // and would skip that cleanup.
  CBaseFile::s_packMode = PACKMODE_READ;
  const bool ok = inflateFile("save.pst", "out.txt");
  CBaseFile::s_packMode = PACKMODE_OFF;
  PackFile::Close(nullptr);
  PackFile::Shutdown();
  ASSERT_TRUE(ok);
  EXPECT_EQ(dir.readFile("out.txt"), original);
}

namespace {

Bytes joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs Python's zlib over block files and their originals (see check_deflate.py).
void expectPythonAgrees(const ScratchDir& dir, const std::vector<std::pair<std::string, std::string>>& pairs) {
#ifdef QUARNEL_PYTHON3
  // Block and original alternate as arguments, and one command checks all pairs. Without
  // QUARNEL_PYTHON3 the function does nothing and the test passes on its other checks. Single
  // quotes keep paths with spaces whole.
  std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_DEFLATE_CHECK;
  for (const auto& [block, original] : pairs) command += " '" + dir.path() + "/" + block + "' '" + dir.path() + "/" + original + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
#else
  (void)dir;
  (void)pairs;
#endif
}

}  // namespace

// The file functions must give byte for byte the block that deflateBuffer makes, also when the
// choice between stored and compressed settles late. In one case 300000 bytes of noise gain
// nothing until 400000 zeros follow; in another, 100 zeros look promising before 800000 bytes of
// noise undo the gain.
TEST(CompressFile, FilesOfAnySizeGetTheInMemoryBlockAndComeBackWhole) {
  ScratchDir dir;
  struct Case {
    const char* what;
    Bytes content;
  } cases[] = {
      {"21 bytes: always stored", text(21)},
      {"5000 bytes of text", text(5000)},
      {"5000 bytes of noise", noise(5000, 8)},
      {"1.2 MB of text", text(1200000)},
      {"text one byte over a piece", text(256 * 1024 + 1)},
      {"600 KB of noise: stored", noise(600000, 4)},
      {"noise then zeros: the stream pays only at the end", joined(noise(300000, 5), Bytes(400000, 0))},
      {"zeros then noise: stored after a stream was begun", joined(Bytes(100, 0), noise(800000, 6))},
  };
  std::vector<std::pair<std::string, std::string>> checks;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string original = asString(c.content);
    // Numbered by the pairs collected so far, so each case keeps its own files for the Python
    // check after the loop, while back.bin and inplace.bin are reused.
    const std::string source = "source" + std::to_string(checks.size()) + ".bin";
    const std::string packedName = "packed" + std::to_string(checks.size()) + ".bin";
    dir.writeFile(source, original);
    ASSERT_TRUE(deflateFile(source.c_str(), packedName.c_str()));
    const std::string packed = dir.readFile(packedName);
    EXPECT_TRUE(packed == asString(deflated(c.content))) << "differs from the block made in memory";
    checks.emplace_back(packedName, source);
    ASSERT_TRUE(inflateFile(packedName.c_str(), "back.bin"));
    EXPECT_TRUE(dir.readFile("back.bin") == original);

    dir.writeFile("inplace.bin", original);
    ASSERT_TRUE(deflateFile("inplace.bin", nullptr));
    EXPECT_TRUE(dir.readFile("inplace.bin") == packed);
    ASSERT_TRUE(inflateFile("inplace.bin", nullptr));
    EXPECT_TRUE(dir.readFile("inplace.bin") == original);
    EXPECT_FALSE(temporaryLeftIn(dir));
  }
  expectPythonAgrees(dir, checks);
}

TEST(CompressFile, LargeBrokenBlocksLeaveTheTargetAlone) {
  ScratchDir dir;
  const Bytes good = deflated(text(3000000));
  // The damage below assumes a compressed body; in a stored block, unequal sizes would already
  // fail as a bad header.
  ASSERT_EQ(good[2], 0);
  // The first four cases leave a header the file length can satisfy, so the fault shows only while
  // unpacking, when output may already have gone to the temporary. The last file is shorter than
  // its header claims and is refused up front.
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* message;
  } cases[] = {
      {"damaged past the first piece", [](Bytes& b) { b[b.size() / 2] ^= 0xFF; b[b.size() / 2 + 1] ^= 0x5A; },
       "Inflate failed on big.pst"},
      {"unpacks to one byte more than announced", [](Bytes& b) { putLe32(b, 4, le32(b, 4) - 1); },
       "Inflate failed on big.pst"},
      {"unpacks to one byte less than announced", [](Bytes& b) { putLe32(b, 4, le32(b, 4) + 1); },
       "Inflate failed on big.pst"},
      {"stream cut short by its data size", [](Bytes& b) { putLe32(b, 8, le32(b, 8) - 1000); },
       "Inflate failed on big.pst"},
      {"file shorter than its data size", [](Bytes& b) { b.resize(b.size() - 2000); },
       "Failed to inflate big.pst. Bad header."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes block = good;
    c.damage(block);
    dir.writeFile("big.pst", asString(block));
    dir.writeFile("target.txt", "keep me");
    AssertCapture capture;
    EXPECT_FALSE(inflateFile("big.pst", "target.txt"));
    EXPECT_TRUE(capture.sawMessage(c.message));
    // Exactly one report: a broken stream must not also raise a write failure or a second message.
    EXPECT_EQ(capture.count(), 1u);
    EXPECT_EQ(dir.readFile("target.txt"), "keep me");
    EXPECT_FALSE(temporaryLeftIn(dir));
  }
}

TEST(CompressFile, AFailedLargeWriteKeepsTheTargetAndABrokenSourceIsStillNamed) {
  ScratchDir dir;
  const std::string original = asString(text(3000000));
  const Bytes good = deflated(asBytes(original));
  Bytes broken = good;
  broken[broken.size() - 5000] ^= 0xFF;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit limited = before;
  limited.rlim_cur = 1000000;  // the packed files fit, the unpacked ones do not
  dir.writeFile("good.pst", asString(good));
  dir.writeFile("broken.pst", asString(broken));
  dir.writeFile("target.txt", "keep me");
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  AssertCapture capture;
  const bool goodResult = inflateFile("good.pst", "target.txt");
  // Saved before the capture is cleared, because the second run must be judged on its own
  // messages.
  const bool goodWriteReported = capture.sawMessage("Failed to write target.txt");
  capture.clear();
  const bool brokenResult = inflateFile("broken.pst", "target.txt");
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_FALSE(goodResult);
  EXPECT_TRUE(goodWriteReported);
  EXPECT_FALSE(brokenResult);
  EXPECT_TRUE(capture.sawMessage("Inflate failed on broken.pst")) << "the source's fault comes first";
  // The unpacked size of this file exceeds the limit too, but only the fault in the source may be
  // reported.
  EXPECT_FALSE(capture.sawMessage("Failed to write target.txt"));
  EXPECT_EQ(dir.readFile("target.txt"), "keep me");
  EXPECT_FALSE(temporaryLeftIn(dir));
}

TEST(CompressFile, LongNamesAndPathsAtTheLimitCanBeReplaced) {
  // The result goes through a temporary beside the target; that must not narrow which
  // targets can be written, nor report a name the caller never gave.
  ScratchDir dir;
  // 210 characters, a separator and a 48-character name make 259, exactly the limit asserted
  // below. Appending even a short suffix for the temporary would exceed it.
  const std::string folder = std::string(210, 'd');
  // The path is relative, so the scratch directory has to exist before this line.
  std::filesystem::create_directories(folder);
  const std::string original = asString(text(5000));
  for (const std::string& target : {std::string(38, 'n') + ".pst", folder + "/" + std::string(48, 'p')}) {
    SCOPED_TRACE(target);
    ASSERT_LE(target.size(), 259u);
    dir.writeFile(target, original);
    AssertCapture capture;
    ASSERT_TRUE(deflateFile(target.c_str(), nullptr));
    ASSERT_TRUE(inflateFile(target.c_str(), nullptr));
    EXPECT_EQ(dir.readFile(target), original);
    // Only the 48-character name part of the long path breaks a name rule, and the reports
    // name the target itself.
    if (target.size() < 50) {
      EXPECT_EQ(capture.count(), 0u);
    }
    // Each report must carry the target's own name in angle brackets, so one naming the temporary
    // fails here.
    for (const auto& failure : capture.failures()) EXPECT_NE(failure.message.find("<" + target + ">"), std::string::npos);
  }
}

}  // namespace compress_test
