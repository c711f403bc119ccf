// Loading the sample level, both parts and the unload, on the headless device, beside plain
// reads of every file that load opens (stdio, 64 KB blocks). The sample world is written by
// its generator into a scratch folder first. Counters: files, file_mb.
#include "Audio/AudioManager.h"
#include "D3DCore8/D3DCore.h"
#include "Fenwold/flow/GameFlow.h"
#include "Fenwold/lights/LightEffects.h"
#include "Fenwold/lights/Volume.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionTestObject.h"
#include "GameObjects/EffectGameObject.h"
#include "GameObjects/EffectObjectResourceManager.h"
#include "GameObjects/GameClump.h"
#include "GameObjects/ModelObjectResourceManager.h"
#include "GameObjects/PhysicsObjectResourceManager.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "GameObjects/SampleObjects.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "ai/WorldMgr.h"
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

struct Level {
  std::string file;
  std::vector<std::string> opened;  // host paths of the files one load opens
  std::uintmax_t bytes = 0;
  CAudioManager audio;
};

std::set<std::string>* g_opened = nullptr;
void recordOpen(const char* name, std::uint32_t) {
  if (g_opened) g_opened->insert(name);
}

bool loadAndUnload(Level& level) {
  CGlobal* proj = getProjData();
  // The world manager first: making it frees the previous level's object manager, so the
  // new one is made after it, the way the level load does.
  CWorldMgr* world = proj->createWorldMgr();
  CGameObjectManager* objects = proj->createLevelObjectManager();
  objects->registerResourceManager(new CEffectObjectResourceManager);
  objects->initialiseResourceManagers();
  bool ok = world->loadLevelPart1(level.file.c_str());
  // The game flow's registration of the resource managers between the parts.
  CSampleObjectResourceManager::resetConstructors();
  ok = ok && CEffectGameObject::registerWithFactory() && CCollisionTestObject::registerWithFactory() &&
       CSampleObjectTarget::registerWithFactory();
  ok = ok && objects->registerResourceManager(new CSampleObjectResourceManager) &&
       objects->registerResourceManager(new CPhysicsObjectResourceManager) &&
       objects->registerResourceManager(new CCollisionObjectResourceManager) &&
       objects->registerResourceManager(new CModelObjectResourceManager);
  objects->initialiseResourceManagers();
  ok = ok && world->loadLevelPart2(level.file.c_str());
  world->unloadLevel();
  proj->deleteWorldMgr();
  CSampleObjectResourceManager::resetConstructors();
  Volume.Release();
  resetGameClumpModule();
  return ok;
}

Level& level() {
  static Level* made = [] {
    const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-worldloadbench-XXXXXX");
    const std::string command = std::string(QUARNEL_BENCH_PYTHON) + " " + QUARNEL_SAMPLEWORLD_TOOLS +
                                "/generate.py --out " + folder + " > /dev/null";
    std::filesystem::copy(QUARNEL_GAME_DATA, "data",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    if (std::system(command.c_str()) != 0) std::abort();
    MatCore.BuildKeywordMaps();
    bench_support::createHeadlessDevice("WorldLoadBench", folder);
    MatCore.ApplyRenderDefaults();
    D3DCore.Loading.LoadingScreenOn = 0;
    initListElementPool();
    if (!ModelClassManager::Init() || !ModelManager::Init()) std::abort();

    auto* l = new Level;
    char levelPath[256] = {}, missionExt[16] = {};
    CIniManager settings;
    settings.registerItem("Level", "currentlevelpath", levelPath, INITYPE_STRING);
    settings.registerItem("Level", "currentmissionext", missionExt, INITYPE_STRING);
    if (!settings.load("data\\gamevars.ini")) std::abort();
    l->file = std::string(levelPath) + "level" + missionExt + ".scr";
    CGlobal* proj = getProjData();
    proj->setCurrentLevelPath(levelPath);
    std::snprintf(proj->missionExtension, sizeof proj->missionExtension, "%s", missionExt);
    proj->setAudioManager(&l->audio);
    proj->ignoreSavedStates = true;
    proj->getGameLogic()->currentPlayer = 0;
    resetGameClumpModule();
    if (!CreateLightEffects(LEVEL_LIGHT_EFFECTS)) std::abort();
    if (CLightManager::GetInstance()->GetMaxLights() == 0 && !CLightManager::GetInstance()->Init(32, 4)) std::abort();

    // One load to learn its files.
    std::set<std::string> opened;
    g_opened = &opened;
    CBaseFile::SetOpenObserver(recordOpen);
    if (!loadAndUnload(*l)) std::abort();
    CBaseFile::SetOpenObserver(nullptr);
    g_opened = nullptr;
    for (const std::string& name : opened) {
      const std::string host = platform::hostPath(name);
      std::error_code error;
      const auto size = std::filesystem::file_size(host, error);
      if (error) continue;
      l->opened.push_back(host);
      l->bytes += size;
    }
    return l;
  }();
  return *made;
}

void count(benchmark::State& state, const Level& l) {
  state.counters["files"] = static_cast<double>(l.opened.size());
  state.counters["file_mb"] = static_cast<double>(l.bytes) / 1.0e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * l.bytes));
}

void BM_LoadSampleLevel(benchmark::State& state) {
  Level& l = level();
  for (auto _ : state)
    if (!loadAndUnload(l)) std::abort();
  count(state, l);
}
BENCHMARK(BM_LoadSampleLevel)->Unit(benchmark::kMillisecond);

// The anchor: the same files read bare.
void BM_PlainReads(benchmark::State& state) {
  Level& l = level();
  for (auto _ : state) benchmark::DoNotOptimize(bench_support::readFilesPlain(l.opened));
  count(state, l);
}
BENCHMARK(BM_PlainReads)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The load builds what it reads (landscape display lists, models, materials, the AI map,
  // tree clumps, objects of the script): the aim is a load within 50 times the bare reads.
  bench_support::addRatio("BM_LoadSampleLevel", "BM_PlainReads", 0.02);
  return bench_support::runWithRatios(argc, argv);
}
