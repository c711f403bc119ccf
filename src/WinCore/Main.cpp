// The Linux entry point: prepares what Windows would have provided, then runs WinMain.
#include "WinCore/WinCore.h"

#include "platform/d3d8gl/GlLog.h"
#include "platform/d3d8gl/GlPrograms.h"
#include "platform/crt/PrintableText.h"
#include "platform/dsound/Mixer.h"
#include "platform/sdl/DisplayLoss.h"
#include "platform/sdlgl/BackEndChoice.h"
#include "platform/win32/GameFolder.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32UserEvents.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {
// Stands in for the module handle Windows passes; only compared with null.
int g_module;
// In the game folder, beside the log.
constexpr const char* kGlProgramStore = "quarnel-programs.gl";

// Ctrl-C and `kill` close the window, so the normal shut-down runs. Caught before any of the
// game's static objects are made (the first constructor priority a program may use): a
// signal that comes while the program is still starting takes the same path, once there is
// a window to close.
__attribute__((constructor(101))) void catchTerminationSignals() { platform::closeMainWindowOnSignals(); }

// A request the X server refused (the window destroyed by another client) ends the program
// through the normal shut-down, as a closed window does, but as the failure it is: said once
// on stderr at the end, code 1. Should the shut-down hang on the gone window (a GL driver
// waiting for a picture that will never be shown), it becomes a fatal stop.
constexpr auto kRefusalShutDownLimit = std::chrono::seconds(10);
std::string g_refusal;

// A shut-down asked for by a signal has the same limit: one that hangs (a sound device whose
// close never returns) becomes a fatal stop, which still finishes a demo being recorded.
void watchSignalShutDown(int signal) {
  std::thread([signal] {
    std::this_thread::sleep_for(kRefusalShutDownLimit);
    const char* name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : signal == SIGHUP ? "SIGHUP" : "a signal";
    const std::string reason = std::string("the shut-down asked for by ") + name + " did not end within " +
                               std::to_string(kRefusalShutDownLimit.count()) + " s";
    fatalStop(reason.c_str());
  }).detach();
}

void endOnRefusedRequest(const char* reason) {
  g_refusal = reason;
  writeLogEntry(reason);
  platform::closeMainWindowSoon();
  std::thread([] {
    std::this_thread::sleep_for(kRefusalShutDownLimit);
    fatalStop(g_refusal.c_str(), FatalLog::alreadyWritten);
  }).detach();
}
}  // namespace

int main(int argc, char** argv) {
  // First of all: the game names its files relative to its folder, the log included.
  const std::string gameFolder = platform::enterGameFolder();
  std::fprintf(stderr, "quarnel: %s\n", printableText(gameFolder).c_str());
  writeLogEntry(gameFolder.c_str());
  // Message boxes never block here; their texts also go to the log.
  platform::setMessageBoxSink(writeLogEntry);
  // The window, the input and the picture: SDL and its window's GL context on a screen,
  // EGL offscreen and headless windows without one, nothing drawn when neither works.
  // Said in the log and on the terminal, with how to change it and how to stop.
  d3d8gl::setLogSink(writeLogEntry);
  platform::dsound::setSoundLogSink(writeLogEntry);
  // The GL programs this run links are kept for the next one, which links them while it
  // starts instead of at their first draw in play.
  d3d8gl::setProgramStore(kGlProgramStore);
  // A lost X server is a fatal stop like any other: said on stderr and in the log, code 1.
  platform::sdl::setDisplayLossStop([](const char* reason) { fatalStop(reason); });
  platform::sdl::setRequestRefusal(endOnRefusedRequest);
  platform::setCloseSignalWatch(watchSignalShutDown);
  const platform::BackEndChoice backEnds =
      platform::startBackEnds(std::getenv(platform::kWindowVariable), std::getenv(d3d8gl::kRendererVariable));
  for (const std::string& line : backEnds.lines) {
    writeLogEntry(line.c_str());
    std::fprintf(stderr, "quarnel: %s\n", printableText(line).c_str());
  }

  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  const int exitCode = WinMain(reinterpret_cast<HINSTANCE>(&g_module), nullptr, commandLine.data(), SW_SHOWDEFAULT);
  platform::stopBackEnds();
  if (!g_refusal.empty()) {
    sayFatalReason(g_refusal.c_str());
    return FATAL_EXIT_CODE;
  }
  return exitCode;
}
