// A stand-in for a GL driver module, built as Mesa's drivers are named: its one-time set-up
// keeps two blocks that only the module's own globals hold, so they are lost, to the leak
// check, exactly when the module is unloaded.
#include <pthread.h>

#include <cstdlib>

namespace {

pthread_once_t g_once = PTHREAD_ONCE_INIT;
void* g_tables[2];

void setUpOnce() {
  for (void*& table : g_tables) table = std::realloc(nullptr, 128);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void standInDriverSetUp() { pthread_once(&g_once, setUpOnce); }
