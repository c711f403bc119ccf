/*
 * Takes a file's size by opening it at its end, then reads it from the start in one call; the byte
 * vector is built from that string.
 */
#include "support/FileContents.h"

#include <fstream>

namespace testing_support {

std::string fileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  in.read(bytes.data(), size);
  // Keeps only the bytes that arrived, in case the file shrank meanwhile.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

std::vector<unsigned char> fileBytes(const std::string& path) {
  const std::string bytes = fileContents(path);
  return {bytes.begin(), bytes.end()};
}

}  // namespace testing_support
