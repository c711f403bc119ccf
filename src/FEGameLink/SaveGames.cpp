// The save files of the campaign: their checksum, the list the save and load screens show,
// writing and loading one save, and the finished-game save. Only the disk port (4, slot 0)
// exists on this platform; the other cells of the slot tables stay empty.
#include "FEGameLink/FEGameLink.h"

#include "FEGameLink/SaveTimeText.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "winfile/BaseFile.h"
#include "winfile/TemporaryWrite.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr std::uint32_t CRC_START = 0x8217891C;
constexpr std::uint32_t PAD_BLOCK = 65536;
constexpr std::uint32_t LOAD_BLOCK = 16384;
constexpr const char* SAVE_READ_NAME = "data\\savedgames\\%d";
constexpr const char* SAVE_WRITE_NAME = "data\\SavedGames\\%d";
// A slot that holds a pipe or a device is shown as an unusable save, not reported at each read.
constexpr std::uint32_t SAVE_READ_FLAGS = FILE_READ | FILE_NOPACK | FILE_ANY_KIND_EXPECTED;

// Number 6 gives "data\savedgames\6" with the read format. The array's size is part of the
// parameter type, so the bound given to snprintf is the real one.
void saveFileName(const char* format, std::int32_t number, char (&name)[FILE_NAME_SIZE]) {
  std::snprintf(name, sizeof name, format, static_cast<int>(number));
}

std::size_t wideLength(const char16_t* text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// The copy includes the terminating zero and belongs to the caller. Copies stored in the slot
// tables are released by FreeSaveSlots with delete[].
char16_t* wideCopy(const char16_t* text) {
  const std::size_t n = wideLength(text);
  auto* copy = new char16_t[n + 1];
  std::memcpy(copy, text, (n + 1) * sizeof(char16_t));
  return copy;
}

// An empty text still gives an allocated one-byte string, so a listed cell has a time text that is
// not null.
char* asciiCopy(const char* text) {
  const std::size_t n = std::strlen(text);
  auto* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

// A record this campaign can continue from: the screens index mission lists by its counters.
bool usableProgress(const TCampaignGame& game, std::int32_t totalMissions) {
  // With 20 missions in all, NextMission 5 and 7 completed pass, while NextMission 7 and 5
  // completed fail. The total may be at most MAXMISSIONS - 1, so a counter equal to the total is
  // still a valid index into an array of MAXMISSIONS entries.
  return game.NextMission >= 0 && game.NextMission <= game.TotalMissionsCompleted &&
         game.TotalMissionsCompleted <= totalMissions && totalMissions <= static_cast<std::int32_t>(MAXMISSIONS - 1);
}

}  // namespace

// ---------------------------------------------------------------- checksum

std::int32_t CFEGameLink::CrcBegin() {
  // The running value is a member, so only one checksum can be in progress at a time, and this
  // must be called before the first CrcUpdate of each file.
  Checksum = CRC_START;
  return 0;
}

std::int32_t CFEGameLink::CrcUpdate(std::int32_t, const void* bytes, std::int32_t count) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  // The top byte of the running value, XORed with the input byte, picks the table entry, and the
  // other bytes move up by eight bits. From the start value 0x8217891C, an input byte of 0 picks
  // entry 0x82, which is XORed with 0x17891C00.
  for (std::int32_t i = 0; i < count; ++i) Checksum = CrcTable[p[i] ^ (Checksum >> 24)] ^ (Checksum << 8);
  return 0;
}

std::int32_t CFEGameLink::CrcEnd(std::int32_t, std::uint32_t* value) {
  *value = Checksum;
  return 0;
}

// ---------------------------------------------------------------- reading

bool CFEGameLink::ReadSaveHeader(CBaseFile* file, void* nameBuffer, SYSTEMTIME* utc, SYSTEMTIME* local,
                                 void* recordBuffer, std::int32_t* failType) {
  // Reads the name, time, record and checksum in the order WriteSaveGame writes them, from the
  // file's current position. A false result with failType 0 means that a read came up short; 1
  // means a wrong size, checksum, magic or mission counter.
  if (failType) *failType = 0;
  if (failType && file->GetSize() != GAMESAVESIZE) *failType = 1;
  auto readExactly = [file](void* buffer, std::uint32_t count) {
    std::uint32_t got = 0;
    file->Read(buffer, count, &got);
    return got == count;
  };
  std::int32_t result = CrcBegin();
  ASSERT_TEXT(result == 0, "Result == ERROR_SUCCESS");
  bool ok = readExactly(nameBuffer, SAVE_NAME_BYTES);
  // The bytes go into the checksum as they were read, before the last unit is forced to zero
  // below. The other way round, the sum could differ from the one computed over the file's own
  // bytes.
  CrcUpdate(0, nameBuffer, static_cast<std::int32_t>(SAVE_NAME_BYTES));
  // The name is copied and drawn as a zero-terminated string, whatever the file held.
  static_cast<char16_t*>(nameBuffer)[SAVE_NAME_UNITS - 1] = 0;
  if (ok) {
    SYSTEMTIME stamp{};
    ok = readExactly(&stamp, SAVE_TIME_BYTES);
    CrcUpdate(0, &stamp, static_cast<std::int32_t>(SAVE_TIME_BYTES));
    if (utc) *utc = stamp;
    // A time that cannot be converted gives an all-zero local time and does not make the save
    // unusable.
    if (local) {
      FILETIME fileTime{};
      FILETIME localTime{};
      SYSTEMTIME converted{};
      if (SystemTimeToFileTime(&stamp, &fileTime) && FileTimeToLocalFileTime(&fileTime, &localTime) &&
          FileTimeToSystemTime(&localTime, &converted))
        *local = converted;
      else
        *local = SYSTEMTIME{};
    }
  }
  ok = readExactly(recordBuffer, sizeof(TCampaignGame)) && ok;
  CrcUpdate(0, recordBuffer, static_cast<std::int32_t>(sizeof(TCampaignGame)));
  std::uint32_t stored = 0;
  ok = readExactly(&stored, sizeof stored) && ok;
  std::uint32_t computed = 0;
  result = CrcEnd(0, &computed);
  ASSERT_TEXT(result == 0, "Result == ERROR_SUCCESS");
  // A short read leaves before the checks below, so failType keeps what the size test gave it.
  if (!ok) return false;
  auto unusable = [failType]() {
    if (failType) *failType = 1;
    return false;
  };
  if (computed != stored) return unusable();
  std::uint32_t magic = 0;
  // Takes the first four bytes of the record, which relies on Magic staying the first member of
  // TCampaignGame.
  std::memcpy(&magic, recordBuffer, sizeof magic);
  if (magic != SAVEGAME_MAGIC) return unusable();
  // Counters outside the campaign would index the screens' mission lists out of range: such a
  // save is as unusable as a damaged one.
  TCampaignGame game;
  std::memcpy(&game, recordBuffer, sizeof game);
  if (!usableProgress(game, Semi.TotalMissions)) return unusable();
  return true;
}

// The pointers are set to null after the delete, so freeing the same slots twice does no harm.
// SaveUnusable and SaveMissionsComplete are not touched here.
void CFEGameLink::FreeSaveSlots(std::int32_t port, std::int32_t slot) {
  for (std::int32_t n = 0; n < static_cast<std::int32_t>(SAVES_PER_SLOT); ++n) {
    const std::uint32_t cell = saveCell(port, slot, n);
    delete[] SaveName[cell];
    SaveName[cell] = nullptr;
    delete[] SaveTimeText[cell];
    SaveTimeText[cell] = nullptr;
    SaveListed[cell] = false;
  }
}

// Each number ends in one of three states: not listed when nothing is there, listed as unusable,
// or listed with its name, time and missions completed. The texts of the last scan are freed
// first, so pointers taken from the tables before a rescan are no longer valid.
void CFEGameLink::ScanSaveSlots(std::int32_t port, std::int32_t slot) {
  FreeSaveSlots(port, slot);
  for (std::int32_t n = 0; n < static_cast<std::int32_t>(SAVES_PER_SLOT); ++n) {
    const std::uint32_t cell = saveCell(port, slot, n);
    SaveUnusable[cell] = false;
    char name[FILE_NAME_SIZE];
    saveFileName(SAVE_READ_NAME, n, name);
    CBaseFile file;
    // The error code has to be fetched directly after Open, before another call can overwrite it.
    const bool opened = file.Open(name, SAVE_READ_FLAGS);
    // Only a slot with nothing in its place is free: one that cannot be read (a pipe, a
    // folder) shows as an unusable save, or a new game there would fail to write or hide it.
    const DWORD openError = opened ? ERROR_SUCCESS : GetLastError();
    if (!opened && (openError == ERROR_FILE_NOT_FOUND || openError == ERROR_PATH_NOT_FOUND)) continue;
    char16_t storedName[SAVE_NAME_UNITS];
    SYSTEMTIME local{};
    TCampaignGame game{};
    // The size is tested before the header is read. The zero padding after the header is not
    // looked at here; LoadSaveGame checks it.
    const bool valid =
        opened && file.GetSize() == GAMESAVESIZE && ReadSaveHeader(&file, storedName, nullptr, &local, &game, nullptr);
    file.Close();
    SaveListed[cell] = true;
    if (!valid) {
      SaveUnusable[cell] = true;
      // SaveMissionsComplete is not set for an unusable save, so check SaveUnusable before reading
      // it.
      SaveName[cell] = wideCopy(UnusableSaveName);
      SaveTimeText[cell] = asciiCopy("");
      continue;
    }
    SaveMissionsComplete[cell] = game.TotalMissionsCompleted;
    SaveName[cell] = wideCopy(storedName);
    char time[SAVE_TIME_TEXT_SIZE];
    char date[SAVE_TIME_TEXT_SIZE];
    FormatSaveTime(local.wHour, local.wMinute, local.wSecond, time);
    FormatSaveDate(local.wDay, local.wMonth, local.wYear, date);
    // Two texts of at most SAVE_TIME_TEXT_SIZE - 1 characters, two spaces and the final zero need
    // twice the size plus 1, so this always fits.
    char text[SAVE_TIME_TEXT_SIZE * 2 + 2];
    std::snprintf(text, sizeof text, "%s  %s", time, date);
    SaveTimeText[cell] = asciiCopy(text);
  }
}

// A port other than the disk port is ignored, and its cells stay as they are.
void CFEGameLink::RefreshSaves(std::int32_t port, std::int32_t, CFrontEnd*) {
  if (port == DISK_PORT) ScanSaveSlots(DISK_PORT, 0);
}

// On failure, failType tells a file that could not be opened or fully read (0) from one whose
// contents cannot be used (1). A null failType asserts and is then replaced by a local.
bool CFEGameLink::LoadSaveGame(CFrontEnd*, std::int32_t, std::int32_t, std::int32_t number, std::int32_t* failType) {
  ASSERT_TEXT(failType, "FailType");
  std::int32_t ignored = 0;
  if (!failType) failType = &ignored;
  *failType = 0;
  char name[FILE_NAME_SIZE];
  saveFileName(SAVE_READ_NAME, number, name);
  CBaseFile file;
  if (!file.Open(name, SAVE_READ_FLAGS)) return false;
  if (file.GetSize() != GAMESAVESIZE) {
    *failType = 1;
    return false;
  }
  // Read aside: the live record changes only once every check has passed.
  char16_t loadedName[SAVE_NAME_UNITS];
  SYSTEMTIME loadedTime{};
  TCampaignGame game{};
  if (!ReadSaveHeader(&file, loadedName, &loadedTime, nullptr, &game, failType)) return false;
  const std::unique_ptr<std::uint8_t[]> scratch(new std::uint8_t[LOAD_BLOCK]);
  std::uint32_t got = 0;
  // Reading goes on from the end of the header, so only the padding is tested. With a single byte
  // read, the memcmp covers 0 bytes and the test of the first byte decides alone.
  while (file.Read(scratch.get(), LOAD_BLOCK, &got) && got > 0) {
    // All zero: the first byte is, and every byte equals the one before it.
    if (scratch[0] != 0 || std::memcmp(scratch.get(), scratch.get() + 1, got - 1) != 0) {
      *failType = 1;
      return false;
    }
  }
  std::memcpy(LoadedSaveName, loadedName, sizeof LoadedSaveName);
  LoadedSaveTime = loadedTime;
  Semi.CurrentGame = game;
  return true;
}

// A file that cannot be opened or does not pass the header checks counts as holding no more
// progress, so it does not hold back the autosave.
bool CFEGameLink::SaveHoldsMoreProgress(std::int32_t number) {
  char name[FILE_NAME_SIZE];
  saveFileName(SAVE_READ_NAME, number, name);
  CBaseFile file;
  if (!file.Open(name, SAVE_READ_FLAGS)) return false;
  char16_t storedName[SAVE_NAME_UNITS];
  TCampaignGame saved{};
  // A damaged save holds nothing to keep.
  if (file.GetSize() != GAMESAVESIZE || !ReadSaveHeader(&file, storedName, nullptr, nullptr, &saved, nullptr))
    return false;
  const TCampaignGame& now = Semi.CurrentGame;
  // A save with 12 missions won against 10 in the campaign is kept, and so is a finished game
  // against an unfinished one.
  bool more = saved.TotalMissionsCompleted > now.TotalMissionsCompleted || (saved.GameCompleted && !now.GameCompleted);
  // One better time is enough: a saved BestTime of 90 against 100 now makes the save count as
  // holding more, even when the mission counts are equal.
  for (std::size_t m = 0; m < MAXMISSIONS; ++m) more = more || saved.BestTime[m] < now.BestTime[m];
  if (more) {
    char line[160];
    std::snprintf(line, sizeof line, "the autosave was not written: save %d holds more progress (%d missions won) than the campaign (%d)",
                  number, saved.TotalMissionsCompleted, now.TotalMissionsCompleted);
    writeLogEntry(line);
  }
  return more;
}

// ---------------------------------------------------------------- writing

bool CFEGameLink::WriteSaveGame(std::int32_t, std::int32_t, std::int32_t) {
  // All three parameters are ignored: the file is chosen by SaveTargetNumber, which must be set
  // before the call. The magic has to be in the record before it is added to the checksum, since
  // ReadSaveHeader refuses a record without it.
  Semi.CurrentGame.Magic = SAVEGAME_MAGIC;
  // The whole fixed-size buffer is written and added to the checksum, so the units after a short
  // name must be zero. The copy stops one unit early to keep the last one as the terminator.
  char16_t nameBuffer[SAVE_NAME_UNITS] = {};
  for (std::uint32_t i = 0; i + 1 < SAVE_NAME_UNITS && SaveGameName[i]; ++i) nameBuffer[i] = SaveGameName[i];
  const std::int32_t result = CrcBegin();
  ASSERT_TEXT(result == 0, "Result == ERROR_SUCCESS");

  char target[FILE_NAME_SIZE];
  saveFileName(SAVE_WRITE_NAME, SaveTargetNumber, target);
  // The new save is written beside the old one and moved over it only when whole, so a full
  // disk or a crash never costs the player the save being replaced.
  const bool written = writeThroughTemporary(target, FILE_NOPACK, [&](CBaseFile& file) {
    auto writeAll = [&file](const void* bytes, std::uint32_t count) {
      std::uint32_t put = 0;
      return file.Write(bytes, count, &put) && put == count;
    };
    std::memcpy(LoadedSaveName, nameBuffer, sizeof LoadedSaveName);
    CrcUpdate(0, nameBuffer, static_cast<std::int32_t>(SAVE_NAME_BYTES));
    bool ok = writeAll(nameBuffer, SAVE_NAME_BYTES);
    if (ok) {
      // The time is stored in UTC; ReadSaveHeader converts it to local time for the list.
      GetSystemTime(&LoadedSaveTime);
      CrcUpdate(0, &LoadedSaveTime, static_cast<std::int32_t>(SAVE_TIME_BYTES));
      ok = writeAll(&LoadedSaveTime, SAVE_TIME_BYTES);
    }
    if (ok) {
      CrcUpdate(0, &Semi.CurrentGame, static_cast<std::int32_t>(sizeof(TCampaignGame)));
      ok = writeAll(&Semi.CurrentGame, sizeof(TCampaignGame));
    }
    std::uint32_t checksum = 0;
    // The checksum is closed before the padding is written, so it covers the name, time and record
    // only.
    const std::int32_t ended = CrcEnd(0, &checksum);
    ASSERT_TEXT(ended == 0, "Result == ERROR_SUCCESS");
    if (ok) ok = writeAll(&checksum, sizeof checksum);
    if (!ok) return false;
    const std::unique_ptr<std::uint8_t[]> zeros(new std::uint8_t[PAD_BLOCK]());
    std::int64_t Bytes = static_cast<std::int64_t>(GAMESAVESIZE) - SAVE_HEADER_BYTES;
    ASSERTMSG(Bytes >= 0, "Save game overflow");
    // The padding goes out in blocks: 150000 bytes would be written as 65536, 65536 and 18928. It
    // brings the file to exactly GAMESAVESIZE, the size that the readers demand.
    while (ok && Bytes > 0) {
      const auto block = static_cast<std::uint32_t>(Bytes < PAD_BLOCK ? Bytes : PAD_BLOCK);
      ok = writeAll(zeros.get(), block);
      Bytes -= block;
    }
    ASSERT_TEXT(file.GetPosition() <= GAMESAVESIZE, "File.GetPosition() <= GAMESAVESIZE");
    return ok;
  });
  // GetLastError must stay the first call after a failed write, or the reason could be lost.
  LastSaveFailure = written ? SAVE_FAILURE_NONE : saveWriteFailure(GetLastError(), target);
  if (!written) {
    char line[FILE_NAME_SIZE + 128];
    std::snprintf(line, sizeof line, "save %d was not written to %s: %s", SaveTargetNumber, target,
                  saveFailureText(LastSaveFailure));
    writeLogEntry(line);
  }
  return written;
}

bool CFEGameLink::SaveFinishedGame() {
  ASSERTMSG(!GameDemo, "Game demo musn't save");
  // The upper end is included: a value equal to TotalMissions stands for the whole campaign and
  // gives the name "GAME COMPLETE".
  const bool inRange = CreateFinishedGameSave >= 0 && CreateFinishedGameSave <= Semi.TotalMissions;
  if (!inRange) {
    char message[96];
    std::snprintf(message, sizeof message, "Can't create game save for mission %d", CreateFinishedGameSave);
    assertFailedMsg(message, "CreateFinishedGameSave >= 0 && CreateFinishedGameSave <= Semi.TotalMissions", __FILE__,
                    __LINE__);
  }
  char name[SAVE_NAME_UNITS];
  if (CreateFinishedGameSave == Semi.TotalMissions)
    std::snprintf(name, sizeof name, "GAME COMPLETE");
  else
    std::snprintf(name, sizeof name, "FINISHED %d", CreateFinishedGameSave);
  // SaveGameName is cleared first so that a shorter name leaves no tail of the one before.
  std::memset(SaveGameName, 0, sizeof SaveGameName);
  for (std::size_t i = 0; name[i]; ++i) SaveGameName[i] = static_cast<char16_t>(static_cast<unsigned char>(name[i]));
  // This is what selects the file, not the 6 passed below, and the number stays set after the
  // call.
  SaveTargetNumber = 6;
  return WriteSaveGame(DISK_PORT, 0, 6);
}
