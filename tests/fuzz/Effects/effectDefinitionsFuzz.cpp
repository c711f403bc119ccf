// Effect definition files of arbitrary text: every instancename in the file is precached,
// each definition made is created once, stepped, drawn and destroyed, and the manager is
// torn down. Materials load on the headless device; a fatal stop of the material system
// unwinds to here.
#include "Effects/CEffectManager.h"
#include "Effects/EffectFuzzFiles.h"
#include "global/ProjectData.h"
#include "utility/LList.h"
#include "utility/blockFile.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  matcore_fuzz::start(true);
  initListElementPool();
  effects_fuzz::writeEffectFiles();
  std::system("mkdir -p data/materials/Particles");
  matcore_fuzz::writeText("data/materials/Particles/PartLinearAdd.mtl", effects_fuzz::kMaterial);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192 || fuzz_support::namesSystemFiles(data, size)) return -1;
  if (!fuzz_support::writeInput("data/effects.txt", data, size)) return 0;
  // The names to precache, read apart from the manager.
  std::vector<std::string> names;
  if (!effects_fuzz::readInstanceNames("data\\effects.txt", &names)) return -1;
  try {
    CEffectManager manager;
    if (manager.OpenDefinitions("data\\effects.txt")) {
      for (const std::string& name : names) manager.PrecacheEffect(name.c_str());
      manager.CloseDefinitions();
      Vector3 points[3] = {Vector3(100, 0, 0), Vector3(100, 10, 0), Vector3(120, 5, 3)};
      Vector3 at(100, 0, 0);
      Matrix3x3 turn;
      for (const std::string& name : names) {
        if (!manager.FindDefinition(name.c_str())) continue;
        if (CEffect* e = manager.CreateEffect(name.c_str(), &at, &turn, nullptr, nullptr, 0))
          e->SetFollowPoints(3, points);
      }
      DXInterface.ID3DDevice->BeginScene();
      for (int step = 0; step < 3; ++step) {
        manager.Update();
        manager.Render(0.5f);
        for (std::int32_t pass = 1; pass <= 4; ++pass) manager.RenderPass(pass);
      }
      DXInterface.ID3DDevice->EndScene();
    }
    // The render core's texture cache keeps the last textures bound; they go with the
    // materials when the manager does.
    for (DWORD stage = 0; stage < MAXSTAGES; ++stage) D3DCore.SetTexture(stage, nullptr);
  } catch (const matcore_fuzz::FatalStop&) {
  }
  resetProjData();
  return 0;
}
