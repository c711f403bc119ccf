#pragma once
// Writes each fuzz input to a file of its own process, since the library
// reads from paths; the output path is beside it.
#include <cstdio>
#include <string>
#include <unistd.h>

namespace transv_fuzz {

inline std::string scratchPath(const char* name) {
  const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(folder) + "/transv-fuzz-" + std::to_string(getpid()) + "-" + name;
}

inline bool writeInput(const std::string& path, const unsigned char* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

}  // namespace transv_fuzz
