#pragma once
// The one clock behind timeGetTime and Sleep. Tests install a VirtualClock so that time
// passes only when they say so: Sleep then advances it at once instead of blocking.
#include "platform/win32/Win32Types.h"

#include <atomic>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DWORD milliseconds() = 0;  // wraps at 2^32, as timeGetTime does
  virtual void sleep(DWORD milliseconds) = 0;
};

class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(DWORD start = 0) : now_(start) {}
  DWORD milliseconds() override { return now_.load(); }
  void sleep(DWORD milliseconds) override { advance(milliseconds); }
  void advance(DWORD milliseconds) { now_.fetch_add(milliseconds); }  // unsigned: wraps like the real clock
  void set(DWORD now) { now_.store(now); }

 private:
  std::atomic<DWORD> now_;
};

// Installs a clock (the caller keeps it alive while installed); null restores the system clock.
void setClock(Clock* clock);
// Back to the system clock, for test fixtures.
void resetClock();

}  // namespace platform
