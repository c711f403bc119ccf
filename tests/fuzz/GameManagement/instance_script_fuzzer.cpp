// Arbitrary block text as a level's instantiation script: the scanner lists its
// top-level blocks and the object manager creates what it can, with the camera
// manager's kinds and the script objects as the classes a script may name. The objects'
// script connections go into the event table; every record then sends each event id and
// the table runs a few polled steps, so that names read from the script are resolved and
// delivered to.
#include "Fenwold/camera/CameraManager.h"
#include "FuzzScratch.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/ScriptObjectResourceManager.h"
#include "ai/Events.h"
#include "global/ProjectData.h"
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
  CEvents::initialise(1000);
  auto* manager = new CGameObjectManager;
  manager->registerResourceManager(new CCameraManager);
  manager->registerResourceManager(new CScriptObjectResourceManager);
  manager->initialiseResourceManagers();
  manager->createObjectsFromInstanceScript(blocks);
  manager->update();
  for (std::uint32_t i = 0; i < CEvents::s_maxHandlers; ++i) {
    CEvents& record = CEvents::s_handlers[i];
    if (!record.getOwnerHandle()) continue;
    for (std::uint32_t id = 0; id <= CEvents::MAX_EVENTS; ++id) record.triggerEvent(id);
  }
  for (std::uint32_t step = 1; step <= 3; ++step) {
    getProjData()->setTime(step * 400);
    CEvents::updateTimed();
    manager->update();
  }
  manager->releaseAllObjects();
  delete manager;
  CEvents::clearAll();
  resetProjData();
  delete[] text;
  return 0;
}
