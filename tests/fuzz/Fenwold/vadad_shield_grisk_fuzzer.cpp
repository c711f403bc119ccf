// Arbitrary bytes as a mech configuration file for the energy shield and as a weapons file
// for the Grisk meter: the shield's energy stays within 0 and its maximum under hits, and
// the meter's value within 0 and its maximum whatever its block sizes.
#include "Fenwold/vadad/weapons/EnergyShield.h"
#include "Fenwold/vadad/weapons/GriskMeter.h"
#include "FuzzScratch.h"

#include <cstdint>
#include <cstdlib>

namespace {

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
  if (fuzz_support::namesSystemFiles(data, size)) return 0;
  if (!fuzz_support::writeInput("config.txt", data, size)) std::abort();

  CEnergyShield shield;
  shield.readSettings("config.txt", Vector3(), Matrix3x3(), -1.0f, -1.0f);
  const float maximum = shield.getMaxEnergy();
  for (float damage : {0.0f, 1.0f, 30.0f, -5.0f, 1e30f}) {
    const float through = shield.absorbDamage(damage, false);
    check(!(through > damage) || damage < 0.0f);
    const float energy = shield.getEnergy();
    check(!(energy < 0.0f) && (maximum < 0.0f || !(energy > maximum)));
  }

  CGriskMeter grisk;
  grisk.readSettings("config.txt");
  const std::int32_t top = grisk.maximum();
  for (std::int32_t amount : {500, 7, 2147483647, -3}) {
    grisk.add(amount);
    check(grisk.value <= (top > 0 ? top : 0) || grisk.value <= top);
    grisk.subtract(amount / 2);
    check(grisk.value >= 0 || top < 0);
  }
  return 0;
}
