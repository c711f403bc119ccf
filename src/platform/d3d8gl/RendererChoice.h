#pragma once
// Which back end draws the Direct3D 8 substitute's pictures, chosen once at start-up:
// the window's GL context when the window layer can make one, EGL offscreen where a GL
// context can be made without a window (screenshots still show the picture), headless
// otherwise. QUARNEL_RENDERER forces one: "window", "egl" or "headless" ("auto" or unset:
// the choice above).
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

// The choice for a forced value (null, empty or "auto": automatic) given what this machine offers.
RendererChoice chooseRenderer(const char* forced, bool windowContext, bool offscreenContext);

// How the window layer makes its GL platform: null with the reason when it cannot.
using WindowPlatformFactory = std::unique_ptr<GlPlatform> (*)(std::string* whyNot);

struct InstalledRenderer {
  RendererKind kind = RendererKind::Headless;
  std::string line;  // one line for the log and the terminal
};

// Chooses for `forced` (the variable's value) with the window layer's factory (null when
// no window layer can make a context), installs the back end for Direct3DCreate8. A
// context is made only where it could be chosen.
InstalledRenderer installRenderer(const char* forced, WindowPlatformFactory window);
// Puts the headless back end back and ends the window's context (the offscreen one stays
// for the process). Call after the last device is gone, before the window layer stops.
void uninstallRenderer();
// How many programs the installed GL back end's last device compiled and linked at a draw (a
// pass of play that links one stalls); 0 on the headless back end.
int programsLinkedAtDraws();

}  // namespace d3d8gl
