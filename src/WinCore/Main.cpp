// The Linux entry point: prepares what Windows would have provided, then runs WinMain.
#include "WinCore/WinCore.h"

#include "platform/d3d8gl/GlLog.h"
#include "platform/d3d8gl/RendererChoice.h"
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
  // The picture: OpenGL when a context can be made, else nothing drawn. Said once in
  // the log and on the terminal, with how to change it and how to stop.
  d3d8gl::setLogSink(writeLogEntry);
  const std::string renderer = d3d8gl::installRenderer();
  writeLogEntry(renderer.c_str());
  std::fprintf(stderr, "quarnel: %s\n", renderer.c_str());
  // A window on the screen when there is one (QUARNEL_WINDOW=sdl|headless forces the choice).
  // After the renderer: the SDL adapter view wraps the Direct3D back end installed now.
  const platform::sdl::WindowBackEndChoice windows = platform::sdl::startWindowBackEnds(std::getenv("QUARNEL_WINDOW"));
  writeLogEntry(windows.reason.c_str());
  std::fprintf(stderr, "quarnel: %s\n", windows.reason.c_str());

  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  const int exitCode = WinMain(reinterpret_cast<HINSTANCE>(&g_module), nullptr, commandLine.data(), SW_SHOWDEFAULT);
  platform::sdl::stopWindowBackEnds();
  return exitCode;
}
