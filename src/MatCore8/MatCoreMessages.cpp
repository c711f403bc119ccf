// Warnings go to the loading screen's history; a fatal error is shown there, written
// to the log (unless the player saw it on the full-screen loading screen), said on stderr
// and ends the program with exit code 1.
#include "D3DCore8/D3DCore.h"
#include "MatCore8/MatCore.h"
#include "MatCore8/MatCoreInternal.h"
#include "WinCore/WinCore.h"
#include "platform/win32/HeadlessWindowBackend.h"
#include "platform/win32/WindowBackend.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"

#include <cstdio>

namespace {

MatCoreFatalHandler fatalHandler = nullptr;

// Waits for a typed key while pumping messages. It gives up when the window goes or is
// closed, and on the headless window back end once the queue holds no key: no player
// can type there, so a headless run is never held.
std::uint64_t charsTyped() {
  std::uint64_t total = 0;
  for (std::uint32_t n : WinCore.charCounts) total += n;
  return total;
}

// Takes a typed key: from the window's key stack when it has one (the key is used up
// there), else any character counted after `before`.
bool keyTaken(std::uint64_t before) {
  BYTE key = 0;
  if (WinCore.pWinKeyStack) return WinCore.pWinKeyStack->pop(&key);
  return charsTyped() != before;
}

// Waits for a typed key while pumping messages. It gives up when the window goes or is
// closed, and on the headless window back end once the queue holds no key: no player
// can type there, so a headless run is never held.
bool waitForKey() {
  class WinCore& win = WinCore;
  if (win.MainWindowHandle == nullptr || !IsWindow(win.MainWindowHandle)) return false;
  const bool headless = &platform::windowBackend() == &platform::headlessWindowBackend();
  const std::uint64_t before = charsTyped();
  for (;;) {
    if (keyTaken(before)) return true;
    const bool closed = win.processMessages(true) || win.quit || !IsWindow(win.MainWindowHandle);
    if (keyTaken(before)) return true;
    if (closed || headless) return false;
  }
}

}  // namespace

void setMatCoreFatalHandler(MatCoreFatalHandler handler) { fatalHandler = handler; }

void MatCore::Warning(const char* text) { D3DCore.AddLoadingLine(text); }

void MatCore::Error(const char* text) {
  char line[1024];
  std::snprintf(line, sizeof line, "Error: %s", text ? text : "");
  D3DCore.ShowLoadingLine(line);
  bool seen = false;
  if (D3DCore.FullScreen && D3DCore.DeviceActive && D3DCore.Loading.LoadingScreenOn) {
    seen = waitForKey() && D3DCore.Loading.LoadingScreenOn;
  }
  if (!seen) writeLogEntry(text ? text : "");
  if (fatalHandler) fatalHandler(text ? text : "");  // tests and fuzz targets unwind there
  fatalStop(text ? text : "", FatalLog::alreadyWritten);
}

// The render defaults cannot be read: logged, then the same end as any fatal error.
[[noreturn]] void matCoreFatalLogged(const char* text) {
  writeLogEntry(text);
  if (fatalHandler) fatalHandler(text);
  fatalStop(text, FatalLog::alreadyWritten);
}
