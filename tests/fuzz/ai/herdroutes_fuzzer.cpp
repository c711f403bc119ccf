// Arbitrary text as a level file's HERD_ROUTES section, every route built on a 3200-unit
// landscape: a built route has 2 to 9 steps and every step index within them or none; a
// refused route leaves the record it was given untouched.
#include "FuzzScratch.h"
#include "ai/HerdRoute.h"
#include "utility/iniManager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  std::ofstream("level.scr", std::ios::binary) << "[HERD_ROUTES]\n"
                                               << std::string(reinterpret_cast<const char*>(data), size);
  CHerdRouteImporter importer;
  CIniManager ini;
  importer.registerItems(&ini);
  ini.load("level.scr");
  importer.validate();
  for (std::uint32_t i = 0; i < CHerdRouteImporter::MAX_ROUTES; ++i) {
    for (const char* text : {importer.d_data[i].mapPos, importer.d_data[i].grassRoute, importer.d_data[i].waterRoute,
                             importer.d_data[i].treeRoute, importer.d_data[i].rest0Route,
                             importer.d_data[i].rest1Route})
      if (!std::memchr(text, '\0', CHerdRouteImporter::TEXT_SIZE)) std::abort();
    CHerdRoute route;
    route.d_numSteps = 12345;
    if (!importer.buildRoute(i, route, 3200.0f, 100.0f)) {
      if (route.d_numSteps != 12345) std::abort();
      continue;
    }
    if (route.d_numSteps < 2 || route.d_numSteps > 9) std::abort();
    for (const CHerdRoute::Step& step : route.d_steps)
      for (std::uint16_t next : step.next)
        if (next != CHerdRoute::NO_STEP && next >= route.d_numSteps) std::abort();
  }
  return 0;
}
