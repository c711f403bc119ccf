#pragma once
// CStopwatch: the game's real clock. It adds up the milliseconds of timeGetTime that pass
// between updates while it runs; a pause drops the time until the next update or resume,
// so an open menu does not make the game logic race to catch up afterwards.
#include <cstdint>

class CStopwatch {
 public:
  void start();
  void pause();
  void resume();
  // Adds the time since the last update (resuming first when paused). Asserts "m_running"
  // and adds nothing when the clock was never started.
  void update();

  std::uint32_t elapsed = 0;   // milliseconds counted so far
  std::uint32_t lastTime = 0;  // timeGetTime at the last start, resume or update
  bool paused = false;
  bool m_running = false;
};
