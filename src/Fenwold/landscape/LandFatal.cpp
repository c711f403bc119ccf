#include "Fenwold/landscape/LandFatal.h"

#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"

namespace land {
namespace {
FatalHandler s_handler = nullptr;
}

void landFatal(const char* reason) {
  debugPrintf(8, "%s", reason);
  assertFailed(reason, __FILE__, __LINE__);
  if (s_handler) {
    s_handler(reason);
    return;
  }
  fatalStop(reason);
}

void setFatalHandler(FatalHandler handler) { s_handler = handler; }

}  // namespace land
