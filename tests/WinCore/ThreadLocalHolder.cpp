// A library that the sanitizer-defaults test loads at run time, as the game loads Mesa's
// driver: its thread-local pointer lives in each thread's dynamic TLS block, which the C
// library takes from malloc when the thread first touches it.
#include <cstdlib>

namespace {
thread_local void* g_held = nullptr;
}

// Gives this thread's slot a heap block that only the slot points to; returns the slot's
// address (its TLS block: the slot is the library's only thread-local).
extern "C" __attribute__((visibility("default"))) void* holdNewBlock() {
  g_held = std::malloc(64);
  return &g_held;
}

extern "C" __attribute__((visibility("default"))) void releaseHeldBlock() {
  std::free(g_held);
  g_held = nullptr;
}
