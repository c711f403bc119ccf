/*
 * Turns the route texts of a level file into step tables in world units. registerItems gives the
 * ini manager the addresses of the importer's own members, so the importer must stay where it is
 * while values are still being read into them. Only buildRoute parses the texts, on each call, so
 * they and the two coordinate switches must be loaded before it runs. It assembles the route in a
 * local object and copies it out at the very end, so a refused route leaves the caller's object as
 * it was.
 */
#include "ai/HerdRoute.h"

#include "Fenwold/landscape/LandValidate.h"
#include "GameManagement/TreeInterface.h"
#include "ai/WorldMgr.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "utility/iniManager.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* SECTION = "HERD_ROUTES";

// Comma-separated decimal integers (blanks around them allowed). False when a number is
// malformed or out of the range of a map cell or step index.
bool parseNumbers(const char* text, std::vector<std::int32_t>& out) {
  out.clear();
  const char* p = text;
  while (true) {
    while (*p == ' ' || *p == '\t') ++p;
    // A number has to start here, so an empty text, a minus sign and a trailing comma all fail:
    // "3,4," yields 3 and 4, then finds no digit after the last comma.
    if (*p < '0' || *p > '9') return false;
    std::int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + (*p++ - '0');
      // Testing after every digit keeps value from overflowing however long the digit string is.
      // The largest number accepted is 65534, one below NO_STEP.
      if (value >= 65535) return false;
    }
    out.push_back(static_cast<std::int32_t>(value));
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') return true;
    if (*p++ != ',') return false;
  }
}

}  // namespace

void CHerdRouteImporter::registerItems(CIniManager* pIniMgr) {
  ASSERT_TEXT(pIniMgr, "pIniMgr");
  if (!pIniMgr) return;
  pIniMgr->setKeepOverlongStrings(true);
  auto bind = [&](const char* key, void* variable, std::uint32_t type, std::size_t size) {
    ASSERT_TEXT(pIniMgr->registerItem(SECTION, key, variable, type, size), "0");
  };
  bind("inverty", &d_invertY, INITYPE_INT, 0);
  bind("addrimoffset", &d_addRimOffset, INITYPE_INT, 0);
  for (std::uint32_t i = 0; i < MAX_ROUTES; ++i) {
    RouteData& r = d_data[i];
    char key[32];
    // Each pattern takes the route's index, so route 2 binds "mappos2", "grass2" and so on, each
    // to its own text buffer in d_data[2].
    const struct {
      const char* pattern;
      char* text;
    } texts[] = {{"mappos%u", r.mapPos},     {"rest0pos%u", r.rest0Route}, {"rest1pos%u", r.rest1Route},
                 {"grass%u", r.grassRoute},   {"water%u", r.waterRoute},    {"tree%u", r.treeRoute}};
    std::snprintf(key, sizeof key, "route%u", i);
    bind(key, &r.id, INITYPE_INT, 0);
    for (const auto& t : texts) {
      std::snprintf(key, sizeof key, t.pattern, i);
      bind(key, t.text, INITYPE_STRING, TEXT_SIZE);
    }
  }
}

void CHerdRouteImporter::validate() {
  // Only the presence of a text is checked here; a malformed one is not noticed until buildRoute
  // parses it.
  for (const RouteData& r : d_data)
    if (r.id)
      ASSERT_TEXT(r.grassRoute[0] != 0 || r.waterRoute[0] != 0 || r.treeRoute[0] != 0 || r.rest0Route[0] != 0 ||
                      r.rest1Route[0] != 0,
                  "d_data[i].grassRoute[0]!=0 || d_data[i].waterRoute[0]!=0 || d_data[i].treeRoute[0]!=0 "
                  "||d_data[i].rest0Route[0]!=0 || d_data[i].rest1Route[0]!=0");
}

bool CHerdRouteImporter::buildRoute(std::uint32_t idx, CHerdRoute& route) const {
  CTreeInterface* tree = getWorldMgr()->getTree();
  CLandValidate* land = tree ? tree->getLandValidate() : nullptr;
  // A null tree also gives a null land, so past this line both pointers can be used.
  if (!land) return false;
  return buildRoute(idx, route, static_cast<float>(land->mapLength), tree->getTileLength());
}

bool CHerdRouteImporter::buildRoute(std::uint32_t idx, CHerdRoute& route, float landExtent,
                                    float gridSpacing) const {
  ASSERT_TEXT(idx < MAX_ROUTES, "idx<MAX_ROUTES");
  if (idx >= MAX_ROUTES) return false;
  const RouteData& data = d_data[idx];
  // An absent route is an ordinary case and returns false without a report, unlike the malformed
  // texts below.
  if (!data.id || !data.mapPos[0]) return false;
  // Every report names the level file and the route's key.
  auto report = [&](const char* key, const std::string& problem) {
    const std::string message = (d_fileName.empty() ? std::string("level file") : d_fileName) + ": [HERD_ROUTES] " +
                                key + std::to_string(idx) + ": " + problem;
    assertFailedMsg(message.c_str(), "0", __FILE__, __LINE__);
  };

  std::vector<std::int32_t> numbers;
  if (!parseNumbers(data.mapPos, numbers)) {
    report("mappos", std::string("Bad herd route map positions: ") + data.mapPos);
    return false;
  }
  if (numbers.size() % 2 != 0) {
    report("mappos", "an odd count of numbers: numNum%2==0");
    return false;
  }
  const std::size_t pairs = numbers.size() / 2;
  if (pairs < 2) {
    report("mappos", "fewer than 2 steps: step>1");
    return false;
  }
  // Ten pairs are refused too, so a built route has at most nine steps although d_steps has room
  // for ten.
  if (pairs >= CHerdRoute::MAX_STEPS) {
    report("mappos", "more than 9 steps: route.d_numSteps<CHerdRoute::MAX_STEPS");
    return false;
  }
  CHerdRoute built;
  built.d_numSteps = static_cast<std::uint32_t>(pairs);
  for (std::size_t k = 0; k < pairs; ++k) {
    float x = gridSpacing * static_cast<float>(numbers[2 * k]);
    float y = gridSpacing * static_cast<float>(numbers[2 * k + 1]);
    // The offset must come before the mirroring. With spacing 100, extent 6000 and cell 3,4, the
    // point is 300,400, then 1300,1400 with the offset, and y becomes 4600 when inverted;
    // mirroring first would give 6600.
    if (d_addRimOffset) {
      x += landExtent / 6.0f;
      y += landExtent / 6.0f;
    }
    if (d_invertY) y = landExtent - y;
    built.d_steps[k].x = x;
    built.d_steps[k].y = y;
  }

  // The order of both arrays must match CHerdRoute::Activity, because the same index a also
  // selects the entry in a step's next table.
  const char* activities[CHerdRoute::NUM_ACTIVITIES] = {data.rest0Route, data.rest1Route, data.treeRoute,
                                                         data.waterRoute, data.grassRoute};
  const char* keys[CHerdRoute::NUM_ACTIVITIES] = {"rest0pos", "rest1pos", "tree", "water", "grass"};
  for (std::uint32_t a = 0; a < CHerdRoute::NUM_ACTIVITIES; ++a) {
    const char* text = activities[a];
    if (!text[0]) continue;  // every step keeps NO_STEP for this activity
    if (!parseNumbers(text, numbers)) {
      report(keys[a], std::string("Bad herd route steps: ") + text);
      return false;
    }
    if (numbers.size() % 2 != 0) {
      report(keys[a], "an odd count of numbers: numNum%2==0");
      return false;
    }
    if (numbers.size() / 2 != built.d_numSteps) {
      report(keys[a], "not one pair per step: route.d_numSteps==step");
      return false;
    }
    // The first number of each pair must equal its position, so "0,1, 1,2, 2,0" stores 1, 2, 0 as
    // the next steps, while "1,2, 0,1, 2,0" is refused at step 0. A step may name itself as its
    // target.
    for (std::uint32_t step = 0; step < built.d_numSteps; ++step) {
      const std::int32_t named = numbers[2 * step], target = numbers[2 * step + 1];
      if (named != static_cast<std::int32_t>(step)) {
        report(keys[a], "a pair out of step order: tempPos[id]==(int)step");
        return false;
      }
      if (target < 0 || target >= static_cast<std::int32_t>(built.d_numSteps)) {
        report(keys[a], "a step the route does not have: tempPos[id]>=0 && tempPos[id]<(int)route.d_numSteps");
        return false;
      }
      built.d_steps[step].next[a] = static_cast<std::uint16_t>(target);
    }
  }
  route = built;
  return true;
}
