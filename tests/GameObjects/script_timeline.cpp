// Runs a level's instantiation script for a number of logic steps and writes what happened
// to the debug file (category 0x800 only), for script_timeline.py to check:
//   script_timeline <script> <schedule> <debug file> <steps> <step ms>
// The schedule has one action per line, "<step> <action> ...": at step 0 before the script
// is loaded, otherwise within that step after the world update and before the events tick:
//   wavid <file> <id>        a WAVID table entry          enemies <n>     living enemies
//   send <unit> <event id>   the unit's output fires       coms_end <i>    radio request i ends
//   move <unit> <x> <y> <z>  the unit moves                active <unit> <0|1>
// Each step writes "step <n> time <ms>" first and, after the tick, "flags <n> <level over>
// <lost> <five bonus flags> <brain limit> <damage>", one "effect <name> <id>" per emitter,
// "coms <index> <wav id> <interrupt>" per new radio request and "scans <name> <count>" and
// "period <name> <ms>" per container (the period once, at load); "assert <expression> |
// <message>" for each report.
#include "ScriptLevel.h"

#include "Audio/AudioManager.h"
#include "GameObjects/ScriptPositionalObjects.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "support/ComsRecorder.h"
#include "utility/LList.h"
#include "utility/Assert.h"
#include "utility/Log.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TAction {
  std::uint32_t step;
  std::vector<std::string> words;
};

std::vector<TAction> readSchedule(const char* path) {
  std::vector<TAction> actions;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    TAction action{};
    if (!(words >> action.step)) continue;
    for (std::string w; words >> w;) action.words.push_back(w);
    if (!action.words.empty()) actions.push_back(action);
  }
  return actions;
}

void apply(script_level::Level& level, const TAction& a) {
  const auto& w = a.words;
  const std::string& verb = w[0];
  if (verb == "wavid" && w.size() == 3) {
    coms_recorder::addWavId(w[1].c_str(), std::atoi(w[2].c_str()));
  } else if (verb == "enemies" && w.size() == 2) {
    getWorldMgr()->setNumEnemies(std::atoi(w[1].c_str()));
  } else if (verb == "send" && w.size() == 3) {
    if (!level.send(w[1].c_str(), static_cast<std::uint32_t>(std::atoi(w[2].c_str()))))
      debugPrintf(0x800, "nothing sent by %s\n", w[1].c_str());
  } else if (verb == "coms_end" && w.size() == 2) {
    coms_recorder::finishMessage(static_cast<std::size_t>(std::atoi(w[1].c_str())));
  } else if (verb == "move" && w.size() == 5) {
    if (auto* unit = dynamic_cast<script_level::Unit*>(level.find(w[1].c_str())))
      unit->position = Vector3(std::strtof(w[2].c_str(), nullptr), std::strtof(w[3].c_str(), nullptr),
                               std::strtof(w[4].c_str(), nullptr));
  } else if (verb == "active" && w.size() == 3) {
    if (CGameObject* unit = level.find(w[1].c_str())) unit->d_enabled = w[2] == "1";
  } else {
    std::fprintf(stderr, "script_timeline: unknown action at step %u: %s\n", a.step, verb.c_str());
    std::exit(2);
  }
}

template <typename Visit>
void forEachScriptObject(script_level::Level& level, Visit visit) {
  for (LListElement* e = level.manager->scriptObjects->pHead; e; e = e->next)
    visit(static_cast<CGameObject*>(e->pData));
}

const char* nameOf(CGameObject* object) { return object->getInstanceName() ? object->getInstanceName() : "-"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: script_timeline <script> <schedule> <debug file> <steps> <step ms>\n");
    return 2;
  }
  std::ifstream scriptFile(argv[1], std::ios::binary);
  std::stringstream script;
  script << scriptFile.rdbuf();
  const std::vector<TAction> schedule = readSchedule(argv[2]);
  const std::uint32_t steps = static_cast<std::uint32_t>(std::atoi(argv[4]));
  const std::uint32_t stepMs = static_cast<std::uint32_t>(std::atoi(argv[5]));

  setDebugFileName(argv[3]);
  debugMask = 0x800;
  // Reports go to the log; the checker also wants to see them in order with the events.
  setAssertObserver([](const char* message, const char* expression, const char*, int) {
    debugPrintf(0x800, "assert %s | %s\n", expression, message ? message : "");
  });
  {
    script_level::Level level;
    for (const TAction& a : schedule)
      if (a.step == 0) apply(level, a);
    if (!level.load(script.str())) {
      std::fprintf(stderr, "script_timeline: cannot read %s\n", argv[1]);
      return 1;
    }
    forEachScriptObject(level, [](CGameObject* o) {
      if (auto* c = dynamic_cast<CScriptSphereContainer*>(o))
        debugPrintf(0x800, "period %s %u\n", nameOf(o), c->getCheckPeriod());
    });
    std::size_t comsSeen = 0;
    for (std::uint32_t step = 1; step <= steps; ++step) {
      debugPrintf(0x800, "step %u time %u\n", step, level.now() + stepMs);
      // The level's step as the game runs it, with the schedule standing in for the objects' own updates.
      level.step(stepMs, [&]() {
        for (const TAction& a : schedule)
          if (a.step == step) apply(level, a);
      });
      CWorldMgr* world = getWorldMgr();
      debugPrintf(0x800, "flags %u %d %d %d%d%d%d%d %d %d\n", step, world->d_levelOver, world->d_levelFailed,
                  world->d_bonuses[0], world->d_bonuses[1], world->d_bonuses[2], world->d_bonuses[3],
                  world->d_bonuses[4], world->getBrainLimit(), world->isDamageEnabled());
      forEachScriptObject(level, [](CGameObject* o) {
        if (auto* e = dynamic_cast<CScriptSoundEmitter*>(o)) debugPrintf(0x800, "effect %s %d\n", nameOf(o), e->d_effect);
        if (auto* c = dynamic_cast<CScriptSphereContainer*>(o))
          debugPrintf(0x800, "scans %s %u\n", nameOf(o), c->getNumScans());
      });
      const auto& requests = coms_recorder::requests();
      for (; comsSeen < requests.size(); ++comsSeen)
        debugPrintf(0x800, "coms %zu %d %d\n", comsSeen, requests[comsSeen].scriptWavId, requests[comsSeen].interrupt);
    }
  }
  return 0;
}
