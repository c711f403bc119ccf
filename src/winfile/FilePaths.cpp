// Creation of the missing folders above a file that is opened for writing.
//
// Each missing level is created by its full path from the caller's current directory;
// the process's working directory is never changed, because other threads open
// relative paths while a folder chain is being created.
#include "winfile/BaseFile.h"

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
