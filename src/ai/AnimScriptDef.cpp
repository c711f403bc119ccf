// The level's animal definition set (see the header).
#include "ai/AnimScriptDef.h"

#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/iniManager.h"

#include <cmath>
#include <cstdio>
#include <string>

CAnimScriptDef::CAnimScriptDef() {
  // finish() relies on this index to tell player slots from the others.
  for (std::uint32_t i = 0; i < MAX_DEFS; ++i) d_animalDef[i].index = i;
}

bool CAnimScriptDef::isPlayerSlot(std::uint32_t index) {
  for (std::uint32_t s : PLAYER_SLOTS)
    if (s == index) return true;
  return false;
}

// Callers must check for null, since an index past the last slot is reported and then refused.
TAnimalDefSlot* CAnimScriptDef::slot(std::uint32_t index) {
  ASSERT_TEXT(index < MAX_DEFS, "typeIdx<CAnimScriptDef::MAX_DEFS");
  return index < MAX_DEFS ? &d_animalDef[index] : nullptr;
}

void CAnimScriptDef::attach(CIniManager* ini) {
  char key[64];
  // Formats the slot number into the key and registers it. Strings pass their buffer size, numbers
  // pass 0.
  auto bind = [&](const char* section, const char* format, std::uint32_t i, void* variable, std::uint32_t type,
                  std::size_t size) {
    std::snprintf(key, sizeof key, format, static_cast<int>(i));
    ASSERT_TEXT(ini->registerItem(section, key, variable, type, size), "0");
  };
  ASSERT_TEXT(ini->registerItem("ANIMALS", "totalinlevel", &d_totalInLevel, INITYPE_INT), "0");
  for (std::uint32_t i = 0; i < MAX_DEFS; ++i) {
    TAnimalDefSlot& s = d_animalDef[i];
    // Player slots never bind a proportion, so theirs stays 0 and adds nothing to the sum in
    // finish(). Their script field holds the legs script.
    if (isPlayerSlot(i)) {
      bind("VADADS", "type%i", i, &s.active, INITYPE_INT, 0);
      bind("VADADS", "MechDataFile%i", i, s.mechDataFile, INITYPE_STRING, sizeof s.mechDataFile);
      bind("VADADS", "LegsScript%i", i, s.script, INITYPE_STRING, sizeof s.script);
      bind("VADADS", "TorsoScript%i", i, s.torsoScript, INITYPE_STRING, sizeof s.torsoScript);
      bind("VADADS", "type%iid", i, &s.typeId, INITYPE_INT, 0);
      bind("VADADS", "controller%i", i, &s.controller, INITYPE_INT, 0);
    } else {
      bind("ANIMALS", "type%i", i, &s.active, INITYPE_INT, 0);
      bind("ANIMALS", "typeproportion%i", i, &s.proportion, INITYPE_FLOAT, 0);
      bind("ANIMALS", "typescript%i", i, s.script, INITYPE_STRING, sizeof s.script);
      bind("ANIMALS", "type%iid", i, &s.typeId, INITYPE_INT, 0);
      bind("ANIMALS", "controller%i", i, &s.controller, INITYPE_INT, 0);
      bind("ANIMALS", "fpscost%i", i, &s.cost, INITYPE_INT, 0);
    }
  }
  for (std::uint32_t i = 0; i < MAX_PLACES; ++i) {
    TAnimalPlacement& p = d_places[i];
    bind("ANIMAL_PLACEMENT", "use%i", i, &p.use, INITYPE_INT, 0);
    bind("ANIMAL_PLACEMENT", "type%i", i, &p.type, INITYPE_INT, 0);
    bind("ANIMAL_PLACEMENT", "inherd%i", i, &p.inHerd, INITYPE_INT, 0);
    bind("ANIMAL_PLACEMENT", "herdroute%i", i, &p.herdRoute, INITYPE_INT, 0);
    bind("ANIMAL_PLACEMENT", "routestart%i", i, &p.routeStart, INITYPE_INT, 0);
    // The area is read as text and turned into numbers by finish().
    bind("ANIMAL_PLACEMENT", "randomarea%i", i, p.randomArea, INITYPE_STRING, sizeof p.randomArea);
    bind("ANIMAL_PLACEMENT", "proportion%i", i, &p.proportion, INITYPE_FLOAT, 0);
  }
}

// Blanks around numbers are accepted, so "10, 20 ,30,40" gives 10, 20, 30 and 40. "10,20,30" fails
// for want of a third comma, and a fifth number fails the final end-of-text test. On failure out
// may already hold the first values, so the result must be checked before using it.
bool CAnimScriptDef::parseArea(const char* text, std::int32_t out[4]) {
  const char* cursor = text;
  for (int n = 0; n < 4; ++n) {
    while (*cursor == ' ' || *cursor == '\t') ++cursor;
    char* end = nullptr;
    const long value = crt::strtol(cursor, &end, 10);
    // No digits were consumed, which covers empty text and a missing number between commas.
    if (end == cursor) return false;
    out[n] = static_cast<std::int32_t>(value);
    cursor = end;
    while (*cursor == ' ' || *cursor == '\t') ++cursor;
    if (n < 3) {
      if (*cursor != ',') return false;
      ++cursor;
    }
  }
  return *cursor == '\0';
}

void CAnimScriptDef::report(const char* section, const std::string& key, const std::string& problem) const {
  // Gives, for example, "level1.scr: [ANIMALS] totalinlevel: -5 is below 0; taken as 0" when
  // d_fileName is level1.scr.
  const std::string message = d_fileName + ": [" + section + "] " + key + ": " + problem;
  assertFailedMsg(message.c_str(), "0", __FILE__, __LINE__);
}

void CAnimScriptDef::holdCount(const char* section, const std::string& key, float* value) const {
  // A share that is not a number, or below 0, places nothing rather than anything at all.
  if (std::isfinite(*value) && *value >= 0.0f) return;
  report(section, key, (std::isfinite(*value) ? std::to_string(*value) + " is below 0" : std::string("not a finite number")) +
                           "; taken as 0, the level places none");
  *value = 0.0f;
}

void CAnimScriptDef::finish() {
  if (d_totalInLevel < 0) {
    report("ANIMALS", "totalinlevel", std::to_string(d_totalInLevel) + " is below 0; taken as 0");
    d_totalInLevel = 0;
  }
  // Shares are corrected before they are summed; one that is not a number would make the sum so
  // too, and the comparisons below would then be false and report nothing.
  for (TAnimalDefSlot& s : d_animalDef)
    if (s.active && !isPlayerSlot(s.index)) holdCount("ANIMALS", "typeproportion" + std::to_string(s.index), &s.proportion);
  float sum = 0.0f;
  for (const TAnimalDefSlot& s : d_animalDef)
    if (s.active) sum += s.proportion;
  // Shares adding up to 1.005 pass and 0.9 is reported, but the values are not rescaled. A sum of
  // 0 passes silently, as a level may have no such animals.
  if (sum > 0.0f && std::fabs(sum - 1.0f) > 0.01f) {
    const std::string message =
        d_fileName + ": [ANIMALS] typeproportion: the proportions add up to " + std::to_string(sum) + ", not 1";
    assertFailedMsg(message.c_str(), "0", __FILE__, __LINE__);
  }
  d_numPlaces = 0;
  for (TAnimalPlacement& p : d_places) {
    if (!p.use) continue;
    const std::string index = std::to_string(&p - d_places);
    holdCount("ANIMAL_PLACEMENT", "proportion" + index, &p.proportion);
    // 99 or more means no route and raises no report. In a herd, route 7 is below 99 but past the
    // last index 4, so it is reported and the route is dropped.
    p.hasRoute = p.herdRoute < NO_HERD_ROUTE;
    if (p.inHerd && p.hasRoute && (p.herdRoute < 0 || p.herdRoute >= MAX_HERD_ROUTES)) {
      report("ANIMAL_PLACEMENT", "herdroute" + index + " " + std::to_string(p.herdRoute),
             "the level's herd routes are 0 to " + std::to_string(MAX_HERD_ROUTES - 1) + " (99: none); the herd has no route");
      p.hasRoute = 0;
    }
    p.areaValid = parseArea(p.randomArea, p.area);
    if (!p.areaValid) {
      report("ANIMAL_PLACEMENT", "randomarea" + index, "not four numbers x1,y1,x2,y2");
    }
    // A used place with a bad area still counts; areaValid tells them apart. Used records may have
    // gaps between them, so this count is not an upper index for d_places.
    ++d_numPlaces;
  }
}
