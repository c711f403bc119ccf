// Arbitrary bytes as a saved level state: the input is compressed (so the block text is
// what the fuzzer varies) unless it already starts with the compression header, and
// loaded over a level with a few named objects.
#include "FuzzScratch.h"
#include "GameManagement/GameObjectManager.h"
#include "support/TestResourceManager.h"
#include "GameObjects/InertGameObject.h"
#include "ai/WreckMgr.h"
#include "global/ProjectData.h"
#include "utility/Compress.h"
#include "utility/LList.h"
#include "utility/blockFile.h"

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

class NamedObject : public CInertGameObject {
 public:
  explicit NamedObject(std::uint32_t typeId) : CInertGameObject(typeId) {}
  const char* getTypeName() const override { return "NamedObject"; }
  bool loadState(CBlock*) override { return true; }
};

CResource* makeNamed(std::uint32_t typeId) { return new NamedObject(typeId); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (!pElementMem) initListElementPool();
  if (fuzz_support::namesSystemFiles(data, size)) return 0;
  std::filesystem::create_directories("data/savedstates");
  const bool packed = size >= 2 && data[0] == 0xF1 && data[1] == 0xDE;
  if (!fuzz_support::writeInput("data/savedstates/c01m2.pst", data, size)) return 0;
  if (!packed) deflateFile("data\\savedstates\\c01m2.pst", nullptr);

  auto* manager = new CGameObjectManager;
  auto* sample = new CTestResourceManager(0x01000000, 64, false);
  sample->addKind("Named", 1, makeNamed);
  manager->registerResourceManager(sample);
  manager->initialiseResourceManagers();
  for (const char* name : {"alpha", "beta", "sp-gamma"}) {
    CBlock block("Named");
    block.addString("instancename", name);
    manager->createObjectOfTypeFromBlock(0x01000001, &block, 0);
  }
  manager->update();
  manager->loadSavedState(1, 2, true);
  manager->update();
  manager->releaseAllObjects();
  delete manager;
  CWreckMgr::destroyInstance();
  resetProjData();
  return 0;
}
