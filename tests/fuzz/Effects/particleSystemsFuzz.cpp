// Particle-system definitions of arbitrary block text: every instancename is precached, each
// definition made is created once at a place on a small ground map, and the manager runs 100
// logic steps (events, point consumers and multi-effects included) before it is torn down.
#include "Effects/CEffectManager.h"
#include "Effects/EffectFuzzFiles.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "utility/VisualRandom.h"
#include "utility/LList.h"
#include "utility/blockFile.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kMaxLiveEffects = 4000;

// Ground with hills on an 8 x 8 map of 100-unit cells.
void groundMap() {
  auto map = std::make_unique<CAIMap>(8);
  for (std::uint32_t x = 0; x < 8; ++x)
    for (std::uint32_t y = 0; y < 8; ++y) map->setCell(x, y, static_cast<std::uint16_t>((x * 37 + y * 11) % 60), (x + y) & 1);
  getWorldMgr()->setAIMap(std::move(map));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  matcore_fuzz::start(true);
  initListElementPool();
  effects_fuzz::writeEffectFiles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192 || fuzz_support::namesSystemFiles(data, size)) return -1;
  if (!fuzz_support::writeInput("data/effects.txt", data, size)) return 0;
  std::vector<std::string> names;
  if (!effects_fuzz::readInstanceNames("data\\effects.txt", &names)) return -1;
  seedVisualRand(1);
  groundMap();
  try {
    CEffectManager manager;
    if (manager.OpenDefinitions("data\\effects.txt")) {
      for (const std::string& name : names) manager.PrecacheEffect(name.c_str());
      manager.CloseDefinitions();
      Vector3 points[3] = {Vector3(100, 100, 50), Vector3(110, 100, 50), Vector3(120, 105, 53)};
      Vector3 at(300, 300, 80);
      Matrix3x3 turn;
      turn.setRotationZ(0.7f);
      const Vector3 drift(0.5f, -0.25f, 0.0f);
      for (const std::string& name : names) {
        if (!manager.FindDefinition(name.c_str())) continue;
        if (CEffect* e = manager.CreateEffect(name.c_str(), &at, &turn, nullptr, nullptr, 0)) {
          e->SetFollowPoints(3, points);
          e->SetVelocity(&drift);
        }
      }
      for (int step = 0; step < 100; ++step) {
        // Events that create systems with events of their own can multiply without end, as
        // the data asks; past a few thousand live effects a run only measures the allocator.
        if (manager.GetLiveEffectCount() > kMaxLiveEffects) break;
        manager.Update();
        for (Vector3& p : points) p.x += 1.0f;
      }
    }
    for (DWORD stage = 0; stage < MAXSTAGES; ++stage) D3DCore.SetTexture(stage, nullptr);
  } catch (const matcore_fuzz::FatalStop&) {
  }
  resetWorldMgr();
  resetProjData();
  return 0;
}
