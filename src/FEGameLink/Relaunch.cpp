/*
 * Starts the new process with this process's own startup settings, only the title replaced, and
 * does nothing unless the flag is set.
 */
#include "FEGameLink/Relaunch.h"

#include "platform/win32/Win32Process.h"

#include <cstring>

bool RelaunchRequested = false;

void RelaunchIfRequested() {
  if (!RelaunchRequested) return;
  STARTUPINFOA startup;
  GetStartupInfoA(&startup);
  char title[] = "XXX";
  startup.lpTitle = title;
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof process);
  char program[] = "quarnel.exe";
  CreateProcessA(program, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
}
