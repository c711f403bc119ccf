/*
 * Starts another copy of the running executable with fork and exec, once the requested name
 * matches the one name that stands for it. The name loses its folder and is compared without case;
 * the file to run comes from /proc/self/exe, so the name itself is never looked up on disk.
 */
#include "platform/win32/Win32Process.h"

#include "platform/crt/Crt.h"
#include "platform/win32/Win32Kernel.h"

#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr DWORD ERROR_FILE_NOT_FOUND_CODE = 2;

// The file part of a Windows or Unix path.
const char* fileNameOf(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

std::string firstWord(const char* commandLine) {
  if (!commandLine) return {};
  const char* p = commandLine;
  while (*p == ' ') ++p;
  // A quoted word may hold spaces; without a closing quote it runs to the end of the line.
  if (*p == '"') {
    const char* end = std::strchr(p + 1, '"');
    return end ? std::string(p + 1, end) : std::string(p + 1);
  }
  const char* end = p;
  while (*end && *end != ' ') ++end;
  return std::string(p, end);
}

}  // namespace

void GetStartupInfoA(STARTUPINFOA* info) {
  if (!info) return;
  std::memset(info, 0, sizeof *info);
  info->cb = sizeof *info;
}

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, void*, void*, BOOL, DWORD, void*, LPCSTR,
                    STARTUPINFOA*, PROCESS_INFORMATION* processInformation) {
  const std::string program = applicationName ? std::string(applicationName) : firstWord(commandLine);
  if (crt::stricmp(fileNameOf(program.c_str()), platform::PROGRAM_FILE_NAME) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND_CODE);
    return FALSE;
  }
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    SetLastError(ERROR_FILE_NOT_FOUND_CODE);
    return FALSE;
  }
  // readlink writes no terminator, hence the byte held back above.
  self[length] = '\0';
  const pid_t child = fork();
  if (child < 0) return FALSE;
  if (child == 0) {
    execl(self, self, static_cast<char*>(nullptr));
    // Reached when execl fails. Plain exit would run the parent's exit handlers and flush its
    // copied stdio buffers a second time.
    _exit(127);
  }
  if (processInformation) {
    // Both handles stay null; the caller gets just the process id.
    std::memset(processInformation, 0, sizeof *processInformation);
    processInformation->dwProcessId = static_cast<DWORD>(child);
  }
  return TRUE;
}
