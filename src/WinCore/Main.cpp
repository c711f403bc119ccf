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

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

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

// Every shut-down has a limit: one that hangs (a sound device whose close never returns, a GL
// driver waiting for a picture that will never be shown) becomes a fatal stop, said in one
// line with code 1, which still finishes a demo being recorded. The watch starts when the
// shut-down begins, the main window's close carried out, not when it was asked for: a close
// that comes during a level load waits for the load's end, and that wait is no hang.
constexpr auto kShutDownLimit = std::chrono::seconds(10);
std::atomic<bool> g_watching{false};
std::string g_watchReason;
FatalLog g_watchLog = FatalLog::write;

// The first watch started is the one: a shut-down is watched once, for what asked for it first.
void watchShutDown(std::string reason, FatalLog log) {
  if (g_watching.exchange(true)) return;
  g_watchReason = std::move(reason);
  g_watchLog = log;
  std::thread([] {
    std::this_thread::sleep_for(kShutDownLimit);
    fatalStop(g_watchReason.c_str(), g_watchLog);
  }).detach();
}

void watchShutDownFrom(const char* askedBy) {
  watchShutDown(std::string("the shut-down asked for by ") + askedBy + " did not end within " +
                    std::to_string(kShutDownLimit.count()) + " s",
                FatalLog::write);
}

// A termination signal closes the window: the shut-down it begins is watched as asked for by it.
void noteSignalAskedForEnd(int signal) {
  WinCore.endAskedBy = signal == SIGTERM  ? "SIGTERM"
                       : signal == SIGINT ? "SIGINT"
                       : signal == SIGHUP ? "SIGHUP"
                                          : "a signal";
}

// A request the X server refused (the window destroyed by another client) ends the program
// through the normal shut-down, as a closed window does, but as the failure it is: said once
// on stderr at the end, code 1. Watched from the refusal on: the window is gone already.
std::string g_refusal;

void endOnRefusedRequest(const char* reason) {
  g_refusal = reason;
  writeLogEntry(reason);
  watchShutDown(g_refusal, FatalLog::alreadyWritten);
  platform::closeMainWindowSoon();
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
  platform::setCloseSignalWatch(noteSignalAskedForEnd);
  WinCore.shutDownBegins = watchShutDownFrom;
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
