// The Linux entry point: prepares what Windows would have provided, then runs WinMain.
#include "WinCore/WinCore.h"

#include "platform/win32/Win32Kernel.h"
#include "platform/sdl/SdlBackEnds.h"
#include "platform/win32/Win32UserEvents.h"
#include "utility/Log.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
// Stands in for the module handle Windows passes; only compared with null.
int g_module;
}

int main(int argc, char** argv) {
  // Message boxes never block here; their texts also go to the log.
  platform::setMessageBoxSink(writeLogEntry);
  // Ctrl-C and `kill` close the window, so the normal shut-down runs.
  platform::closeMainWindowOnSignals();
  // A window on the screen when there is one (QUARNEL_WINDOW=sdl|headless forces the choice).
  const platform::sdl::WindowBackEndChoice windows = platform::sdl::startWindowBackEnds(std::getenv("QUARNEL_WINDOW"));
  writeLogEntry(windows.reason.c_str());
  std::printf("%s\n", windows.reason.c_str());
  std::fflush(stdout);

  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  const int exitCode = WinMain(reinterpret_cast<HINSTANCE>(&g_module), nullptr, commandLine.data(), SW_SHOWDEFAULT);
  platform::sdl::stopWindowBackEnds();
  return exitCode;
}
