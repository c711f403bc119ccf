#include "ai/AnimStop.h"

#include "utility/Assert.h"
#include "utility/FatalStop.h"

namespace anim {
namespace {
StopHandler s_handler = nullptr;
}

void animStop(const char* reason) {
  assertFailedMsg(reason, "0", __FILE__, __LINE__);
  if (s_handler) s_handler(reason);
  fatalStop(reason);
}

void setStopHandler(StopHandler handler) { s_handler = handler; }

}  // namespace anim
