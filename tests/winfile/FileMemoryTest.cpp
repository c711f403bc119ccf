/*
 * Checks that a file read while a FileMemory object lives is served again without touching the
 * disk, and that stale contents are never returned in the cases tried. Helpers read files through
 * CBaseFile, count the process's descriptors to tell a memory open from a disk open, and pin write
 * times. Each test fills the memory with a first read, then changes something or reopens, and
 * compares. File names are relative, so the ScratchDir must be the working directory.
 */
#include "winfile/FileMemory.h"

#include "winfile/BaseFile.h"
#include "winfile/TemporaryWrite.h"

#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utime.h>

namespace file_memory_test {

using testing_support::ScratchDir;

namespace {

// Descriptors the process holds: a file served from memory holds none while it is open.
std::size_t openDescriptors() {
  // The iterator's own descriptor is listed too, so the number is one too high, but equally so in
  // every call. Compare two results; don't use one alone.
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A failed open gives a marker text, so a file that can't be opened differs from an empty one.
// Cutting to the delivered count makes a short read visible.
std::string readWhole(const char* name, std::uint32_t flags = FILE_READ) {
  CBaseFile f;
  if (!f.Open(name, flags)) return "<no open>";
  std::string text(f.GetSize(), '\0');
  std::uint32_t got = 0;
  f.Read(text.data(), f.GetSize(), &got);
  text.resize(got);
  return text;
}

// Puts a file's last-write time back, so that only its contents tell the versions apart.
void setWriteTime(const std::string& name, time_t when) {
  utimbuf times{when, when};
  ASSERT_EQ(::utime(name.c_str(), &times), 0);
}

}  // namespace

TEST(FileMemory, AReopenedFileComesFromMemoryWithTheSameBytesLinesAndTime) {
  ScratchDir dir;
  const std::string text = "first line\r\nsecond line\r\nlast";
  dir.writeFile("script.txt", text);
  // Taken before any FileMemory exists, so this is the time the disk reports.
  FILETIME diskTime{};
  {
    CBaseFile f;
    ASSERT_TRUE(f.Open("script.txt", FILE_READ));
    ASSERT_TRUE(f.GetFileTime(&diskTime));
  }
  FileMemory memory;
  EXPECT_EQ(readWhole("script.txt"), text);  // read from disk and kept

  const std::size_t before = openDescriptors();
  for (std::uint32_t flags : {FILE_READ, FILE_READ | FILE_BUFFERED}) {
    SCOPED_TRACE(flags);
    CBaseFile f;
    // Another spelling of the same name finds the kept file too.
    ASSERT_TRUE(f.Open(flags == FILE_READ ? "script.txt" : "SCRIPT.TXT", flags));
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_FALSE(f.IsInPack());
    EXPECT_EQ(f.GetSize(), text.size());
    char line[64];
    ASSERT_NE(f.ReadLine(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "first line\r\n");
    // Origin 2 counts back from the end: of 29 bytes, position 25 is where "last" starts. Asking
    // for 8 bytes there succeeds with 4, and the next read fails.
    ASSERT_TRUE(f.Seek(2, 4));
    char tail[8] = {};
    std::uint32_t got = 0;
    EXPECT_TRUE(f.Read(tail, sizeof tail, &got));
    EXPECT_EQ(std::string(tail, got), "last");
    EXPECT_FALSE(f.Read(tail, sizeof tail, &got));
    FILETIME keptTime{};
    ASSERT_TRUE(f.GetFileTime(&keptTime));
    EXPECT_EQ(keptTime.dwLowDateTime, diskTime.dwLowDateTime);
    EXPECT_EQ(keptTime.dwHighDateTime, diskTime.dwHighDateTime);
  }
}

// A file changed while the memory lives is read anew, however it changed.
TEST(FileMemory, AFileChangedOnDiskIsReadAgain) {
  ScratchDir dir;
  // Every case starts from nine bytes stamped 1000000000. The two rewrites that restore both size
  // and time can't be noticed by comparing those, so the writing itself has to make the kept copy
  // invalid.
  const struct {
    const char* how;
    void (*change)(const ScratchDir&);
    std::string expected;
  } cases[] = {
      {"grown by another program", [](const ScratchDir& d) { d.writeFile("f.txt", "version two"); }, "version two"},
      {"same size, another time",
       [](const ScratchDir& d) {
         d.writeFile("f.txt", "version 2");
         setWriteTime("f.txt", 2000000000);
       },
       "version 2"},
      {"rewritten through CBaseFile at the same size and time",
       [](const ScratchDir&) {
         CBaseFile out;
         ASSERT_TRUE(out.Open("f.txt", FILE_WRITE));
         out.Write("VERSION 1", 9);
         out.Close();
         setWriteTime("f.txt", 1000000000);
       },
       "VERSION 1"},
      {"replaced through a temporary at the same size and time",
       [](const ScratchDir&) {
         ASSERT_TRUE(writeThroughTemporary("f.txt", 0, [](CBaseFile& out) { return out.Write("version 3", 9); }));
         setWriteTime("f.txt", 1000000000);
       },
       "version 3"},
      {"removed", [](const ScratchDir&) { ASSERT_TRUE(CBaseFile::RemoveFile("f.txt")); }, "<no open>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    dir.writeFile("f.txt", "version 1");
    setWriteTime("f.txt", 1000000000);
    // A fresh memory for each case, filled by the read below, keeps one case's contents out of the
    // next.
    FileMemory memory;
    ASSERT_EQ(readWhole("f.txt"), "version 1");
    c.change(dir);
    EXPECT_EQ(readWhole("f.txt"), c.expected);
  }
}

TEST(FileMemory, WithoutALivingMemoryEveryOpenGoesToTheDisk) {
  ScratchDir dir;
  dir.writeFile("a.txt", "abc");
  {
    FileMemory outer;
    {
      FileMemory inner;  // nested: the outer one keeps what was read
      EXPECT_EQ(readWhole("a.txt"), "abc");
    }
    // Counted after the inner memory has ended, so an unchanged count shows that its end did not
    // drop the file.
    const std::size_t before = openDescriptors();
    CBaseFile f;
    ASSERT_TRUE(f.Open("a.txt", FILE_READ));
    EXPECT_EQ(openDescriptors(), before);
  }
  EXPECT_FALSE(FileMemory::Active());
  const std::size_t before = openDescriptors();
  CBaseFile f;
  ASSERT_TRUE(f.Open("a.txt", FILE_READ));
  // The extra descriptor is the open disk file itself.
  EXPECT_EQ(openDescriptors(), before + 1);
}

}  // namespace file_memory_test
