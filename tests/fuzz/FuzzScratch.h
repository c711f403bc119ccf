#pragma once
// Runs a fuzz target in a folder of its own and writes each input as a file there, since
// the loaders read files by name.
#include "utility/Assert.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzz_support {

inline void enterScratchFolder() {
  static bool done = false;
  if (done) return;
  done = true;
  char folder[] = "/tmp/quarnel-fuzz-XXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
  // Loaders report bad input through assertions; a report is not a crash.
  setAssertionsFatal(false);
}

inline bool writeInput(const char* name, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(name, "wb");
  if (!file) return false;
  bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

// Include lines may name any path; keep the fuzzer away from device and process files.
inline bool namesSystemFiles(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  return text.find("/dev") != std::string::npos || text.find("/proc") != std::string::npos ||
         text.find("/sys") != std::string::npos || text.find("\\dev") != std::string::npos ||
         text.find("\\proc") != std::string::npos || text.find("\\sys") != std::string::npos;
}

}  // namespace fuzz_support
