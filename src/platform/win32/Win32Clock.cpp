#include "platform/win32/Win32Clock.h"

#include "platform/win32/Win32Kernel.h"

#include <cerrno>
#include <ctime>
#include <sched.h>

namespace platform {
namespace {

class SystemClock final : public Clock {
 public:
  DWORD milliseconds() override {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    std::uint64_t ms =
        static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);
  }
  void sleep(DWORD milliseconds) override {
    if (milliseconds == 0) {
      ::sched_yield();  // Sleep(0) gives up the rest of the time slice
      return;
    }
    timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>((milliseconds % 1000) * 1000000L)};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }
};

std::atomic<Clock*> g_installed{nullptr};  // null: the system clock

// Never destroyed: threads and exit handlers may still ask for the time.
Clock& currentClock() {
  static Clock* const systemClock = new SystemClock;
  Clock* installed = g_installed.load();
  return installed ? *installed : *systemClock;
}

}  // namespace

void setClock(Clock* clock) { g_installed.store(clock); }
void resetClock() { setClock(nullptr); }

}  // namespace platform

DWORD timeGetTime() { return platform::currentClock().milliseconds(); }
void Sleep(DWORD milliseconds) { platform::currentClock().sleep(milliseconds); }
