// Arbitrary block text as a level's instantiation script: the scanner lists its
// top-level blocks and the object manager creates what it can, with the camera
// manager's kinds as the classes a script may name.
#include "Fenwold/CameraManagerStandIn.h"
#include "FuzzScratch.h"
#include "GameManagement/GameObjectManager.h"
#include "global/ProjectDataStandIn.h"
#include "utility/LList.h"
#include "utility/blockFile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (!pElementMem) initListElementPool();
  if (!fuzz_support::writeInput("level.txt", data, size)) return 0;

  char* text = nullptr;
  SimpleList<char*> blocks;
  if (!scanBlockFile("level.txt", &text, blocks)) return 0;
  auto* manager = new CGameObjectManager;
  manager->registerResourceManager(new CCameraManager);
  manager->registerResourceManager(new CScriptObjectResourceManager);
  manager->initialiseResourceManagers();
  manager->createObjectsFromInstanceScript(blocks);
  manager->update();
  manager->releaseAllObjects();
  delete manager;
  resetProjData();
  delete[] text;
  return 0;
}
