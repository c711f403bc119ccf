/*
 * Serves one open file from a disk handle, contents kept in memory, a pack entry or a mapped view.
 * Open chooses between the first three and ReadThroughView can later add the view; RawRead is
 * where bytes are fetched for Read, whatever the source. Callers see pos, while filePos is where
 * the next fetch starts: unbuffered they move together, buffered pos runs through the window and
 * filePos stays behind its end until a refill needs it elsewhere. The typed, string and line
 * readers build on Read, the writers on Write. Pack mode and the bypass switch are shared by the
 * whole process and consulted at Open, so set them before opening.
 */
#include "winfile/BaseFile.h"

#include "utility/Assert.h"
#include "winfile/PackFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

std::uint32_t CBaseFile::s_packMode = PACKMODE_OFF;
bool CBaseFile::s_bypassPack = false;

namespace {
CBaseFile::OpenObserver g_openObserver = nullptr;
}  // namespace

// Name rules of the game's data: reported, never refused, so that a bad name is seen in
// the log while the game keeps running.
void reportNameProblems(const char* name) {
  char message[512];  // the name is at most 259 characters, so every message fits
  if (std::strstr(name, "\\\\")) {
    std::snprintf(message, sizeof message, "Can't open <%s> - Double backslashes found in path", name);
    ASSERTMSG(false, message);
  }
  // A backslash anywhere wins over forward slashes, so in a mixed path the part is measured from
  // the last backslash.
  const char* part = std::strrchr(name, '\\');
  if (!part) part = std::strrchr(name, '/');
  part = part ? part + 1 : name;
  if (std::strlen(part) > FILE_NAME_PART_MAX) {
    std::snprintf(message, sizeof message, "Can't open <%s> - Filename exceeds 42 characters", name);
    ASSERTMSG(false, message);
  }
  bool badCharacter = std::strpbrk(name, "=;+,") != nullptr;
  if (badCharacter) {
    std::snprintf(message, sizeof message, "Can't open <%s> -  Characters =;+, not allowed", name);
    ASSERTMSG(false, message);
  }
  std::size_t length = std::strlen(name);
  char last = length > 0 ? name[length - 1] : '\0';
  // A name with a forbidden character gets this second report too. An empty name passes, as last
  // is then the terminator.
  if (last == '.' || last == ' ' || badCharacter) {
    std::snprintf(message, sizeof message, "Can't open file <%s>\nInvalid extension", name);
    ASSERTMSG(false, message);
  }
}

CBaseFile::CBaseFile()
    : fileName{},
      hFile(nullptr),
      isOpen(false),
      isBuffered(false),
      readMode(false),
      writeMode(false),
      firstReadPending(false),
      bypassPack(false),
      inPack(false),
      pReadBuffer(nullptr),
      readBufferSize(0),
      bufferStart(0),
      bufferFilled(0),
      bufferValid(false),
      readBufferWanted(DEFAULT_READ_BUFFER),
      filePos(0),
      pos(0),
      size(0),
      packIndex(-1) {}

// Inside a destructor the virtual call reaches only CBaseFile::Close, so a derived class with its
// own Close must run it in its own destructor.
CBaseFile::~CBaseFile() {
  if (isOpen) Close();
  FreeReadBuffer();
}

bool CBaseFile::Open(const char* pFilenameIn, std::uint32_t flags) {
  ASSERT(pFilenameIn);
  if (!pFilenameIn) return false;
  // The observer sees the caller's flags, before the bypass switch adds FILE_NOPACK, and also sees
  // opens that fail further down.
  if (g_openObserver) g_openObserver(pFilenameIn, flags);
  if (s_bypassPack) flags |= FILE_NOPACK;

  // This bound is what lets the name be copied into fileName below and keeps the report buffers
  // large enough; 259 characters still pass.
  if (std::strlen(pFilenameIn) >= FILE_NAME_SIZE) {
    char message[128];
    std::snprintf(message, sizeof message, "Can't open <%.64s...> - Path exceeds %u characters", pFilenameIn,
                  FILE_NAME_SIZE - 1);
    ASSERTMSG(false, message);
    return false;
  }
  reportNameProblems(pFilenameIn);

  // An object that is already open stays as it was; nothing before this line touches its members.
  if (isOpen) return false;

  bypassPack = (flags & FILE_NOPACK) != 0;
  readMode = (flags & FILE_READ) != 0;
  writeMode = (flags & FILE_WRITE) != 0;
  // Exactly one of reading and writing must be asked for; both or neither is refused.
  if (readMode == writeMode) {
    readMode = writeMode = false;
    return false;
  }
  DWORD access = readMode ? GENERIC_READ : GENERIC_WRITE;
  DWORD share = readMode ? FILE_SHARE_READ : 0;
  // Append keeps an existing file or creates one; a plain write empties whatever is there.
  DWORD disposition = readMode ? OPEN_EXISTING : ((flags & FILE_APPEND) ? OPEN_ALWAYS : CREATE_ALWAYS);
  DWORD attributes = readMode ? 0 : FILE_ATTRIBUTE_NORMAL;

  // Undoes what a half-finished open has set up, so that the object can be opened again. Handles
  // are not its concern: each caller closes or clears hFile first.
  auto fail = [this]() {
    FreeReadBuffer();
    kept.reset();
    readMode = writeMode = false;
    return false;
  };

  std::memcpy(fileName, pFilenameIn, std::strlen(pFilenameIn) + 1);

  // In this mode a name the pack lacks fails outright; there is no fall back to the disk.
  // FILE_NOPACK is the way past it.
  if (s_packMode == PACKMODE_READ && readMode && !bypassPack) {
    inPack = true;
    hFile = nullptr;
    kept.reset();
    packIndex = PackFile::FindFile(pFilenameIn);
    if (packIndex < 0) return fail();
    size = PackFile::EntrySize(packIndex);
  } else {
    inPack = false;
    packIndex = -1;
    // Contents remembered for this name go stale once it is written, so they are dropped before
    // the file is touched.
    if (writeMode) FileMemory::Forget(pFilenameIn);
    kept = readMode ? FileMemory::Find(pFilenameIn) : nullptr;
  }
  if (kept) {
    hFile = nullptr;
    size = static_cast<std::uint32_t>(kept->bytes.size());
  } else if (!inPack) {
    hFile = CreateFileA(pFilenameIn, access, share, nullptr, disposition, attributes, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
      // Only a writer gets missing folders created, followed by a second and last try. The error
      // code is read straight after CreateFileA, before another call can replace it.
      bool retry = GetLastError() == ERROR_PATH_NOT_FOUND && writeMode && createPathForFile(pFilenameIn);
      if (retry) hFile = CreateFileA(pFilenameIn, access, share, nullptr, disposition, attributes, nullptr);
      if (hFile == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_BAD_FILE_TYPE && !(flags & FILE_ANY_KIND_EXPECTED)) {
          // Refused like a missing file, but said: a pipe or device in a file's place is a mistake.
          char message[FILE_NAME_SIZE + 64];
          std::snprintf(message, sizeof message, "Can't open <%s> - not a regular file", pFilenameIn);
          ASSERTMSG(false, message);
          // Reporting may have changed the last error, so it is set again for the caller to
          // inspect.
          SetLastError(ERROR_BAD_FILE_TYPE);
        }
        hFile = nullptr;
        return fail();
      }
    }
    size = GetFileSize(hFile, nullptr);
    // Once the contents are kept, the handle is closed and reads come from memory. If Keep returns
    // null, the handle stays and the file is read from disk.
    if (readMode && FileMemory::Active()) {
      kept = FileMemory::Keep(pFilenameIn, hFile, size);
      if (kept) {
        CloseHandle(hFile);
        hFile = nullptr;
      }
    }
  }
  // The buffer is made once the file is found: a search tries many names that are not there.
  if ((flags & FILE_BUFFERED) && readMode && !AllocateReadBuffer(readBufferSizeFor(size))) {
    if (hFile) CloseHandle(hFile);
    hFile = nullptr;
    return fail();
  }

  isOpen = true;
  firstReadPending = true;
  filePos = pos = 0;
  bufferValid = false;
  // OPEN_ALWAYS leaves the disk pointer at the start, so appending has to move it to the end
  // itself.
  if (writeMode && (flags & FILE_APPEND)) Seek(2, 0);
  return true;
}

void CBaseFile::Close() {
  if (!isOpen) return;
  // The view goes before the handle it was made from.
  platform::unmapFileView(&view);
  if (hFile && !inPack) CloseHandle(hFile);
  kept.reset();
  isOpen = false;
  hFile = nullptr;
  readMode = writeMode = false;
  FreeReadBuffer();
}

// Works in 64 bits so that neither a negative offset nor a large sum wraps. The end itself is a
// valid target, beyond it is not. In a 100-byte file, origin 2 with offset 10 gives 90.
bool CBaseFile::Seek(std::uint32_t origin, std::int32_t offset) {
  std::int64_t target;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<std::int64_t>(pos) + offset; break;
    case 2: target = static_cast<std::int64_t>(size) - offset; break;
    default: return false;
  }
  if (target < 0 || target > static_cast<std::int64_t>(size)) return false;
  auto t = static_cast<std::uint32_t>(target);

  if (isBuffered) {
    pos = t;
    // The disk pointer is left alone here; the next refill moves it. With a window of 4096 bytes
    // from 4096, a seek to 5000 keeps the window, while 8192 lies just past it and drops it.
    if (!(bufferValid && t >= bufferStart && t - bufferStart < bufferFilled)) bufferValid = false;
    return true;
  }
  if (!inPack && !kept && !view.bytes && !MoveDiskPointer(t)) return false;
  filePos = pos = t;
  return true;
}

// Passing high makes Windows take target as the low half of a 64-bit distance, so positions from 2
// GB up are not read as negative. INVALID_SET_FILE_POINTER can also be a real position, hence the
// look at the last error.
bool CBaseFile::MoveDiskPointer(std::uint32_t target) {
  LONG high = 0;
  DWORD moved = SetFilePointer(hFile, static_cast<LONG>(target), &high, FILE_BEGIN);
  return !(moved == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS);
}

bool CBaseFile::Read(void* buffer, std::uint32_t count, std::uint32_t* read) {
  std::uint32_t delivered = 0;
  // A read that delivers nothing (at the end, of zero bytes, of an empty file) is still
  // the file's first read, so a pack being built must get the file all the same.
  if (isOpen) OfferToPackBuild();
  if (isOpen && pos < size) {
    // Clipping to the file's end makes a read across it deliver the remainder; *read tells how
    // much came.
    count = std::min(count, size - pos);
    if (!isBuffered) {
      RawRead(buffer, count, &delivered);
      pos = filePos;
    } else {
      auto* out = static_cast<std::uint8_t*>(buffer);
      // Copies window by window. In a 200000-byte file with a 131072-byte buffer, reading 100
      // bytes at 131000 takes 72 from the first window, refills at 131072 and takes the other 28.
      while (delivered < count) {
        bool inWindow = bufferValid && pos >= bufferStart && pos - bufferStart < bufferFilled;
        // A refill that fails or delivers nothing ends the read with what was copied so far.
        if (!inWindow && (!FillReadBuffer() || bufferFilled == 0)) break;
        std::uint32_t offset = pos - bufferStart;
        std::uint32_t chunk = std::min(count - delivered, bufferFilled - offset);
        std::memcpy(out + delivered, pReadBuffer + offset, chunk);
        delivered += chunk;
        pos += chunk;
      }
    }
  }
  if (read) *read = delivered;
  return delivered != 0;
}

// Loads the window that starts at pos. The old window is invalidated first, so a failure leaves no
// stale bytes to be served.
bool CBaseFile::FillReadBuffer() {
  bufferValid = false;
  bufferFilled = 0;
  // In sequential reading pos has reached filePos when the window runs out, and no move is needed.
  // After a seek they differ; only the plain handle has a pointer to move, the other sources go by
  // filePos alone.
  if (pos != filePos) {
    if (!inPack && !kept && !view.bytes && !MoveDiskPointer(pos)) return false;
    filePos = pos;
  }
  std::uint32_t got = 0;
  if (!RawRead(pReadBuffer, readBufferSize, &got)) return false;
  bufferStart = pos;
  bufferFilled = got;
  bufferValid = true;
  return true;
}

void CBaseFile::OfferToPackBuild() {
  if (firstReadPending && !bypassPack && s_packMode == PACKMODE_BUILD) PackFile::OfferFile(fileName);
  // Cleared in every mode, so a file is offered at most once per open, even though both Read and
  // RawRead call this.
  firstReadPending = false;
}

// Fetches at filePos and advances it by what came. Fewer bytes than asked, even none, still count
// as success. For a plain handle the disk pointer must already stand at filePos.
bool CBaseFile::RawRead(void* buffer, std::uint32_t count, std::uint32_t* got) {
  *got = 0;
  OfferToPackBuild();

  if (kept) {
    const std::size_t held = kept->bytes.size();
    const std::size_t from = std::min<std::size_t>(filePos, held);
    *got = static_cast<std::uint32_t>(std::min<std::size_t>(count, held - from));
    if (*got != 0) std::memcpy(buffer, kept->bytes.data() + from, *got);
  } else if (inPack) {
    if (!PackFile::ReadEntry(packIndex, filePos, buffer, count, got)) return false;
  } else if (view.bytes) {
    if (!ReadFromView(buffer, count, got)) return false;
  } else {
    DWORD n = 0;
    if (!ReadFile(hFile, buffer, count, &n, nullptr)) return false;
    *got = n;
  }
  filePos += *got;
  return true;
}

bool CBaseFile::ReadThroughView() {
  // Only a file read through its own disk handle qualifies; pack entries and kept contents have
  // none.
  if (!isOpen || !readMode || !hFile || inPack || kept || view.bytes) return false;
  return platform::mapFileView(hFile, size, &view);
}

bool CBaseFile::ReadFromView(void* buffer, std::uint32_t count, std::uint32_t* got) {
  // With a view of 1000 bytes and filePos at 990, a request for 64 is cut to 10.
  const std::size_t left = filePos < view.size ? view.size - filePos : 0;
  const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, left));
  if (platform::copyFromFileView(view, filePos, buffer, n)) {
    *got = n;
    return true;
  }
  // The file was cut short under the view: from here on the handle answers, as it would have
  // all along (a short read where the data now end).
  platform::unmapFileView(&view);
  DWORD read = 0;
  // The handle's pointer did not follow the reads made through the view, so it is set to filePos
  // first. RawRead then advances filePos as usual.
  if (!MoveDiskPointer(filePos) || !ReadFile(hFile, buffer, count, &read, nullptr)) return false;
  *got = read;
  return true;
}

bool CBaseFile::Write(const void* buffer, std::uint32_t count, std::uint32_t* written) {
  if (written) *written = 0;
  if (!isOpen || !writeMode || !hFile) return false;
  DWORD n = 0;
  BOOL ok = WriteFile(hFile, buffer, count, &n, nullptr);
  // A partial write still moves the position and may enlarge size by the bytes that got out,
  // though the result is false.
  filePos += n;
  pos = filePos;
  size = std::max(size, filePos);
  if (written) *written = n;
  return ok && n == count;
}

// Assembles the value low byte first, whatever the machine's own order: bytes 78 56 34 12 give
// 0x12345678. A short read returns false and leaves *value alone, but the bytes it got are
// consumed.
bool CBaseFile::ReadU32(std::uint32_t* value) {
  std::uint8_t b[4];
  std::uint32_t got = 0;
  if (!Read(b, 4, &got) || got != 4) return false;
  *value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  return true;
}

bool CBaseFile::ReadU16(std::uint16_t* value) {
  std::uint8_t b[2];
  std::uint32_t got = 0;
  if (!Read(b, 2, &got) || got != 2) return false;
  *value = static_cast<std::uint16_t>(b[0] | b[1] << 8);
  return true;
}

// Stores the low byte first, the order ReadU32 expects.
bool CBaseFile::WriteU32(std::uint32_t value) {
  std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                       static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  std::uint32_t written = 0;
  return Write(b, 4, &written) && written == 4;
}

bool CBaseFile::WriteU16(std::uint16_t value) {
  std::uint8_t b[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  std::uint32_t written = 0;
  return Write(b, 2, &written) && written == 2;
}

bool CBaseFile::ReadString(char* buffer, std::uint32_t max, std::uint32_t* length) {
  std::uint32_t stored = 0;
  // An empty string counts as failure, as does one longer than max. The four length bytes are
  // already consumed by then, so the position stands at the text.
  if (!ReadU32(&stored) || stored == 0 || stored > max) return false;
  std::uint32_t got = 0;
  if (!Read(buffer, stored, &got) || got != stored) return false;
  if (length) *length = stored;
  return true;
}

// Writes the stretches between line ends and puts CR LF in place of each '\n'. "a\nb" with newline
// set becomes a, CR LF, b, CR LF: 6 bytes.
std::uint32_t CBaseFile::WriteText(const char* text, bool newline) {
  std::uint32_t total = 0;
  auto put = [&](const char* bytes, std::uint32_t count) {
    std::uint32_t written = 0;
    bool ok = Write(bytes, count, &written);
    total += written;
    return ok;
  };
  const char* piece = text;
  for (;;) {
    const char* end = std::strchr(piece, '\n');
    std::uint32_t length = static_cast<std::uint32_t>(end ? end - piece : std::strlen(piece));
    // Blank lines have nothing to write before their line end, so the empty piece counts as
    // written.
    bool ok = length == 0 || put(piece, length);
    if (!end) break;
    if (!ok) return total;  // a failed piece before a line end stops the text
    put("\r\n", 2);
    piece = end + 1;
  }
  if (newline) put("\r\n", 2);
  return total;
}

char* CBaseFile::ReadLine(char* buffer, std::int32_t max, std::uint32_t* count) {
  // The smallest useful buffer holds one character and the terminator.
  if (max < 2) return nullptr;
  // The first line read switches the file to buffered reading, which lasts until Close. pos and
  // filePos are equal at that moment, so nothing is skipped.
  if (!isBuffered && !AllocateReadBuffer(readBufferSizeFor(size))) return nullptr;
  // Bytes already in the buffer window are scanned and copied a stretch at a
  // time; a refill or the end of the file goes through Read one byte, as it
  // always has, so positions, refills and stops are those of a byte-wise read.
  const auto room = static_cast<std::uint32_t>(max - 1);
  std::uint32_t stored = 0;
  while (stored < room) {
    const bool inWindow = isOpen && pos < size && bufferValid && pos >= bufferStart && pos - bufferStart < bufferFilled;
    if (!inWindow) {
      char c = 0;
      if (!Read(&c, 1) || c == '\0') break;
      buffer[stored++] = c;
      if (c == '\n') break;
      continue;
    }
    const std::uint8_t* from = pReadBuffer + (pos - bufferStart);
    // The stretch ends at the window, the file or the caller's buffer, whichever comes first. With
    // max 5, "abcdef\n" comes back as "abcd" and then "ef\n".
    const std::uint32_t available = std::min({bufferFilled - (pos - bufferStart), size - pos, room - stored});
    std::uint32_t take = available;
    bool lineEnded = false;
    if (const void* newline = std::memchr(from, '\n', available)) {
      take = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(newline) - from) + 1;
      lineEnded = true;
    }
    // A zero byte ends the line too: consumed, not stored.
    if (const void* zero = std::memchr(from, '\0', take)) {
      const auto kept = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(zero) - from);
      std::memcpy(buffer + stored, from, kept);
      stored += kept;
      // The extra one steps over the zero byte, so the next call starts behind it.
      pos += kept + 1;
      break;
    }
    std::memcpy(buffer + stored, from, take);
    stored += take;
    pos += take;
    if (lineEnded) break;
  }
  buffer[stored] = '\0';
  if (count) *count = stored;
  // Nothing stored gives null, which a line starting with a zero byte does as well as the end of
  // the file.
  return stored > 0 ? buffer : nullptr;
}

bool CBaseFile::GetFileTime(FILETIME* lastWrite) {
  ASSERT(isOpen);
  // The handle is closed once contents are kept, so the time saved with them answers instead.
  if (isOpen && kept) {
    *lastWrite = kept->lastWrite;
    return true;
  }
  if (!isOpen || inPack || !hFile) return false;
  return ::GetFileTime(hFile, nullptr, nullptr, lastWrite) != FALSE;
}

bool CBaseFile::SetFileTime(const FILETIME* lastWrite) {
  ASSERT(isOpen);
  if (!isOpen || inPack || !hFile || !::SetFileTime(hFile, nullptr, nullptr, lastWrite)) {
    ASSERTMSG(0, "SetFileTime error, please debug & check error code");
    return false;
  }
  return true;
}

// Does a real open, closed again when probe goes out of scope. The answer therefore follows the
// pack mode, and name reports and the observer apply as for any Open.
bool CBaseFile::FileExists(const char* name, std::uint32_t flags) {
  CBaseFile probe;
  return probe.Open(name, flags | FILE_READ);
}

bool CBaseFile::RemoveFile(const char* name) {
  if (!name) return false;
  FileMemory::Forget(name);
  return DeleteFileA(name) != FALSE;
}

// Affects later opens only; a file already open keeps the source it was given.
void CBaseFile::SetBypassPackFile(bool on) { s_bypassPack = on; }

void CBaseFile::SetOpenObserver(OpenObserver observer) { g_openObserver = observer; }

std::uint32_t CBaseFile::readBufferSizeFor(std::uint32_t fileSize) const {
  // No larger than the file: most files the game reads are a few kilobytes.
  return std::clamp<std::uint32_t>(fileSize, 1, readBufferWanted);
}

bool CBaseFile::AllocateReadBuffer(std::uint32_t bytes) {
  // An existing buffer is not replaced; it has to be freed first.
  if (pReadBuffer) return false;
  pReadBuffer = new (std::nothrow) std::uint8_t[bytes];
  ASSERTMSG(pReadBuffer != NULL, "OUT OF MEMORY!!!!");
  if (!pReadBuffer) return false;
  readBufferSize = bytes;
  bufferValid = false;
  bufferFilled = 0;
  isBuffered = true;
  return true;
}

// Also called when there is no buffer, as on failed opens; deleting null does nothing.
void CBaseFile::FreeReadBuffer() {
  delete[] pReadBuffer;
  pReadBuffer = nullptr;
  readBufferSize = 0;
  bufferValid = false;
  bufferFilled = 0;
  isBuffered = false;
}
