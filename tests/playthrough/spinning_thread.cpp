// Preloaded into the program (LD_PRELOAD) by the waiting-screen checks' own test: a thread
// that spins a core from the program's start to its end, as a screen that never waits would.
// The checks must fail such a program on every screen they measure, the pause menu included.
#include <atomic>
#include <thread>

namespace {

std::atomic<unsigned long> g_turns{0};

[[gnu::constructor]] void startSpinning() {
  std::thread([] {
    for (;;) g_turns.fetch_add(1, std::memory_order_relaxed);
  }).detach();
}

}  // namespace
