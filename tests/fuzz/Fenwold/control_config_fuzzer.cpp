// Arbitrary text as "data\ControlConfig.txt" read by the player machine's brain with the
// front end bypassed, then the masks of the style built from it; the style id comes from the
// input as well, hostile ones included. The brain's style is always 0, 1 or 5.
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "GameObjects/InertGameObject.h"
#include "FuzzScratch.h"
#include "global/ProjectData.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {
// The brain's body: it is never updated here.
class CBrainBody : public CInertGameObject {
 public:
  const char* getTypeName() const override { return "BrainBody"; }
};

void check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  std::filesystem::create_directories("data");
  std::int32_t styleId = 5;
  if (size >= 4) {
    std::memcpy(&styleId, data, 4);
    data += 4;
    size -= 4;
  }
  if (!fuzz_support::writeInput("data/ControlConfig.txt", data, size)) std::abort();

  resetFELink();
  getProjData()->BypassFrontEnd = 1;
  CFEGameLink& link = feLink();
  link.PlayerControlStyle[0] = styleId;
  link.PlayerControlStyle[1] = styleId ^ 1;
  link.gametype = styleId & 1;
  CInputMap map;
  CBrainBody brainBody;
  CVadadBrain brain{&brainBody};
  brain.d_inputMap = &map;
  brain.readControlConfig();
  brain.applyControlStyle();
  check(brain.d_controlStyle == 0 || brain.d_controlStyle == 1 || brain.d_controlStyle == 5);
  return 0;
}
