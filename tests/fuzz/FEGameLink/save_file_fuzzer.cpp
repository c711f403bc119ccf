// Arbitrary bytes as the start of a save file, listed and loaded. The first input byte picks
// the shape: bit 0 pads the file to its full size, bit 1 puts the right checksum over the
// header so the checks behind it are reached. A failed load leaves the live record, name and
// time as they were; a listed name is always terminated; a loaded record is within the campaign.
#include "FEGameLink/FEGameLink.h"
#include "FuzzScratch.h"
#include "utility/Assert.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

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
  setAssertionsFatal(false);  // bad saves are reported, not crashes
  std::filesystem::create_directories("data/savedgames");
  if (size == 0) return 0;
  const std::uint8_t shape = data[0];
  std::vector<std::uint8_t> file(data + 1, data + size);
  if (shape & 1) file.resize(GAMESAVESIZE, 0);
  static CFEGameLink* link = new CFEGameLink;
  link->Semi.TotalMissions = shape >> 4;
  if ((shape & 2) && file.size() >= SAVE_HEADER_BYTES) {
    std::uint32_t value = 0;
    link->CrcUpdate(link->CrcBegin(), file.data(), 304);
    link->CrcEnd(0, &value);
    std::memcpy(file.data() + 304, &value, sizeof value);
  }
  if (!fuzz_support::writeInput("data/savedgames/0", file.data(), file.size())) std::abort();

  link->ScanSaveSlots(DISK_PORT, 0);
  const std::uint32_t cell = saveCell(DISK_PORT, 0, 0);
  check(link->SaveListed[cell] && link->SaveName[cell] && link->SaveTimeText[cell]);
  std::size_t length = 0;
  while (link->SaveName[cell][length]) ++length;
  check(length < SAVE_NAME_UNITS);

  std::memset(&link->Semi.CurrentGame, 0xA5, sizeof link->Semi.CurrentGame);
  const TCampaignGame before = link->Semi.CurrentGame;
  std::int32_t failType = -1;
  if (link->LoadSaveGame(nullptr, DISK_PORT, 0, 0, &failType)) {
    const TCampaignGame& game = link->Semi.CurrentGame;
    check(failType == 0 && !link->SaveUnusable[cell]);
    check(game.NextMission >= 0 && game.NextMission <= game.TotalMissionsCompleted &&
          game.TotalMissionsCompleted <= link->Semi.TotalMissions);
    check(link->LoadedSaveName[SAVE_NAME_UNITS - 1] == 0);
  } else {
    check(failType == 0 || failType == 1);
    check(std::memcmp(&before, &link->Semi.CurrentGame, sizeof before) == 0);
  }
  return 0;
}
