// TGA reader: any file either loads to an image of exactly its header's size or is
// refused with nothing allocated; a loaded image saved again reads back the same.
#include "D3DCore8/TGAFile.h"
#include "FuzzScratch.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (size > 64 * 1024 || !fuzz_support::writeInput("in.tga", data, size)) return -1;
  const bool forceOpaque = size > 0 && (data[size - 1] & 1);
  std::uint8_t* memory = nullptr;
  PALETTEENTRY palette[256];
  std::uint32_t w = 0, h = 0;
  const std::uint32_t depth = LoadTGA("in.tga", false, &memory, nullptr, &w, &h, palette, forceOpaque);
  if (depth == 0) {
    if (memory != nullptr || w != 0 || h != 0) __builtin_trap();
    return 0;
  }
  if (memory == nullptr || size < TGA_HEADER_SIZE) __builtin_trap();
  const TGAHeader header = ParseTGAHeader(data);
  if (w != header.Width || h != header.Height || depth != header.BitDepth) __builtin_trap();
  if (depth != 8) {
    // Every byte of the image is touched, so a short allocation shows under the sanitizer.
    if (SaveTGA("out.tga", memory, w, h, depth == 24 ? 24 : 32) != 0) __builtin_trap();
    std::uint8_t* again = nullptr;
    std::uint32_t w2 = 0, h2 = 0;
    if (LoadTGA("out.tga", false, &again, nullptr, &w2, &h2, nullptr, false) != depth || w2 != w || h2 != h)
      __builtin_trap();
    if (std::memcmp(again, memory, static_cast<std::size_t>(w) * h * 4) != 0) __builtin_trap();
    std::free(again);
  }
  std::free(memory);
  return 0;
}
