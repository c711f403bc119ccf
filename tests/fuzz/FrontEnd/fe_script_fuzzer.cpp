// Arbitrary text as a .fe script through CFrontEnd::Load with every real element kind (no
// device: records report their materials and go on; no model files: model states stay
// empty); a script that loads is driven through every input on its screens, its settings
// exported and imported again, then unloaded.
#include "FrontEndFuzz.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelManager.h"
#include "utility/LList.h"
#include "utility/blockFile.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = false;
  if (!ready) {
    fe_fuzz::setUp();
    resetFEElementConstructors();
    if (!pElementMem) initListElementPool();
    ModelClassManager::Init();
    ModelManager::Init();
    ready = true;
  }
  fe_test::messageLog().clear();  // the recording kind's log would otherwise grow for ever
  if (fuzz_support::namesSystemFiles(data, size)) return 0;
  if (!fuzz_support::writeInput("data/frontend/f/f.fe", data, size)) return 0;
  CFrontEnd fe;
  if (fe.Load("data\\frontend\\f\\f.fe", nullptr)) {
    fe_fuzz::checkLoaded(fe);
    fe_fuzz::exercise(fe);
    std::unique_ptr<CBlock> settings(fe.ExportSettings(nullptr));
    fe.ImportSettings(settings.get());
    fe_fuzz::exercise(fe);
    fe.Unload();
  }
  if (fe.IsInitialised()) std::abort();
  return 0;
}
