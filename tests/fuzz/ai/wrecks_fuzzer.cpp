// Arbitrary text as the Wrecks block of a saved level state, loaded by the wreck manager over a
// level that knows the models "models\hulk.rsm" and "models\tank.rsm". Whatever the count and
// priorities say, no list may hold more than it can, every listed wreck must exist, and the
// wrecks saved again must read back.
#include "FuzzLevel.h"
#include "utility/blockFile.h"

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
  std::string text(reinterpret_cast<const char*>(data), size);
  fuzz_level::Level level;
  CWreckMgr* wrecks = CWreckMgr::Instance();
  std::uint32_t typeId = 0;
  wrecks->precacheWreck("models\\hulk.rsm", &typeId);
  wrecks->precacheWreck("models\\tank.rsm", &typeId);
  char* cursor = text.data();
  CBlock* block = nullptr;
  if (!parseBlock(&cursor, &block, 0, 8) || !block) return 0;
  std::unique_ptr<CBlock> owned(block);
  if (!wrecks->loadWrecks(block)) std::abort();
  const std::uint32_t capacity[] = {0, 64, 32};
  std::uint32_t total = 0;
  for (std::uint32_t p = 0; p < CWreckMgr::MAX_WRECK_PRIORITIES; ++p) {
    if (capacity[p] && wrecks->getNumWrecks(p) > capacity[p]) std::abort();
    for (std::uint32_t handle : wrecks->getWrecks(p)) {
      CResource* resource = nullptr;
      if (!level.manager->acquireResource(handle, &resource) || !resource) std::abort();
    }
    total += wrecks->getNumWrecks(p);
  }
  if (total != wrecks->getWreckCount()) std::abort();
  std::unique_ptr<CBlock> saved(wrecks->saveWrecks());
  wrecks->reset();
  if (!wrecks->loadWrecks(saved.get())) std::abort();
  return 0;
}
