// The level's override search paths.
#include "Fenwold/flow/LevelSearchPaths.h"

#include "D3DCore8/D3DCore.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"
#include "winfile/PackFile.h"

#include <cstdio>
#include <cstring>

namespace {

// The first whitespace-separated token of a line; false for a blank or comment line (";" or "//").
bool firstToken(const char* line, char* token, std::size_t capacity) {
  while (*line == ' ' || *line == '\t') ++line;
  std::size_t n = 0;
  while (line[n] && line[n] != ' ' && line[n] != '\t' && line[n] != '\r' && line[n] != '\n') ++n;
  if (n == 0 || line[0] == ';' || (line[0] == '/' && n > 1 && line[1] == '/')) return false;
  if (n >= capacity) n = capacity - 1;
  std::memcpy(token, line, n);
  token[n] = 0;
  return true;
}

void searchPathsName(char* name, std::size_t capacity, const char* prefix, const char* suffix, bool hi) {
  std::snprintf(name, capacity, hi ? "%sSearchPaths%s_hi.txt" : "%sSearchPaths%s.txt", prefix, suffix);
}

}  // namespace

void readSearchPaths(const char* prefix, const char* suffix, bool hi) {
  D3DCore.ClearOverridePaths();
  if (!prefix) prefix = "";
  if (!suffix) suffix = "";
  char name[300];
  searchPathsName(name, sizeof name, prefix, suffix, hi);
  CBaseFile file;
  if (!file.Open(name, FILE_READ)) return;
  char line[GAMEPATH_SIZE + 64];
  char path[GAMEPATH_SIZE];
  std::int32_t Num = 0;
  while (file.ReadLine(line, sizeof line)) {
    if (!firstToken(line, path, sizeof path)) continue;
    ASSERTMSG(Num < MAXOVERRIDEPATHS,
              concatStrings("Max override paths [", intToString(MAXOVERRIDEPATHS), "] exceeded"));
    // The device holds six paths; the rest of the file is read and left out.
    if (Num < MAXOVERRIDEPATHS) D3DCore.SetOverridePath(path, Num);
    ++Num;
  }
  file.Close();
  if (CBaseFile::s_packMode == PACKMODE_BUILD) {
    searchPathsName(name, sizeof name, prefix, suffix, !hi);
    PackFile::AddFile(name, 1);
  }
}
