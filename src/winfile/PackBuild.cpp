// Writing a pack file from the names recorded while playing.
//
// A name that cannot be opened is left out. Sizes are taken in a first pass for the
// statistics log and the table; the data are then copied in add order. When a file cannot
// be read in full, or changed size between the passes, the table is written again from what
// was really copied, so it never announces data the pack does not hold. A failed write to the pack removes the pack.
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/PackFileState.h"
#include "winfile/PackLookups.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace PackFile {

namespace {

constexpr const char* BUILD_TEXT = "Building Pack-file. Please wait";

bool comparePackEntries(const packentry& a, const packentry& b) {
  if (a.CRC != b.CRC) return a.CRC < b.CRC;
  return a.Offset < b.Offset;
}

const char* addedName(std::int32_t i) { return FileInfo2[i].Name; }

void writeStatistics(std::uint64_t headerSize, std::uint64_t total) {
  if (!Log) return;
  char line[512];
  Log->WriteLine("Pack statistics:\n");
  std::snprintf(line, sizeof line, "Files: %d", NumFiles);
  Log->WriteLine(line);
  std::snprintf(line, sizeof line, "Header: %d bytes\n\n\n", static_cast<int>(headerSize));
  Log->WriteLine(line);
  std::snprintf(line, sizeof line, "Filesize: %d bytes    %8.1fK    %8.1fM\n", static_cast<int>(total),
                static_cast<double>(total) * 0.0009765625, static_cast<double>(total) * 9.536743e-7);
  Log->WriteLine(line);
  for (std::int32_t i = 0; i < NumFiles; ++i) {
    std::snprintf(line, sizeof line, "%4d: %08X %s", i, FileInfo[i].CRC, addedName(i));
    Log->WriteLine(line);
  }
}

void reportCrcConflicts() {
  for (std::int32_t i = 0; i < NumFiles; ++i) {
    for (std::int32_t j = 0; j < i; ++j) {
      bool sameName = crt::stricmp(addedName(i), addedName(j)) == 0;
      if (sameName) {
        ASSERTMSG(FileInfo[i].CRC == FileInfo[j].CRC,
                  concatStrings("Identical files generating differing CRCs!\n", addedName(i), "\n", addedName(j)));
      } else {
        ASSERTMSG(FileInfo[i].CRC != FileInfo[j].CRC,
                  concatStrings("Pack-file CRC conflict. Rename one of these files\n", addedName(i), "\n",
                                addedName(j)));
      }
    }
  }
}

void sortTable(packentry* table, std::int32_t count) {
  std::sort(table, table + count, comparePackEntries);
  for (std::int32_t i = 1; i < count; ++i) {
    bool identical = table[i].CRC == table[i - 1].CRC && table[i].Offset == table[i - 1].Offset;
    if (identical) ASSERTMSG(false, "Sorting 2 identical packentries not allowed!");
  }
}

// Count and table at the start of the pack.
bool writeTable(const packentry* table, std::int32_t count) {
  std::size_t bytes = static_cast<std::size_t>(count) * sizeof(packentry);
  auto* encoded = new (std::nothrow) std::uint8_t[bytes + 1];
  if (!encoded) return false;
  encodeEntries(table, count, encoded);
  std::uint32_t written = 0;
  bool ok = ThePack.WriteU32(static_cast<std::uint32_t>(count)) &&
            (bytes == 0 || ThePack.Write(encoded, static_cast<std::uint32_t>(bytes), &written));
  delete[] encoded;
  return ok;
}

// Copies the whole source into the pack; false when a write to the pack failed.
bool CopyIntoPack(CBaseFile& pack, CBaseFile& source, std::uint32_t* copied) {
  ASSERT(Cache != NULL);
  ASSERT(CacheSize != 0);
  *copied = 0;
  if (!Cache || CacheSize == 0) return false;
  while (source.GetPosition() < source.GetSize()) {
    std::uint32_t got = 0;
    if (!source.Read(Cache, CacheSize, &got) || got == 0) {
      ASSERTMSG(false, concatStrings("Pack-file build: read failed on ", source.GetFileName()));
      break;
    }
    if (ScrambleMode) Scramble(Cache, got, 0);
    std::uint32_t written = 0;
    bool ok = pack.Write(Cache, got, &written);
    *copied += written;
    if (!ok) return false;
  }
  return true;
}

void showStep(std::int32_t remaining) {
  if (IBuildProgress* progress = buildProgress()) {
    char text[64];
    std::snprintf(text, sizeof text, "%s - %d", BUILD_TEXT, remaining);
    progress->BuildStep(text, remaining);
  }
}

bool copyAllFiles(packentry* copiedTable, std::uint64_t headerSize, bool* tableChanged) {
  std::uint64_t offset = headerSize;
  for (std::int32_t i = 0; i < NumFiles; ++i) {
    showStep(NumFiles - i);
    packentry& entry = copiedTable[i];
    entry.Offset = static_cast<std::uint32_t>(offset);
    std::uint32_t copied = 0;
    CBaseFile source;
    bool OK = source.Open(addedName(i), FILE_READ | FILE_NOPACK);
    ASSERTMSG(OK, concatStrings("Failed to open\n", addedName(i)));
    bool writesOk = !OK || CopyIntoPack(ThePack, source, &copied);
    source.Close();
    if (offset + copied > 0xFFFFFFFFull) writesOk = false;
    if (!writesOk) return false;
    if (copied != entry.Size) *tableChanged = true;
    entry.Size = copied;
    offset += copied;
  }
  return true;
}

// A name that cannot be opened gets no entry: an empty one would make a file that is not
// there read as an empty file once the pack is read (names are also added without being read).
void dropUnopenableNames() {
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < NumFiles; ++i) {
    CBaseFile file;
    const bool OK = file.Open(addedName(i), FILE_READ | FILE_NOPACK);
    ASSERTMSG(OK, concatStrings("Failed to open\n", addedName(i)));
    if (!OK) {
      delete[] FileInfo2[i].Name;
      FileInfo2[i].Name = nullptr;
      continue;
    }
    FileInfo2[kept] = FileInfo2[i];
    if (kept != i) FileInfo2[i].Name = nullptr;
    ++kept;
  }
  NumFiles = kept;
}

// First pass: each entry's CRC, planned offset and current size, in add order.
// Returns the pack size these sizes give.
std::uint64_t measureFiles(std::uint64_t headerSize) {
  std::uint64_t total = headerSize;
  for (std::int32_t i = 0; i < NumFiles; ++i) {
    packentry& entry = FileInfo[i];
    entry.CRC = NameCRC(addedName(i));
    entry.Offset = static_cast<std::uint32_t>(total);
    CBaseFile file;
    bool OK = file.Open(addedName(i), FILE_READ | FILE_NOPACK);
    ASSERTMSG(OK, concatStrings("Failed to open\n", addedName(i)));
    entry.Size = OK ? file.GetSize() : 0;  // an unreadable file gets an empty entry
    total += entry.Size;
    file.Close();
  }
  return total;
}

}  // namespace

bool Build() {
  IBuildProgress* progress = buildProgress();
  if (progress) progress->BuildStarted(BUILD_TEXT);

  ASSERTMSG(NumFiles != 0, "Why are you building a pack-file with no files ?");
  dropUnopenableNames();
  std::uint64_t headerSize = 4 + 12 * static_cast<std::uint64_t>(NumFiles);
  std::uint64_t total = measureFiles(headerSize);
  bool fits = total <= 0xFFFFFFFFull;
  ASSERTMSG(fits, concatStrings("Pack-file <", FileName, "> would exceed 4 GB"));
  DataOffset = static_cast<std::uint32_t>(total);

  writeStatistics(headerSize, total);
  reportCrcConflicts();

  // The copy pass works on the entries in add order; the sorted table goes to the file.
  auto* copiedTable = new (std::nothrow) packentry[static_cast<std::size_t>(NumFiles) + 1];
  if (copiedTable) std::copy(FileInfo, FileInfo + NumFiles, copiedTable);
  sortTable(FileInfo, NumFiles);

  bool ok = fits && copiedTable && writeTable(FileInfo, NumFiles);
  if (ok) {
    Cache = new (std::nothrow) std::uint8_t[BUILD_CACHE];
    CacheSize = Cache ? BUILD_CACHE : 0;
    ASSERTMSG(Cache != NULL, "OUT OF MEMORY!!!!");
    ok = Cache != nullptr;
  }
  bool tableChanged = false;
  if (ok) ok = copyAllFiles(copiedTable, headerSize, &tableChanged);
  if (ok && tableChanged) {
    std::copy(copiedTable, copiedTable + NumFiles, FileInfo);
    sortTable(FileInfo, NumFiles);
    ok = ThePack.Seek(0, 0) && writeTable(FileInfo, NumFiles);
  }
  if (!ok) ASSERTMSG(false, concatStrings("Failed to write pack-file <", FileName, ">"));

  delete[] copiedTable;
  delete[] Cache;
  Cache = nullptr;
  CacheSize = 0;
  if (progress) progress->BuildFinished();
  return ok;
}

void Close(const char* logName) {
  ASSERTMSG(FileOpen, "Can't close Pack-file - no pack-file open currently!");
  bool keepPack = true;
  if (Mode == MODE_WRITE && FileInfo2 && ThePack.IsOpen()) {
    if (logName) {
      BuildLogOpener opener = buildLogOpener();
      Log = opener ? opener(logName) : nullptr;
      ASSERTMSG(Log != NULL, concatStrings("Failed to open PackFile log file ", logName));
    }
    keepPack = Build();
    delete Log;
    Log = nullptr;
  }
  bool wasOpen = ThePack.IsOpen();
  ThePack.Close();
  // A pack whose writes failed would announce data it does not hold: it goes.
  if (wasOpen && !keepPack) CBaseFile::RemoveFile(ThePack.GetFileName());
  if (Mode == MODE_WRITE && FileInfo2) {
    for (std::int32_t i = 0; i < NumFiles; ++i) ASSERT(FileInfo2[i].Name != NULL);
  }
  FreeTables();
  ForgetLookups();
}

}  // namespace PackFile
