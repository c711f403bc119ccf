/*
 * Finds modules and their functions in a table held in memory, so a load succeeds just for a name
 * registered beforehand. registerBuiltInModule fills the table, LoadLibraryA turns a file name
 * into a handle and counts a reference, GetProcAddress searches the exports behind that handle,
 * and FreeLibrary gives the reference back.
 */
#include "platform/win32/Win32Module.h"

#include "platform/crt/Crt.h"
#include "platform/win32/Win32Kernel.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

struct Module {
  std::string name;
  const platform::BuiltInExport* exports;
  int exportCount;
  int references;
};

// Built on first use, so a module can register during static initialisation whatever the order of
// the source files.
std::vector<Module>& modules() {
  static std::vector<Module> table;
  return table;
}

std::string& failingModule() {
  static std::string name;
  return name;
}

// A module handle is its table index + 1, so no handle is ever null.
Module* fromHandle(HMODULE module) {
  auto index = reinterpret_cast<std::uintptr_t>(module);
  // With two modules in the table, handles 1 and 2 pass and 3 gives null.
  if (index == 0 || index > modules().size()) return nullptr;
  return &modules()[index - 1];
}

// "C:\\Windows\\System32\\D3D8.DLL" and "d3d8" both name "d3d8.dll".
std::string baseName(const char* fileName) {
  const char* start = fileName;
  for (const char* p = fileName; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
  std::string name(start);
  if (name.find('.') == std::string::npos) name += ".dll";
  return name;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR fileName) {
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string name = baseName(fileName);
  // Tested before the table, so even a registered module can be made to fail.
  if (!failingModule().empty() && crt::stricmp(failingModule().c_str(), name.c_str()) == 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto& table = modules();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (crt::stricmp(table[i].name.c_str(), name.c_str()) == 0) {
      ++table[i].references;
      return reinterpret_cast<HMODULE>(i + 1);
    }
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  Module* m = fromHandle(module);
  // An entry stays in the table at zero references, which keeps the other handles' indexes right,
  // but its handle is refused until the next load.
  if (m == nullptr || m->references == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (procName != nullptr) {
    for (int i = 0; i < m->exportCount; ++i)
      if (std::strcmp(m->exports[i].name, procName) == 0) return m->exports[i].proc;
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
  Module* m = fromHandle(module);
  if (m == nullptr || m->references == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  --m->references;
  return TRUE;
}

namespace platform {

void registerBuiltInModule(const char* moduleName, const BuiltInExport* exports, int exportCount) {
  // Replacing in place keeps the index and the reference count, so handles already given out stay
  // good. The name is stored as given: it needs its extension to match what baseName builds.
  for (auto& m : modules()) {
    if (crt::stricmp(m.name.c_str(), moduleName) == 0) {
      m.exports = exports;
      m.exportCount = exportCount;
      return;
    }
  }
  modules().push_back(Module{moduleName, exports, exportCount, 0});
}

void setModuleLoadFailure(const char* moduleName) { failingModule() = moduleName ? moduleName : ""; }

int loadedModuleReferences() {
  int total = 0;
  for (const auto& m : modules()) total += m.references;
  return total;
}

}  // namespace platform
