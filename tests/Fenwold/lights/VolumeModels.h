#pragma once
// The model layer the volume fog loads its cloud models into, started empty for each test,
// and the model files the tests name in their cloud descriptions.
#include "NodeModelFile.h"

#include "MatCore8/ScreenMessages.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelManager.h"
#include "platform/win32/Win32Kernel.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace volume_test {

// List pool, model classes and an empty model manager; message boxes are swallowed.
inline bool startModels() {
  if (!pElementMem) initListElementPool();
  platform::setMessageBoxSink([](const char*) {});
  resetModelManager();
  return ModelClassManager::Init() && ModelManager::Init();
}

inline void stopModels() {
  resetModelManager();
  resetModelClassManager();
  ScreenMessages::Clear();
  platform::setMessageBoxSink(nullptr);
}

// No model, instance, element or extension record left in the model manager.
inline bool nothingLeft() {
  return ModelManager::GetNumModels() == 0 && ModelManager::GetNumInstances() == 0 &&
         ModelManager::GetNumElements() == 0 && ModelManager::GetNumExtensions() == 0;
}

// The independent model-file writer's fixtures in dir (one-triangle mesh models among them,
// e.g. "data\models\mesh105.rsm" whose root the file puts at (1, 2, 3)); false without it.
inline bool writeMeshModels(const testing_support::ScratchDir& dir) {
#if defined(QUARNEL_FENWOLD_PYTHON) && defined(QUARNEL_RSM_WRITER)
  const std::string command = std::string(QUARNEL_FENWOLD_PYTHON) + " " + QUARNEL_RSM_WRITER + " fixtures " + dir.path();
  return std::system(command.c_str()) == 0 && dir.exists("data/models/mesh105.rsm");
#else
  (void)dir;
  return false;
#endif
}

}  // namespace volume_test
