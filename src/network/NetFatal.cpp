/*
 * Reports the reason to the debug output, then either returns through the installed handler or
 * ends in fatalStop.
 */
#include "network/NetFatal.h"

#include "utility/FatalStop.h"
#include "utility/Log.h"

namespace net {

namespace {
FatalHandler g_handler = nullptr;
}

void netFatal(const char* reason) {
  debugPrintf(0xFFFF, "%s", reason);
  if (g_handler) {
    g_handler(reason);
    return;
  }
  fatalStop(reason);
}

void setFatalHandler(FatalHandler handler) { g_handler = handler; }

}  // namespace net
