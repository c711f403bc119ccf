#pragma once
// The GL back end's platform in the SDL windows: one OpenGL 3.3 core context, made on a
// hidden window of its own and moved to the device's window to show each frame, which is
// copied from the front buffer texture (scaled where the window's drawable differs) and
// swapped with the device's present interval.
#include "platform/d3d8gl/GlContext.h"

#include <SDL2/SDL_video.h>

#include <memory>
#include <string>

namespace platform::sdl {

class SdlGlPlatform final : public d3d8gl::GlPlatform {
 public:
  // SDL's video must be running. Asks the window layer for GL windows; null with the
  // reason (and the request forgotten) when SDL cannot make the context.
  static std::unique_ptr<d3d8gl::GlPlatform> make(std::string* whyNot);
  ~SdlGlPlatform() override;

  bool makeCurrent() override;
  void release() override;
  void showFrame(const d3d8gl::PresentedFrame& frame) override;
  std::string describe() const override;

  // Frames swapped onto a window, for tests.
  int swapCount() const { return swaps_; }

 private:
  SdlGlPlatform() = default;
  bool open(std::string* whyNot);
  bool moveTo(SDL_Window* window);
  void setSwapInterval(int interval);

  SDL_Window* home_ = nullptr;  // hidden: the context is current here between frames
  SDL_GLContext context_ = nullptr;
  unsigned readFramebuffer_ = 0;
  int interval_ = -1;  // the window's swap interval as last set; -1 unknown
  bool intervalWarned_ = false;
  int swaps_ = 0;
};

}  // namespace platform::sdl
