#pragma once
// Starting a process, as the game does to relaunch itself. Only the program itself can be
// started ("quarnel.exe", any capitals): the name stands for this very executable. The new
// process runs on its own; nothing waits for it.
#include "platform/win32/Win32Types.h"

struct STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
};

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

// The start-up information this process was given (here: a zeroed record of the right size).
void GetStartupInfoA(STARTUPINFOA* info);

// Starts `applicationName` (or the first word of `commandLine` without one) with no further
// arguments. FALSE, with ERROR_FILE_NOT_FOUND, for any other program than this one.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, void* processAttributes, void* threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, void* environment, LPCSTR currentDirectory,
                    STARTUPINFOA* startupInfo, PROCESS_INFORMATION* processInformation);

namespace platform {
// The name that stands for this executable.
constexpr const char* PROGRAM_FILE_NAME = "quarnel.exe";
}  // namespace platform
