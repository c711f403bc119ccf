#pragma once
// Switches the trace on while it is alive and keeps the log in memory, so a test can read the
// "trace: ..." lines the code under test wrote, in order, without the entries' time headers.
#include "utility/Log.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace testing_support {

class TraceCapture {
 public:
  TraceCapture() {
    resetLog();
    keepLogInMemory(true);
    setenv("QUARNEL_TRACE", "1", 1);
  }
  ~TraceCapture() {
    stop();
    resetLog();
  }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  // Stops tracing and gives the trace lines written so far, each ended by "\n".
  std::string lines() {
    stop();
    std::istringstream log(memoryLogContents());
    std::string line, out;
    while (std::getline(log, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("trace: ", 0) == 0) out += line + "\n";
    }
    return out;
  }

 private:
  void stop() {
    if (stopped_) return;
    stopped_ = true;
    unsetenv("QUARNEL_TRACE");
    keepLogInMemory(false);
  }
  bool stopped_ = false;
};

}  // namespace testing_support
