#pragma once
// Herd routes: the loop of places a herd walks between (CHerdRoute), and the importer that
// reads them from the level file's HERD_ROUTES section (CHerdRouteImporter). A route is a
// list of 2 to 9 steps on the map grid; for each activity (resting, feeding on trees, water
// or grass) every step names the step the herd goes to next.
//
//   [HERD_ROUTES]
//   route0   = <int> 1
//   mappos0  = <string> "3,4, 10,4, 10,12"     // map cells cx, cy of each step
//   grass0   = <string> "0,1, 1,2, 2,0"        // step, next step for grass
//
// The world manager owns the importer and binds it with the level file's sections; the
// animal manager builds a herd's route from it when it creates the level's herds.
#include <cstdint>
#include <string>

class CIniManager;

class CHerdRoute {
 public:
  static constexpr std::uint32_t MAX_STEPS = 10;
  static constexpr std::uint16_t NO_STEP = 0xFFFF;
  // The activities, in the order of a step's indices.
  enum Activity { REST0, REST1, TREES, WATER, GRASS, NUM_ACTIVITIES };

  struct Step {
    float x = 0.0f, y = 0.0f;  // world units
    std::uint16_t next[NUM_ACTIVITIES] = {NO_STEP, NO_STEP, NO_STEP, NO_STEP, NO_STEP};
  };

  std::uint32_t d_numSteps = 0;
  std::uint32_t d_spare = 0;  // the header's second word
  Step d_steps[MAX_STEPS];
  std::uint32_t d_currentStep = 0;
};

class CHerdRouteImporter {
 public:
  static constexpr std::uint32_t MAX_ROUTES = 5;
  static constexpr std::size_t TEXT_SIZE = 512;

  struct RouteData {
    std::int32_t id = 0;  // not 0: the route is present
    char mapPos[TEXT_SIZE] = {};
    char rest0Route[TEXT_SIZE] = {};
    char rest1Route[TEXT_SIZE] = {};
    char treeRoute[TEXT_SIZE] = {};
    char waterRoute[TEXT_SIZE] = {};
    char grassRoute[TEXT_SIZE] = {};
  };

  // Binds the section's keys; overlong texts are refused by the ini manager, never cut.
  void registerItems(CIniManager* pIniMgr);
  // Reports a present route that names no activity at all.
  void validate();
  // Fills route from route idx with the landscape's extent and grid spacing. False when the
  // route is absent, has no steps text, or any of its texts is malformed: a refused route
  // leaves no step past the ten a route holds.
  bool buildRoute(std::uint32_t idx, CHerdRoute& route, float landExtent, float gridSpacing) const;
  // The same with the landscape of the world manager's tree; false without one.
  bool buildRoute(std::uint32_t idx, CHerdRoute& route) const;

  // The level file the routes were read from (for reports).
  std::string d_fileName;
  std::int32_t d_invertY = 0;
  std::int32_t d_addRimOffset = 0;
  RouteData d_data[MAX_ROUTES];
};
