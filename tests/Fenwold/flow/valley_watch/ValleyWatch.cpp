// valley_watch: three minutes of the sample level as a player would watch the valley from
// above. The level plays through the real in-game frame (the logic steps, the draw, the
// frame's screenshot), drawn offscreen through EGL; every few seconds of game time an extra
// pass that runs no logic step draws the valley from high above, looking down, and a line
// lists every computer-driven unit: name, position, height above the ground, behaviour
// state, route, waypoint and distance from its route. A second run without the pictures must
// reach the same world (every object's digest record) after every logic step: drawing from
// above must not change the world.
//
// Built only on request, in the optimised test build:
//   cmake -S . -B build/test-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=ON
//   cmake --build build/test-release -j 3 --target valley_watch
//   build/test-release/tests/Fenwold/flow/valley_watch/valley_watch OUT_DIR [--minutes 3] [--every 5]
//       [--no-damage] [--control] [--seed 1]
// OUT_DIR gets, per picture, watch_<seconds>_wide.png (the whole map) and _patrol, _rounds,
// _haul and _west.png (closer), each also with _marked (a ring round each unit, coloured
// by state: see PictureMarks.h), and units.txt: one line per picture, the spawns, deaths and
// losses between them, a summary per unit and the assertion reports. With --no-damage nothing
// is hurt (the world's damage is switched off after every step); by default the level's
// weapons hurt the units and only the player's machine is kept whole (standing at its spawn
// point it would die within the first minute, and from then on every unit holds still). --control leaves the first run undrawn
// too, telling a picture's effect from a second load's. Exit 0 when both runs ran without
// assertion reports and their worlds agree after every logic step; else the first step where
// they part and the objects that differ.
#include "D3DCore8/Screenshot.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/flow/WorldDigest.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "GameManagement/GameObjectManager.h"
#include "LevelLoadFixture.h"
#include "PictureMarks.h"
#include "TopView.h"
#include "UnitWatch.h"
#include "ai/GenericStaticObject.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Clock.h"
#include "support/PngFile.h"
#include "support/TgaPixels.h"
#include "utility/tokenParse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace valley_watch {

namespace {

struct Options {
  std::string out;
  float minutes = 3.0f;
  float everySeconds = 5.0f;
  bool damage = true;
  bool control = false;  // the first run undrawn too: tells a picture's effect from a second load's
  // The game's random numbers' seed: it draws the roaming units' places and the player's spawn point.
  std::int32_t seed = 1;
};
Options g_options;

// The world after one logic step: each object's digest record, in the digest's order.
struct ObjectRecord {
  std::uint32_t handle;
  std::uint64_t hash;
  std::string name;
};
using WorldRecords = std::vector<ObjectRecord>;

WorldRecords worldRecords(CGameObjectManager& objects) {
  WorldRecords records;
  for (LList* list : {objects.activeObjects, objects.partialObjects, objects.updateLastObjects,
                      objects.sleepingObjects, objects.scriptObjects})
    for (LListElement* e = list ? list->pHead : nullptr; e; e = e->next) {
      auto* o = static_cast<CGameObject*>(e->pData);
      const char* name = o->getInstanceName();
      records.push_back({o->getResourceHandle(), hashObjectRecord(FNV1A64_OFFSET, *o), name ? name : o->getTypeName()});
    }
  return records;
}

// The objects whose records differ between two worlds, or that only one of them has.
std::string differences(const WorldRecords& a, const WorldRecords& b) {
  std::map<std::uint32_t, const ObjectRecord*> other;
  for (const ObjectRecord& r : b) other[r.handle] = &r;
  std::string text;
  for (const ObjectRecord& r : a) {
    auto o = other.find(r.handle);
    if (o == other.end())
      text += " " + r.name + " (only with pictures)";
    else if (o->second->hash != r.hash)
      text += " " + r.name;
    if (o != other.end()) other.erase(o);
  }
  for (const auto& [handle, r] : other) text += " " + r->name + " (only without pictures)";
  return text;
}

// What the run with pictures saw after each logic step, for the run without them to match.
std::vector<WorldRecords> g_worldsWithPictures;

constexpr std::uint32_t STEP_MS = 33;  // the level's logic step (variableUpdateTime)

// The whole 6400-unit map, and closer over the routes: the patrol round the start plain
// (with the gunship's round above it), the rounds to the south, the carrier's haul on the
// plateau, and the west (the allied tank, the bunker, the civilians and the raider), these
// at a slant from the south so that heights show. Each eye stands about twice its
// picture's half-height above the ground there.
const TopView VIEWS[] = {
    {"wide", 3200.0f, 3200.0f, 300.0f, 7000.0f, 0.5f, 0.0f},
    {"patrol", 3000.0f, 3000.0f, 212.0f, 1900.0f, 0.5f, 0.6f},
    {"rounds", 3100.0f, 1400.0f, 150.0f, 1350.0f, 0.5f, 0.6f},
    {"haul", 5400.0f, 5400.0f, 1294.0f, 2400.0f, 0.5f, 0.6f},
    {"west", 1200.0f, 1900.0f, 450.0f, 2450.0f, 0.5f, 0.6f},
};

struct UnitSummary {
  std::string name;
  float firstSeen = -1.0f, lastSeen = 0.0f;
  std::uint32_t pictures = 0;
  std::map<std::string, std::uint32_t> states;
  float widest = 0.0f;  // the farthest from its route, in corridor radii, after the first 10 s
  float lowest = 1e9f, highest = -1e9f;
  bool died = false;
};

// Height above the ground's triangles under the unit (the map's cells give only a coarse
// height, a hundred units off on the hillsides); NaN off the map.
float aboveGround(const Vector3& at) {
  const CAIMap* map = getWorldMgr()->getAIMap();
  const float ground = map ? map->getGroundHeight(at.x, at.y, nullptr) : -1.0f;
  return ground < 0.0f ? std::numeric_limits<float>::quiet_NaN() : at.z - ground;
}

// One unit as the watch notes it.
struct Seen : unit_watch::UnitSample {
  std::int32_t health = 0;
};
using Units = std::map<std::uint32_t, Seen>;

std::string describe(const Seen& s) {
  char text[512];
  const float above = aboveGround(s.position);
  char height[32];
  if (std::isnan(above))
    std::snprintf(height, sizeof height, "off the map");
  else
    std::snprintf(height, sizeof height, "%+.0f", above);
  std::snprintf(text, sizeof text, "%s @ %.0f,%.0f,%.0f (%s) hp %d [%s]", s.name.c_str(), s.position.x, s.position.y,
                s.position.z, height, s.health, s.state.empty() ? "no state" : s.state.c_str());
  std::string line = text;
  if (s.pathIdx >= 0) {
    const CPath* path = getWorldMgr()->getPathMgr()->getPath(s.pathIdx);
    std::snprintf(text, sizeof text, " route %s wp %d %s %.0f off (corridor %.0f)%s",
                  path ? path->name : "?", s.target, s.pathFollowerState ? "following" : "not following",
                  s.routeDistance, s.corridor, s.outside ? " outside" : "");
    line += text;
  }
  if (s.fighting) line += " fighting";
  if (s.dead) line += " dead";
  return line;
}

// Every live computer-driven unit of the active list, the computer's walkers too (only the
// players' machines are left out), by resource handle.
Units sampleUnits(CGameObjectManager& objects) {
  Units units;
  CGameLogic* logic = getProjData()->getGameLogic();
  for (LListElement* e = objects.activeObjects->pHead; e; e = e->next) {
    auto* unit = dynamic_cast<CAnimal*>(static_cast<CGameObject*>(e->pData));
    if (!unit || !unit->d_enabled || !unit->motion()) continue;
    bool player = false;
    for (std::uint32_t p = 0; p < logic->numPlayers; ++p) player = player || logic->playerMachine(p) == unit;
    if (player) continue;
    Seen& seen = units[unit->getResourceHandle()];
    static_cast<unit_watch::UnitSample&>(seen) = unit_watch::sampleUnit(*unit);
    seen.health = unit->d_health;
  }
  return units;
}

// The level's scenery with a life (bunker, guns, mast, carrier, re-energiser) and its health,
// wherever the object manager keeps it.
std::string sceneryHealth(CGameObjectManager& objects) {
  std::string text;
  for (LList* list : {objects.activeObjects, objects.partialObjects, objects.updateLastObjects,
                      objects.sleepingObjects, objects.scriptObjects})
    for (LListElement* e = list ? list->pHead : nullptr; e; e = e->next) {
      auto* scenery = dynamic_cast<CGenericStaticObject*>(static_cast<CGameObject*>(e->pData));
      if (!scenery) continue;
      const char* name = scenery->getInstanceName();
      text += " | " + std::string(name ? name : scenery->getTypeName()) + " hp " + std::to_string(scenery->d_health);
      if (list == objects.sleepingObjects) text += " asleep";
    }
  return text;
}

testing_support::Rgb markColour(const unit_watch::UnitSample& s) {
  if (s.dead) return DEAD;
  if (s.fighting) return FIGHTING;
  if (s.pathFollowerState) return FOLLOWING;
  if (s.state == "path error state") return OFF_ROUTE;
  return OTHER;
}

class ValleyWatch : public EglLevelLoadTest {
 protected:
  void SetUp() override {
    EglLevelLoadTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    platform::setClock(&clock);
    resetInGameFrameState();
    crt::srand(static_cast<unsigned>(g_options.seed));
    ASSERT_TRUE(LoadLevel());
    // The watch follows every unit of the valley, most of them beyond the draw distance of
    // the player's view at the spawn point, where they would sleep.
    wakeEveryUnit();
    proj = getProjData();
    // The in-game front end switches the sun on as play starts; without it every lit model
    // is black.
    proj->peekWorldMgr()->enableSunLight();
    proj->peekWorldMgr()->setDamageEnabled(g_options.damage);
    proj->variableUpdate = 1;
    proj->variableUpdateTime = STEP_MS;
    ASSERT_TRUE(surface = createScreenshotSurface());
    proj->realClock.start();
  }
  void TearDown() override {
    if (surface) releaseScreenshotSurface();
    platform::resetClock();
    resetInGameFrameState();
    EglLevelLoadTest::TearDown();
  }

  // Plays the level for the options' minutes; the world's records after every logic step.
  // With `pictures` the views are drawn and the notes written.
  std::vector<WorldRecords> play(bool pictures) {
    std::vector<WorldRecords> worlds;
    CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
    const std::uint32_t endMs = static_cast<std::uint32_t>(g_options.minutes * 60000.0f);
    const std::uint32_t everyMs = static_cast<std::uint32_t>(g_options.everySeconds * 1000.0f);
    std::ofstream notes;
    if (pictures) {
      notes.open(g_options.out + "/units.txt");
      notes << "valley_watch: seed " << g_options.seed << ", " << g_options.minutes << " minutes, a picture every "
            << g_options.everySeconds
            << " s of game time, damage " << (g_options.damage ? "on (the player's machine kept whole)" : "off")
            << "\nunit @ x,y,z (height above the ground) hp [behaviour state] route, waypoint headed for, "
               "whether in the path follower state, flat distance from the route\n"
               "marks: green following its route, red path error, orange fighting, yellow other states, "
               "magenta dead, blue the player's machine\n";
    }
    Units before = sampleUnits(*objects);
    std::map<std::uint32_t, UnitSummary> summaries;
    for (const auto& [handle, s] : before) {
      summaries[handle].name = s.name;
      summaries[handle].firstSeen = 0.0f;
    }
    std::uint32_t nextPictureMs = 0;
    while (proj->getTime() < endMs) {
      const std::uint32_t steps = inGameFrameState().stepsRun;
      clock.advance(STEP_MS);
      if (!InGameFrame()) {
        ADD_FAILURE() << "the frame asked to leave the level at " << proj->getTime() << " ms";
        break;
      }
      if (inGameFrameState().stepsRun != steps + 1) {
        ADD_FAILURE() << "a pass ran " << inGameFrameState().stepsRun - steps << " steps at " << proj->getTime()
                      << " ms";
        break;
      }
      // The player's machine stands at its spawn point: kept whole, the level goes on round it.
      if (AnimalVadad* machine = proj->getGameLogic()->playerMachine(0)) machine->d_health = machine->d_maxHealth;
      // A machine's spawn switches the world's damage on (the computer's walker spawns in the
      // first second) and a machine's death off: without damage it stays off throughout.
      if (!g_options.damage) proj->peekWorldMgr()->setDamageEnabled(false);
      const float seconds = static_cast<float>(proj->getTime()) / 1000.0f;
      Units now = sampleUnits(*objects);
      if (pictures) noteComings(notes, before, now, seconds, summaries);
      before = now;
      worlds.push_back(worldRecords(*objects));
      if (proj->getTime() < nextPictureMs) continue;
      nextPictureMs += everyMs;
      if (pictures) picture(notes, *objects, now, seconds, summaries);
    }
    if (pictures) writeSummaries(notes, summaries);
    return worlds;
  }

  // Units that came, went or died since the last step.
  static void noteComings(std::ofstream& notes, const Units& before,
                          const Units& now, float seconds,
                          std::map<std::uint32_t, UnitSummary>& summaries) {
    char at[32];
    std::snprintf(at, sizeof at, "%7.2f s ", seconds);
    for (const auto& [handle, s] : now) {
      auto was = before.find(handle);
      if (was == before.end()) {
        notes << at << "appears: " << describe(s) << "\n";
        summaries[handle].name = s.name;
        summaries[handle].firstSeen = seconds;
      } else if (s.dead && !was->second.dead) {
        notes << at << "dies: " << describe(s) << "\n";
        summaries[handle].died = true;
      }
    }
    for (const auto& [handle, s] : before)
      if (!now.count(handle)) notes << at << "gone from the active units: " << describe(s) << "\n";
  }

  void picture(std::ofstream& notes, CGameObjectManager& objects,
               const Units& units, float seconds,
               std::map<std::uint32_t, UnitSummary>& summaries) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%03.0f", seconds);
    std::vector<std::pair<Vector3, testing_support::Rgb>> spots;
    std::ostringstream line;
    line << "t " << std::fixed;
    line.precision(2);
    line << seconds << " s, damage " << (proj->peekWorldMgr()->isDamageEnabled() ? "on" : "off") << ", "
         << units.size() << " units:";
    for (LListElement* e = objects.activeObjects->pHead; e; e = e->next) {
      auto* unit = dynamic_cast<CAnimal*>(static_cast<CGameObject*>(e->pData));
      if (!unit) continue;
      auto s = units.find(unit->getResourceHandle());
      if (s == units.end()) continue;
      line << " | " << describe(s->second);
      spots.emplace_back(s->second.position, markColour(s->second));
      UnitSummary& summary = summaries[s->first];
      summary.lastSeen = seconds;
      ++summary.pictures;
      ++summary.states[s->second.state.empty() ? "no state" : s->second.state];
      if (const float above = aboveGround(s->second.position); !std::isnan(above)) {
        summary.lowest = std::min(summary.lowest, above);
        summary.highest = std::max(summary.highest, above);
      }
      if (seconds >= 10.0f && s->second.pathIdx >= 0 && s->second.corridor > 0.0f)
        summary.widest = std::max(summary.widest, s->second.routeDistance / s->second.corridor);
    }
    if (AnimalVadad* machine = proj->getGameLogic()->playerMachine(0)) {
      Vector3 at;
      machine->GetCurrentPosition(at);
      char text[128];
      std::snprintf(text, sizeof text, " | player machine @ %.0f,%.0f,%.0f hp %d", at.x, at.y, at.z, machine->d_health);
      line << text;
      spots.emplace_back(at, MACHINE);
    }
    line << " || scenery:" << sceneryHealth(objects);
    notes << line.str() << "\n";
    notes.flush();
    for (const TopView& view : VIEWS) {
      std::string why;
      const std::string shot = takeTopView(view, &why);
      if (shot.empty()) {
        ADD_FAILURE() << "no " << view.name << " picture at " << seconds << " s: " << why;
        continue;
      }
      testing_support::TgaPixels pixels = testing_support::readTga(shot);
      std::filesystem::remove(shot);
      if (!pixels.ok()) {
        ADD_FAILURE() << "the " << view.name << " picture at " << seconds << " s cannot be read";
        continue;
      }
      // The screenshot surface may be wider than the screen: keep the drawn part.
      const int w = static_cast<int>(GetScreenWidth()), h = static_cast<int>(GetScreenHeight());
      if (pixels.width > w || pixels.height > h) {
        testing_support::TgaPixels cut;
        cut.width = std::min(w, pixels.width);
        cut.height = std::min(h, pixels.height);
        for (int y = 0; y < cut.height; ++y)
          for (int x = 0; x < cut.width; ++x) cut.pixels.push_back(pixels.at(x, y));
        pixels = std::move(cut);
      }
      const std::string base = g_options.out + "/watch_" + stamp + "_" + view.name;
      EXPECT_TRUE(testing_support::writePng(base + ".png", pixels)) << base;
      std::vector<Mark> marks;
      for (const auto& [at, colour] : spots) {
        Mark m;
        m.colour = colour;
        if (pictureSpot(view, at, pixels.width, pixels.height, &m.x, &m.y)) marks.push_back(m);
      }
      drawMarks(pixels, marks);
      EXPECT_TRUE(testing_support::writePng(base + "_marked.png", pixels)) << base;
    }
  }

  static void writeSummaries(std::ofstream& notes, const std::map<std::uint32_t, UnitSummary>& summaries) {
    notes << "\nper unit: first and last seen, pictures, states in them, the farthest from its route after "
             "10 s (corridor radii), lowest and highest above the ground\n";
    for (const auto& [handle, s] : summaries) {
      char text[256];
      std::snprintf(text, sizeof text, "%s: %.1f s to %.1f s, %u pictures, widest %.1f, %.0f to %.0f above%s;",
                    s.name.c_str(), s.firstSeen, s.lastSeen, s.pictures, s.widest, s.lowest, s.highest,
                    s.died ? ", died" : "");
      notes << text;
      for (const auto& [state, n] : s.states) notes << " [" << state << "] " << n;
      notes << "\n";
    }
  }

  platform::VirtualClock clock{5000};
  CGlobal* proj = nullptr;
  bool surface = false;
};

TEST_F(ValleyWatch, TheValleyFromAbove) {
  testing_support::AssertCapture asserts;
  g_worldsWithPictures = play(!g_options.control);
  std::ofstream notes(g_options.out + "/units.txt", std::ios::app);
  notes << "\n" << asserts.count() << " assertion reports\n";
  for (const auto& f : asserts.failures()) {
    notes << "assertion: " << f.expression << " " << f.message << "\n";
    ADD_FAILURE() << f.expression << " " << f.message;
  }
}

// The same minutes without the pictures: every picture's moment and the end reach the same
// world, so what the pictures show is what the level does undrawn.
TEST_F(ValleyWatch, PicturesLeaveTheWorldAsItWas) {
  if (g_worldsWithPictures.empty()) GTEST_SKIP() << "the run with pictures did not run";
  const std::vector<WorldRecords> worlds = play(false);
  ASSERT_EQ(worlds.size(), g_worldsWithPictures.size());
  for (std::size_t i = 0; i < worlds.size(); ++i) {
    const std::string differ = differences(g_worldsWithPictures[i], worlds[i]);
    ASSERT_EQ(differ, "") << "the worlds part after logic step " << i + 1 << " (" << (i + 1) * STEP_MS
                          << " ms of game time): these objects differ";
  }
}

}  // namespace

}  // namespace valley_watch

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  using valley_watch::g_options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--minutes" || arg == "--every") && i + 1 < argc) {
      std::string number = argv[++i];
      float* value = arg == "--minutes" ? &g_options.minutes : &g_options.everySeconds;
      if (!parseTokenFloat(value, number.data())) *value = 0.0f;
    } else if (arg == "--seed" && i + 1 < argc) {
      std::string number = argv[++i];
      if (!parseTokenInt(&g_options.seed, number.data()) || g_options.seed < 0) g_options.seed = -1;
    } else if (arg == "--control") {
      g_options.control = true;
    } else if (arg == "--no-damage") {
      g_options.damage = false;
    } else if (!arg.empty() && arg[0] != '-' && g_options.out.empty()) {
      g_options.out = arg;
    } else {
      std::fprintf(stderr, "valley_watch: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  if (g_options.out.empty() || !(g_options.minutes > 0.0f) || !(g_options.everySeconds > 0.0f) ||
      g_options.seed < 0) {
    std::fprintf(stderr, "usage: valley_watch OUT_DIR [--minutes 3] [--every 5] [--no-damage] [--control] [--seed 1]\n");
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(g_options.out, error);
  g_options.out = std::filesystem::absolute(g_options.out, error).string();
  if (error) {
    std::fprintf(stderr, "valley_watch: %s cannot be made: %s\n", g_options.out.c_str(), error.message().c_str());
    return 2;
  }
  return RUN_ALL_TESTS();
}
