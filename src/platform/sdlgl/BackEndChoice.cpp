#include "platform/sdlgl/BackEndChoice.h"

#include "platform/sdl/SdlWindowHook.h"
#include "platform/sdlgl/SdlGlPlatform.h"

namespace platform {

BackEndChoice startBackEnds(const char* windowRequest, const char* rendererRequest) {
  stopBackEnds();
  BackEndChoice choice;
  const sdl::WindowBackEndChoice windows = sdl::startSdl(windowRequest);
  choice.windows = windows.kind;
  const bool withSdl = windows.kind == sdl::WindowBackEndKind::Sdl;
  const d3d8gl::InstalledRenderer renderer =
      d3d8gl::installRenderer(rendererRequest, withSdl ? &sdl::SdlGlPlatform::make : nullptr);
  choice.renderer = renderer.kind;
  // Windows drawn by something else stay plain: GDI output shows on them.
  if (renderer.kind != d3d8gl::RendererKind::Window) sdl::forgetGlRequest();
  if (withSdl) sdl::installSdlBackEnds();
  choice.lines = {renderer.line, windows.reason + ". Set " + kWindowVariable + " to auto, sdl or headless to choose"};
  return choice;
}

void stopBackEnds() {
  // SDL's adapter view goes before the renderer it wraps, the window's context before SDL.
  sdl::uninstallSdlBackEnds();
  d3d8gl::uninstallRenderer();
  sdl::stopSdl();
}

}  // namespace platform
