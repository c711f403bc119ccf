#pragma once
// Shared input handling of the mesh-block fuzz targets: the first byte picks the model
// file's version (100 + byte % 8, so 107 is tried too), the rest is the block, written as
// a file and opened as the model loader opens it.
#include "FuzzScratch.h"
#include "winfile/BaseFile.h"

#include <cstdint>

namespace meshblock_fuzz {

constexpr const char* MODEL = "data\\materials\\fuzz.rsm";

inline bool open(const std::uint8_t* data, std::size_t size, CBaseFile* file, std::uint32_t* version) {
  if (size < 1) return false;
  *version = 100 + data[0] % 8;
  if (!fuzz_support::writeInput("data/models/block.bin", data + 1, size - 1)) return false;
  return file->Open("data\\models\\block.bin", FILE_READ | FILE_BUFFERED);
}

}  // namespace meshblock_fuzz
