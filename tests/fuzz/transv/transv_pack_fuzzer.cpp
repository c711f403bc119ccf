// Any bytes as a pack of WAVE clips, converted in one call and clip by clip.
#include "pcmconvert/Transv.h"

#include "FuzzInputFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string input = transv_fuzz::scratchPath("in.pck");
  static const std::string oneCall = transv_fuzz::scratchPath("one-call.pck");
  static const std::string byClip = transv_fuzz::scratchPath("by-clip.pck");
  if (!transv_fuzz::writeInput(input, data, size)) return 0;
  const int whole = TransvertPCKToPCM(input.c_str(), oneCall.c_str());
  std::uint32_t count = 0;
  PckConvertContext* context = AcmBeginPCKToPCM(input.c_str(), byClip.c_str(), &count);
  int result = context ? 0 : -1;
  for (std::uint32_t i = 0; context && i < count && result == 0; ++i) result = AcmContinuePCKToPCM(context);
  // Both ways must agree on whether the pack converted.
  if (context && (result == 1) != (whole == 1)) std::abort();
  return 0;
}
