// Effect definition files of arbitrary text: every instancename in the file is precached,
// each definition made is created once, stepped, drawn and destroyed, and the manager is
// torn down. Materials load on the headless device; a fatal stop of the material system
// unwinds to here.
#include "Effects/CEffectManager.h"
#include "MatCoreFuzz.h"
#include "global/ProjectDataStandIn.h"
#include "utility/LList.h"
#include "utility/blockFile.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kMaterial =
    "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\n"
    "fvf xyz|diffuse|tex1\ntextureformat 0 8888 565\n[pass]\nstages 1\nsetrenderstate alphablendenable false\nsettexture 0 0\n[end]\n[end]\n";

// A 4 x 4 grey 32-bit TGA.
std::string smallTga() {
  std::string file(18, '\0');
  file[2] = 2;
  file[12] = 4;
  file[14] = 4;
  file[16] = 32;
  file[17] = 8;
  return file + std::string(4 * 4 * 4, static_cast<char>(200));
}

// The render core stops the program on a texture file it cannot open: only the one
// texture that exists may be named.
bool namesOtherTextures(const CBlock* block) {
  char texture[MAX_PARAMETER_VALUE_LENGTH + 1];
  if (!block->parseString("texture", texture, sizeof(texture))) return false;
  return std::strcmp(texture, "streak.tga") != 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  matcore_fuzz::start(true);
  initListElementPool();
  std::system("mkdir -p data/materials/Particles Textures");
  matcore_fuzz::writeText("data/materials/trail.mtl", kMaterial);
  matcore_fuzz::writeText("data/materials/Particles/PartLinearAdd.mtl", kMaterial);
  matcore_fuzz::writeText("Textures/streak.tga", smallTga());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192 || fuzz_support::namesSystemFiles(data, size)) return -1;
  if (!fuzz_support::writeInput("data/effects.txt", data, size)) return 0;
  // The names to precache, read apart from the manager.
  std::vector<std::string> names;
  bool usable = true;
  {
    SimpleList<CBlock*> blocks;
    if (loadBlockFile("data\\effects.txt", blocks, 64)) {
      char name[MAX_PARAMETER_VALUE_LENGTH + 1];
      for (auto* node = blocks.head; node; node = node->next) {
        if (node->value->parseString("instancename", name, sizeof(name))) names.emplace_back(name);
        if (namesOtherTextures(node->value)) usable = false;
      }
    }
    blocks.deleteAllItems();
  }
  if (!usable) return -1;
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
