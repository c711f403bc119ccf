/*
 * Sums timeGetTime differences into elapsed, each measured from lastTime, so start must come
 * before update.
 */
#include "global/Stopwatch.h"

#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"

void CStopwatch::start() {
  elapsed = 0;
  paused = false;
  lastTime = timeGetTime();
  m_running = true;
}

void CStopwatch::pause() { paused = true; }

void CStopwatch::resume() {
  paused = false;
  lastTime = timeGetTime();
}

void CStopwatch::update() {
  ASSERT(m_running);
  if (!m_running) return;
  // Resuming moves lastTime to now, so the paused time is not added.
  if (paused) resume();
  const std::uint32_t now = timeGetTime();
  elapsed += now - lastTime;  // unsigned: a wrap of timeGetTime still gives the true step
  lastTime = now;
}
