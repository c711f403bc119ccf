/*
 * Holds the state of one pack file and the tables that describe it. Open in read mode loads and
 * checks the whole table; FindFile then turns a name into an index by its CRC, and ReadEntry
 * fetches the bytes through SeekEntry. In write mode AddFile only records names, and the data are
 * copied when Close runs the build. Both modes share the variables below, which no lock here
 * guards. Initialise builds the CRC table that lookups need, so it comes before them.
 */
#include "winfile/PackFile.h"

#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/PackFileState.h"
#include "winfile/PackLookups.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace PackFile {

bool Initialised = false;
bool FileOpen = false;
std::uint32_t Mode = MODE_NONE;
char FileName[PACK_NAME_SIZE] = "";
std::int32_t MaxFiles = 0;
std::int32_t NumFiles = 0;
packentry* FileInfo = nullptr;
AddedName* FileInfo2 = nullptr;
// Offset in the pack where the file pointer is taken to stand. SeekEntry skips the seek when it
// already equals the target, so code that moves ThePack during reading must keep this in step.
std::uint32_t ReadPosition = 0;
std::uint32_t DataOffset = 0;
std::uint8_t ScrambleMode = 0;
std::uint8_t* Cache = nullptr;
std::uint32_t CacheSize = 0;
IBuildLog* Log = nullptr;
CBaseFile ThePack;

namespace {

PackAddCallback AddCallback = nullptr;
std::uintptr_t CallbackData = 0;
char* CallbackString = nullptr;

std::string OpenProblemText;

bool CRCTableInitialised = false;
std::uint32_t CRCTable[256];

// Entry i is what the byte i leaves after being shifted through the polynomial eight times,
// highest bit first, which lets NameCRC handle a whole byte per lookup.
void buildCrcTable() {
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t value = i << 24;
    for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ NAME_CRC_POLYNOMIAL : value << 1;
    CRCTable[i] = value;
  }
  CRCTableInitialised = true;
}

// Folds A to Z only and ignores the locale, so a name gives the same CRC wherever the pack is
// built or read.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void lowerInPlace(char* text) {
  for (; *text; ++text) *text = lowerAscii(*text);
}

char* lowerCopy(const char* text) {
  std::size_t length = std::strlen(text);
  char* copy = new (std::nothrow) char[length + 1];
  if (!copy) return nullptr;
  std::memcpy(copy, text, length + 1);
  lowerInPlace(copy);
  return copy;
}

bool validIndex(std::int32_t index) { return FileInfo && index >= 0 && index < NumFiles; }

// A refused pack reads as an empty one: every lookup misses.
bool refuseOpenPack(const std::string& problem) {
  OpenProblemText = problem;
  ThePack.Close();
  FreeTables();
  NumFiles = 0;
  FileOpen = false;
  return false;
}

// Reads FileInfo, so the text has to be made before refuseOpenPack frees the table.
std::string entryText(std::int32_t i) {
  char text[64];
  std::snprintf(text, sizeof text, "entry %d (name CRC %08X)", i, FileInfo[i].CRC);
  return text;
}

// What the builder guarantees, checked so that no damaged table is trusted: entries sorted
// by CRC then offset, each inside the file, and the data back to back from the end of the
// table to the end of the file. A flipped byte in the table or a cut pack breaks one of these.
std::string tableProblem(std::uint64_t tableEnd, std::uint64_t fileSize) {
  for (std::int32_t i = 0; i < NumFiles; ++i) {
    const packentry& e = FileInfo[i];
    // The sum is taken in 64 bits: offset FFFFFFF0 with size 20 (hex) would wrap to 10 in 32 bits
    // and pass as inside the file.
    if (e.Offset < tableEnd || static_cast<std::uint64_t>(e.Offset) + e.Size > fileSize)
      return entryText(i) + " lies outside the pack's data (the pack is cut or its table damaged)";
    if (i > 0 && (FileInfo[i - 1].CRC > e.CRC || (FileInfo[i - 1].CRC == e.CRC && FileInfo[i - 1].Offset > e.Offset)))
      return entryText(i) + " is out of order in the table (the table is damaged)";
  }
  std::vector<std::int32_t> byOffset(static_cast<std::size_t>(NumFiles));
  for (std::int32_t i = 0; i < NumFiles; ++i) byOffset[static_cast<std::size_t>(i)] = i;
  // An empty entry shares its offset with the data that follow it: it goes first.
  std::sort(byOffset.begin(), byOffset.end(), [](std::int32_t a, std::int32_t b) {
    if (FileInfo[a].Offset != FileInfo[b].Offset) return FileInfo[a].Offset < FileInfo[b].Offset;
    return FileInfo[a].Size < FileInfo[b].Size;
  });
  // With two entries the table ends at 4 + 24 = 28, so the first data must start at 28; if they
  // are 10 bytes long, the next must start at 38, and the last must end exactly at the file size.
  std::uint64_t expected = tableEnd;
  for (std::int32_t i : byOffset) {
    if (FileInfo[i].Offset != expected)
      return entryText(i) + (FileInfo[i].Offset < expected ? " overlaps the data before it" : " leaves a gap before it") +
             " (the table is damaged)";
    expected += FileInfo[i].Size;
  }
  // The loop over the entries has shown that none ends past fileSize, so expected cannot exceed it
  // and the subtraction below cannot wrap.
  if (expected != fileSize)
    return "the file holds " + std::to_string(fileSize - expected) + " bytes more than its table announces";
  return "";
}

bool openForReading(const char* name) {
  bool OK = ThePack.Open(name, FILE_READ | FILE_NOPACK);
  ASSERTMSG(OK, concatStrings("Failed to open <", FileName, "> for reading"));
  if (!OK) return refuseOpenPack("it cannot be opened (missing, or not a regular file)");

  // The count and every entry are checked against the file before anything trusts them.
  std::uint32_t count = 0;
  std::uint64_t fileSize = ThePack.GetSize();
  bool countRead = ThePack.ReadU32(&count);
  // Four bytes of count, then 12 per entry. In 32 bits a count of 357913942 would wrap to a table
  // end of 12 and seem to fit even a tiny file.
  std::uint64_t tableEnd = 4 + 12 * static_cast<std::uint64_t>(count);
  bool tableFits = countRead && tableEnd <= fileSize;
  ASSERTMSG(tableFits, concatStrings("Something wrong with ", FileName));
  if (!tableFits)
    return refuseOpenPack(countRead ? "its table of " + std::to_string(count) + " entries runs past the end of the file"
                                    : std::string("it is shorter than its entry count"));

  auto* bytes = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(tableEnd - 4) + 1];
  FileInfo = new (std::nothrow) packentry[count + 1];
  ASSERTMSG(bytes && FileInfo, concatStrings("OUT OF MEMORY!!!! Pack table of ", FileName));
  if (!bytes || !FileInfo) {
    delete[] bytes;
    return refuseOpenPack("no memory for its table");
  }
  // Set before the table is checked, because tableProblem and entryText work on these entries;
  // refuseOpenPack puts it back to 0.
  NumFiles = static_cast<std::int32_t>(count);
  std::uint32_t Read = 0;
  ThePack.Read(bytes, static_cast<std::uint32_t>(tableEnd - 4), &Read);
  bool complete = Read == NumFiles * sizeof(packentry);
  ASSERTMSG(Read == NumFiles * sizeof(packentry), concatStrings("Something wrong with ", FileName));
  if (complete) decodeEntries(bytes, NumFiles, FileInfo);
  delete[] bytes;
  if (!complete) return refuseOpenPack("its table cannot be read whole");

  const std::string problem = tableProblem(tableEnd, fileSize);
  ASSERTMSG(problem.empty(), concatStrings("Something wrong with ", FileName));
  if (!problem.empty()) return refuseOpenPack(problem);
  FileOpen = true;
  // Reading the table left the file pointer here, so an entry whose data start right after the
  // table is read without a seek.
  ReadPosition = static_cast<std::uint32_t>(tableEnd);
  // Entries are read in 32 KB pieces: from memory each piece is a copy, from the handle a
  // system call. A pack that cannot be viewed is read through the handle.
  ThePack.ReadThroughView();
  return true;
}

bool openForWriting(const char* name) {
  ASSERTMSG(MaxFiles > 0, concatStrings("No max files specified when opening <", FileName, "> for writing"));
  bool OK = ThePack.Open(name, FILE_WRITE | FILE_NOPACK);
  ASSERTMSG(OK, concatStrings("Failed to open <", FileName, "> for writing"));
  if (!OK) return false;
  std::size_t capacity = static_cast<std::size_t>(std::max(MaxFiles, 0));
  // The trailing parentheses zero both arrays. AddFile expects an unused slot to hold a null name,
  // and FreeTables deletes the name of each slot, used or not.
  FileInfo = new (std::nothrow) packentry[capacity + 1]();
  FileInfo2 = new (std::nothrow) AddedName[capacity + 1]();
  ASSERTMSG(FileInfo && FileInfo2, concatStrings("OUT OF MEMORY!!!! Pack tables of ", FileName));
  if (!FileInfo || !FileInfo2) {
    ThePack.Close();
    FreeTables();
    return false;
  }
  NumFiles = 0;
  DataOffset = 0;
  FileOpen = true;
  return true;
}

}  // namespace

void Initialise(std::uint32_t scrambleMode) {
  ASSERT(!Initialised);
  FileOpen = false;
  ScrambleMode = scrambleMode != 0 ? 1 : 0;
  Cache = nullptr;
  CacheSize = 0;
  // Built once and kept over Shutdown, so a second Initialise finds it ready.
  if (!CRCTableInitialised) buildCrcTable();
  Initialised = true;
}

void Shutdown() {
  ASSERTMSG(Cache == NULL, "Build cache not deleted!");
  Initialised = false;
}

bool IsInitialised() { return Initialised; }

// Why the last read-mode Open was refused; empty after one that succeeded. The reference shows the
// live text, which a later Open changes.
const std::string& OpenProblem() { return OpenProblemText; }

bool Open(const char* name, std::uint32_t mode, std::int32_t maxFiles) {
  if (!name) return false;
  if (FileOpen) {
    ASSERTMSG(!FileOpen, concatStrings("Can't open Pack-file <", name, ">\nPack-file <", FileName, "> already open"));
    // A pack that is still open keeps working; only a closed one may be replaced.
    if (ThePack.IsOpen()) return false;
  }
  // Must run before MaxFiles takes its new value: FreeTables walks the old name array by the old
  // MaxFiles, and a larger one would run past its end.
  FreeTables();
  MaxFiles = maxFiles;
  Mode = mode;
  boundedCopy(FileName, sizeof FileName, name);
  lowerInPlace(FileName);
  ReadPosition = 0;

  ForgetLookups();
  OpenProblemText.clear();
  if (mode == MODE_READ) return openForReading(name);
  if (mode == MODE_WRITE) return openForWriting(name);
  ASSERTMSG(false, concatStrings("Illegal open mode for pack-file <", FileName, ">"));
  return false;
}

// Leaves NumFiles as it is, which is why validIndex, GetNumFiles and FindFile test FileInfo as
// well. Calling it twice is harmless, since both pointers are nulled.
void FreeTables() {
  if (FileInfo2) {
    // Goes by capacity and not by NumFiles, which the build lowers when it drops names; unused
    // slots are null and delete[] accepts that.
    for (std::int32_t i = 0; i < std::max(MaxFiles, 0); ++i) delete[] FileInfo2[i].Name;
    delete[] FileInfo2;
    FileInfo2 = nullptr;
  }
  delete[] FileInfo;
  FileInfo = nullptr;
}

// A name containing the registered string goes to the callback instead of AddFile, and the
// callback's result is returned. The lowered copy passed to it dies on return, so a callback that
// needs the name later has to copy it.
std::int32_t OfferFile(const char* name, std::uint32_t flag, std::uint32_t ignored) {
  if (AddCallback && CallbackString && name) {
    std::string lowered(name);
    lowerInPlace(lowered.data());
    if (std::strstr(lowered.c_str(), CallbackString)) return AddCallback(CallbackData, lowered.data());
  }
  return AddFile(name, flag, ignored);
}

// Returns the new number of names, so the first one added gives 1. A result of 0 means nothing was
// added, whether the name was a duplicate in any letter case, the table was full or no pack was
// open for writing.
std::int32_t AddFile(const char* name, std::uint32_t, std::uint32_t) {
  ASSERT(name && *name);
  if (!name || !*name) return 0;
  bool building = FileOpen && FileInfo2 != nullptr;
  ASSERTMSG(FileOpen, concatStrings("Can't add file <", name, "> to pack file\nNo pack-file open"));
  if (!FileOpen) return 0;
  // The open pack's own name; checked once a pack is open, as it names the pack in the reports.
  ASSERT((*FileName) != 0);
  ASSERTMSG(Mode == MODE_WRITE,
            concatStrings("Can't add file <", name, "> to pack file\nPack-file <", FileName, "> isn't open for write"));
  if (Mode != MODE_WRITE || !building) return 0;

  for (std::int32_t i = 0; i < NumFiles; ++i)
    if (crt::stricmp(FileInfo2[i].Name, name) == 0) return 0;

  ASSERTMSG(NumFiles < MaxFiles,
            concatStrings("Can't write to pack-file <", FileName, "> ", intToString(MaxFiles), "files exceeded"));
  if (NumFiles >= MaxFiles) return 0;

  ASSERT(FileInfo2[NumFiles].Name == NULL);
  char* copy = lowerCopy(name);
  if (!copy) return 0;
  FileInfo2[NumFiles].Name = copy;
  return ++NumFiles;
}

void SetAddCallback(const char* matchString, std::uintptr_t callbackData, PackAddCallback callback) {
  const char* String = matchString;
  ASSERT(CallbackString == NULL);
  ASSERT(AddCallback == NULL);
  ASSERT(String != NULL);
  if (!String) return;
  ASSERT(strlen(String) != 0);
  if (!*String) return;
  delete[] CallbackString;
  // Lowered because OfferFile searches for it in a lowered name. If the copy cannot be allocated,
  // the callback stays unset too.
  CallbackString = lowerCopy(String);
  CallbackData = callbackData;
  AddCallback = CallbackString ? callback : nullptr;
}

void ClearAddCallback() {
  ASSERT(CallbackString != NULL);
  ASSERT(AddCallback != NULL);
  AddCallback = nullptr;
  delete[] CallbackString;
  CallbackString = nullptr;
}

// Letter case does not matter but the separator does: a slash and a backslash are hashed as
// different bytes. An empty or null name gives NAME_CRC_START.
std::uint32_t NameCRC(const char* name) {
  ASSERTMSG(CRCTableInitialised, "CRC Table not initialised!");
  if (!CRCTableInitialised) buildCrcTable();
  std::uint32_t crc = NAME_CRC_START;
  for (const char* p = name; p && *p; ++p) {
    auto b = static_cast<std::uint8_t>(lowerAscii(*p));
    // The top byte of crc joined with the next character picks the table entry; both are below
    // 256, so the index stays in range.
    crc = (crc << 8) ^ CRCTable[(crc >> 24) ^ b];
  }
  return crc;
}

// The binary search relies on the table being sorted by CRC, which tableProblem has checked for a
// pack opened for reading. It may land on any member of a group with equal CRCs; the two loops at
// the end choose among them.
std::int32_t FindFile(const char* name) {
  if (!FileInfo || NumFiles <= 0 || !name) return -1;
  std::uint32_t crc = NameCRC(name);
  std::int32_t low = 0, high = NumFiles - 1, hit = -1;
  while (low <= high) {
    std::int32_t mid = low + (high - low) / 2;
    if (FileInfo[mid].CRC == crc) {
      hit = mid;
      break;
    }
    if (FileInfo[mid].CRC < crc) low = mid + 1;
    else high = mid - 1;
  }
  if (Mode == MODE_READ) NoteLookup(name, hit >= 0);
  if (hit < 0) return -1;
  // Equal CRCs: take the first entry whose data lie at or after the read position, so that
  // loading in pack order never seeks backwards; the group's last entry when all lie before.
  while (hit > 0 && FileInfo[hit].Offset >= ReadPosition && FileInfo[hit - 1].CRC == crc) --hit;
  while (hit < NumFiles - 1 && FileInfo[hit].Offset < ReadPosition && FileInfo[hit + 1].CRC == crc) ++hit;
  // Take offsets 100, 500 and 900 with the read position at 600: from 900 the first loop steps
  // back to 500, and the second goes forward to 900 again.
  return hit;
}

// Gives 0 for a bad index as well as for an empty entry; GetEntry tells the two apart.
std::uint32_t EntrySize(std::int32_t Index) { return validIndex(Index) ? FileInfo[Index].Size : 0; }

std::int32_t GetNumFiles() { return FileInfo ? NumFiles : 0; }

// The pointer leads into FileInfo and is valid only until FreeTables runs, which both Open and
// Close do.
const packentry* GetEntry(std::int32_t Index) { return validIndex(Index) ? &FileInfo[Index] : nullptr; }

// Returns the wanted position even when the seek fails. The caller detects failure by comparing
// the result with ReadPosition, as ReadEntry does.
std::uint32_t SeekEntry(std::int32_t Index, std::uint32_t offset) {
  ASSERTMSG(Index >= 0 && Index < NumFiles, "Seeking on invalid file");
  if (!validIndex(Index)) return ReadPosition;
  std::uint32_t target = FileInfo[Index].Offset + offset;
  if (target != ReadPosition) {
    // Seek takes a signed offset: positions past 2 GB are reached in two steps.
    constexpr std::uint32_t step = 0x7FFFFFFF;
    // For target 3000000000 the first seek goes to 2147483647 from the start, and the second moves
    // 852516353 further from there.
    bool moved = target <= step ? ThePack.Seek(0, static_cast<std::int32_t>(target))
                                : ThePack.Seek(0, static_cast<std::int32_t>(step)) &&
                                      ThePack.Seek(1, static_cast<std::int32_t>(target - step));
    // After a failed seek the module follows the file, so that no read comes from a wrong place.
    if (!moved) {
      ReadPosition = ThePack.GetPosition();
      return target;
    }
  }
  ReadPosition = target;
  return target;
}

// Reads at most up to the end of the entry: size 100, offset 90 and count 50 give 10 bytes.
// Reading at or past the end succeeds with zero bytes, so callers must look at the read count too.
bool ReadEntry(std::int32_t Index, std::uint32_t offset, void* buffer, std::uint32_t count, std::uint32_t* read) {
  *read = 0;
  if (!validIndex(Index)) {
    ASSERTMSG(Index >= 0 && Index < NumFiles, "Seeking on invalid file");
    return false;
  }
  const packentry& entry = FileInfo[Index];
  if (offset >= entry.Size) return true;  // nothing left in the entry: zero bytes, no seek
  std::uint32_t p = SeekEntry(Index, offset);
  if (ReadPosition != p) return false;
  // The check above ensured offset is below Size, so this subtraction cannot wrap.
  std::uint32_t n = std::min(count, entry.Size - offset);

  auto* out = static_cast<std::uint8_t*>(buffer);
  bool result = true;
  while (*read < n) {
    std::uint32_t chunk = std::min(n - *read, READ_CHUNK);
    std::uint32_t got = 0;
    result = ThePack.Read(out + *read, chunk, &got);
    *read += got;
    // A short piece ends the loop, since the bytes after it would not follow on in the buffer.
    if (got < chunk) break;
  }
  // Only the bytes that really arrived are changed back; the rest of the buffer stays as the
  // caller left it.
  if (ScrambleMode) Scramble(out, *read, p);
  ReadPosition += *read;
  return result;
}

// XOR with one value undoes itself, so the build and ReadEntry use the same function. The position
// argument is ignored, so a read may start at any offset in an entry.
void Scramble(void* buffer, std::uint32_t count, std::uint32_t) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  for (std::uint32_t i = 0; i < count; ++i) bytes[i] ^= SCRAMBLE_VALUE;
}

// Writes 12 bytes per entry, lowest byte first whatever the machine's own order: 12345678 (hex)
// becomes 78 56 34 12. The caller provides count * 12 bytes at out.
void encodeEntries(const packentry* entries, std::int32_t count, std::uint8_t* out) {
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint32_t fields[3] = {entries[i].CRC, entries[i].Offset, entries[i].Size};
    for (std::uint32_t field : fields)
      for (int shift = 0; shift < 32; shift += 8) *out++ = static_cast<std::uint8_t>(field >> shift);
  }
}

void decodeEntries(const std::uint8_t* bytes, std::int32_t count, packentry* out) {
  // Takes four bytes and moves the captured pointer on, so the three calls per entry must keep the
  // order encodeEntries wrote: CRC, Offset, Size.
  auto word = [&bytes]() {
    std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                          static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    bytes += 4;
    return value;
  };
  for (std::int32_t i = 0; i < count; ++i) {
    out[i].CRC = word();
    out[i].Offset = word();
    out[i].Size = word();
  }
}

}  // namespace PackFile
