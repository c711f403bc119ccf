// The game flow on the sample level (headless device, generated into a scratch folder):
// LoadLevel with UnloadLevel beside plain reads of every file the load opens, and one
// in-game pass for 1 and 4 players beside the object manager's update and render called
// bare for the same players. Counters: files, file_mb.
#include "Audio/AudioManager.h"
#include "D3DCore8/D3DCore.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/flow/LevelLoad.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionTestObject.h"
#include "GameObjects/EffectGameObject.h"
#include "GameObjects/GameClump.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "GameObjects/SampleObjects.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "global/ProjectData.h"
#include "Fenwold/flow/GameLogic.h"
#include "platform/win32/PathMap.h"
#include "support/HeadlessDevice.h"
#include "support/PlainReads.h"
#include "support/RatioReport.h"
#include "utility/LList.h"
#include "utility/iniManager.h"
#include "winfile/BaseFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

struct Files {
  std::vector<std::string> opened;  // host paths of the files one load opens
  std::uintmax_t bytes = 0;
};

std::set<std::string>* g_opened = nullptr;
void recordOpen(const char* name, std::uint32_t) {
  if (g_opened) g_opened->insert(name);
}

CAudioManager g_audio;

void startOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-gameflowbench-XXXXXX");
  std::filesystem::copy(QUARNEL_GAME_DATA, "data",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  const std::string command = std::string(QUARNEL_BENCH_PYTHON) + " " + QUARNEL_SAMPLEWORLD_TOOLS +
                              "/generate.py --out " + folder + " > /dev/null";
  if (std::system(command.c_str()) != 0) std::abort();
  MatCore.BuildKeywordMaps();
  bench_support::createHeadlessDevice("GameFlowBench", folder);
  MatCore.ApplyRenderDefaults();
  D3DCore.Loading.LoadingScreenOn = 0;
  initListElementPool();
  if (!ModelClassManager::Init() || !ModelManager::Init()) std::abort();
  if (CLightManager::GetInstance()->GetMaxLights() == 0 && !CLightManager::GetInstance()->Init(32, 4)) std::abort();

  CGlobal* proj = getProjData();
  char levelPath[256] = {}, missionExt[16] = {};
  CIniManager settings;
  settings.registerItem("Level", "currentlevelpath", levelPath, INITYPE_STRING);
  settings.registerItem("Level", "currentworldpath", proj->currentworldpath, INITYPE_STRING);
  settings.registerItem("Level", "currentmissionext", missionExt, INITYPE_STRING);
  if (!settings.load("data\\gamevars.ini")) std::abort();
  proj->setCurrentLevelPath(levelPath);
  std::snprintf(proj->missionExtension, sizeof proj->missionExtension, "%s", missionExt);
  proj->setAudioManager(&g_audio);
  feLink().GameDemo = 1;
  CSampleObjectResourceManager::resetConstructors();
  if (!CEffectGameObject::registerWithFactory() || !CCollisionTestObject::registerWithFactory() ||
      !CSampleObjectTarget::registerWithFactory())
    std::abort();
}

Files& loadFiles() {
  static Files* made = [] {
    startOnce();
    auto* f = new Files;
    std::set<std::string> opened;
    g_opened = &opened;
    CBaseFile::SetOpenObserver(recordOpen);
    if (!LoadLevel()) std::abort();
    UnloadLevel();
    CBaseFile::SetOpenObserver(nullptr);
    g_opened = nullptr;
    for (const std::string& name : opened) {
      const std::string host = platform::hostPath(name);
      std::error_code error;
      const auto size = std::filesystem::file_size(host, error);
      if (error) continue;
      f->opened.push_back(host);
      f->bytes += size;
    }
    return f;
  }();
  return *made;
}

void BM_LoadLevel(benchmark::State& state) {
  Files& f = loadFiles();
  // A pass benchmark of an earlier round leaves its level loaded.
  if (getProjData()->LevelLoaded) UnloadLevel();
  resetGameClumpModule();
  for (auto _ : state) {
    if (!LoadLevel()) std::abort();
    UnloadLevel();
    resetGameClumpModule();
  }
  state.counters["files"] = static_cast<double>(f.opened.size());
  state.counters["file_mb"] = static_cast<double>(f.bytes) / 1.0e6;
}
BENCHMARK(BM_LoadLevel)->Unit(benchmark::kMillisecond);

// The anchor: the same files read bare.
void BM_PlainReads(benchmark::State& state) {
  Files& f = loadFiles();
  for (auto _ : state) benchmark::DoNotOptimize(bench_support::readFilesPlain(f.opened));
}
BENCHMARK(BM_PlainReads)->Unit(benchmark::kMillisecond);

// A loaded level with the given number of players, for the pass benchmarks.
void loadForPlayers(std::int32_t players) {
  loadFiles();
  if (getProjData()->LevelLoaded) UnloadLevel();
  resetGameClumpModule();
  feLink().numplayers = players;
  if (!LoadLevel()) std::abort();
  CGlobal* proj = getProjData();
  proj->variableUpdate = 0;  // one step a pass
  proj->maxFrameTime = 0;    // and no pacing sleep
  for (CGamePlayer& p : proj->getGameLogic()->players) {
    p.overviewCamera = Vector3(3200.0f, -500.0f, 1900.0f);
    p.overviewTarget = Vector3(3200.0f, 2000.0f, 1000.0f);
  }
}

void BM_InGamePass(benchmark::State& state) {
  loadForPlayers(static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state)
    if (!InGameFrame()) std::abort();
}
BENCHMARK(BM_InGamePass)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The anchor: the object manager's update once and its render once per player, bare.
void BM_ObjectsBare(benchmark::State& state) {
  loadForPlayers(static_cast<std::int32_t>(state.range(0)));
  CGameLogic* logic = getProjData()->getGameLogic();
  CGameObjectManager* objects = logic->theObjectManager;
  for (auto _ : state) {
    objects->update();
    for (std::uint32_t p = 0; p < logic->numPlayers; ++p) {
      L3BeginScene(true);
      objects->renderObjects();
      L3EndScene();
    }
  }
}
BENCHMARK(BM_ObjectsBare)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The load builds what it reads; the pass draws sky, landscape, objects and fog for each
  // player besides stepping the objects: within four times the bare objects.
  bench_support::addRatio("BM_LoadLevel", "BM_PlainReads", 0.02);
  bench_support::addRatio("BM_InGamePass/1", "BM_ObjectsBare/1", 0.25);
  bench_support::addRatio("BM_InGamePass/4", "BM_ObjectsBare/4", 0.25);
  const int result = bench_support::runWithRatios(argc, argv);
  // The level and the project data go before the audio manager they point at.
  UnloadLevel();
  resetProjData();
  return result;
}
