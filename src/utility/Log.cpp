#include "utility/Log.h"

#include "platform/win32/Win32Kernel.h"
#include "utility/Strings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

std::uint32_t debugMask = 0;
char debugFileName[512] = "debug.txt";

namespace {

HANDLE g_mainThread = nullptr;
bool g_mainThreadRecorded = false;
FILE* g_debugStream = nullptr;
char g_debugBuffer[512];

void writeAllWithCrLf(HANDLE file, const char* text) {
  // Each "\n" reaches the file as CR LF; the text is written in runs between newlines.
  const char* run = text;
  DWORD written = 0;
  for (const char* p = text;; ++p) {
    if (*p == '\n' || *p == '\0') {
      if (p > run) WriteFile(file, run, static_cast<DWORD>(p - run), &written, nullptr);
      if (*p == '\0') break;
      WriteFile(file, "\r\n", 2, &written, nullptr);
      run = p + 1;
    }
  }
}

void openDebugFile() {
  if (g_debugStream) {
    std::fputs("Debug file already open??", g_debugStream);
    return;
  }
  g_debugStream = std::fopen(debugFileName, "a");
  if (!g_debugStream) g_debugStream = stderr;
}

void closeDebugFile() {
  std::fflush(g_debugStream);
  if (g_debugStream != stderr) std::fclose(g_debugStream);
  std::fflush(stdout);
  g_debugStream = nullptr;
}

}  // namespace

void writeLogEntry(const char* text) {
  SYSTEMTIME now;
  GetSystemTime(&now);
  char entry[LOG_ENTRY_SIZE];
  int header = std::snprintf(entry, sizeof entry, "Time: %d/%d/%4d  %02d:%02d:%02d\n", now.wDay, now.wMonth, now.wYear,
                             now.wHour, now.wMinute, now.wSecond);
  if (header < 0) return;
  // The text is cut so that the entry still ends with its newline.
  boundedAppend(entry, sizeof entry - 1, text ? text : "");
  boundedAppend(entry, sizeof entry, "\n");

  HANDLE file = CreateFileA(LOG_FILE_NAME, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SetFilePointer(file, 0, nullptr, FILE_END);
  writeAllWithCrLf(file, entry);
  CloseHandle(file);
  trimLogFile(LOG_FILE_NAME, LOG_MAX_SIZE);
}

void trimLogFile(const char* fileName, std::uint32_t maximum) {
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
