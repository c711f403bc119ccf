#pragma once
// Where the GL back end gets its OpenGL 3.3 core context and shows finished frames.
// EGL offscreen (Mesa's surfaceless platform, a pbuffer otherwise) draws without any
// display; a window's context (the window layer's) shows frames on the screen.
#include "platform/win32/Win32Types.h"

#include <memory>
#include <string>

namespace d3d8gl {

// A finished frame for the screen.
struct PresentedFrame {
  unsigned texture = 0;  // width x height, top row first
  unsigned width = 0, height = 0;
  HWND window = nullptr;  // the device's window
  int swapInterval = 0;   // vertical blanks to wait for: 0 shows at once
};

class GlPlatform {
 public:
  virtual ~GlPlatform() = default;
  // Makes the context current on this thread; false when it has gone.
  virtual bool makeCurrent() = 0;
  // Leaves this thread without the context; another platform's context (another API:
  // EGL and GLX refuse to be current together) is made current next.
  virtual void release() = 0;
  // Shows a finished frame. Offscreen, or without a window on the screen, there is
  // nothing to show: the frame stays in the device for GetFrontBuffer.
  virtual void showFrame(const PresentedFrame& frame) = 0;
  // Renderer and version strings, for the log.
  virtual std::string describe() const = 0;
};

// Whose context is current on this thread: every back-end call makes its platform's
// context current, so the platforms keep the answer here instead of asking GL each time.
GlPlatform* currentPlatform();
void setCurrentPlatform(GlPlatform* platform);
// Releases the current platform's context when it is not `next`'s; called before `next`
// makes its own current.
void releaseOtherPlatform(const GlPlatform* next);

// An EGL context without a window, or null with the reason in `whyNot`.
std::unique_ptr<GlPlatform> makeEglOffscreenPlatform(std::string* whyNot);

// The process's offscreen platform, made on first use and kept until
// resetOffscreenPlatform() (tests) or exit; null when EGL cannot make a context.
GlPlatform* offscreenPlatform(std::string* whyNot = nullptr);
void resetOffscreenPlatform();

}  // namespace d3d8gl
