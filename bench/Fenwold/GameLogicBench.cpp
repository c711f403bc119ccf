// One logic step of the game logic with four players, each fed a pad record of the step's
// input frame and each running its camera rig, beside its anchor: the object manager's
// update alone over the same objects.
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/GameLogic.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/InertGameObject.h"
#include "global/ProjectData.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>


namespace {

class Ticker final : public CInertGameObject {
 public:
  Ticker() : CInertGameObject(0x01000099) { d_enabled = true; }
  const char* getTypeName() const override { return "Ticker"; }
  void update(std::uint32_t step) override { ticks += step; }
  std::uint32_t ticks = 0;
};

struct World {
  World() {
    if (!pElementMem) initListElementPool();
    CGlobal* proj = getProjData();
    proj->setFrameTime(33);
    objects = proj->createLevelObjectManager();
    logic = proj->getGameLogic();
    CFEGameLink& link = feLink();
    link.gametype = 1;
    link.numplayers = 4;
    for (int i = 0; i < 4; ++i) link.PlayerController[i] = i;
    logic->setupPlayers();
    for (Ticker& t : tickers) objects->activeObjects->insertAfterCurrent(&t);
    for (std::uint32_t k = 0; k < TInputFrame::NUM_PADS; ++k) {
      for (auto& hat : frame.pads[k].rgdwPOV) hat = 0xFFFFFFFFu;
      frame.pads[k].lX = 300;
      frame.pads[k].rgbButtons[k] = 0x80;
      frame.present[k] = 1;
    }
  }
  CGameObjectManager* objects = nullptr;
  CGameLogic* logic = nullptr;
  Ticker tickers[200];
  TInputFrame frame{};
};

World& world() {
  static World w;
  return w;
}

void BM_LogicStepFourPlayers(benchmark::State& state) {
  World& w = world();
  CGlobal* proj = getProjData();
  for (auto _ : state) {
    proj->queueFrame(w.frame);
    proj->advanceGameTime();
    w.logic->update();
  }
}
BENCHMARK(BM_LogicStepFourPlayers);

// The anchor: the object manager's step alone.
void BM_ObjectManagerUpdate(benchmark::State& state) {
  World& w = world();
  CGlobal* proj = getProjData();
  for (auto _ : state) {
    proj->advanceGameTime();
    w.objects->update();
  }
}
BENCHMARK(BM_ObjectManagerUpdate);

}  // namespace

int main(int argc, char** argv) {
  // Four input samples and four rig steps cost about what stepping 200 idle objects does.
  bench_support::addRatio("BM_LogicStepFourPlayers", "BM_ObjectManagerUpdate", 0.1);
  return bench_support::runWithRatios(argc, argv);
}
