/*
 * Exercises CBaseFile and its helper functions against real files on disk. The disk tests start
 * with a ScratchDir, because the relative names passed to Open must resolve inside its folder.
 * Data is mostly written by one route and checked by the other: dir.writeFile then CBaseFile
 * reads, or CBaseFile writes then dir.readFile, so a mistake in one direction can't hide behind
 * the same mistake in the other. Where complaints matter, an AssertCapture is set up before the
 * call and asked afterwards which messages or expressions were reported. Several read tests repeat
 * the same steps with and without FILE_BUFFERED, since both modes must give the same bytes, counts
 * and positions.
 */
#include "winfile/BaseFile.h"

#include "support/AssertCapture.h"
#include "platform/win32/RegularFile.h"
#include "support/PipeWatchdog.h"
#include "winfile/TemporaryWrite.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace base_file_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

// Bytes whose value depends on their position, so a misplaced read shows.
std::string patterned(std::size_t size, unsigned seed = 0) {
  std::string s(size, '\0');
  // The i >> 8 term makes neighbouring 256-byte blocks differ. Without it i * 131 would repeat
  // after 256 bytes: index 0 and index 256 would both give 0, while now index 256 gives 1. The
  // seed shifts the whole pattern, so seed 3 adds 21 to each byte, modulo 256.
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
  return s;
}

// Computes the expected little-endian value independently of the reader under test; the bytes D4
// C3 B2 A1 give 0xA1B2C3D4. The caller must make sure that at + 3 is still inside the string.
std::uint32_t le32(const std::string& s, std::size_t at) {
  // Each byte goes through uint8_t first, because a signed char above 0x7F would sign-extend and
  // set all the higher bits. The top byte is also widened to uint32_t before its shift, as
  // shifting it by 24 in a plain int could run into the sign bit.
  return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8 |
         static_cast<std::uint8_t>(s[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24;
}

}  // namespace

TEST(BaseFileRead, TypedReadsAcrossBufferRefillsAndAtTheEnd) {
  ScratchDir dir;
  // Seven bytes past one buffer are just enough for the steps below: the u32 takes offsets B-2 to
  // B+1, the u16 takes B+2 and B+3, and B+4 to B+6 are left over, where B is the buffer size.
  const std::uint32_t size = DEFAULT_READ_BUFFER + 7;
  std::string data = patterned(size);
  dir.writeFile("big.bin", data);

  for (std::uint32_t flags : {FILE_READ, FILE_READ | FILE_BUFFERED}) {
    SCOPED_TRACE(flags);
    CBaseFile f;
    ASSERT_TRUE(f.Open("big.bin", flags));
    EXPECT_EQ(f.GetSize(), size);
    // A u32 that straddles the end of the first buffer window.
    ASSERT_TRUE(f.Seek(0, DEFAULT_READ_BUFFER - 2));
    std::uint32_t value = 0;
    ASSERT_TRUE(f.ReadU32(&value));
    EXPECT_EQ(value, le32(data, DEFAULT_READ_BUFFER - 2));
    std::uint16_t half = 0;
    ASSERT_TRUE(f.ReadU16(&half));
    // le32 needs four bytes, and B+2 to B+5 still lie inside the file; the cast then keeps the
    // lower two.
    EXPECT_EQ(half, static_cast<std::uint16_t>(le32(data, DEFAULT_READ_BUFFER + 2)));
    // Three bytes remain: a u32 fails, a clipped read delivers them, the next read nothing.
    EXPECT_FALSE(f.ReadU32(&value));
    // Origin 2 counts back from the end, so this lands on size - 3. The explicit seek means the
    // test doesn't depend on where the failed ReadU32 left the position.
    ASSERT_TRUE(f.Seek(2, 3));
    char tail[10];
    // Starts at a value no read here can return, so the check proves that Read stored a count.
    std::uint32_t got = 99;
    // A read clipped by the end of the file still succeeds. Only a read that delivers nothing
    // returns false, and the read loops in the later tests rely on that to stop.
    EXPECT_TRUE(f.Read(tail, 10, &got));
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(std::string(tail, 3), data.substr(size - 3));
    EXPECT_FALSE(f.Read(tail, 10, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(f.GetPosition(), size);
  }
}

TEST(BaseFileRead, WholeFileReadsBackIdenticallyBufferedOrNot) {
  ScratchDir dir;
  std::string data = patterned(3 * DEFAULT_READ_BUFFER + 1000, 3);
  dir.writeFile("whole.bin", data);
  for (std::uint32_t flags : {FILE_READ, FILE_READ | FILE_BUFFERED}) {
    CBaseFile f;
    ASSERT_TRUE(f.Open("whole.bin", flags));
    // Sized to the data exactly, although each call asks for 70001 bytes. The last pieces fit only
    // because Read clips at the end of the file: with a 128 KB buffer the file has 394216 bytes,
    // so five full pieces are followed by one of 44211.
    std::string back(data.size(), '\0');
    std::uint32_t got = 0, total = 0;
    // Odd-sized pieces so that reads cross every window boundary.
    while (f.Read(back.data() + total, 70001, &got)) total += got;
    EXPECT_EQ(total, data.size());
    EXPECT_TRUE(back == data);
  }
}

TEST(BaseFileRead, TheBufferFollowsTheFileSizeAndAMissingFileLeavesTheObjectReusable) {
  ScratchDir dir;
  // The sizes sit on both sides of the buffer size, plus the empty file and a single byte, where a
  // buffer fitted to the file could be one byte short.
  for (std::uint32_t size : {0u, 1u, 4095u, DEFAULT_READ_BUFFER - 1, DEFAULT_READ_BUFFER, DEFAULT_READ_BUFFER + 1}) {
    SCOPED_TRACE(size);
    std::string data = patterned(size, size);
    for (char& c : data)
      if (c == '\0') c = '\n';  // a zero byte would end the line reading below
    dir.writeFile("sized.bin", data);
    CBaseFile f;
    // The failed open comes first on purpose: the same object must then open the real file and
    // read it whole.
    EXPECT_FALSE(f.Open("missing.bin", FILE_READ | FILE_BUFFERED));
    ASSERT_TRUE(f.Open("sized.bin", FILE_READ | FILE_BUFFERED));
    // The extra byte keeps the string non-empty when size is 0. In that case the first Read
    // already fails and total stays 0.
    std::string back(size + 1, '\0');
    std::uint32_t got = 0, total = 0;
    while (f.Read(back.data() + total, 4093, &got)) total += got;
    EXPECT_EQ(total, size);
    EXPECT_TRUE(back.substr(0, size) == data);
    f.Close();
    // The same object reading lines (its buffer made by the first line) gets every byte too.
    ASSERT_TRUE(f.Open("sized.bin", FILE_READ));
    std::string lines;
    char line[512];
    std::uint32_t length = 0;
    while (f.ReadLine(line, sizeof line, &length)) lines.append(line, length);
    EXPECT_TRUE(lines == data);
  }
}

TEST(BaseFileSeek, BoundsAndOrigins) {
  ScratchDir dir;
  dir.writeFile("s.bin", "0123456789");
  CBaseFile f;
  ASSERT_TRUE(f.Open("s.bin", FILE_READ));
  // Origin 0 counts from the start, 1 from the current position with a signed distance, and 2
  // backwards from the end with a positive distance. In this ten-byte file Seek(2, 4) therefore
  // gives 10 - 4 = 6.
  EXPECT_TRUE(f.Seek(2, 0));
  EXPECT_EQ(f.GetPosition(), 10u);
  EXPECT_TRUE(f.Seek(2, 4));  // backwards from the end
  EXPECT_EQ(f.GetPosition(), 6u);
  EXPECT_TRUE(f.Seek(1, -2));
  EXPECT_EQ(f.GetPosition(), 4u);
  EXPECT_TRUE(f.Seek(0, 10));
  // Position 10, just behind the last byte, is allowed, but 11 is not. A refused seek must leave
  // the position as it was, which the next check confirms.
  EXPECT_FALSE(f.Seek(0, 11));
  EXPECT_EQ(f.GetPosition(), 10u);
  EXPECT_TRUE(f.Seek(0, 0));
  EXPECT_FALSE(f.Seek(1, -1));
  // There is no origin 3, so the call is refused and the position remains 0.
  EXPECT_FALSE(f.Seek(3, 0));
  EXPECT_EQ(f.GetPosition(), 0u);
  char c = 0;
  ASSERT_TRUE(f.Seek(2, 1));
  EXPECT_TRUE(f.Read(&c, 1));
  EXPECT_EQ(c, '9');
}

TEST(BaseFileSeek, InsideTheWindowUsesTheBufferOutsideItRefills) {
  ScratchDir dir;
  const std::uint32_t size = 2 * DEFAULT_READ_BUFFER;
  std::string before(size, 'a');
  dir.writeFile("w.bin", before);
  CBaseFile f;
  ASSERT_TRUE(f.Open("w.bin", FILE_READ | FILE_BUFFERED));
  char c = 0;
  ASSERT_TRUE(f.Read(&c, 1));  // fills the window [0, 128 KB)

  // The disk changes under the open file: only a refill can see it.
  dir.writeFile("w.bin", std::string(size, 'b'));
  ASSERT_TRUE(f.Seek(0, 100));
  ASSERT_TRUE(f.Read(&c, 1));
  EXPECT_EQ(c, 'a') << "a seek inside the window must not touch the disk";
  ASSERT_TRUE(f.Seek(0, DEFAULT_READ_BUFFER + 5));
  ASSERT_TRUE(f.Read(&c, 1));
  EXPECT_EQ(c, 'b') << "a seek outside the window refills from the new position";
  // The window now begins near DEFAULT_READ_BUFFER + 5, so offset 0 is outside it again. Reading
  // 'b' shows that the first window was replaced and not kept alongside the second.
  ASSERT_TRUE(f.Seek(0, 0));
  ASSERT_TRUE(f.Read(&c, 1));
  EXPECT_EQ(c, 'b');
}

TEST(BaseFileOpen, BackslashedMixedCaseNamesFindLowerCaseFiles) {
  ScratchDir dir;
  dir.writeFile("data/levels/init.ini", "x=1");
  CBaseFile f;
  ASSERT_TRUE(f.Open("Data\\Levels\\INIT.ini", FILE_READ));
  char text[8] = {};
  std::uint32_t got = 0;
  // The buffer is larger than the three-byte file, so the read is clipped and got, not the buffer
  // size, marks the end of the text.
  EXPECT_TRUE(f.Read(text, sizeof text, &got));
  EXPECT_EQ(std::string(text, got), "x=1");
  // The object keeps the name as the caller spelled it, not the lower-case spelling found on disk.
  EXPECT_STREQ(f.GetFileName(), "Data\\Levels\\INIT.ini");
  EXPECT_TRUE(CBaseFile::FileExists("DATA\\levels\\Init.INI", 0));
  EXPECT_FALSE(CBaseFile::FileExists("data\\levels\\missing.ini", 0));
}

TEST(BaseFileOpen, FlagsMustNameExactlyOneDirection) {
  ScratchDir dir;
  dir.writeFile("f.txt", "x");
  CBaseFile f;
  EXPECT_FALSE(f.Open("f.txt", 0));
  EXPECT_FALSE(f.Open("f.txt", FILE_READ | FILE_WRITE));
  EXPECT_FALSE(f.Open("missing.txt", FILE_READ | FILE_BUFFERED));
  // The bits 0x10 and 0x80 are added to show that further flag bits don't make the open fail, as
  // long as just one direction is set.
  ASSERT_TRUE(f.Open("f.txt", FILE_READ | FILE_BUFFERED | 0x10 | 0x80));  // a failed open left no buffer behind
  EXPECT_TRUE(f.CanRead());
  EXPECT_FALSE(f.CanWrite());
  EXPECT_FALSE(f.Open("f.txt", FILE_READ)) << "an open object refuses a second open";
  f.Close();
  EXPECT_EQ(f.GetSize(), 1u) << "the size survives Close";
}

TEST(BaseFileOpen, NameChecksReportButStillOpen) {
  ScratchDir dir;
  const std::string name42(38, 'n');  // + ".txt" = 42 characters
  const std::string name43(39, 'n');
  struct Case {
    std::string name;
    std::vector<std::string> messages;
  } cases[] = {
      {name42 + ".txt", {}},
      {name43 + ".txt", {"Can't open <" + name43 + ".txt> - Filename exceeds 42 characters"}},
      {"a+b.txt",
       {"Can't open <a+b.txt> -  Characters =;+, not allowed", "Can't open file <a+b.txt>\nInvalid extension"}},
      {"sub\\\\c.txt", {"Can't open <sub\\\\c.txt> - Double backslashes found in path"}},
      {"ends.", {"Can't open file <ends.>\nInvalid extension"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created anew for each case, so the exact count below covers this one open and also catches a
    // surplus report.
    AssertCapture capture;
    CBaseFile f;
    // These checks only complain: the open must succeed even for the names that are reported.
    EXPECT_TRUE(f.Open(c.name.c_str(), FILE_WRITE));
    ASSERT_EQ(capture.count(), c.messages.size());
    for (const std::string& m : c.messages) EXPECT_TRUE(capture.sawMessage(m)) << m;
    if (!c.messages.empty()) {
      EXPECT_TRUE(capture.sawExpression("false"));
    }
  }
}

TEST(BaseFileOpen, OverlongAndEmptyNamesAreRefusedSafely) {
  ScratchDir dir;
  AssertCapture capture;
  CBaseFile f;
  std::string longName(300, 'x');
  EXPECT_FALSE(f.Open(longName.c_str(), FILE_WRITE));
  EXPECT_FALSE(f.Open("", FILE_READ));
  EXPECT_FALSE(f.Open(nullptr, FILE_READ));
  // The capture covers all three opens, so this proves that at least one of them reported the
  // expression, not which one.
  EXPECT_TRUE(capture.sawExpression("pFilenameIn"));
}

// A named pipe where a file should be is refused at once, for reading and for writing, with a
// report that names it, like a missing file; a folder is refused quietly as before.
TEST(BaseFileOpen, WhatIsNotARegularFileIsRefusedWithoutBlocking) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() + "/data/folder");
  // Opening a pipe normally waits until the other end is opened too, so a careless open would hang
  // the test. The watchdog's stop() further down tells whether an open had to wait.
  testing_support::PipeWatchdog pipe(dir.path() + "/data/pipe.txt");
  ASSERT_TRUE(pipe.made());
  const struct {
    const char* name;
    std::uint32_t flags;
    const char* report;
  } cases[] = {
      {"data\\pipe.txt", FILE_READ, "Can't open <data\\pipe.txt> - not a regular file"},
      {"data\\pipe.txt", FILE_READ | FILE_BUFFERED, "Can't open <data\\pipe.txt> - not a regular file"},
      {"data\\pipe.txt", FILE_WRITE, "Can't open <data\\pipe.txt> - not a regular file"},
      {"data\\folder", FILE_READ, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.flags));
    AssertCapture capture;
    CBaseFile f;
    EXPECT_FALSE(f.Open(c.name, c.flags));
    EXPECT_FALSE(f.IsOpen());
    if (c.report) {
      EXPECT_TRUE(capture.sawMessage(c.report));
      // Checked only where a report is expected; for the folder the test asks just for a failed
      // open without any report.
      EXPECT_EQ(GetLastError(), ERROR_BAD_FILE_TYPE);
    } else {
      EXPECT_EQ(capture.count(), 0u);
    }
  }
  // The host-side opening place that readers outside the file layer use (the landscape file,
  // the GL program store, the lock and debug files): every mode is refused at once.
  const std::string pipePath = dir.path() + "/data/pipe.txt";
  for (const char* mode : {"rb", "r+b", "wb", "ab"}) {
    SCOPED_TRACE(mode);
    // Cleared before each mode, so an ENXIO left over from the previous round can't satisfy the
    // check.
    errno = 0;
    EXPECT_EQ(platform::openRegularStream(pipePath, mode), nullptr);
    EXPECT_EQ(errno, ENXIO);
  }
  EXPECT_EQ(platform::openRegularFile(pipePath, O_RDONLY | O_CREAT), -1);
  EXPECT_EQ(platform::openRegularFile(dir.path() + "/data/folder", O_RDONLY), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_TRUE(pipe.stop()) << "an open waited on the pipe";
  // A cache written whole over a pipe replaces it without ever opening it.
  testing_support::PipeWatchdog cache(dir.path() + "/data/cache.dat");
  ASSERT_TRUE(cache.made());
  // The target is a pipe at this point. Reading back "whole" afterwards shows that a regular file
  // has taken its place.
  EXPECT_TRUE(writeWholeFile("data\\cache.dat", 0, "whole", 5));
  EXPECT_TRUE(cache.stop()) << "the write waited on the pipe";
  EXPECT_EQ(dir.readFile("data/cache.dat"), "whole");
  // A regular file still reads whole after the non-blocking open.
  dir.writeFile("data/plain.txt", patterned(70000));
  CBaseFile f;
  ASSERT_TRUE(f.Open("data\\plain.txt", FILE_READ));
  std::string back(70000, '\0');
  std::uint32_t got = 0;
  EXPECT_TRUE(f.Read(back.data(), 70000, &got));
  EXPECT_EQ(got, 70000u);
  EXPECT_EQ(back, patterned(70000));
}

TEST(BaseFileWrite, MissingFoldersAreCreatedWithoutChangingDirectory) {
  ScratchDir dir;
  dir.writeFile("Saves/keep.txt", "");
  const std::string before = std::filesystem::current_path().string();
  {
    CBaseFile f;
    // "saves" must match the existing "Saves" regardless of case. Only Level1 and Slot2 are new,
    // and they have to appear under the old folder, not under a second one spelled in lower case.
    ASSERT_TRUE(f.Open("saves\\Level1\\Slot2\\state.pst", FILE_WRITE));
    EXPECT_TRUE(f.WriteU32(0xA1B2C3D4));
    EXPECT_TRUE(f.WriteU16(0xBEEF));
    EXPECT_EQ(f.GetSize(), 6u);
  }
  EXPECT_EQ(std::filesystem::current_path().string(), before);
  // Both values are stored with the low byte first: 0xA1B2C3D4 becomes D4 C3 B2 A1 and 0xBEEF
  // becomes EF BE.
  EXPECT_EQ(dir.readFile("Saves/Level1/Slot2/state.pst"), std::string("\xD4\xC3\xB2\xA1\xEF\xBE", 6));
}

TEST(BaseFileWrite, FolderChainDepthLimit) {
  ScratchDir dir;
  // Builds names such as "d0\d1\" for two levels. The trailing separator matters, since a last
  // component without one is not created as a folder.
  auto chain = [](int levels, char letter) {
    std::string path;
    for (int i = 0; i < levels; ++i) path += letter + std::to_string(i) + "\\";
    return path;
  };
  // Below the scratch folder: 16 missing levels from a missing first component work, 17 do not.
  EXPECT_TRUE(createDirectoryChain(chain(16, 'd').c_str()));
  EXPECT_TRUE(dir.exists("d0/d1/d2/d3/d4/d5/d6/d7/d8/d9/d10/d11/d12/d13/d14/d15"));
  EXPECT_FALSE(createDirectoryChain(chain(17, 'e').c_str()));
  // Even the first folder must be missing, so the depth has to be checked before anything is
  // created; otherwise a refused chain would leave part of itself behind.
  EXPECT_FALSE(dir.exists("e0"));
  // Below an existing folder 15 levels may be missing, 16 may not.
  EXPECT_TRUE(createDirectoryChain(("d0\\" + chain(15, 'f')).c_str()));
  EXPECT_TRUE(dir.exists("d0/f0/f1/f2/f3/f4/f5/f6/f7/f8/f9/f10/f11/f12/f13/f14"));
  EXPECT_FALSE(createDirectoryChain(("d0\\" + chain(16, 'g')).c_str()));
  EXPECT_FALSE(dir.exists("d0/g0"));
  // An existing folder and a chain without trailing separator create nothing.
  EXPECT_FALSE(createDirectoryChain("d0\\"));
  EXPECT_FALSE(createDirectoryChain("fresh"));
  // A bare file name needs no folder, so there is nothing to create and the call succeeds. "dir\"
  // has no file name after the separator and is refused.
  EXPECT_TRUE(createPathForFile("plain.txt"));
  EXPECT_FALSE(createPathForFile("dir\\"));
}

TEST(BaseFileWrite, AppendKeepsTheFileAndWritesAtItsEnd) {
  ScratchDir dir;
  dir.writeFile("log.txt", "abc");
  CBaseFile f;
  ASSERT_TRUE(f.Open("log.txt", FILE_WRITE | FILE_APPEND));
  // The position starts at the end of the old contents, so the next write goes behind "abc" and
  // not over it.
  EXPECT_EQ(f.GetPosition(), 3u);
  EXPECT_TRUE(f.Write("de", 2));
  f.Close();
  EXPECT_EQ(dir.readFile("log.txt"), "abcde");
}

TEST(BaseFileText, WriteTextTurnsLineFeedsIntoCrLf) {
  ScratchDir dir;
  struct Case {
    const char* text;
    bool newline;
    std::string expected;
  } cases[] = {
      {"a\nb", true, "a\r\nb\r\n"},
      {"\n\n", false, "\r\n\r\n"},
      {"", true, "\r\n"},
      {"plain", false, "plain"},
  };
  for (const Case& c : cases) {
    CBaseFile f;
    // All cases reuse one file name, so the open must also drop the old contents. After the four
    // bytes of the second case, the third expects just two, and leftovers would show.
    ASSERT_TRUE(f.Open("t.txt", FILE_WRITE));
    // The result counts the bytes that reach the file, with the added carriage returns and the
    // optional line end: "a\nb" with a newline gives 6.
    EXPECT_EQ(f.WriteText(c.text, c.newline), c.expected.size());
    f.Close();
    EXPECT_EQ(dir.readFile("t.txt"), c.expected) << c.text;
  }
}

TEST(BaseFileText, ReadLineKeepsLineEndsAndSplitsLongLines) {
  ScratchDir dir;
  dir.writeFile("lines.txt", std::string("abcdef\nxy\r\nlast", 15));
  CBaseFile f;
  ASSERT_TRUE(f.Open("lines.txt", FILE_READ));  // unbuffered: ReadLine makes the buffer
  char line[16];
  std::uint32_t count = 0;
  // A size of 1 leaves room for the terminator only, so the call returns null. It must not consume
  // anything either, because the next call still begins at 'a'.
  EXPECT_EQ(f.ReadLine(line, 1, &count), nullptr);
  // A size of 4 holds three characters and the terminator. The rest of the line isn't skipped; the
  // next call returns it as "def\n".
  ASSERT_NE(f.ReadLine(line, 4, &count), nullptr);
  EXPECT_STREQ(line, "abc");
  EXPECT_EQ(count, 3u);
  ASSERT_NE(f.ReadLine(line, sizeof line), nullptr);
  EXPECT_STREQ(line, "def\n");
  ASSERT_NE(f.ReadLine(line, sizeof line), nullptr);
  EXPECT_STREQ(line, "xy\r\n");
  ASSERT_NE(f.ReadLine(line, sizeof line), nullptr);
  EXPECT_STREQ(line, "last");
  EXPECT_EQ(f.ReadLine(line, sizeof line, &count), nullptr);
  EXPECT_EQ(count, 0u);
}

// One line by the rule, byte by byte: a zero byte is consumed and ends the line
// unstored, '\n' is kept and ends it, and at most max - 1 bytes are taken.
std::string referenceLine(const std::string& data, std::size_t& at, std::int32_t max) {
  std::string line;
  // The length is tested before a byte is taken, so a full line leaves the next byte for the
  // following call: with max 3, "ab\n" gives "ab" and then "\n". A zero byte at the start gives an
  // empty result but still advances at, which lets the caller tell it from the end of the data.
  while (static_cast<std::int32_t>(line.size()) < max - 1 && at < data.size()) {
    const char c = data[at++];
    if (c == '\0') break;
    line += c;
    if (c == '\n') break;
  }
  return line;
}

TEST(BaseFileText, ReadLineMatchesTheByteRuleAcrossRefillsAndAtTheEnd) {
  ScratchDir dir;
  // Lines of every length up to a few KB with LF, CR LF, lone CR and zero
  // bytes, longer than two read buffers so lines straddle the refills, and a
  // last line without a line end.
  std::string data;
  // A fixed start value gives the same text on each run, so a failing call number can be
  // reproduced. The arithmetic wraps at 32 bits by design, and next() drops the low eight bits
  // because they repeat after short cycles in such a generator.
  std::uint32_t x = 12345;
  auto next = [&x](std::uint32_t range) {
    x = x * 1664525u + 1013904223u;
    return (x >> 8) % range;
  };
  while (data.size() < 2 * DEFAULT_READ_BUFFER + 5000) {
    const std::uint32_t length = next(8) == 0 ? next(5000) : next(90);
    for (std::uint32_t k = 0; k < length; ++k) data += static_cast<char>('a' + next(26));
    // The zero byte is built with a count, because the literal "\0" would convert to an empty
    // string.
    static const std::string ends[] = {"\n", "\r\n", "\r", std::string(1, '\0'), "\r\r\n"};
    data += ends[next(5)];
  }
  data += "last line without an end";
  dir.writeFile("text.txt", data);

  // The sizes rotate from call to call, so cuts fall at many different places within lines. Size 2
  // takes one character at a time, and the largest equals the length of the line vector.
  const std::int32_t maxima[] = {2, 3, 17, 81, 256, 4096, 70000};
  for (std::uint32_t flags : {FILE_READ, FILE_READ | FILE_BUFFERED}) {
    SCOPED_TRACE(flags);
    CBaseFile f;
    ASSERT_TRUE(f.Open("text.txt", flags));
    std::vector<char> line(70000);
    std::size_t at = 0;
    for (int call = 0;; ++call) {
      const std::int32_t max = maxima[call % 7];
      const std::string expected = referenceLine(data, at, max);
      std::uint32_t count = 99;
      char* got = f.ReadLine(line.data(), max, &count);
      ASSERT_EQ(count, expected.size()) << "call " << call;
      ASSERT_EQ(std::string(line.data(), count), expected) << "call " << call;
      ASSERT_EQ(line[count], '\0');
      // Although the file reads ahead into its buffer, the reported position must count only the
      // bytes handed out or consumed, including a zero byte that was dropped.
      ASSERT_EQ(f.GetPosition(), at) << "call " << call;
      // An empty result alone doesn't mean the end, since a leading zero byte gives one too, so
      // the offset is tested as well. The text closes with ordinary characters, so no zero byte
      // can be mistaken for the end here.
      if (expected.empty() && at == data.size()) {
        EXPECT_EQ(got, nullptr);
        break;
      }
      // A line cut short by a zero byte right at its start comes back empty
      // (null) although the file goes on.
      EXPECT_EQ(got, expected.empty() ? nullptr : line.data());
      // Plain reads and seeks in between keep the two in step.
      if (call % 97 == 5) {
        char piece[10];
        std::uint32_t read = 0;
        f.Read(piece, sizeof piece, &read);
        ASSERT_EQ(std::string(piece, read), data.substr(at, read));
        at += read;
        // Going back three bytes after reading up to ten usually restarts in the middle of a line.
        // The offset at moves by the same amounts, so the reference resumes at the same byte.
        ASSERT_TRUE(f.Seek(1, -3));
        at -= 3;
      }
    }
  }
}

TEST(BaseFileText, ReadStringRefusesEmptyAndOversizedLengths) {
  ScratchDir dir;
  std::string data;
  // Builds a record of four length bytes, lowest first, followed by the text. The three records
  // start at offsets 0, 9 and 13.
  auto addString = [&data](std::uint32_t length, const std::string& bytes) {
    for (int i = 0; i < 4; ++i) data += static_cast<char>(length >> (8 * i));
    data += bytes;
  };
  addString(5, "hello");
  addString(0, "");
  addString(9, "too long!");
  dir.writeFile("s.bin", data);
  CBaseFile f;
  ASSERT_TRUE(f.Open("s.bin", FILE_READ | FILE_BUFFERED));
  char buffer[8];
  std::uint32_t length = 0;
  ASSERT_TRUE(f.ReadString(buffer, sizeof buffer, &length));
  EXPECT_EQ(std::string(buffer, length), "hello");
  // The length 0 is read and then refused, which moves the position from 9 to 13, the start of the
  // third record.
  EXPECT_FALSE(f.ReadString(buffer, sizeof buffer, &length));
  EXPECT_EQ(f.GetPosition(), 13u) << "the length bytes are consumed";
  // Nine bytes don't fit into the eight-byte buffer. Only the length is consumed, so the position
  // stops at 17, in front of the text.
  EXPECT_FALSE(f.ReadString(buffer, sizeof buffer, &length));
  EXPECT_EQ(f.GetPosition(), 17u);
}

TEST(BaseFileTimes, LastWriteTimeRoundTripsExactly) {
  ScratchDir dir;
  dir.writeFile("t.tga", "x");
  // 2003-06-01 with a sub-second part that is not a whole microsecond.
  const std::uint64_t ticks = 126988992001234567ull;
  FILETIME set{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  {
    CBaseFile f;
    // Append mode opens the file for writing and keeps its contents. The scope closes it before
    // the time is read, so closing must not replace the time that was set.
    ASSERT_TRUE(f.Open("t.tga", FILE_WRITE | FILE_APPEND));
    EXPECT_TRUE(f.SetFileTime(&set));
  }
  CBaseFile f;
  ASSERT_TRUE(f.Open("T.TGA", FILE_READ));
  FILETIME got{};
  ASSERT_TRUE(f.GetFileTime(&got));
  EXPECT_EQ(CompareFileTime(&got, &set), 0);
  EXPECT_EQ(got.dwLowDateTime, set.dwLowDateTime);
  EXPECT_EQ(got.dwHighDateTime, set.dwHighDateTime);
}

TEST(BaseFileTimes, ClosedFileReportsAndFails) {
  ScratchDir dir;  // failed assertions write the log here
  AssertCapture capture;
  // Never opened, so both calls must fail through their own checks and not touch a file handle.
  CBaseFile f;
  FILETIME t{};
  EXPECT_FALSE(f.GetFileTime(&t));
  EXPECT_FALSE(f.SetFileTime(&t));
  EXPECT_TRUE(capture.sawExpression("isOpen"));
  EXPECT_TRUE(capture.sawMessage("SetFileTime error, please debug & check error code"));
}

TEST(BaseFileRemove, RemoveFileDeletesFromDisk) {
  ScratchDir dir;
  dir.writeFile("gone.txt", "x");
  EXPECT_TRUE(CBaseFile::RemoveFile("GONE.txt"));
  EXPECT_FALSE(dir.exists("gone.txt"));
  // The file is already gone, so a second removal reports failure.
  EXPECT_FALSE(CBaseFile::RemoveFile("gone.txt"));
}

TEST(TemporaryPath, ShortNameInTheTargetsFolderWithinTheLengthLimit) {
  char temporary[FILE_NAME_SIZE];
  ASSERT_TRUE(makeTemporaryPath("saves\\level1.pst", temporary));
  // Copied because the following calls overwrite the same buffer.
  const std::string level1 = temporary;
  // rfind with position 0 tests for a prefix only. The six characters of "saves\" are the target's
  // folder, so everything from index 6 on is the temporary name, which must contain no further
  // separator.
  EXPECT_EQ(level1.rfind("saves\\", 0), 0u);
  EXPECT_EQ(level1.find_first_of("\\/", 6), std::string::npos);
  EXPECT_LE(level1.size() - 6, FILE_NAME_PART_MAX);
  ASSERT_TRUE(makeTemporaryPath("saves\\level2.pst", temporary));
  EXPECT_NE(level1, temporary);
  // Case and the kind of slash must not influence the generated name, while a different target
  // such as level2 must give a different one.
  ASSERT_TRUE(makeTemporaryPath("SAVES/Level1.pst", temporary));
  EXPECT_EQ(level1.substr(6), std::string(temporary).substr(6)) << "the same file on disk";

  // At the path limit the name never grows past the target's own.
  for (std::size_t namePart : {1u, 2u, 5u, 12u, 13u, 40u}) {
    // Each target is exactly 259 characters long: for a name of 5 the folder has 253, then the
    // slash, then 5. With a name of 1 the temporary path has room for a single character, which
    // must still differ from the target's 'n'.
    const std::string target = std::string(259 - namePart - 1, 'f') + "/" + std::string(namePart, 'n');
    ASSERT_TRUE(makeTemporaryPath(target.c_str(), temporary)) << namePart;
    EXPECT_LE(std::strlen(temporary), 259u);
    EXPECT_EQ(std::string(temporary).rfind(target.substr(0, target.size() - namePart), 0), 0u);
    EXPECT_NE(target, temporary);
  }
  // All four are refused: an empty name, a null pointer, a path that ends in a separator and so
  // names no file, and 260 characters, one more than the longest accepted above.
  EXPECT_FALSE(makeTemporaryPath("", temporary));
  EXPECT_FALSE(makeTemporaryPath(nullptr, temporary));
  EXPECT_FALSE(makeTemporaryPath("folder\\", temporary));
  EXPECT_FALSE(makeTemporaryPath(std::string(260, 'x').c_str(), temporary));
}

}  // namespace base_file_test
