#pragma once
// Which back end draws the Direct3D 8 substitute's pictures, chosen once at start-up:
// the window's GL context (once a window layer provides one), EGL offscreen where a GL
// context can be made without a window (screenshots still show the picture), headless
// otherwise. QUARNEL_RENDERER forces one: "window", "egl" or "headless".
#include "platform/d3d8gl/GlContext.h"

#include <memory>
#include <string>

namespace d3d8gl {

constexpr const char* kRendererVariable = "QUARNEL_RENDERER";

enum class RendererKind { Window, Offscreen, Headless };

struct RendererChoice {
  RendererKind kind = RendererKind::Headless;
  std::string note;  // why, when the choice is not the one asked for
};

// The choice for a forced value (null or empty: automatic) given what this machine offers.
RendererChoice chooseRenderer(const char* forced, bool windowContext, bool offscreenContext);

// The window layer registers how it makes its GL platform; until then there is none.
using WindowPlatformFactory = std::unique_ptr<GlPlatform> (*)(std::string* whyNot);
void setWindowPlatformFactory(WindowPlatformFactory factory);

// Chooses from the environment, installs the back end for Direct3DCreate8 and returns
// one line for the log and the terminal.
std::string installRenderer();

}  // namespace d3d8gl
