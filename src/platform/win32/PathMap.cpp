#include "platform/win32/PathMap.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <string>

namespace platform {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Finds the entry of folder `dir` that equals `name` ignoring ASCII case.
// Several matches: the smallest name in byte order, so the choice is stable.
bool findIgnoringCase(const std::string& dir, const std::string& name, std::string& found) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool any = false;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      if (!any || found.compare(e->d_name) > 0) found = e->d_name;
      any = true;
    }
  }
  ::closedir(d);
  return any;
}

}  // namespace

std::string hostPath(std::string_view gamePath) {
  std::string path(gamePath);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.empty() || exists(path)) return path;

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
