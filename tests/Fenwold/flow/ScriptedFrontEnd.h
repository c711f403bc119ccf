#pragma once
// The game side of the front end as the state-machine tests want it: the movies, the
// loading and in-game front ends answer from a script the test fills, and each call is
// noted in a trace. The definitions in ScriptedFrontEnd.cpp take the place of the game's
// own in this test program (a test's definition of a library function wins), so the
// machine's sequencing is tested apart from the scripts of the sample world.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct FrontEndScript {
  std::deque<std::int32_t> loading;      // updateLoadingFrontend results; empty: 2
  std::deque<bool> ingameFrontend;       // updateIngameFrontend; empty: whether the level ended
  std::deque<std::int32_t> ingameState;  // updateIngameState; empty: 5 (leave)
  bool ingameMenuOpens = true;
  std::int32_t movieLengthMs = 3000;
  std::int32_t returnCodeOnLeave = 5;    // the link's FrontEndReturnCode updateIngameState sets before 5 or 10
  std::vector<std::string> trace;        // every operation called, in order
};
FrontEndScript& frontEndScript();
void resetFrontEndScript();
