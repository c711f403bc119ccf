#include "platform/win32/PathMap.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace platform {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

int openFolder(const std::string& dir) {
  return ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Finds the entry of the open folder that equals `name` ignoring ASCII case, and closes it.
// Several matches: the smallest name in byte order, so the choice is stable.
// The entries are read straight into a buffer on the stack: a level load looks up thousands
// of names that are not there, and opendir would take a 32 KB heap buffer for each.
bool searchFolder(int fd, const std::string& name, std::string& found) {
  alignas(dirent64) char entries[8192];
  bool any = false;
  for (;;) {
    const ssize_t got = ::getdents64(fd, entries, sizeof entries);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      unsigned short length = 0;
      std::memcpy(&length, entries + at + offsetof(dirent64, d_reclen), sizeof length);
      const char* entryName = entries + at + offsetof(dirent64, d_name);
      at += length;
      if (::strcasecmp(entryName, name.c_str()) == 0) {
        if (!any || found.compare(entryName) > 0) found = entryName;
        any = true;
      }
    }
  }
  ::close(fd);
  return any;
}

bool findIgnoringCase(const std::string& dir, const std::string& name, std::string& found) {
  const int fd = openFolder(dir);
  return fd >= 0 && searchFolder(fd, name, found);
}

}  // namespace

std::string hostPath(std::string_view gamePath) {
  std::string path(gamePath);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.empty() || exists(path)) return path;

  // Mostly a name missing from a folder spelled right: then only the last name is searched.
  const std::size_t lastSlash = path.rfind('/');
  if (lastSlash != std::string::npos && lastSlash > 0 && lastSlash + 1 < path.size()) {
    const std::string_view last = std::string_view(path).substr(lastSlash + 1);
    std::string folder = path.substr(0, lastSlash + 1);
    const int fd = last != "." && last != ".." ? openFolder(folder) : -1;
    if (fd >= 0) {
      std::string found;
      return searchFolder(fd, std::string(last), found) ? folder + found : path;
    }
  }

  std::string result;
  std::size_t pos = 0;
  if (path[0] == '/') {
    result = "/";
    pos = 1;
  }
  bool searching = true;  // once a component is missing, nothing below it can exist
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string component = path.substr(pos, slash - pos);
    pos = slash + 1;

    if (component.empty()) {
      // Doubled or trailing separator: keep it as written.
      if (slash < path.size()) result += '/';
      continue;
    }
    std::string candidate = result + component;
    if (searching && component != "." && component != ".." && !exists(candidate)) {
      std::string found;
      if (findIgnoringCase(result, component, found)) {
        candidate = result + found;
      } else {
        searching = false;
      }
    }
    result = candidate;
    if (slash < path.size()) result += '/';
  }
  return result;
}

}  // namespace platform
