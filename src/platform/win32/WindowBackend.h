#pragma once
// The seam between the Win32 user/GDI layer and whatever shows windows on this machine.
// The user layer keeps windows, classes and message queues itself; a back end only
// mirrors them on a display and feeds native input back through Win32UserEvents.h.
// The headless back end (HeadlessWindowBackend.h) is the default.
#include "platform/win32/Win32User.h"

namespace platform {

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;

  // A top-level window appeared, went away, was shown or hidden, or moved/resized.
  // frame is the whole window in screen coordinates.
  virtual void windowCreated(HWND window, const char* title, const RECT& frame) = 0;
  virtual void windowDestroyed(HWND window) = 0;
  virtual void windowShown(HWND window, bool visible) = 0;
  virtual void windowPlaced(HWND window, const RECT& frame) = 0;
  // A new title; back ends without visible titles ignore it.
  virtual void windowRetitled(HWND, const char*) {}

  // Thickness of the frame around a client area for a window style, each side as a
  // positive amount (AdjustWindowRect and the client rectangle use it).
  virtual RECT frameInsets(DWORD style, bool hasMenu) const = 0;

  // The part of the main display that windows may cover (panels and docks left out), in
  // screen coordinates; false when there is no display to ask (headless).
  virtual bool workArea(RECT*) const { return false; }

  // The cursor over the application's windows was set (null hides it).
  virtual void cursorChanged(bool visible) = 0;

  // GDI output on a window's client area, in client coordinates. Lines leave out their
  // end point, as GDI's do.
  virtual void fillRect(HWND window, const RECT& rect, COLORREF colour) = 0;
  virtual void drawLine(HWND window, POINT from, POINT to, COLORREF colour) = 0;

  // Called by the message pump before it looks at the queue: turns pending native events
  // into window messages through the platform::native* functions. Never blocks.
  virtual void pollEvents() = 0;
};

// The back end in use; the headless one unless another was installed.
WindowBackend& windowBackend();
// Installs a back end (null goes back to the headless one). Call before any window exists.
void setWindowBackend(WindowBackend* backend);

}  // namespace platform
