#pragma once
// Run-time module loading (LoadLibraryA, GetProcAddress, FreeLibrary) over a table of
// modules built into this program. The platform substitutes that the game loads by
// name ("d3d8.dll") register themselves here; nothing is read from disk.
#include "platform/win32/Win32Types.h"

using FARPROC = void (*)();

HMODULE LoadLibraryA(LPCSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);

namespace platform {

struct BuiltInExport {
  const char* name;
  FARPROC proc;
};

// Adds (or replaces) a module. `exports` must stay valid for the life of the program.
// Names are matched without regard to case, as Windows does for module names.
void registerBuiltInModule(const char* moduleName, const BuiltInExport* exports, int exportCount);

// Test hook: while set, LoadLibraryA of that module fails (GetLastError 126) as if the
// file were missing. An empty or null name clears it.
void setModuleLoadFailure(const char* moduleName);

// Number of LoadLibraryA references not yet given back with FreeLibrary, all modules together.
int loadedModuleReferences();

}  // namespace platform
