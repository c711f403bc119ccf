/*
 * Carries the Win32 file, time, lock and message calls over to Linux system calls. A game path
 * goes through hostPath to a descriptor, and the descriptor is wrapped in a heap record whose
 * address is the handle. The file calls look that handle up in a shared, locked set before they
 * touch the record, and CloseHandle takes it out again. Failures are translated from errno to a
 * Win32 code kept per thread, which GetLastError reads back. File times pass through helpers that
 * convert between Unix seconds and 100 ns ticks since 1601.
 */
#include "platform/win32/Win32Kernel.h"
#include "platform/crt/PrintableText.h"

#include "platform/win32/FileView.h"
#include "platform/win32/PathMap.h"
#include "platform/win32/RegularFile.h"
#include "platform/win32/WaitableObject.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <unordered_set>

namespace {

// One copy per thread, so a failure on one thread cannot overwrite the code another thread is
// about to read.
thread_local DWORD t_lastError = ERROR_SUCCESS;
// Shared by the whole process, unlike the last error. Null means that message boxes go to stderr
// alone.
platform::MessageSink g_messageSink = nullptr;

// A file handle is a heap record holding the descriptor, so that handle values
// never collide with INVALID_HANDLE_VALUE or the thread pseudo-handle.
struct FileObject {
  // Owned by the record: CloseHandle closes it just before the record is deleted.
  int fd;
};

// Open file records, so that a closed, foreign or made-up handle is refused, never dereferenced.
// Never destroyed: files may be closed from static destructors and exit handlers.
std::mutex g_filesLock;
// Callers hold g_filesLock while they use the returned set.
std::unordered_set<FileObject*>& openFiles() {
  static auto* files = new std::unordered_set<FileObject*>;
  return *files;
}

// Looks the handle up by address, so a bad value is compared but never followed. The lock is
// released on return, so a caller must not close a handle while another thread is still using it.
FileObject* asFile(HANDLE h) {
  auto* f = static_cast<FileObject*>(h);
  std::lock_guard<std::mutex> guard(g_filesLock);
  return openFiles().count(f) ? f : nullptr;
}

// Takes over the descriptor. The record must be in the set before its address leaves here, or the
// first ReadFile on it would be refused.
HANDLE addFile(int fd) {
  auto* f = new FileObject{fd};
  std::lock_guard<std::mutex> guard(g_filesLock);
  openFiles().insert(f);
  return f;
}

// Takes the record out of the set without freeing it. When two threads close the same handle,
// erase succeeds for one of them, and that one alone goes on to close and delete.
bool removeFile(FileObject* f) {
  std::lock_guard<std::mutex> guard(g_filesLock);
  return openFiles().erase(f) != 0;
}

// Gives the general translation. Callers that need a finer answer for a code, such as ENOENT or
// EEXIST, test for it before they come here.
DWORD errorFromErrno(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;  // no room on the disk, or none left to this user
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    // Anything not listed ends up as a refusal, for example EXDEV from a rename between two file
    // systems or EROFS from a read-only one.
    default: return ERROR_ACCESS_DENIED;
  }
}

// Sets the code and yields FALSE, so a BOOL function can fail in one return statement. Functions
// that return a HANDLE or DWORD set t_lastError themselves, because their failure value is a
// different one.
BOOL fail(DWORD error) {
  t_lastError = error;
  return FALSE;
}

// ENOENT on the file itself is FILE_NOT_FOUND; on a missing folder above it, PATH_NOT_FOUND.
DWORD missingError(const std::string& host) {
  // For "data/levels/a.ini" the folder tested is "data/levels". With no slash the folder is the
  // current one, and with the slash at index 0 it is the root, so neither needs a test.
  std::size_t slash = host.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return ERROR_FILE_NOT_FOUND;
  struct stat st;
  std::string dir = host.substr(0, slash);
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  return ERROR_FILE_NOT_FOUND;
}

// The errno value comes in as a parameter because the stat in missingError may overwrite errno.
DWORD lastErrorFor(int e, const std::string& host) {
  return e == ENOENT ? missingError(host) : errorFromErrno(e);
}

// FILETIME ticks (100 ns since 1601) <-> Unix timespec.
constexpr std::uint64_t kTicksPerSecond = 10000000ull;
// From 1 January 1601 to 1 January 1970 there are 134774 days of 86400 seconds.
constexpr std::uint64_t kEpochDifferenceSeconds = 11644473600ull;

// Unix time 0 becomes 116444736000000000 ticks. A fraction below 100 ns is cut off, so 199 ns
// counts as one tick.
FILETIME toFileTime(const timespec& ts) {
  // A time before 1970 has a negative tv_sec. Its unsigned form wraps back when the difference is
  // added: -1 gives 11644473599 seconds, which is right for any date from 1601 on.
  std::uint64_t ticks = (static_cast<std::uint64_t>(ts.tv_sec) + kEpochDifferenceSeconds) * kTicksPerSecond +
                        static_cast<std::uint64_t>(ts.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

timespec toTimespec(const FILETIME& ft) {
  std::uint64_t ticks = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  timespec ts;
  // The subtraction is signed, so ticks from before 1970 give negative seconds, as futimens
  // expects.
  ts.tv_sec = static_cast<time_t>(ticks / kTicksPerSecond) - static_cast<time_t>(kEpochDifferenceSeconds);
  // The remainder is at most 9999999 ticks, so tv_nsec stays below one second at 999999900.
  ts.tv_nsec = static_cast<long>((ticks % kTicksPerSecond) * 100);
  return ts;
}

}  // namespace

// Turns access and disposition into open flags, lets openRegularFile do the opening and files the
// descriptor under a new handle. The share mode, security, attribute and template arguments have
// no effect.
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD, SECURITY_ATTRIBUTES*, DWORD creationDisposition,
                   DWORD, HANDLE) {
  if (!fileName || !*fileName) {
    t_lastError = ERROR_PATH_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  std::string host = platform::hostPath(fileName);
  int flags = O_CLOEXEC;
  bool wantRead = (desiredAccess & GENERIC_READ) != 0;
  bool wantWrite = (desiredAccess & GENERIC_WRITE) != 0;
  // With neither access bit set, the file is opened for reading.
  if (wantRead && wantWrite) flags |= O_RDWR;
  else if (wantWrite) flags |= O_WRONLY;
  else flags |= O_RDONLY;

  // This must be asked before the open: with O_CREAT the file exists afterwards in either case,
  // and ALREADY_EXISTS could no longer be told from a fresh file.
  bool existed = (::access(host.c_str(), F_OK) == 0);
  switch (creationDisposition) {
    // O_EXCL makes the kernel refuse an existing file in the same step that creates a new one, so
    // no other process can slip in between.
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default:
      t_lastError = ERROR_INVALID_PARAMETER;
      return INVALID_HANDLE_VALUE;
  }
  // Only a regular file is kept: a named pipe or a device in a file's place is refused at once.
  int fd = platform::openRegularFile(host, flags);
  if (fd < 0) {
    // EEXIST is singled out because CREATE_NEW must report FILE_EXISTS, while errorFromErrno gives
    // ALREADY_EXISTS for it. ENXIO is how openRegularFile reports a pipe or device.
    t_lastError = errno == EEXIST   ? ERROR_FILE_EXISTS
                  : errno == ENXIO  ? ERROR_BAD_FILE_TYPE
                  : errno == EISDIR ? ERROR_ACCESS_DENIED
                                    : lastErrorFor(errno, host);
    return INVALID_HANDLE_VALUE;
  }
  // As on Windows: CREATE_ALWAYS and OPEN_ALWAYS over an existing file succeed with ALREADY_EXISTS.
  bool reportExisting = existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
  // The code is written on success too, because a caller may read it with a valid handle in hand
  // to learn whether the file was there before.
  t_lastError = reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
  return addFile(fd);
}

// Repeats read until the request is filled or the file ends, since one read may return less. With
// 30 bytes left and 100 asked for, the first pass gets 30, the second gets 0, and the call
// succeeds with a count of 30.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, OVERLAPPED*) {
  // Cleared first, so that a refused handle also leaves a defined count.
  if (bytesRead) *bytesRead = 0;
  FileObject* f = asFile(file);
  if (!f) return fail(ERROR_INVALID_HANDLE);
  DWORD total = 0;
  auto* out = static_cast<char*>(buffer);
  while (total < bytesToRead) {
    ssize_t n = ::read(f->fd, out + total, bytesToRead - total);
    if (n < 0) {
      // A signal arrived before any byte was moved; the same read is simply repeated.
      if (errno == EINTR) continue;
      if (bytesRead) *bytesRead = total;
      return fail(errorFromErrno(errno));
    }
    if (n == 0) break;  // end of file: success with fewer bytes, as on Windows
    total += static_cast<DWORD>(n);
  }
  if (bytesRead) *bytesRead = total;
  return TRUE;
}

// Mirrors ReadFile: a short write continues from where it stopped, and on an error the count tells
// how many bytes were already accepted.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, OVERLAPPED*) {
  if (bytesWritten) *bytesWritten = 0;
  FileObject* f = asFile(file);
  if (!f) return fail(ERROR_INVALID_HANDLE);
  DWORD total = 0;
  const auto* in = static_cast<const char*>(buffer);
  while (total < bytesToWrite) {
    ssize_t n = ::write(f->fd, in + total, bytesToWrite - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (bytesWritten) *bytesWritten = total;
      return fail(errorFromErrno(errno));
    }
    total += static_cast<DWORD>(n);
  }
  if (bytesWritten) *bytesWritten = total;
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
  FileObject* f = asFile(file);
  if (!f) {
    t_lastError = ERROR_INVALID_HANDLE;
    return INVALID_SET_FILE_POINTER;
  }
  // With a high part, the two halves form one signed 64-bit distance: high 1 and low 0 move by
  // 4294967296, high -1 and low -10 move by -10. The low half goes through uint32_t so that its
  // sign does not spill into the high half. Without a high part, distance alone is signed.
  off_t offset = distanceHigh ? static_cast<off_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32) |
                                                   static_cast<std::uint32_t>(distance))
                              : static_cast<off_t>(distance);
  int whence = moveMethod == FILE_CURRENT ? SEEK_CUR : moveMethod == FILE_END ? SEEK_END : SEEK_SET;
  // An unknown method has become SEEK_SET in the line above, so it must be refused before lseek
  // runs.
  if (moveMethod > FILE_END) {
    t_lastError = ERROR_INVALID_PARAMETER;
    return INVALID_SET_FILE_POINTER;
  }
  off_t result = ::lseek(f->fd, offset, whence);
  if (result < 0) {
    // whence is valid by now, so EINVAL means that the target lies before the start of the file.
    t_lastError = (errno == EINVAL) ? ERROR_NEGATIVE_SEEK : errorFromErrno(errno);
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(result) >> 32);
  // The low half of a valid position can equal INVALID_SET_FILE_POINTER, for instance at
  // 4294967295. A caller tells the two apart by the last error, so success has to clear it.
  t_lastError = ERROR_SUCCESS;
  return static_cast<DWORD>(result);
}

namespace platform {

// Maps the first size bytes for reading; the handle must have been opened with read access. The
// size is not compared with the file, and touching a page wholly past its end raises SIGBUS, so
// the caller passes no more than the file holds. The view stays valid after the handle is closed.
// A failure leaves the view empty and does not set the last error.
bool mapFileView(HANDLE file, std::size_t size, FileView* view) {
  *view = FileView{};
  FileObject* f = asFile(file);
  if (!f || size == 0) return false;
  void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, f->fd, 0);
  if (bytes == MAP_FAILED) return false;
  view->bytes = static_cast<const std::uint8_t*>(bytes);
  view->size = size;
  return true;
}

void unmapFileView(FileView* view) {
  // A null pointer marks an empty view. The reset that follows makes a second call on the same
  // view do nothing.
  if (view->bytes) ::munmap(const_cast<std::uint8_t*>(view->bytes), view->size);
  *view = FileView{};
}

}  // namespace platform

// Splits the size into halves: 5368709120 bytes give high 1 and low 1073741824. As in
// SetFilePointer, the last error is cleared because a low half may look like INVALID_FILE_SIZE.
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh) {
  FileObject* f = asFile(file);
  struct stat st;
  if (!f || ::fstat(f->fd, &st) != 0) {
    t_lastError = ERROR_INVALID_HANDLE;
    return INVALID_FILE_SIZE;
  }
  if (fileSizeHigh) *fileSizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(st.st_size) >> 32);
  t_lastError = ERROR_SUCCESS;
  return static_cast<DWORD>(st.st_size);
}

BOOL FlushFileBuffers(HANDLE file) {
  FileObject* f = asFile(file);
  if (!f) return fail(ERROR_INVALID_HANDLE);
  // fsync answers EINVAL for a descriptor that cannot be synchronised; that counts as nothing to
  // flush.
  if (::fsync(f->fd) != 0 && errno != EINVAL) return fail(errorFromErrno(errno));
  return TRUE;
}

// Makes the current position the new length. A position past the old end lengthens the file with
// zero bytes, and the position itself does not move.
BOOL SetEndOfFile(HANDLE file) {
  FileObject* f = asFile(file);
  if (!f) return fail(ERROR_INVALID_HANDLE);
  off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(f->fd, pos) != 0) return fail(errorFromErrno(errno));
  return TRUE;
}

// Waitable handles are odd numbers and file records are aligned addresses, so trying the waitables
// first cannot catch a file by mistake.
BOOL CloseHandle(HANDLE object) {
  if (platform::win32::closeWaitable(object)) return TRUE;  // events and threads
  auto* f = static_cast<FileObject*>(object);
  // The record leaves the set before the descriptor is closed, so no later lookup can find a
  // handle whose descriptor number may already belong to another file.
  if (!removeFile(f)) return fail(ERROR_INVALID_HANDLE);  // also a second close
  int rc = ::close(f->fd);
  // The record is freed even when close reports an error, since the handle has already left the
  // set.
  delete f;
  if (rc != 0) return fail(errorFromErrno(errno));
  return TRUE;
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  FileObject* f = asFile(file);
  struct stat st;
  if (!f || ::fstat(f->fd, &st) != 0) return fail(ERROR_INVALID_HANDLE);
  // Linux keeps no creation time we can rely on; the status-change time stands in.
  if (creation) *creation = toFileTime(st.st_ctim);
  if (lastAccess) *lastAccess = toFileTime(st.st_atim);
  if (lastWrite) *lastWrite = toFileTime(st.st_mtim);
  return TRUE;
}

// The creation time is accepted but not stored. A null pointer for either of the other two leaves
// that time as it is.
BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  FileObject* f = asFile(file);
  if (!f) return fail(ERROR_INVALID_HANDLE);
  timespec times[2];
  // UTIME_OMIT tells futimens to skip the entry, and tv_sec is then ignored.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  times[0].tv_sec = times[1].tv_sec = 0;
  if (lastAccess) times[0] = toTimespec(*lastAccess);
  if (lastWrite) times[1] = toTimespec(*lastWrite);
  if (::futimens(f->fd, times) != 0) return fail(errorFromErrno(errno));
  return TRUE;
}

// The halves are joined first, since the high parts decide and the low parts matter only when
// those are equal.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  std::uint64_t ta = (static_cast<std::uint64_t>(a->dwHighDateTime) << 32) | a->dwLowDateTime;
  std::uint64_t tb = (static_cast<std::uint64_t>(b->dwHighDateTime) << 32) | b->dwLowDateTime;
  return ta < tb ? -1 : ta > tb ? 1 : 0;
}

BOOL DeleteFileA(LPCSTR fileName) {
  if (!fileName) return fail(ERROR_INVALID_PARAMETER);
  std::string host = platform::hostPath(fileName);
  struct stat st;
  // lstat looks at a link itself, so a link to a folder passes this test and unlink removes the
  // link, not the folder.
  if (::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
  if (::unlink(host.c_str()) != 0) return fail(lastErrorFor(errno, host));
  return TRUE;
}

BOOL MoveFileA(LPCSTR existingName, LPCSTR newName) {
  if (!existingName || !newName) return fail(ERROR_INVALID_PARAMETER);
  std::string from = platform::hostPath(existingName);
  std::string to = platform::hostPath(newName);
  if (::access(from.c_str(), F_OK) != 0) return fail(lastErrorFor(errno, from));
  // rename would silently replace an existing target, so it has to be ruled out beforehand.
  if (::access(to.c_str(), F_OK) == 0) return fail(ERROR_ALREADY_EXISTS);
  // The source was found above, so ENOENT here is judged by the target path, and a missing target
  // folder gives PATH_NOT_FOUND.
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(lastErrorFor(errno, to));
  return TRUE;
}

BOOL MoveFile(LPCSTR existingName, LPCSTR newName) { return MoveFileA(existingName, newName); }

// Without the replace flag this is a plain MoveFileA. With it, the test for an existing target is
// left out and rename swaps the new file in as one step. Other flags are not looked at.
BOOL MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags) {
  if (!(flags & MOVEFILE_REPLACE_EXISTING)) return MoveFileA(existingName, newName);
  if (!existingName || !newName) return fail(ERROR_INVALID_PARAMETER);
  std::string from = platform::hostPath(existingName);
  std::string to = platform::hostPath(newName);
  if (::access(from.c_str(), F_OK) != 0) return fail(lastErrorFor(errno, from));
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(errno == EISDIR ? ERROR_ACCESS_DENIED : lastErrorFor(errno, to));
  return TRUE;
}

// Goes through the handle calls above, so both ends get the same path mapping and the same refusal
// of pipes and devices. A file of 150000 bytes is copied in blocks of 65536, 65536 and 18928, and
// a read of 0 bytes then ends the loop.
BOOL CopyFileA(LPCSTR existingName, LPCSTR newName, BOOL failIfExists) {
  HANDLE in = CreateFileA(existingName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return FALSE;
  HANDLE out = CreateFileA(newName, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    // Saved because CloseHandle may replace the code before the caller sees it.
    DWORD e = GetLastError();
    CloseHandle(in);
    return fail(e);
  }
  char buffer[64 * 1024];
  BOOL ok = TRUE;
  for (;;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr)) { ok = FALSE; break; }
    if (got == 0) break;
    if (!WriteFile(out, buffer, got, &put, nullptr) || put != got) { ok = FALSE; break; }
  }
  // Read before the two closes for the same reason.
  DWORD e = GetLastError();
  CloseHandle(in);
  CloseHandle(out);
  if (!ok) return fail(e);
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR fileName) {
  if (!fileName) {
    t_lastError = ERROR_INVALID_PARAMETER;
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string host = platform::hostPath(fileName);
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) {
    t_lastError = lastErrorFor(errno, host);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
  // access asks for the rights of this process, so READONLY means that this user may not write,
  // whatever the mode bits grant to others.
  if (::access(host.c_str(), W_OK) != 0) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

BOOL GetFileAttributesExA(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
  if (!fileName || level != GetFileExInfoStandard || !information) return fail(ERROR_INVALID_PARAMETER);
  std::string host = platform::hostPath(fileName);
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return fail(lastErrorFor(errno, host));
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
  data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  data->ftCreationTime = toFileTime(st.st_ctim);
  data->ftLastAccessTime = toFileTime(st.st_atim);
  data->ftLastWriteTime = toFileTime(st.st_mtim);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR pathName, SECURITY_ATTRIBUTES*) {
  if (!pathName) return fail(ERROR_INVALID_PARAMETER);
  std::string host = platform::hostPath(pathName);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  if (::mkdir(host.c_str(), 0755) != 0) {
    // ENOENT from mkdir means that a folder above the new one is missing, since one level is
    // created per call.
    return fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : errno == ENOENT ? ERROR_PATH_NOT_FOUND : errorFromErrno(errno));
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR pathName) {
  if (!pathName) return fail(ERROR_INVALID_PARAMETER);
  std::string host = platform::hostPath(pathName);
  if (::rmdir(host.c_str()) != 0) return fail(lastErrorFor(errno, host));
  return TRUE;
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

void GetSystemTime(SYSTEMTIME* out) {
  timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm utc;
  ::gmtime_r(&ts.tv_sec, &utc);
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions. tm_wday already starts
  // with Sunday as 0, as wDayOfWeek does.
  out->wYear = static_cast<WORD>(utc.tm_year + 1900);
  out->wMonth = static_cast<WORD>(utc.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(utc.tm_wday);
  out->wDay = static_cast<WORD>(utc.tm_mday);
  out->wHour = static_cast<WORD>(utc.tm_hour);
  out->wMinute = static_cast<WORD>(utc.tm_min);
  out->wSecond = static_cast<WORD>(utc.tm_sec);
  out->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

namespace {

// A century year must divide by 400: 2000 is a leap year, 1900 is not.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table.
int daysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1 January 1970 to the given date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is taken to start in March, which puts the leap day at its end. January and February
  // therefore belong to the year before.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. The shift by 399 rounds negative years down, so yoe stays
  // within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March counts as month 0 and February as 11; (153 * month + 2) / 5 gives the days before that
  // month, such as 31 for April and 306 for January.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1 January 1970 the era is 4 and doe is 135080; 584388 + 135080 - 719468 gives 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::uint64_t fileTicks(const FILETIME& ft) {
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

}  // namespace

BOOL SystemTimeToFileTime(const SYSTEMTIME* system, FILETIME* file) {
  if (!system || !file) return fail(ERROR_INVALID_PARAMETER);
  const SYSTEMTIME& t = *system;
  // The month is tested before daysInMonth uses it, and the order must stay so. The upper year
  // keeps the tick count below 2^63, the limit that FileTimeToSystemTime accepts. wDayOfWeek is
  // not looked at.
  if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
      t.wDay > daysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
      t.wMilliseconds > 999)
    return fail(ERROR_INVALID_PARAMETER);
  const std::int64_t days = daysFromCivil(t.wYear, t.wMonth, t.wDay) + 134774;  // 1601 to 1970
  const std::uint64_t seconds = static_cast<std::uint64_t>(days) * 86400u + t.wHour * 3600u + t.wMinute * 60u + t.wSecond;
  const std::uint64_t ticks = seconds * kTicksPerSecond + t.wMilliseconds * 10000ull;
  *file = FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* file, SYSTEMTIME* system) {
  if (!file || !system) return fail(ERROR_INVALID_PARAMETER);
  const std::uint64_t ticks = fileTicks(*file);
  // Tick counts with the top bit set are refused, as they would be negative in a signed 64-bit
  // number.
  if (ticks >> 63) return fail(ERROR_INVALID_PARAMETER);
  const std::int64_t seconds = static_cast<std::int64_t>(ticks / kTicksPerSecond) - static_cast<std::int64_t>(kEpochDifferenceSeconds);
  const time_t unixSeconds = static_cast<time_t>(seconds);
  struct tm utc;
  if (!::gmtime_r(&unixSeconds, &utc)) return fail(ERROR_INVALID_PARAMETER);
  system->wYear = static_cast<WORD>(utc.tm_year + 1900);
  system->wMonth = static_cast<WORD>(utc.tm_mon + 1);
  system->wDayOfWeek = static_cast<WORD>(utc.tm_wday);
  system->wDay = static_cast<WORD>(utc.tm_mday);
  system->wHour = static_cast<WORD>(utc.tm_hour);
  system->wMinute = static_cast<WORD>(utc.tm_min);
  system->wSecond = static_cast<WORD>(utc.tm_sec);
  // Taken from the ticks because the whole seconds have lost the fraction: a remainder of 1234567
  // ticks is 123 ms.
  system->wMilliseconds = static_cast<WORD>((ticks % kTicksPerSecond) / 10000);
  return TRUE;
}

// Adds the zone's offset from UTC that applies on the given date, summer time included. An offset
// of 3600 seconds adds 36000000000 ticks.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
  if (!utc || !local) return fail(ERROR_INVALID_PARAMETER);
  const std::uint64_t ticks = fileTicks(*utc);
  const time_t unixSeconds = static_cast<time_t>(static_cast<std::int64_t>(ticks / kTicksPerSecond) -
                                                 static_cast<std::int64_t>(kEpochDifferenceSeconds));
  ::tzset();
  struct tm there;
  if (!::localtime_r(&unixSeconds, &there)) return fail(ERROR_INVALID_PARAMETER);
  const std::int64_t shifted = static_cast<std::int64_t>(ticks) + static_cast<std::int64_t>(there.tm_gmtoff) *
                                                                       static_cast<std::int64_t>(kTicksPerSecond);
  // West of Greenwich the offset is negative, and a time in the first hours of 1601 would fall
  // below zero.
  if (shifted < 0) return fail(ERROR_INVALID_PARAMETER);
  const auto result = static_cast<std::uint64_t>(shifted);
  *local = FILETIME{static_cast<DWORD>(result), static_cast<DWORD>(result >> 32)};
  return TRUE;
}

// A constant that is the same on every thread and stands in no table, so there is nothing to
// close.
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2)); }

DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

// The mutex is recursive because a Win32 critical section may be entered again by the thread that
// holds it; a plain mutex would lock that thread out for good. Each enter then needs its own
// leave.
void InitializeCriticalSection(CRITICAL_SECTION* section) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&section->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

void DeleteCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_destroy(&section->mutex); }
void EnterCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_lock(&section->mutex); }
void LeaveCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_unlock(&section->mutex); }

// Does not wait for anyone: the text goes to stderr and the answer is IDOK, whichever buttons were
// asked for.
int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
  const char* body = text ? text : "";
  // A message box quotes file names and lines from data, which may hold any byte.
  const std::string line = std::string(caption ? caption : "") + (caption ? ": " : "") + body;
  std::fprintf(stderr, "%s\n", printableText(line).c_str());
  std::fflush(stderr);
  // The sink gets the text alone, without the caption and before printableText has changed it.
  if (g_messageSink) g_messageSink(body);
  return IDOK;
}

// _exit skips exit handlers, static destructors and the flushing of streams, so buffered output
// has to be written out first. The parent sees just the low 8 bits of the code: 256 arrives as 0.
void ExitProcess(UINT exitCode) {
  std::fflush(nullptr);
  ::_exit(static_cast<int>(exitCode));
}

namespace platform {
// Null takes the sink away again.
void setMessageBoxSink(MessageSink sink) { g_messageSink = sink; }
}  // namespace platform
