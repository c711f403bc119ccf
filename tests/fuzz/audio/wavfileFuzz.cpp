// WAVE reader: any input must open or fail without a crash; an opened file must deliver
// exactly its data length, the same bytes in blocks, whole, and again after a rewind,
// and never more than the file holds.
#include "../FuzzScratch.h"
#include "Audio/WavFile.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (!fuzz_support::writeInput("input.wav", data, size)) return 0;
  CWavFile wav;
  if (!wav.Open("input.wav", false)) return 0;
  const std::uint32_t length = wav.GetDataLength();
  if (length > size) std::abort();

  std::vector<std::uint8_t> whole(length);
  if (length > 0 && wav.Read(whole.data(), 0) != length) std::abort();

  wav.Rewind();
  std::vector<std::uint8_t> blocks;
  std::uint8_t buffer[8192];
  const std::uint32_t blockSize = 1 + (size % sizeof buffer);
  for (std::uint32_t got; (got = wav.Read(buffer, blockSize)) != 0;) blocks.insert(blocks.end(), buffer, buffer + got);
  if (blocks != whole) std::abort();
  if (wav.Read(buffer, sizeof buffer) != 0) std::abort();

  wav.Rewind();
  const std::uint32_t again = wav.Read(buffer, sizeof buffer);
  if (again != std::min<std::uint32_t>(length, sizeof buffer)) std::abort();
  if (again > 0 && std::memcmp(buffer, whole.data(), again) != 0) std::abort();
  return 0;
}
