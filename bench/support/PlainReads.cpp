/*
 * Reads files to their end through one static 65536-byte buffer, kept between calls, and returns
 * the total byte count; calls must not overlap across threads.
 */
#include "support/PlainReads.h"

#include <cstdio>
#include <cstdlib>

namespace bench_support {

std::size_t readFilesPlain(const std::vector<std::string>& paths) {
  static std::vector<char> block(65536);
  std::size_t total = 0;
  for (const std::string& path : paths) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) std::abort();
    for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), file)) > 0;) total += n;
    std::fclose(file);
  }
  return total;
}

}  // namespace bench_support
