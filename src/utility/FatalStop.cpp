#include "utility/FatalStop.h"

#include "utility/Log.h"

#include <cstdlib>

static_assert(FATAL_EXIT_CODE != 0, "a fatal stop must never look like a clean exit");

void fatalStop(const char* message) {
  writeLogEntry(message ? message : "Fatal error");
  std::exit(FATAL_EXIT_CODE);
}
