#include "utility/FatalStop.h"

#include "utility/Log.h"

#include <cstdio>
#include <cstdlib>
#include <string>

static_assert(FATAL_EXIT_CODE != 0, "a fatal stop must never look like a clean exit");

void sayFatalReason(const char* message) {
  std::string line = message ? message : "Fatal error";
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  std::fprintf(stderr, "quarnel: %s\n", line.c_str());
  std::fflush(stderr);
}

void fatalStop(const char* message) {
  writeLogEntry(message ? message : "Fatal error");
  sayFatalReason(message);
  std::exit(FATAL_EXIT_CODE);
}
