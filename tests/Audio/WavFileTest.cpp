/*
 * Checks CWavFile by opening fixture files and small files made on the spot, then comparing the
 * header fields and the delivered bytes with known data. The fixtures pair a .wav with a .pcm that
 * holds the expected bytes, and readInBlocks collects what Read returns until it gives 0. The
 * cases cover varied chunk layouts, files that must not open, an oversized data length and reading
 * through a pack file. The pack test changes process-wide pack state and has to put it back at its
 * end.
 */
#include "Audio/WavFile.h"
#include "winfile/PackFile.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wav_file_test {

using testing_support::AssertCapture;

namespace {

std::string fixture(const std::string& name) { return std::string(AUDIO_FIXTURE_DIR) + "/" + name; }

std::string readBytes(const std::string& path) {
  // Without this check a missing fixture could pass for empty expected data; here the failure
  // names the path.
  EXPECT_TRUE(std::ifstream(path, std::ios::binary)) << path;
  return testing_support::fileContents(path);
}

// Appends only the bytes each Read reports, so a short last block adds no stale buffer contents.
// block must not be 0, since Read takes a count of 0 as a request for the whole chunk.
std::string readInBlocks(CWavFile& wav, std::uint32_t block) {
  std::string out;
  std::vector<char> buffer(block);
  for (;;) {
    const std::uint32_t got = wav.Read(buffer.data(), block);
    if (got == 0) return out;
    out.append(buffer.data(), got);
  }
}

struct Readable {
  const char* name;
  std::uint16_t channels;
  std::uint32_t rate;
  std::uint16_t bits;
  std::uint32_t dataLength;
  bool reported;  // "Invalid data length in <name>"
};

}  // namespace

// Every .pcm holds what Python's wave reads from the fixture, or, where wave cannot read
// it, the data bytes the generator wrote (see fixtures/make-fixtures.sh).
TEST(WavFile, DeliversTheDataChunkOfEveryLayout) {
  // odd-1001.wav has 2-byte frames, so 1001 bytes end mid-frame: its length is reported, yet all
  // 1001 bytes must still be delivered.
  const Readable cases[] = {
      {"sox-mono8.wav", 1, 8000, 8, 400, false},
      {"sox-stereo16.wav", 2, 22050, 16, 8820, false},
      {"wave-stereo8.wav", 2, 11025, 8, 600, false},
      {"wave-mono16-8292.wav", 1, 11025, 16, 8292, false},
      {"fmt18-mono16.wav", 1, 22050, 16, 500, false},
      {"list-odd-padded.wav", 2, 44100, 16, 400, false},
      {"list-odd-unpadded.wav", 2, 44100, 16, 400, false},
      {"odd-1001.wav", 1, 8000, 16, 1001, true},
      {"truncated.wav", 1, 8000, 16, 1000, true},
  };
  for (const Readable& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = fixture(c.name);
    // Swaps the last three characters: "sox-mono8.wav" has 13, so position 10 onward becomes
    // "pcm".
    const std::string expected = readBytes(fixture(std::string(c.name).replace(std::string(c.name).size() - 3, 3, "pcm")));
    // Must exist before Open, which is where a bad length is reported. A fresh one per case keeps
    // messages from carrying over.
    AssertCapture capture;
    CWavFile wav;
    ASSERT_TRUE(wav.Open(path.c_str(), false));
    // Compares both ways: a sound file that raises the message fails just as a bad one that stays
    // silent does.
    EXPECT_EQ(capture.sawMessage("Invalid data length in " + path), c.reported);
    EXPECT_EQ(wav.GetFormatTag(), 1);
    EXPECT_EQ(wav.GetNumChannels(), c.channels);
    EXPECT_EQ(wav.GetSampleRate(), c.rate);
    EXPECT_EQ(wav.GetBitsPerSample(), c.bits);
    // Stereo 16-bit gives 2 * 16 / 8 = 4 bytes a frame; at 22050 Hz the next check then expects
    // 88200 bytes a second.
    EXPECT_EQ(wav.GetBlockAlign(), c.channels * c.bits / 8);
    EXPECT_EQ(wav.GetAvgBytesPerSec(), c.rate * c.channels * c.bits / 8);
    EXPECT_EQ(wav.GetDataLength(), c.dataLength);

    EXPECT_EQ(readInBlocks(wav, 8192), expected);
    wav.Rewind();
    EXPECT_EQ(readInBlocks(wav, 777), expected);  // blocks that end mid-frame

    // Count 0 reads the whole chunk, wherever the last read stopped.
    wav.Rewind();
    // Three bytes move the position off the start, so the full read below passes only if a count
    // of 0 goes back to the beginning.
    char skip[3];
    wav.Read(skip, 3);
    // A count of 0 tells Read nothing about the buffer's size, so the buffer must hold the whole
    // data length.
    std::string whole(wav.GetDataLength(), '\0');
    EXPECT_EQ(wav.Read(whole.data(), 0), c.dataLength);
    EXPECT_EQ(whole, expected);
  }
}

TEST(WavFile, ReadStopsAtTheEndOfTheDataAndRewindStartsAgain) {
  const std::string expected = readBytes(fixture("wave-mono16-8292.pcm"));
  CWavFile wav;
  ASSERT_TRUE(wav.Open(fixture("wave-mono16-8292.wav").c_str(), false));
  std::vector<char> buffer(8192);
  EXPECT_EQ(wav.Read(buffer.data(), 8192), 8192u);
  // The file has 8292 data bytes, so 100 remain after the first full block.
  EXPECT_EQ(wav.Read(buffer.data(), 8192), 100u);
  EXPECT_EQ(std::string(buffer.data(), 100), expected.substr(8192));
  EXPECT_EQ(wav.Read(buffer.data(), 8192), 0u);
  wav.Rewind();
  EXPECT_EQ(wav.Read(buffer.data(), 16), 16u);
  EXPECT_EQ(std::string(buffer.data(), 16), expected.substr(0, 16));
  wav.Close();
  // A closed file must read as empty, even though data was left when it was closed.
  EXPECT_EQ(wav.Read(buffer.data(), 16), 0u);
}

TEST(WavFile, OpenFailsWithoutFormatOrData) {
  testing_support::ScratchDir dir;
  // The explicit 16 keeps the zero bytes; a plain literal would stop at the first of them, after 5
  // bytes. The file ends right after the "fmt " tag, before that chunk's size.
  dir.writeFile("tiny.wav", std::string("RIFF\x04\0\0\0WAVEfmt ", 16));
  const struct {
    std::string path;
    const char* expression;  // reported, or null
  } cases[] = {
      {fixture("no-data.wav"), nullptr},
      {fixture("fmt-short.wav"), "extraData >= 0"},
      {"tiny.wav", nullptr},
      {"missing.wav", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    AssertCapture capture;
    CWavFile wav;
    EXPECT_FALSE(wav.Open(c.path.c_str(), false));
    EXPECT_FALSE(wav.IsOpen());
    if (c.expression) {
      EXPECT_TRUE(capture.sawExpression(c.expression));
    }
    // After a failed Open the object must still be usable and behave like an empty file.
    char buffer[16];
    EXPECT_EQ(wav.Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(wav.GetDataLength(), 0u);
  }
}

// A data length that promises up to 4 GB must not size anything beyond the file.
TEST(WavFile, HugeDataLengthIsCutToTheFile) {
  testing_support::ScratchDir dir;
  std::string wave = readBytes(fixture("sox-mono8.wav"));
  // The 4-byte length follows the "data" tag directly. It is overwritten with 0xFFFFFFFF while the
  // 400 data bytes stay as they were.
  const std::size_t lengthAt = wave.find("data") + 4;
  wave.replace(lengthAt, 4, std::string("\xFF\xFF\xFF\xFF", 4));
  dir.writeFile("huge.wav", wave);
  AssertCapture capture;
  CWavFile wav;
  ASSERT_TRUE(wav.Open("huge.wav", false));
  EXPECT_TRUE(capture.sawMessage("Invalid data length in huge.wav"));
  EXPECT_EQ(wav.GetDataLength(), 400u);
  EXPECT_EQ(readInBlocks(wav, 8192), readBytes(fixture("sox-mono8.pcm")));
}

// Samples and music come from the pack file when one is open; the bypass flag reads the disk.
TEST(WavFile, ReadsThroughThePackFile) {
  testing_support::ScratchDir dir;
  const std::string wave = readBytes(fixture("list-odd-unpadded.wav"));
  dir.writeFile("data/sounds/hit.wav", wave);
  PackFile::Initialise(0);
  ASSERT_TRUE(PackFile::Open("sounds.pak", PackFile::MODE_WRITE, 8));
  // The mode is static and shared by all files, so it is set only once the pack is open for
  // writing.
  CBaseFile::s_packMode = PACKMODE_BUILD;
  {
    CWavFile wav;  // reading it while building puts it in the pack
    // Mixed case and backslashes here, against the lower-case path on disk, check that names are
    // normalised before lookup.
    ASSERT_TRUE(wav.Open("data\\Sounds\\HIT.wav", false));
  }
  PackFile::Close(nullptr);
  PackFile::Shutdown();
  // With the disk copy gone, a later successful Open can only have come from the pack.
  ASSERT_EQ(std::remove("data/sounds/hit.wav"), 0);

  PackFile::Initialise(0);
  ASSERT_TRUE(PackFile::Open("sounds.pak", PackFile::MODE_READ, 0));
  CBaseFile::s_packMode = PACKMODE_READ;
  {
    CWavFile wav;
    ASSERT_TRUE(wav.Open("data\\sounds\\hit.wav", false));
    EXPECT_EQ(readInBlocks(wav, 100), readBytes(fixture("list-odd-unpadded.pcm")));
    wav.Rewind();
    // A second pass with another block size checks that Rewind returns to the start of this file's
    // data inside the pack.
    EXPECT_EQ(readInBlocks(wav, 8192), readBytes(fixture("list-odd-unpadded.pcm")));
    CWavFile fromDisk;
    // The bypass flag skips the pack, and the file was removed from disk, so this Open has to
    // fail.
    EXPECT_FALSE(fromDisk.Open("data\\sounds\\hit.wav", true));
  }
  // Restored so that tests run later in the same process read from disk again.
  CBaseFile::s_packMode = PACKMODE_OFF;
  PackFile::Close(nullptr);
  PackFile::Shutdown();
}

}  // namespace wav_file_test
