// Not a test itself: XServerTest runs it under ctest. It holds an X server of its own and
// dies mid-run without any clean-up, as a test program does on a sanitizer's report.
#include "XServer.h"

#include <csignal>
#include <cstdio>

int main() {
  testing_support::XServer server;
  std::printf("xvfb %d on display %d\n", static_cast<int>(server.pid()), server.display());
  std::fflush(stdout);
  std::raise(SIGKILL);
  return 0;
}
