#pragma once
// Fatal landscape data: a landscape file or mesh the program cannot go on from. The reason
// goes to the landscape debug output (category 8) and the process stops through fatalStop
// (non-zero exit). A fuzz harness installs a handler that records the stop and returns;
// every caller then abandons what it was doing, so the code after a stop must be safe.
#include <string>

namespace land {

using FatalHandler = void (*)(const char* reason);

void landFatal(const char* reason);
// A fault of a file the landscape uses but does not hold (a material): a collector records
// it as not the landscape file's own, so a good cache is not rebuilt for it.
void landSourceFatal(const char* reason);
// Null restores the stopping behaviour.
void setFatalHandler(FatalHandler handler);

// While one is alive, a landscape fault does not stop the program: the first reason is kept
// and the caller abandons the load (the code after a stop is safe, see above). The level
// load tries its landscape cache this way, since a cache that does not load is rebuilt.
class FaultCollector {
 public:
  FaultCollector();
  ~FaultCollector();
  FaultCollector(const FaultCollector&) = delete;
  FaultCollector& operator=(const FaultCollector&) = delete;

  bool failed() const { return d_failed; }
  // The first fault lay in the landscape file itself (not in a file it uses).
  bool landFileAtFault() const { return d_failed && d_landFileAtFault; }
  // The first fault's reason, without the line breaks of the debug output.
  const std::string& reason() const { return d_reason; }

 private:
  friend void landFatal(const char* reason);
  friend void landSourceFatal(const char* reason);
  FaultCollector* d_outer;
  bool d_failed = false;
  bool d_landFileAtFault = true;
  std::string d_reason;
};

}  // namespace land
