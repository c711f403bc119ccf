#pragma once
// The start-up choice of the back ends that show the windows, feed the input and draw the
// pictures, made in one place because they hang together: the window's GL context needs
// SDL's video running, and SDL's adapter view wraps the renderer. Each variable forces its
// half; unset, empty or "auto" chooses:
//   QUARNEL_WINDOW    "sdl" (needs a video driver; SDL_VIDEODRIVER picks one) or "headless";
//                     auto: SDL when its video driver reaches a screen.
//   QUARNEL_RENDERER  "window" (the SDL window's GL context), "egl" (offscreen) or "headless";
//                     auto: the window's context with SDL, else EGL offscreen, else headless.
#include "platform/d3d8gl/RendererChoice.h"
#include "platform/sdl/SdlBackEnds.h"

#include <string>
#include <vector>

namespace platform {

constexpr const char* kWindowVariable = "QUARNEL_WINDOW";

struct BackEndChoice {
  sdl::WindowBackEndKind windows = sdl::WindowBackEndKind::Headless;
  d3d8gl::RendererKind renderer = d3d8gl::RendererKind::Headless;
  std::vector<std::string> lines;  // for the log and the terminal
};

// Chooses and installs. Call once, before any window exists.
BackEndChoice startBackEnds(const char* windowRequest, const char* rendererRequest);
// Puts every headless back end back and stops SDL. Call after the last window and
// device are gone.
void stopBackEnds();

}  // namespace platform
