// Creation of the missing folders above a file that is opened for writing.
//
// Each missing level is created by its full path from the caller's current directory;
// the process's working directory is never changed, because other threads open
// relative paths while a folder chain is being created.
#include "winfile/BaseFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One call creates at most 15 levels below an existing folder (16 when even the first
// component of a relative path is missing): deeper chains are taken for a broken path.
constexpr int MAX_LEVELS_BELOW_EXISTING = 15;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isDirectory(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

char* findLastPathSeparator(char* path) {
  if (!path || !*path) return nullptr;
  char* found = nullptr;
  for (char* p = path; *p; ++p)
    if (isSeparator(*p)) found = p;
  return found;
}

bool stripTrailingSeparators(char* path) {
  std::size_t length = std::strlen(path);
  bool removed = false;
  while (length > 0 && isSeparator(path[length - 1])) {
    path[--length] = '\0';
    removed = true;
  }
  return removed;
}

bool createPathForFile(const char* path) {
  if (!path || !*path) return false;
  std::string copy(path);
  if (isSeparator(copy.back())) return false;
  std::size_t last = copy.find_last_of("\\/");
  if (last == std::string::npos) return true;  // a bare file name needs no folder
  copy.resize(last + 1);                       // keep the separator: the chain wants one
  return createDirectoryChain(copy.c_str());
}

bool createDirectoryChain(const char* directory) {
  if (!directory) return false;
  std::string dir(directory);
  if (!stripTrailingSeparators(dir.data())) return false;
  dir.resize(std::strlen(dir.c_str()));
  if (dir.empty() || isDirectory(dir)) return false;

  // Walk upwards to the first existing ancestor, remembering where each missing level ends.
  std::vector<std::size_t> levelEnds{dir.size()};
  std::size_t end = dir.size();
  int cuts = 0;
  for (;;) {
    std::size_t separator = dir.find_last_of("\\/", end - 1);
    if (separator == std::string::npos) break;  // the outermost level lies in the current folder
    if (++cuts > MAX_LEVELS_BELOW_EXISTING) return false;
    if (separator == 0) break;  // the file-system root exists
    end = separator;
    if (isDirectory(dir.substr(0, end))) break;
    levelEnds.push_back(end);
  }

  for (auto it = levelEnds.rbegin(); it != levelEnds.rend(); ++it) {
    std::string level = dir.substr(0, *it);
    // Another thread may have made the same folder meanwhile: that is as good as making it.
    if (!CreateDirectoryA(level.c_str(), nullptr) && !isDirectory(level)) return false;
  }
  return true;
}

bool makeTemporaryPath(const char* target, char (&temporary)[FILE_NAME_SIZE]) {
  temporary[0] = '\0';
  if (!target) return false;
  std::size_t length = std::strlen(target);
  if (length == 0 || length >= FILE_NAME_SIZE || isSeparator(target[length - 1])) return false;
  std::size_t folder = length;
  while (folder > 0 && !isSeparator(target[folder - 1])) --folder;

  // Named after the whole target (case and separator style ignored, as on disk), so two
  // targets in one folder do not share a temporary.
  std::uint32_t hash = 2166136261u;
  for (const char* p = target; *p; ++p) {
    char c = *p == '\\' ? '/' : (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p + 32) : *p;
    hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  }
  char name[16];
  std::snprintf(name, sizeof name, "~%08x.tmp", hash);
  // Where the path is at its limit, fewer digits (down to none) keep it within the limit.
  std::size_t room = FILE_NAME_SIZE - 1 - folder;
  std::size_t nameLength = std::strlen(name);
  if (nameLength > room) {
    std::memmove(name + 1, name + 1 + 8 - std::min<std::size_t>(8, room - 1), room - 1);
    name[room] = '\0';
    nameLength = room;
  }
  std::memcpy(temporary, target, folder);
  std::memcpy(temporary + folder, name, nameLength + 1);
  return true;
}
