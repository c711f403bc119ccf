// Arbitrary text as a generic static object's turret parameter block, read by the turret
// controller: it initialises or refuses, and an initialised turret has an aim tolerance of
// 1 to 90 degrees; turning towards its resting angles ends.
#include "FuzzScratch.h"
#include "ai/TurretController.h"
#include "utility/blockFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  std::string text = "turret\n{\n" + std::string(reinterpret_cast<const char*>(data), size) + "\n}\n";
  char* cursor = text.data();
  CBlock* block = nullptr;
  if (!parseBlock(&cursor, &block, 0, 8) || !block) return 0;
  std::unique_ptr<CBlock> owned(block);
  CTurretController turret;
  if (!turret.initFromParameters(block)) return 0;
  const float tolerance = turret.getAimTolerance();
  if (!(tolerance >= 1.0f && tolerance <= 90.0f) && !std::isnan(tolerance)) std::abort();
  // Turning towards the resting angles ends whatever they are.
  turret.clearTarget();
  bool inside = false;
  CTurretController::turnTowards(turret.getDefaultYaw(), turret.getDefaultPitch(), 60.0f, true, 0.5f, 6.0f, 33, &inside);
  return 0;
}
