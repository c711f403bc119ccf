/*
 * Builds pack files, inspects their bytes and reads them back, both through PackFile directly and
 * through CBaseFile. A pack is a 32-bit count, a table of 12-byte entries sorted by name CRC, and
 * the file data in add order. While the mode is PACKMODE_BUILD a first read offers a file's name
 * to the open pack, and Close copies the data and writes the table. The pack, its mode and its
 * hooks are global state, so the fixture resets them after each test. Other tests damage, shorten
 * or starve packs and check what is reported and what can still be read.
 */
#include "winfile/PackFile.h"

#include "winfile/PackBuildHooks.h"

#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace pack_file_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

// Two names of equal length whose bytes differ by a multiple of the CRC polynomial,
// so that they share one name CRC.
constexpr const char* kCollidingA = "x00000.dat";
constexpr const char* kCollidingB = "xijnk8.dat";

// The multiplier alone repeats every 256 bytes; the i >> 9 term moves the pattern on by one each
// 512 bytes, so data taken from a wrong block shows. With seed 1, byte 0 is 101 and byte 512 is
// 102.
std::string patterned(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 29 + seed * 101 + (i >> 9)) & 0xFF);
  return s;
}

// The step through uint8_t stops a char of 0x80 or more from being sign-extended into the higher
// bytes. The bytes 28 00 00 00 give 40.
std::uint32_t le32(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24;
}

// Overwrites four bytes in place, lowest first; the string must already reach at + 4.
void putLe32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// The count and table as they stand in the file, decoded here without PackFile so that the builder
// is checked independently of the reader.
struct ParsedPack {
  std::uint32_t count = 0;
  std::vector<packentry> table;
};

// Entry i starts at 4 + 12 * i with CRC, Offset and Size in that order, so entry 1 lies at 16, 20
// and 24. The string must hold the whole table that its count announces.
ParsedPack parsePack(const std::string& bytes) {
  ParsedPack p;
  p.count = le32(bytes, 0);
  for (std::uint32_t i = 0; i < p.count; ++i)
    p.table.push_back({le32(bytes, 4 + 12 * i), le32(bytes, 8 + 12 * i), le32(bytes, 12 + 12 * i)});
  return p;
}

// Reads a whole file through CBaseFile, in pieces of `piece` bytes.
std::string readAll(const char* name, std::uint32_t flags, std::uint32_t piece = 1000) {
  // A size of 300000 in pieces of 4099 takes 73 full reads and one of 773. That last read still
  // asks for 4099, so it relies on Read stopping at the file's end. The loop also ends on a failed
  // read, which leaves a shorter text for the caller to compare.
  CBaseFile f;
  if (!f.Open(name, flags)) return "<not opened>";
  std::string out(f.GetSize(), '\0');
  std::uint32_t got = 0, total = 0;
  while (total < out.size() && f.Read(out.data() + total, piece, &got)) total += got;
  out.resize(total);
  return out;
}

// Reads one byte of a file, which is what offers it to a pack being built.
void touch(const char* name, std::uint32_t flags = FILE_READ) {
  // The result of Read is ignored, because the attempt is what counts, even on an empty file.
  CBaseFile f;
  ASSERT_TRUE(f.Open(name, flags)) << name;
  char c;
  f.Read(&c, 1);
}

// Records the progress calls in order. The onStep hook runs inside the build, just before a file
// is copied, which lets a test change files between the build's passes.
class CollectingProgress : public PackFile::IBuildProgress {
 public:
  std::vector<std::string> events;
  std::function<void(std::int32_t)> onStep;
  void BuildStarted(const char* text) override { events.push_back(std::string("start:") + text); }
  void BuildStep(const char* text, std::int32_t remaining) override {
    events.push_back(text);
    if (onStep) onStep(remaining);
  }
  void BuildFinished() override { events.push_back("finished"); }
};

class PackFileTest : public ::testing::Test {
 protected:
  // Runs even when an assertion left the test early with a pack open. The mode goes off first, so
  // that no CBaseFile open is directed to a pack being closed. The progress pointer must be
  // cleared because it refers to a local of the finished test.
  void TearDown() override {
    CBaseFile::s_packMode = PACKMODE_OFF;
    CBaseFile::SetBypassPackFile(false);
    PackFile::ThePack.Close();
    if (PackFile::IsInitialised()) PackFile::Shutdown();
    PackFile::SetBuildProgress(nullptr);
    PackFile::SetBuildLogOpener(nullptr);
  }

  // Builds a pack by reading each file once while in PACKMODE_BUILD.
  void buildByPlaying(const char* packName, const std::vector<std::string>& names, std::uint32_t scramble,
                      const char* logName = nullptr, std::int32_t maxFiles = 64) {
    // An ASSERT in here leaves only this helper, not the calling test. The names are collected by
    // the touches, while the data is copied in Close, so a file changed between the two goes into
    // the pack in its later state.
    PackFile::Initialise(scramble);
    ASSERT_TRUE(PackFile::Open(packName, PackFile::MODE_WRITE, maxFiles));
    CBaseFile::s_packMode = PACKMODE_BUILD;
    for (const std::string& n : names) touch(n.c_str());
    PackFile::Close(logName);
    CBaseFile::s_packMode = PACKMODE_OFF;
    PackFile::Shutdown();
  }

  void openForReading(const char* packName, std::uint32_t scramble = 0) {
    // Reading needs the scramble value the pack was built with. The mode is switched last, once
    // there is an open pack to serve the files.
    PackFile::Initialise(scramble);
    ASSERT_TRUE(PackFile::Open(packName, PackFile::MODE_READ, 0));
    CBaseFile::s_packMode = PACKMODE_READ;
  }

  void closeReading() {
    // Undoes openForReading in reverse order. A pack must be closed before it is rebuilt or opened
    // anew.
    CBaseFile::s_packMode = PACKMODE_OFF;
    PackFile::Close(nullptr);
    PackFile::Shutdown();
  }

  // One scratch directory per test, created before the body runs, so packs of the same name in two
  // tests don't meet.
  ScratchDir dir;
};

}  // namespace

TEST_F(PackFileTest, NameCrcVectors) {
  // The vectors fix the hash that packs store: letter case is folded, so "abc" and "ABC" agree,
  // and the empty name has a CRC other than zero. Changing either would make existing packs
  // unreadable by name.
  PackFile::Initialise(0);
  struct Case {
    const char* name;
    std::uint32_t crc;
  } cases[] = {
      {"", 0x8217891C},
      {"abc", 0xB3ABD68A},
      {"ABC", 0xB3ABD68A},
      {"data\\Levels\\Init.ini", 0xFDE540AA},
      {"data/levels/init.ini", 0x034960EE},  // separators are not unified
  };
  for (const Case& c : cases) EXPECT_EQ(PackFile::NameCRC(c.name), c.crc) << c.name;
  // The lookup test for equal CRCs depends on this pair really colliding.
  EXPECT_EQ(PackFile::NameCRC(kCollidingA), PackFile::NameCRC(kCollidingB));
}

TEST_F(PackFileTest, BuiltByPlayingHoldsEachFileOnceInAddOrderSortedByCrc) {
  const std::string a = "alpha\nline two\n";
  const std::string b = patterned(300000, 1);  // several read chunks and buffer windows
  const std::string c = patterned(100000, 2);
  dir.writeFile("data/zeta.txt", a);
  dir.writeFile("data/models/big.rsm", b);
  dir.writeFile("data/added.bin", c);
  dir.writeFile("data/unread.txt", "never read");
  dir.writeFile("data/settings.ini", "user");
  dir.writeFile("data/speech/en/hello.wav", "RIFF");

  std::vector<std::string> diverted;
  // The add callback below has no captures, so it can reach the test's vector only through a
  // static. The pointer is set again on each run, as the vector is a local.
  static std::vector<std::string>* s_diverted;
  s_diverted = &diverted;
  CollectingProgress progress;
  PackFile::SetBuildProgress(&progress);

  PackFile::Initialise(0);
  ASSERT_TRUE(PackFile::Open("Test.PCK", PackFile::MODE_WRITE, 16));
  // The 7 is handed back to the callback as its data, next to the lowered file name. Returning 0
  // keeps the file out of the pack, which is why hello.wav is missing from the count of three.
  PackFile::SetAddCallback("\\Speech\\", 7, [](std::uintptr_t data, char* lowered) -> std::int32_t {
    s_diverted->push_back(std::to_string(data) + ":" + lowered);
    return 0;
  });
  CBaseFile::s_packMode = PACKMODE_BUILD;
  {
    CBaseFile unread;
    ASSERT_TRUE(unread.Open("data\\unread.txt", FILE_READ));  // opened, never read: not offered
  }
  touch("data\\zeta.txt");
  touch("DATA\\ZETA.TXT");  // the same file again, in another case: still one entry
  touch("data\\Models\\big.rsm", FILE_READ | FILE_BUFFERED);
  touch("data\\settings.ini", FILE_READ | FILE_NOPACK);
  CBaseFile::SetBypassPackFile(true);
  touch("data\\settings.ini");  // bypassed like FILE_NOPACK
  CBaseFile::SetBypassPackFile(false);
  touch("data\\Speech\\EN\\hello.wav");
  // The return value is the number of names held so far: zeta.txt, big.rsm and this one. A name
  // already present gives 0, as the next line shows in another case.
  EXPECT_EQ(PackFile::AddFile("data\\added.bin"), 3);
  EXPECT_EQ(PackFile::AddFile("data\\ADDED.bin"), 0);
  PackFile::ClearAddCallback();
  PackFile::Close("pack.log");
  CBaseFile::s_packMode = PACKMODE_OFF;
  PackFile::Shutdown();

  EXPECT_EQ(diverted, std::vector<std::string>{"7:data\\speech\\en\\hello.wav"});
  // The number in each step text is the count of files still to copy, the current one included.
  EXPECT_EQ(progress.events, (std::vector<std::string>{"start:Building Pack-file. Please wait",
                                                       "Building Pack-file. Please wait - 3",
                                                       "Building Pack-file. Please wait - 2",
                                                       "Building Pack-file. Please wait - 1", "finished"}));

  // The file: count, table sorted by CRC, data in add order right after the table.
  const std::string bytes = dir.readFile("Test.PCK");
  ParsedPack pack = parsePack(bytes);
  ASSERT_EQ(pack.count, 3u);
  PackFile::Initialise(0);
  const std::vector<std::string> names = {"data\\zeta.txt", "data\\models\\big.rsm", "data\\added.bin"};
  const std::vector<const std::string*> contents = {&a, &b, &c};
  // Data starts at 40, after the count and three entries. The expected offsets are therefore 40,
  // 55 and 300055, and the pack ends at 400055.
  std::uint32_t offset = 4 + 12 * 3;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::uint32_t crc = PackFile::NameCRC(names[i].c_str());
    // The table is in CRC order while names is in add order, so entries are found by CRC and not
    // by index.
    auto it = std::find_if(pack.table.begin(), pack.table.end(), [crc](const packentry& e) { return e.CRC == crc; });
    ASSERT_NE(it, pack.table.end()) << names[i];
    EXPECT_EQ(it->Offset, offset) << names[i];
    EXPECT_EQ(it->Size, contents[i]->size());
    EXPECT_TRUE(bytes.compare(it->Offset, it->Size, *contents[i]) == 0) << names[i];
    offset += it->Size;
  }
  EXPECT_EQ(bytes.size(), offset);
  // Strictly rising CRCs also show that the file touched twice got a single entry.
  for (std::size_t i = 1; i < pack.table.size(); ++i) EXPECT_LT(pack.table[i - 1].CRC, pack.table[i].CRC);
  PackFile::Shutdown();

  // The statistics log, CR LF throughout.
  const std::string log = dir.readFile("pack.log");
  char line[128];
  std::snprintf(line, sizeof line, "   1: %08X data\\models\\big.rsm\r\n", PackFile::NameCRC("data\\models\\big.rsm"));
  // A search limited to position 0 tests that the log begins with this text. The header is 4 + 3 *
  // 12 = 40 bytes.
  EXPECT_EQ(log.rfind("Pack statistics:\r\n\r\nFiles: 3\r\nHeader: 40 bytes\r\n\r\n\r\n\r\n", 0), 0u) << log;
  // The file size counts the header too: 40 + 15 + 300000 + 100000 = 400055, which is 390.7 when
  // divided by 1024 and 0.4 when divided again.
  EXPECT_NE(log.find("Filesize: 400055 bytes       390.7K         0.4M\r\n\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(line), std::string::npos) << log;

  // Reading back through CBaseFile gives the loose files, whatever the case or buffering.
  openForReading("test.pck");
  EXPECT_EQ(readAll("Data\\Zeta.txt", FILE_READ), a);
  // The piece of 4099 bytes is odd on purpose of the check: successive reads start at unaligned
  // positions and cross buffer limits in different places.
  EXPECT_TRUE(readAll("data\\models\\BIG.rsm", FILE_READ | FILE_BUFFERED, 4099) == b);
  EXPECT_TRUE(readAll("data\\added.bin", FILE_READ, 70000) == c);
  {
    CBaseFile f;
    ASSERT_TRUE(f.Open("data\\models\\big.rsm", FILE_READ | FILE_BUFFERED));
    EXPECT_TRUE(f.IsInPack());
    std::uint32_t v = 0;
    // Four bytes back from the end, so the value read is exactly the last four bytes of the entry.
    ASSERT_TRUE(f.Seek(2, 4));
    ASSERT_TRUE(f.ReadU32(&v));
    EXPECT_EQ(v, le32(b, b.size() - 4));
    // These four bytes lie two on each side of 131072, a multiple of 64 KB, so the value has to be
    // joined correctly across that boundary.
    ASSERT_TRUE(f.Seek(0, 131070));
    ASSERT_TRUE(f.ReadU32(&v));
    EXPECT_EQ(v, le32(b, 131070));
    char line[32];
    // Opened while the other handle is still in use: two files from one pack must each keep their
    // own position.
    CBaseFile t;
    ASSERT_TRUE(t.Open("data\\zeta.txt", FILE_READ));
    ASSERT_NE(t.ReadLine(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "alpha\n");
  }
  // Names the pack does not hold do not fall back to the disk, unless asked to.
  EXPECT_EQ(readAll("data\\unread.txt", FILE_READ), "<not opened>");
  EXPECT_FALSE(CBaseFile::FileExists("data\\unread.txt", 0));
  EXPECT_TRUE(CBaseFile::FileExists("data\\unread.txt", FILE_NOPACK));
  EXPECT_TRUE(CBaseFile::FileExists("DATA\\ZETA.TXT", 0));
  // The bypass makes the same open that failed above go to the disk, without FILE_NOPACK.
  CBaseFile::SetBypassPackFile(true);
  EXPECT_EQ(readAll("data\\unread.txt", FILE_READ), "never read");
  CBaseFile::SetBypassPackFile(false);
  closeReading();
}

TEST_F(PackFileTest, ScrambledPacksRoundTripWithTheSameTable) {
  const std::string a = patterned(5000, 3);
  const std::string b = "short text";
  dir.writeFile("a.bin", a);
  dir.writeFile("b.txt", b);
  buildByPlaying("plain.pck", {"a.bin", "b.txt"}, 0);
  buildByPlaying("mixed.pck", {"a.bin", "b.txt"}, 1);

  const std::string plain = dir.readFile("plain.pck");
  const std::string mixed = dir.readFile("mixed.pck");
  ASSERT_EQ(plain.size(), mixed.size());
  // Two entries make a header of 28 bytes. It stays plain in a scrambled pack, so count, CRCs,
  // offsets and sizes can be compared directly.
  const std::size_t header = 4 + 12 * 2;
  EXPECT_EQ(plain.substr(0, header), mixed.substr(0, header));
  // With scramble 1 each data byte is XORed with 0xC6, regardless of its position: the "s" of
  // "short text", 0x73, is stored as 0xB5.
  for (std::size_t i = header; i < plain.size(); ++i)
    ASSERT_EQ(static_cast<std::uint8_t>(mixed[i]), static_cast<std::uint8_t>(plain[i]) ^ 0xC6) << i;

  openForReading("mixed.pck", 1);
  EXPECT_TRUE(readAll("a.bin", FILE_READ | FILE_BUFFERED, 333) == a);
  EXPECT_EQ(readAll("B.TXT", FILE_READ), b);
  closeReading();
}

TEST_F(PackFileTest, EqualCrcLookupFollowsTheReadPosition) {
  dir.writeFile(kCollidingA, "first");
  dir.writeFile("middle.dat", "between");
  dir.writeFile(kCollidingB, "second");
  {
    // The conflict is reported but doesn't stop the build; both files get an entry. The message
    // names the later file first.
    AssertCapture capture;
    buildByPlaying("c.pck", {kCollidingA, "middle.dat", kCollidingB}, 0);
    EXPECT_TRUE(capture.sawMessage(std::string("Pack-file CRC conflict. Rename one of these files\n") + kCollidingB +
                                   "\n" + kCollidingA));
  }
  openForReading("c.pck");
  ASSERT_EQ(PackFile::GetNumFiles(), 3);
  // A name can't tell the two entries apart, so the position decides. The data lies at 40
  // ("first", 5 bytes), 45 ("between", 7) and 52 ("second", 6). From before 40 even the second
  // file's name finds the first entry.
  const std::int32_t first = PackFile::FindFile(kCollidingB);  // read position before both
  ASSERT_GE(first, 0);
  // Copied by value, so the offset is at hand for the comparison further down.
  const packentry early = *PackFile::GetEntry(first);
  EXPECT_EQ(early.Offset, 4u + 36u);
  const std::int32_t middle = PackFile::FindFile("middle.dat");
  char buffer[16];
  std::uint32_t got = 0;
  // The read leaves the position at 47, behind the first colliding entry, so the next lookup
  // yields the one at 52.
  ASSERT_TRUE(PackFile::ReadEntry(middle, 0, buffer, 2, &got));  // position inside "between"
  const std::int32_t second = PackFile::FindFile(kCollidingA);
  ASSERT_NE(second, first);
  EXPECT_EQ(PackFile::GetEntry(second)->Offset, early.Offset + 5 + 7);
  PackFile::SeekEntry(second, 6);  // past both: the group's last entry
  EXPECT_EQ(PackFile::FindFile(kCollidingA), second);

  // Loading in pack order gives each file its own data.
  closeReading();
  // Reopening puts the position back before the data. Reading "first" to its end moves it to 45
  // and "between" to 52, so the last lookup reaches the second file.
  openForReading("c.pck");
  EXPECT_EQ(readAll(kCollidingA, FILE_READ), "first");
  EXPECT_EQ(readAll("middle.dat", FILE_READ), "between");
  EXPECT_EQ(readAll(kCollidingB, FILE_READ), "second");
  closeReading();
}

TEST_F(PackFileTest, EntryReadsAreClippedToTheEntry) {
  const std::string big = patterned(100000, 4);
  dir.writeFile("big.bin", big);
  // Lies directly behind big.bin in the pack, so a read that isn't clipped would deliver its
  // bytes.
  dir.writeFile("next.bin", "NEXT");
  buildByPlaying("e.pck", {"big.bin", "next.bin"}, 0);
  openForReading("e.pck");
  const std::int32_t index = PackFile::FindFile("big.bin");
  std::string buffer(100000, '\0');
  std::uint32_t got = 0;
  EXPECT_TRUE(PackFile::ReadEntry(index, 100000 - 10, buffer.data(), 100, &got));
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(buffer.substr(0, 10), big.substr(100000 - 10));
  // Asks for twice what the buffer holds; only the clipping to the entry's 100000 bytes keeps the
  // write inside it.
  EXPECT_TRUE(PackFile::ReadEntry(index, 0, buffer.data(), 200000, &got));
  EXPECT_EQ(got, 100000u);
  EXPECT_TRUE(buffer == big);
  // Reading nothing counts as success here, unlike CBaseFile::Read, which returns false at the end
  // of a file. Callers of ReadEntry must look at the byte count.
  EXPECT_TRUE(PackFile::ReadEntry(index, 100000, buffer.data(), 10, &got));  // zero bytes succeed
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(PackFile::ReadEntry(index, 200000, buffer.data(), 10, &got));  // past the entry: nothing
  EXPECT_EQ(got, 0u);
  AssertCapture capture;
  // The pack holds two entries, so index 7 is out of range; this is refused and reported, not
  // treated as an empty read.
  EXPECT_FALSE(PackFile::ReadEntry(7, 0, buffer.data(), 10, &got));
  EXPECT_TRUE(capture.sawMessage("Seeking on invalid file"));
  closeReading();
}

// Entries are read from a view of the pack in memory. A pack cut short under the view (another
// program rewriting it) must read as it would through the handle: the bytes the file still
// holds, then nothing, never a fault. A pack closed and built anew must be read anew.
TEST_F(PackFileTest, APackCutShortWhileOpenReadsWhatItStillHoldsAndARebuiltPackIsReadAnew) {
  const std::string big = patterned(300000, 5);
  dir.writeFile("big.bin", big);
  dir.writeFile("next.bin", "NEXT");
  buildByPlaying("cut.pck", {"big.bin", "next.bin"}, 0);
  const std::string packPath = dir.path() + "/cut.pck";
  for (std::uint32_t flags : {FILE_READ, FILE_READ | FILE_BUFFERED}) {
    SCOPED_TRACE(flags);
    openForReading("cut.pck");
    const packentry* entry = PackFile::GetEntry(PackFile::FindFile("big.bin"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(readAll("big.bin", flags, 50000), big);
    // Cut on a page boundary inside the entry: the pages after it are gone from the view.
    const std::uint32_t cut = (entry->Offset + 200000) / 4096 * 4096;
    std::filesystem::resize_file(packPath, cut);
    const std::string held = readAll("big.bin", flags, 50000);
    EXPECT_EQ(held.size(), cut - entry->Offset);
    EXPECT_TRUE(held == big.substr(0, cut - entry->Offset));
    // The open still succeeds, because the table was read before the cut; the data at 300028 is
    // gone, so the result is empty and not the "<not opened>" marker.
    EXPECT_EQ(readAll("next.bin", flags), "");
    closeReading();
    // Restores the full pack for the round with the other flags.
    buildByPlaying("cut.pck", {"big.bin", "next.bin"}, 0);
  }
  // Same name and size but another seed, so any data left over from the previous pack would
  // differ.
  const std::string other = patterned(300000, 6);
  dir.writeFile("big.bin", other);
  buildByPlaying("cut.pck", {"big.bin"}, 0);
  openForReading("cut.pck");
  EXPECT_TRUE(readAll("big.bin", FILE_READ) == other);
  closeReading();
}

// A pack cut or rewritten shorter while an entry is half read: the same handle reads on. It
// gets every byte the pack still holds, as it was; past the cut at most the zeros the system
// shows to the end of the cut's page, and nothing further than it had buffered before the cut.
TEST_F(PackFileTest, APackCutShortDuringAReadIsReadOnThroughTheSameHandle) {
  const std::string big = patterned(300000, 7);
  dir.writeFile("big.bin", big);
  dir.writeFile("next.bin", "NEXT");
  const std::string packPath = dir.path() + "/cut.pck";
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  constexpr std::uint32_t firstPart = 50000;
  // Shortens the existing file in place, while rewrite stores the first bytes again as a program
  // saving the file would.
  const auto resize = [&](std::size_t bytes) { std::filesystem::resize_file(packPath, bytes); };
  const auto rewrite = [&](std::size_t bytes) {
    const std::string whole = dir.readFile("cut.pck");
    dir.writeFile("cut.pck", whole.substr(0, bytes));
  };
  // The cut position is computed once the pack exists, since it may depend on the pack's size and
  // the entry's offset.
  struct Cut {
    const char* what;
    std::function<std::size_t(std::size_t packSize, std::uint32_t entryOffset)> at;
    bool rewritten;
  } cuts[] = {
      {"cut to nothing", [](std::size_t, std::uint32_t) { return std::size_t{0}; }, false},
      {"cut inside the table", [](std::size_t, std::uint32_t) { return std::size_t{10}; }, false},
      {"cut to half", [](std::size_t size, std::uint32_t) { return size / 2; }, false},
      {"cut on a page boundary inside the entry",
       [page](std::size_t, std::uint32_t offset) { return (offset + 200000) / page * page; }, false},
      {"rewritten half as long", [](std::size_t size, std::uint32_t) { return size / 2; }, true},
  };
  for (const Cut& c : cuts) {
    for (std::uint32_t flags : {FILE_READ, FILE_READ | FILE_BUFFERED}) {
      SCOPED_TRACE(std::string(c.what) + ((flags & FILE_BUFFERED) ? ", buffered" : ""));
      buildByPlaying("cut.pck", {"big.bin", "next.bin"}, 0);
      const std::size_t packSize = std::filesystem::file_size(packPath);
      openForReading("cut.pck");
      const packentry* entry = PackFile::GetEntry(PackFile::FindFile("big.bin"));
      ASSERT_NE(entry, nullptr);
      CBaseFile f;
      ASSERT_TRUE(f.Open("big.bin", flags));
      std::string held(big.size(), '\0');
      std::uint32_t got = 0;
      // This part is delivered before the cut, so it must be right whatever happens to the pack
      // afterwards.
      ASSERT_TRUE(f.Read(held.data(), firstPart, &got));
      ASSERT_EQ(got, firstPart);

      const std::size_t cut = c.at(packSize, entry->Offset);
      c.rewritten ? rewrite(cut) : resize(cut);
      std::size_t total = firstPart;
      while (total < held.size() && f.Read(held.data() + total, 7000, &got)) total += got;
      held.resize(total);
      f.Close();

      // The bytes of the entry that the shortened file still holds. Cut to half, 300032 becomes
      // 150016 and 149988 remain; a cut before the entry gives 0 instead of wrapping below it.
      const std::size_t kept = std::min(cut > entry->Offset ? cut - entry->Offset : 0, big.size());
      // Rounded up to a whole page. With pages of 4096 a cut at 150016 gives 151552, so at most
      // 151524 bytes of the entry can be seen.
      const std::size_t pageEnd = (cut + page - 1) / page * page;
      const std::size_t buffered = (flags & FILE_BUFFERED) ? DEFAULT_READ_BUFFER : firstPart;
      // The lower limit is what the file still holds or what was already delivered; the upper one
      // allows the rest of the last page or what was buffered before the cut.
      EXPECT_GE(held.size(), std::max<std::size_t>(kept, firstPart));
      EXPECT_LE(held.size(), std::max(pageEnd > entry->Offset ? pageEnd - entry->Offset : 0, buffered));
      std::size_t wrong = 0;
      // A byte differing from the original passes only if it is zero and lies past the kept part.
      // Genuine bytes past the cut are fine, since they may have been buffered earlier.
      for (std::size_t i = 0; i < held.size(); ++i)
        if (held[i] != big[i] && !(i >= kept && held[i] == 0)) ++wrong;
      EXPECT_EQ(wrong, 0u) << "bytes neither the pack's nor zeros past the cut";
      // A fresh open on the shortened pack may find the entry's data gone, still there, or zeros
      // from the last page, but never other bytes.
      const std::string next = readAll("next.bin", flags);
      EXPECT_TRUE(next.empty() || next == "NEXT" || next == std::string(4, '\0')) << next;
      closeReading();
    }
  }
}

TEST_F(PackFileTest, CorruptCountsAndOffsetsAreRefused) {
  dir.writeFile("one.txt", "0123456789");
  dir.writeFile("two.txt", "abcdefghij");
  buildByPlaying("good.pck", {"one.txt", "two.txt"}, 0);
  const std::string good = dir.readFile("good.pck");
  // The damage below uses fixed positions and numbers that fit a pack of exactly 48 bytes with two
  // entries of ten bytes.
  ASSERT_EQ(good.size(), 4u + 24u + 20u);

  // The overflowing count is chosen so that 0x15555556 * 12 is 2^32 + 8: in 32 bits the table
  // would seem to take 8 bytes and fit. Likewise the offset 0xFFFFFFF8 plus a size of 10 wraps to
  // 2. The sizes and offsets from 21 and 45 exceed the 48 bytes whichever file's CRC sorts first.
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"count beyond the file", [](std::string& s) { putLe32(s, 0, 5); }},
      {"count that overflows 32 bits", [](std::string& s) { putLe32(s, 0, 0x15555556); }},
      {"huge count", [](std::string& s) { putLe32(s, 0, 0xFFFFFFFF); }},
      // Entries start at 4: CRC, Offset, Size.
      {"size past the end", [](std::string& s) { putLe32(s, 12, 21); }},
      {"offset past the end", [](std::string& s) { putLe32(s, 20, 45); }},
      {"offset + size wrapping 32 bits", [](std::string& s) { putLe32(s, 8, 0xFFFFFFF8); }},
      {"truncated table", [](std::string& s) { s.resize(20); }},
      {"shorter than a count", [](std::string& s) { s.resize(3); }},
      // Inside the file, yet not what the builder writes: one flipped byte of the table.
      {"entries out of CRC order",
       [](std::string& s) {
         // Swaps the two CRCs and leaves offsets and sizes alone, so the sort order is the only
         // thing broken.
         const std::uint32_t first = le32(s, 4);
         putLe32(s, 4, le32(s, 16));
         putLe32(s, 16, first);
       }},
      {"data overlapping", [](std::string& s) { putLe32(s, 8, le32(s, 8) - 1); }},
      {"a gap before an entry's data", [](std::string& s) { putLe32(s, 8, le32(s, 8) + 1); }},
      {"a size one short", [](std::string& s) { putLe32(s, 12, le32(s, 12) - 1); }},
      {"the pack cut by a byte", [](std::string& s) { s.pop_back(); }},
      {"bytes beyond the data", [](std::string& s) { s += "x"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    c.damage(bad);
    dir.writeFile("bad.pck", bad);
    // A different text on the disk would give away a fallback to the loose file, which a refused
    // pack must not cause.
    dir.writeFile("one.txt", "on disk");
    AssertCapture capture;
    PackFile::Initialise(0);
    EXPECT_FALSE(PackFile::Open("Bad.pck", PackFile::MODE_READ, 0));
    EXPECT_TRUE(capture.sawMessage("Something wrong with bad.pck"));
    EXPECT_FALSE(PackFile::OpenProblem().empty());
    // A refused pack leaves no usable part of its table behind: lookups find nothing, and in
    // PACKMODE_READ opens fail.
    EXPECT_EQ(PackFile::GetNumFiles(), 0);
    EXPECT_EQ(PackFile::FindFile("one.txt"), -1);
    CBaseFile::s_packMode = PACKMODE_READ;
    EXPECT_EQ(readAll("one.txt", FILE_READ), "<not opened>");
    CBaseFile::s_packMode = PACKMODE_OFF;
    PackFile::Shutdown();
  }
}

// A name added without its file gets no entry: read back, it is missing as on the disk, not
// an empty file. An empty file does get one, sharing its offset with the next data.
TEST_F(PackFileTest, ANameWithoutItsFileGetsNoEntryAndAnEmptyFileReadsBackEmpty) {
  dir.writeFile("a.txt", "alpha");
  dir.writeFile("empty.txt", "");
  dir.writeFile("b.txt", "beta");
  AssertCapture capture;
  PackFile::Initialise(0);
  ASSERT_TRUE(PackFile::Open("n.pck", PackFile::MODE_WRITE, 8));
  // Adding records just the name, so missing.txt is accepted here; its failure is reported when
  // Close opens the files.
  for (const char* name : {"a.txt", "missing.txt", "empty.txt", "b.txt"}) EXPECT_GT(PackFile::AddFile(name), 0) << name;
  PackFile::Close(nullptr);
  PackFile::Shutdown();
  EXPECT_TRUE(capture.sawMessage("Failed to open\nmissing.txt"));
  // The entry is dropped from the count itself, so the table has no unused slot.
  EXPECT_EQ(parsePack(dir.readFile("n.pck")).count, 3u);

  openForReading("n.pck");
  EXPECT_EQ(readAll("a.txt", FILE_READ), "alpha");
  EXPECT_EQ(readAll("empty.txt", FILE_READ), "");
  EXPECT_EQ(readAll("b.txt", FILE_READ), "beta");
  EXPECT_EQ(readAll("missing.txt", FILE_READ), "<not opened>");
  closeReading();
}

TEST_F(PackFileTest, OpeningAMissingPackFailsWithAnEmptyTable) {
  AssertCapture capture;
  PackFile::Initialise(0);
  EXPECT_FALSE(PackFile::Open("Missing.PCK", PackFile::MODE_READ, 0));
  EXPECT_TRUE(capture.sawMessage("Failed to open <missing.pck> for reading"));
  EXPECT_EQ(PackFile::FindFile("anything"), -1);
  // A mode other than reading or writing is refused; the failed open before it doesn't block this
  // attempt with an "already open" report.
  EXPECT_FALSE(PackFile::Open("x.pck", 5, 0));
  EXPECT_TRUE(capture.sawMessage("Illegal open mode for pack-file <x.pck>"));
}

TEST_F(PackFileTest, APackWithNoEntriesIsFourBytesAndMissesEverything) {
  AssertCapture capture;
  buildByPlaying("empty.pck", {}, 0);
  EXPECT_TRUE(capture.sawMessage("Why are you building a pack-file with no files ?"));
  // Only the zero count is written. Such a pack is unusual enough to be reported when built, yet
  // it opens for reading without error.
  EXPECT_EQ(dir.readFile("empty.pck"), std::string(4, '\0'));
  openForReading("empty.pck");
  EXPECT_EQ(PackFile::FindFile("a"), -1);
  closeReading();
}

TEST_F(PackFileTest, NamesBeyondMaxFilesAreReportedAndNotRecorded) {
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) dir.writeFile(n, n);
  AssertCapture capture;
  PackFile::Initialise(0);
  // The limit is the third argument of Open; names up to it return their running number, and the
  // one beyond it returns 0 and leaves the pack usable.
  ASSERT_TRUE(PackFile::Open("m.pck", PackFile::MODE_WRITE, 2));
  EXPECT_EQ(PackFile::AddFile("a.txt"), 1);
  EXPECT_EQ(PackFile::AddFile("b.txt"), 2);
  EXPECT_EQ(PackFile::AddFile("c.txt"), 0);
  EXPECT_TRUE(capture.sawMessage("Can't write to pack-file <m.pck> 2files exceeded"));
  PackFile::Close(nullptr);
  PackFile::Shutdown();
  EXPECT_EQ(parsePack(dir.readFile("m.pck")).count, 2u);
}

TEST_F(PackFileTest, AddingWithoutAPackOpenForWritingIsRefused) {
  dir.writeFile("a.txt", "a");
  buildByPlaying("r.pck", {"a.txt"}, 0);
  AssertCapture capture;
  PackFile::Initialise(0);
  EXPECT_EQ(PackFile::AddFile("a.txt"), 0);
  EXPECT_TRUE(capture.sawMessage("Can't add file <a.txt> to pack file\nNo pack-file open"));
  EXPECT_TRUE(capture.sawExpression("FileOpen"));
  // The count guards against follow-up reports: the check for an open pack must return before any
  // other.
  EXPECT_EQ(capture.count(), 1u);  // only that: no pack name is checked without a pack
  // The empty name is stopped by the same check, so the expression testing the name itself is
  // never reached.
  EXPECT_EQ(PackFile::AddFile(""), 0);
  EXPECT_FALSE(capture.sawExpression("(*FileName) != 0"));
  ASSERT_TRUE(PackFile::Open("r.pck", PackFile::MODE_READ, 0));
  EXPECT_EQ(PackFile::AddFile("a.txt"), 0);
  EXPECT_TRUE(capture.sawMessage("Can't add file <a.txt> to pack file\nPack-file <r.pck> isn't open for write"));
  // A second open while this one is in use is reported and leaves it working.
  EXPECT_FALSE(PackFile::Open("other.pck", PackFile::MODE_READ, 0));
  EXPECT_TRUE(capture.sawMessage("Can't open Pack-file <other.pck>\nPack-file <r.pck> already open"));
  EXPECT_GE(PackFile::FindFile("a.txt"), 0);
  PackFile::Close(nullptr);
  // Checked before Shutdown, so it is Close alone that ends the adding.
  EXPECT_EQ(PackFile::AddFile("a.txt"), 0) << "a closed pack takes no names";
  PackFile::Shutdown();
}

TEST_F(PackFileTest, FilesThatChangeOrVanishBetweenThePassesLeaveAConsistentTable) {
  dir.writeFile("shrinks.bin", patterned(50000, 5));
  dir.writeFile("vanishes.bin", patterned(3000, 6));
  dir.writeFile("grows.txt", "small");
  dir.writeFile("stays.txt", "steady");
  CollectingProgress progress;
  // Before each copy: the first file shrinks, the second disappears, the third grows.
  progress.onStep = [this](std::int32_t remaining) {
    if (remaining == 4) dir.writeFile("shrinks.bin", "now tiny");
    if (remaining == 3) std::filesystem::remove(std::filesystem::path(dir.path()) / "vanishes.bin");
    if (remaining == 2) dir.writeFile("grows.txt", "much larger than before");
  };
  PackFile::SetBuildProgress(&progress);
  AssertCapture capture;
  buildByPlaying("v.pck", {"shrinks.bin", "vanishes.bin", "grows.txt", "stays.txt"}, 0);
  EXPECT_TRUE(capture.sawMessage("Failed to open\nvanishes.bin"));

  const std::string bytes = dir.readFile("v.pck");
  ParsedPack pack = parsePack(bytes);
  // The vanished file keeps its entry, with size 0, because the table's length was settled before
  // the copying; compare a file that is absent from the start, which gets none.
  ASSERT_EQ(pack.count, 4u);
  // Summed in 64 bits so that wrong sizes can't wrap round to the right total. Here it is 52 for
  // the header plus 8, 0, 23 and 6, which makes 89.
  std::uint64_t total = 4 + 12 * 4;
  for (const packentry& e : pack.table) {
    EXPECT_LE(static_cast<std::uint64_t>(e.Offset) + e.Size, bytes.size());
    total += e.Size;
  }
  EXPECT_EQ(total, bytes.size()) << "the table accounts for every data byte and no more";
  openForReading("v.pck");
  EXPECT_EQ(readAll("shrinks.bin", FILE_READ), "now tiny");
  EXPECT_EQ(readAll("vanishes.bin", FILE_READ), "");
  EXPECT_EQ(readAll("grows.txt", FILE_READ), "much larger than before");
  EXPECT_EQ(readAll("stays.txt", FILE_READ), "steady");
  closeReading();
}

TEST_F(PackFileTest, AReadThatDeliversNothingEndsTheCopy) {
  // Kernel attribute files announce a page but deliver a few bytes: the copy must stop there.
  const char* source = "/sys/devices/system/cpu/online";
  std::error_code ec;
  // On an error file_size returns the largest value, not 0, so the error code has to be tested as
  // well.
  if (std::filesystem::file_size(source, ec) == 0 || ec) GTEST_SKIP() << "no sysfs attribute file here";
  AssertCapture capture;
  PackFile::Initialise(0);
  ASSERT_TRUE(PackFile::Open("s.pck", PackFile::MODE_WRITE, 4));
  EXPECT_EQ(PackFile::AddFile(source), 1);
  PackFile::Close(nullptr);
  PackFile::Shutdown();
  EXPECT_TRUE(capture.sawMessage(std::string("Pack-file build: read failed on ") + source));
  const std::string bytes = dir.readFile("s.pck");
  ParsedPack pack = parsePack(bytes);
  ASSERT_EQ(pack.count, 1u);
  // The stored size has to be the bytes really copied and not the announced ones, or the entry
  // would reach past the pack's end.
  EXPECT_EQ(pack.table[0].Offset + pack.table[0].Size, bytes.size());
  EXPECT_LT(pack.table[0].Size, 4096u);
}

TEST_F(PackFileTest, ABuildWhoseWritesFailLeavesNoPack) {
  dir.writeFile("large.bin", patterned(400000, 7));
  // Writes beyond 64 KB fail with "file too large" instead of raising the signal.
  struct sigaction ignore {};
  // By default SIGXFSZ ends the process, which would take the whole test program down; ignored,
  // the write returns an error that the build can handle.
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit limited = before;
  // Only the soft limit is lowered, so the old value can be set again without special rights.
  limited.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

  AssertCapture capture;
  buildByPlaying("full.pck", {"large.bin"}, 0);

  // Restored before the checks, so their output and later tests can write without the limit.
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_TRUE(capture.sawMessage("Failed to write pack-file <full.pck>"));
  // The part written before the failure has to be removed, or a truncated pack would stay behind
  // under the real name.
  EXPECT_FALSE(dir.exists("full.pck"));
}

namespace {
// The lines are kept in a static, so the test can read them without holding on to the log object
// that the opener created.
struct Lines : PackFile::IBuildLog {
  void WriteLine(const char* text) override { written.push_back(text); }
  static inline std::vector<std::string> written;
};
}  // namespace

TEST_F(PackFileTest, TheLogGoesThroughTheInstalledWriter) {
  dir.writeFile("one.txt", "1");
  // Static contents outlast a test run, so a repeated run would otherwise add to the old lines.
  Lines::written.clear();
  PackFile::SetBuildLogOpener([](const char*) -> PackFile::IBuildLog* { return new Lines; });
  buildByPlaying("l.pck", {"one.txt"}, 0, "ignored.log");
  ASSERT_EQ(Lines::written.size(), 5u);
  EXPECT_EQ(Lines::written[1], "Files: 1");
  // The size is 4 + 12 + 1 = 17 bytes. Line breaks inside a text belong to the text; the writer is
  // called once per line of the log.
  EXPECT_EQ(Lines::written[3], "Filesize: 17 bytes         0.0K         0.0M\n");
  EXPECT_FALSE(dir.exists("ignored.log"));

  AssertCapture capture;
  // An opener that returns null costs only the log: the failure is reported and the pack is still
  // written in full.
  PackFile::SetBuildLogOpener([](const char*) -> PackFile::IBuildLog* { return nullptr; });
  buildByPlaying("l.pck", {"one.txt"}, 0, "x.log");
  EXPECT_TRUE(capture.sawMessage("Failed to open PackFile log file x.log"));
  EXPECT_EQ(dir.readFile("l.pck").size(), 17u);
}

TEST_F(PackFileTest, ReadsThatDeliverNothingStillOfferTheFile) {
  // An empty file, a read of zero bytes and a read at the end of a file are first reads
  // like any other: a pack built while they happen must hold those files.
  dir.writeFile("data/empty.txt", "");
  dir.writeFile("data/zero.txt", "zero-byte read");
  dir.writeFile("data/end.txt", "read only at its end");
  PackFile::Initialise(0);
  ASSERT_TRUE(PackFile::Open("test.pck", PackFile::MODE_WRITE, 16));
  CBaseFile::s_packMode = PACKMODE_BUILD;
  // Starts at a value no read here delivers, so the check for 0 proves that a failing Read sets
  // it.
  std::uint32_t got = 7;
  char c;
  {
    CBaseFile f;
    ASSERT_TRUE(f.Open("data\\empty.txt", FILE_READ));
    EXPECT_FALSE(f.Read(&c, 1, &got));
    EXPECT_EQ(got, 0u);
  }
  {
    CBaseFile f;
    ASSERT_TRUE(f.Open("data\\zero.txt", FILE_READ | FILE_BUFFERED));
    // A request for zero bytes returns false although the file has data, and still has to offer
    // the name.
    EXPECT_FALSE(f.Read(&c, 0, &got));
  }
  {
    CBaseFile f;
    ASSERT_TRUE(f.Open("data\\end.txt", FILE_READ));
    // Zero bytes back from the end puts the position at the end, so the first and only read fails
    // there.
    ASSERT_TRUE(f.Seek(2, 0));
    EXPECT_FALSE(f.Read(&c, 1, &got));
  }
  PackFile::Close(nullptr);
  CBaseFile::s_packMode = PACKMODE_OFF;
  PackFile::Shutdown();

  openForReading("test.pck");
  // An empty text, not the "<not opened>" marker, shows that the empty file has its own entry.
  EXPECT_EQ(readAll("data\\empty.txt", FILE_READ), "");
  EXPECT_EQ(readAll("data\\zero.txt", FILE_READ), "zero-byte read");
  EXPECT_EQ(readAll("data\\end.txt", FILE_READ), "read only at its end");
  closeReading();
}

}  // namespace pack_file_test
