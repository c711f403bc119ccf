#pragma once
// A player's settings file that cannot be written (a full disk, a read-only folder) loses what
// the player changed at the next start: said on stderr and in the log, once per file until a
// write of it succeeds again (every change in the options screens writes the file).
#include "platform/win32/Win32Types.h"

// After each write of the file: written, and GetLastError() as the failed write left it.
void reportSettingsWrite(const char* file, bool written, DWORD error);
