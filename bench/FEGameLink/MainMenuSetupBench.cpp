// Setting the main menu up on the sample world's main script beside loading that script
// alone: the set-up's own work is the lookups, the tables, the slot list and the screens'
// first states on top of the load.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/TextureFiles.h"
#include "FEGameLink/FEGameLink.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelManager.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"
#include "utility/LList.h"
#include "utility/blockFile.h"
#include "winfile/FileMemory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr const char* SCRIPT = "data\\frontend\\main_frontend\\DE5frontend.fe";

// A scratch game folder with the sample world's front end, the device and the model managers
// the script's model element needs; the link with its settings read.
CFEGameLink& prepared() {
  static CFEGameLink* link = nullptr;
  if (link) return *link;
  const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-mainmenubench-XXXXXX");
  const std::filesystem::path game = QUARNEL_GAME_FOLDER;
  const auto copy = std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing;
  for (const char* part : {"data/frontend", "classdef", "data/savedstates"}) std::filesystem::copy(game / part, part, copy);
  for (const char* file : {"data/DefaultKeyAssignments.txt", "data/gameconfig.txt", "data/renderdefault.txt"})
    if (std::filesystem::exists(game / file)) std::filesystem::copy_file(game / file, file);
  std::filesystem::create_directories("data/savedgames");
  MatCore.BuildKeywordMaps();
  bench_support::createHeadlessDevice("MainMenuSetupBench", folder);
  MatCore.ApplyRenderDefaults();
  if (!pElementMem) initListElementPool();
  if (!ModelClassManager::Init() || !ModelManager::Init() || !CLightManager::GetInstance()->Init(32, 0)) std::abort();
  link = &feLink();
  std::snprintf(link->Language, sizeof link->Language, "english");
  link->LoadSettingsFiles(0);
  link->VideoQuality = 1;
  return *link;
}

void BM_SetupMainFrontEnd(benchmark::State& state) {
  CFEGameLink& link = prepared();
  CFrontEnd fe;
  for (auto _ : state) {
    if (!link.SetupMainFrontEnd(&fe)) state.SkipWithError("set-up failed");
    fe.Unload();
  }
}
BENCHMARK(BM_SetupMainFrontEnd)->Unit(benchmark::kMillisecond);

// Anchor: the same script loaded into an engine as the set-up loads it (each font, picture
// and file looked for once a load), nothing looked up or set.
void BM_LoadMainScriptAnchor(benchmark::State& state) {
  prepared();
  CFrontEnd fe;
  fe.SetLanguage("english");
  for (auto _ : state) {
    {
      TextureChoiceMemory textureChoices;
      FileMemory files;
      if (!fe.Load(SCRIPT, nullptr)) state.SkipWithError("load failed");
    }
    fe.Unload();
  }
}
BENCHMARK(BM_LoadMainScriptAnchor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The load is most of the set-up; the lookups, tables and first states add little.
  bench_support::addRatio("BM_SetupMainFrontEnd", "BM_LoadMainScriptAnchor", 0.8);
  return bench_support::runWithRatios(argc, argv);
}
