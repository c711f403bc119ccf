/*
 * Sends a landscape fault to the first taker: the thread's innermost live collector, else the
 * installed handler, else fatalStop. Collectors form a stack through d_outer, each destructor
 * putting back the one before it, so they must be destroyed in reverse order of creation.
 */
#include "Fenwold/landscape/LandFatal.h"

#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"

namespace land {
namespace {
FatalHandler s_handler = nullptr;
// Landscapes are loaded on the loading thread only.
thread_local FaultCollector* s_collector = nullptr;

std::string oneLine(const char* text) {
  std::string line = text ? text : "";
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  const std::size_t start = line.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : line.substr(start);
}
}  // namespace

void landFatal(const char* reason) {
  debugPrintf(8, "%s", reason);
  if (s_collector) {
    if (!s_collector->d_failed) s_collector->d_reason = oneLine(reason);
    s_collector->d_failed = true;
    return;
  }
  assertFailed(reason, __FILE__, __LINE__);
  if (s_handler) {
    s_handler(reason);
    return;
  }
  fatalStop(reason);
}

void landSourceFatal(const char* reason) {
  // Has to run before landFatal, which sets d_failed; only the first fault may decide whose file
  // is to blame.
  if (s_collector && !s_collector->d_failed) s_collector->d_landFileAtFault = false;
  landFatal(reason);
}

void setFatalHandler(FatalHandler handler) { s_handler = handler; }

FaultCollector::FaultCollector() : d_outer(s_collector) { s_collector = this; }

FaultCollector::~FaultCollector() { s_collector = d_outer; }

}  // namespace land
