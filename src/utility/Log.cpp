#include "utility/Log.h"
#include "platform/win32/RegularFile.h"

#include <cstdlib>

#include "platform/win32/PathMap.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/crt/PrintableText.h"
#include "utility/Strings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

std::uint32_t debugMask = 0;
char debugFileName[512] = "debug.txt";

namespace {

HANDLE g_mainThread = nullptr;
bool g_mainThreadRecorded = false;
FILE* g_debugStream = nullptr;
char g_debugBuffer[512];

// The entry as it reaches the file: every "\n" as CR LF.
std::string withCrLf(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') out += '\r';
    out += *p;
  }
  return out;
}

// While fuzzing, entries go to a buffer in memory instead of the file.
std::mutex g_memoryLock;
// One writer at a time rewrites the file, so that no entry is lost between a read and a write.
std::mutex g_fileLock;
bool g_inMemory = false;
std::string g_memoryLog;

std::atomic<bool> g_offReported{false};

// Said once per process: a log nobody can write must not go unnoticed, nor flood stderr.
void reportLoggingOff(const char* why) {
  if (g_offReported.exchange(true)) return;
  std::fprintf(stderr, "%s cannot be written (%s): logging is off\n", LOG_FILE_NAME, why);
}

bool isRegularFile(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens the log for appending (and reading its tail), creating it when missing. Only a
// regular file is taken: opening a named pipe or a device could block the program or write
// somewhere else.
int openLogForAppend(const std::string& host) {
  int fd = platform::openRegularFile(host, O_RDWR | O_APPEND | O_CREAT);
  if (fd < 0) reportLoggingOff(errno == ENXIO ? "not a regular file" : std::strerror(errno));
  return fd;
}

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Rewrites the log in place as its last LOG_MAX_SIZE bytes followed by `entry`. In place,
// not through a new file renamed over it: on a busy disk a new inode per entry costs more than
// the rest of the write. When the tail cannot be read the entry is appended instead: a longer
// log beats a lost entry.
bool replaceWithTail(int log, std::uint64_t size, const std::string& entry) {
  const std::size_t fromEntry = std::min<std::size_t>(entry.size(), LOG_MAX_SIZE);
  const std::size_t fromLog = static_cast<std::size_t>(std::min<std::uint64_t>(size, LOG_MAX_SIZE - fromEntry));
  std::string tail;
  tail.reserve(fromLog + fromEntry);
  tail.resize(fromLog);
  std::size_t got = 0;
  while (got < fromLog) {
    ssize_t n = ::pread(log, tail.data() + got, fromLog - got, static_cast<off_t>(size - fromLog + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return writeAll(log, entry);
    got += static_cast<std::size_t>(n);
  }
  tail.append(entry, entry.size() - fromEntry, fromEntry);
  // pwrite on a descriptor opened for appending would append: the flag goes for this write.
  const int flags = ::fcntl(log, F_GETFL);
  if (flags < 0 || ::fcntl(log, F_SETFL, flags & ~O_APPEND) != 0) return writeAll(log, entry);
  std::size_t done = 0;
  while (done < tail.size()) {
    ssize_t n = ::pwrite(log, tail.data() + done, tail.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return ::ftruncate(log, static_cast<off_t>(tail.size())) == 0;
}

void openDebugFile() {
  if (g_debugStream) {
    std::fputs("Debug file already open??", g_debugStream);
    return;
  }
  g_debugStream = platform::openRegularStream(debugFileName, "a");
  if (!g_debugStream) g_debugStream = stderr;
}

void closeDebugFile() {
  std::fflush(g_debugStream);
  if (g_debugStream != stderr) std::fclose(g_debugStream);
  std::fflush(stdout);
  g_debugStream = nullptr;
}

}  // namespace

void sayAndLog(const char* line) {
  writeLogEntry(line);
  std::fprintf(stderr, "quarnel: %s\n", printableText(line ? line : "").c_str());
  std::fflush(stderr);
}

void writeLogEntry(const char* text) {
  SYSTEMTIME now;
  GetSystemTime(&now);
  char entry[LOG_ENTRY_SIZE];
  int header = std::snprintf(entry, sizeof entry, "Time: %d/%d/%4d  %02d:%02d:%02d\n", now.wDay, now.wMonth, now.wYear,
                             now.wHour, now.wMinute, now.wSecond);
  if (header < 0) return;
  // The text is cut so that the entry still ends with its newline.
  // Bytes quoted from damaged files reach the log as \xHH, never raw.
  boundedAppend(entry, sizeof entry - 1, printableText(text ? text : "").c_str());
  boundedAppend(entry, sizeof entry, "\n");

  const std::string bytes = withCrLf(entry);
  {
    std::lock_guard<std::mutex> guard(g_memoryLock);
    if (g_inMemory) {
      g_memoryLog += bytes;
      if (g_memoryLog.size() > LOG_MAX_SIZE && !traceEnabled())
        g_memoryLog.erase(0, g_memoryLog.size() - LOG_MAX_SIZE);
      return;
    }
  }
  std::lock_guard<std::mutex> guard(g_fileLock);
  const std::string host = platform::hostPath(LOG_FILE_NAME);
  int file = openLogForAppend(host);
  if (file < 0) return;
  struct stat st;
  const bool full = !traceEnabled() && ::fstat(file, &st) == 0 &&
                    static_cast<std::uint64_t>(st.st_size) + bytes.size() > LOG_MAX_SIZE;
  // A full log is rewritten with its new tail in one step (a read, a write and a truncation),
  // not appended to and then trimmed through a copy: a run that asserts often writes
  // thousands of entries, and every one of them past the limit pays for this.
  bool written = full ? replaceWithTail(file, static_cast<std::uint64_t>(st.st_size), bytes)
                      : writeAll(file, bytes);
  int error = errno;
  ::close(file);
  if (!written) reportLoggingOff(std::strerror(error));
}

void trace(const char* format, ...) {
  if (!traceEnabled()) return;
  char text[LOG_ENTRY_SIZE];
  const int prefix = std::snprintf(text, sizeof text, "trace: ");
  va_list args;
  va_start(args, format);
  std::vsnprintf(text + prefix, sizeof text - static_cast<std::size_t>(prefix), format, args);
  va_end(args);
  writeLogEntry(text);
}

void trimLogFile(const char* fileName, std::uint32_t maximum) {
  if (!isRegularFile(platform::hostPath(fileName))) return;  // never open a pipe or device
  HANDLE source = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (source == INVALID_HANDLE_VALUE) return;
  DWORD size = GetFileSize(source, nullptr);
  if (size == INVALID_FILE_SIZE || size <= maximum) {
    CloseHandle(source);
    return;
  }
  DeleteFileA("temp.tmp");
  HANDLE temp = CreateFileA("temp.tmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (temp == INVALID_HANDLE_VALUE) {
    CloseHandle(source);
    return;
  }
  auto buffer = std::make_unique<char[]>(maximum);
  SetFilePointer(source, static_cast<LONG>(size - maximum), nullptr, FILE_BEGIN);
  DWORD got = 0, put = 0;
  BOOL readOk = ReadFile(source, buffer.get(), maximum, &got, nullptr);
  BOOL writeOk = readOk && WriteFile(temp, buffer.get(), got, &put, nullptr) && put == got;
  CloseHandle(source);
  CloseHandle(temp);
  // Replace the log only with a complete tail; a failed copy leaves the old (longer) log in place.
  if (!writeOk || got != maximum) {
    DeleteFileA("temp.tmp");
    return;
  }
  DeleteFileA(fileName);
  MoveFileA("temp.tmp", fileName);
}

void setMainThread(HANDLE thread) {
  g_mainThread = thread;
  g_mainThreadRecorded = true;
  (void)g_mainThread;
  (void)g_mainThreadRecorded;
}

void setDebugFileName(const char* name) {
  boundedCopy(debugFileName, sizeof debugFileName, name ? name : "");
  DeleteFileA(debugFileName);
}

void debugPrintf(std::uint32_t mask, const char* format, ...) {
  if (debugMask == 0 || (mask & debugMask) == 0) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_debugBuffer, sizeof g_debugBuffer, format, args);
  va_end(args);
  openDebugFile();
  std::fputs(g_debugBuffer, g_debugStream);
  closeDebugFile();
}

void keepLogInMemory(bool on) {
  std::lock_guard<std::mutex> guard(g_memoryLock);
  g_inMemory = on;
}

std::string memoryLogContents() {
  std::lock_guard<std::mutex> guard(g_memoryLock);
  return g_memoryLog;
}

void resetLog() {
  std::lock_guard<std::mutex> guard(g_memoryLock);
  g_inMemory = false;
  g_memoryLog.clear();
  g_offReported = false;
}

bool traceEnabled() {
  const char* v = std::getenv("QUARNEL_TRACE");
  return v && std::strcmp(v, "1") == 0;
}
