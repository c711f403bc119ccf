// Any bytes as a WAVE file: the conversion must fail cleanly or succeed, never
// read or write out of bounds.
#include "pcmconvert/Transv.h"

#include "FuzzInputFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string input = transv_fuzz::scratchPath("in.wav");
  static const std::string output = transv_fuzz::scratchPath("out.wav");
  if (!transv_fuzz::writeInput(input, data, size)) return 0;
  TransvertToPCM(input.c_str(), output.c_str());
  return 0;
}
