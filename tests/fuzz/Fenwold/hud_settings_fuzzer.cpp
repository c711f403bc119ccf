// Arbitrary text as the HUD's settings file: the three readers and the machine's missile
// warning either take their keys or say no, and whatever they keep is what the file said or
// their defaults.
#include "Fenwold/hud/HudRedOut.h"
#include "Fenwold/hud/HudHealthBar.h"
#include "Fenwold/hud/HudRadar.h"
#include "Fenwold/vadad/VadadRadarFindings.h"
#include "FuzzScratch.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/blockFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (fuzz_support::namesSystemFiles(data, size)) return 0;
  if (!fuzz_support::writeInput("hud.ini", data, size)) std::abort();
  // The block parser reports bad text through assertions: a report is not a crash here.
  setAssertionsFatal(false);
  keepLogInMemory(true);
  SimpleList<CBlock*> blocks;
  CBlock* first = nullptr;
  if (loadBlockFile("hud.ini", blocks, 64)) {
    blocks.rewind();
    blocks.getCurrentListItem(&first);
  }
  HudRedOut redOut;
  static HudRadar radar;  // large: kept off the stack
  radar = HudRadar{};
  HudHealthBar healthBar;
  const bool read[3] = {healthBar.readSettings(first), radar.readSettings(first), redOut.readSettings(first)};
  // Without a first block nothing can be read.
  if (!first && (read[0] || read[1] || read[2])) std::abort();
  if (!read[1] && radar.missileCloseRadiusSquared != 0.0f) std::abort();
  // Whatever MaxDamage the file gave, every hit flashes between the floor and full strength.
  for (std::int32_t amount : {0, 1, 400, 2147483647}) {
    redOut.hitAmount = amount;
    const float s = redOut.strength();
    if (!(s >= HudRedOut::FLOOR_STRENGTH && s <= 255.0f)) std::abort();
  }
  // A fresh health bar has no indicator, whatever the settings said.
  for (const HudHealthBar::Indicator& i : healthBar.indicators)
    if (i.handle != 0) std::abort();
  // A square is never negative, whatever radius the file gave.
  if (radar.missileCloseRadiusSquared < 0.0f) std::abort();
  // The warning's reach, read from the same file: finite and never negative, or off.
  CVadadRadarFindings warning;
  const bool reachRead = warning.readSettings("hud.ini");
  const float reach = warning.getMissileCloseRadiusSquared();
  if (!(reach >= 0.0f && reach < INFINITY) || (!reachRead && reach != 0.0f)) std::abort();
  blocks.deleteAllItems();
  setAssertionsFatal(true);
  return 0;
}
