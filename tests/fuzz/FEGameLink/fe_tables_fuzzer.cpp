// Arbitrary text as each of the front end's tables: weapons, missiles, intelligence, demos,
// multiplayer levels and languages. Bad tables are reported; every member stays within its
// capacity and every language name is terminated.
#include "FEGameLink/FEGameLink.h"
#include "FuzzScratch.h"
#include "utility/Assert.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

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
  setAssertionsFatal(false);  // bad tables are reported, not crashes
  std::filesystem::create_directories("data/frontend");
  for (const char* name : {"data/frontend/de5weaponsavailable.txt", "data/frontend/missilesavailable.txt",
                           "data/frontend/intelligenceavailable.txt", "data/frontend/demosavailable.txt",
                           "data/frontend/MPLevelsAvailable.txt", "data/languages.txt"})
    if (!fuzz_support::writeInput(name, data, size)) std::abort();

  static CFEGameLink* link = new CFEGameLink;
  link->Semi.TotalMissions = size % 20;
  link->GameRate = (size & 1) ? 25 : 30;
  link->readWeaponsTable();
  link->readMissilesTable();
  link->readIntelligenceTable();
  link->readDemosTable();
  link->readMPLevelsTable();
  link->readLanguagesTable();
  check(link->MissileMissionsAvailable >= 0 && link->MissileMissionsAvailable <= static_cast<std::int32_t>(MAXMISSIONS));
  check(link->DemoCount >= 0 && link->DemoCount <= static_cast<std::int32_t>(CFEGameLink::MAX_DEMO_ENTRIES));
  check(link->MPLevelCount >= 0 && link->MPLevelCount <= static_cast<std::int32_t>(CFEGameLink::MAX_MP_LEVELS));
  check(link->SupportedLanguages <= MAX_LANGUAGES);
  for (const char* name : link->LanguageNames) check(std::memchr(name, 0, LANGUAGE_NAME_SIZE) != nullptr);
  return 0;
}
