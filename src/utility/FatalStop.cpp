#include "utility/FatalStop.h"

#include "utility/Log.h"

#include <unistd.h>

#include <cstdio>
#include <string>

static_assert(FATAL_EXIT_CODE != 0, "a fatal stop must never look like a clean exit");

void sayFatalReason(const char* message) {
  std::string line = message ? message : "Fatal error";
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::size_t start = 0;
  while (start < line.size() && (line[start] == '\n' || line[start] == '\r')) ++start;
  line.erase(0, start);
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  if (line.empty()) line = "Fatal error";
  std::fprintf(stderr, "quarnel: %s\n", line.c_str());
  std::fflush(stderr);
}

void fatalStop(const char* message, FatalLog log, int code) {
  if (log == FatalLog::write) writeLogEntry(message ? message : "Fatal error");
  sayFatalReason(message);
  std::fflush(nullptr);  // the debug file and anything else still buffered
  ::_exit(code != 0 ? code : FATAL_EXIT_CODE);
}
