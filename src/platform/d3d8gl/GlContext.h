#pragma once
// Where the GL back end gets its OpenGL 3.3 core context and shows finished frames.
// EGL offscreen (Mesa's surfaceless platform, a pbuffer otherwise) draws without any
// display; a window's context (the window layer) will be a second kind of platform.
#include <memory>
#include <string>

namespace d3d8gl {

class GlPlatform {
 public:
  virtual ~GlPlatform() = default;
  // Makes the context current on this thread; false when it has gone.
  virtual bool makeCurrent() = 0;
  // Shows a finished frame held in `texture` (width x height, top row first). Offscreen
  // there is nothing to show: the frame stays in the device for GetFrontBuffer.
  virtual void showFrame(unsigned texture, unsigned width, unsigned height) = 0;
  // Renderer and version strings, for the log.
  virtual std::string describe() const = 0;
};

// An EGL context without a window, or null with the reason in `whyNot`.
std::unique_ptr<GlPlatform> makeEglOffscreenPlatform(std::string* whyNot);

// The process's offscreen platform, made on first use and kept until
// resetOffscreenPlatform() (tests) or exit; null when EGL cannot make a context.
GlPlatform* offscreenPlatform(std::string* whyNot = nullptr);
void resetOffscreenPlatform();

}  // namespace d3d8gl
