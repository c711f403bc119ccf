#pragma once
// A headless device with the material system, in a scratch folder holding the sample world's
// HUD and coms files, the project data of a one-player game in English, and the HUD module
// and coms manager as start-up leaves them.
#include "Fenwold/hud/ComsManager.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/hud/Hud.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/hud/HudMessagePool.h"
#include "Fenwold/hud/MessageBar.h"
#include "MatCoreFixture.h"
#include "TextDatabase/TextDB.h"
#include "global/ProjectData.h"
#include "utility/LList.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class HudTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    namespace fs = std::filesystem;
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const char* part : {"data/hudii", "data/coms", "data/sampleworld/vale/coms"}) {
      fs::create_directories(fs::path(dir.path()) / part);
      fs::copy(fs::path(QUARNEL_GAME_FOLDER) / part, fs::path(dir.path()) / part, options);
    }
    D3DCore.Loading.LoadingScreenOn = 0;
    MatCore.PageMaterialLoader = [](const char* material, const TextureNames& names, std::uint32_t* handle) {
      MatCore.LoadMaterial(material, names, handle);
      return *handle != NO_STATEBLOCK_HANDLE;
    };
    if (!pElementMem) initListElementPool();  // the text tables' lists
    resetProjData();
    resetHudModule();
    resetComsManager();
    TextDB::removeAll();
    std::snprintf(getProjData()->Language, sizeof getProjData()->Language, "english");
  }

  void TearDown() override {
    HudFree();
    resetHudModule();
    resetComsManager();
    TextDB::removeAll();
    MatCore.FreeOverlayPages();
    resetProjData();
    MatCoreTest::TearDown();
  }

  // HUDs for the players, following the players' machine handles.
  void initHuds(std::uint32_t players) {
    CGameLogic* logic = getProjData()->getGameLogic();
    const std::uint32_t* refs[MAX_NUM_HUDS] = {};
    for (std::uint32_t i = 0; i < MAX_NUM_HUDS; ++i) refs[i] = &logic->players[i].vadadHandle;
    HudLevelInit(players, refs);
  }

  // Output lines of the HUD oracle (empty without Python).
  static std::vector<std::string> oracle(const std::string& arguments) {
    std::vector<std::string> lines;
#if defined(QUARNEL_PYTHON3)
    const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_HUD_ORACLE + " " + arguments;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return lines;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) {
      std::string line(buffer);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      lines.push_back(line);
    }
#else
    (void)arguments;
#endif
    return lines;
  }

  static std::string quoted(const std::string& s) { return "'" + s + "'"; }
  std::string smallFontLayout() const { return dir.path() + "/data/hudii/fonts/reserve13.txt"; }
};

inline std::string narrow(const char16_t* s) {
  std::string out;
  for (; s && *s; ++s) out.push_back(static_cast<char>(*s));
  return out;
}

inline std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }
