/*
 * Lends one OpenGL context to whichever window has a frame to show. make() asks for GL windows and
 * open() builds the context on a hidden window. From then on makeCurrent() and release() keep two
 * records in step: the context SDL holds current and the platform d3d8gl holds current.
 * showFrame() moves the context to the target window, sets the swap interval, blits the frame's
 * texture and swaps.
 */
#include "platform/sdlgl/SdlGlPlatform.h"

#include "platform/d3d8gl/GlLog.h"
#include "platform/gldriver/GlDriverPin.h"
#include "platform/sdl/SdlLibrary.h"
#include "platform/sdl/SdlWindowHook.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>

namespace platform::sdl {

namespace {

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

// Full screen on a desktop of another shape, the picture keeps its proportions between
// black bars; windowed it fills the client area, as a windowed present stretches.
Area placement(const d3d8gl::PresentedFrame& frame, int width, int height, bool fullScreen) {
  if (!fullScreen) return Area{0, 0, width, height};
  // Cross products compare the two shapes without rounding, in 64 bits so large sizes cannot
  // overflow. A 640x480 frame on 1920x1080 gives 921600 against 691200, so the screen is wider:
  // the picture becomes 1440x1080 at x 240. On 1280x1024 it gives 614400 against 655360, so it
  // becomes 1280x960 at y 32. The divisions rely on showFrame() having turned away empty frames.
  const long long across = static_cast<long long>(width) * frame.height;
  const long long down = static_cast<long long>(height) * frame.width;
  Area area{0, 0, width, height};
  if (across > down) {
    area.width = static_cast<int>(down / frame.height);
    area.x = (width - area.width) / 2;
  } else if (across < down) {
    area.height = static_cast<int>(across / frame.width);
    area.y = (height - area.height) / 2;
  }
  return area;
}

}  // namespace

std::unique_ptr<d3d8gl::GlPlatform> SdlGlPlatform::make(std::string* whyNot) {
  requestGlWindows(3, 3, true);
  std::unique_ptr<SdlGlPlatform> platform(new SdlGlPlatform);
  // open() can fail with the window or the context already made; the destructor frees whichever
  // exists.
  if (!platform->open(whyNot)) {
    platform.reset();
    forgetGlRequest();
    return nullptr;
  }
  return platform;
}

bool SdlGlPlatform::open(std::string* whyNot) {
  auto fail = [whyNot](const std::string& reason) {
    if (whyNot) *whyNot = reason + ": " + libSdl().SDL_GetError();
    return false;
  };
  // The windows shown later get these attributes too, so the context can be current in them.
  libSdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  libSdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  libSdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  libSdl().SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  home_ = libSdl().SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!home_) return fail("SDL cannot make an OpenGL window");
  // Creating a context also makes it current, so the other platform has to let go of the thread
  // first.
  d3d8gl::releaseOtherPlatform(this);
  context_ = libSdl().SDL_GL_CreateContext(home_);
  if (!context_) return fail("SDL cannot make an OpenGL 3.3 core context");
  // Only drivers already loaded are kept, so this has to follow the creation of the context.
  platform::keepGlDriverLoaded();
  d3d8gl::setCurrentPlatform(this);
  // epoxy reports ten times the major version plus the minor, so 3.3 reads as 33. It asks the
  // current context, hence the check comes after creation.
  if (epoxy_gl_version() < 33) {
    if (whyNot) *whyNot = "the window's OpenGL context is older than 3.3";
    return false;
  }
  return true;
}

SdlGlPlatform::~SdlGlPlatform() {
  if (context_) {
    // The framebuffer belongs to the context and can only be deleted while that is current. If it
    // cannot be made current, deleting the context takes the framebuffer along.
    if (readFramebuffer_ && libSdl().SDL_GL_MakeCurrent(home_, context_) == 0)
      glDeleteFramebuffers(1, &readFramebuffer_);
    libSdl().SDL_GL_MakeCurrent(home_, nullptr);
    libSdl().SDL_GL_DeleteContext(context_);
  }
  if (d3d8gl::currentPlatform() == this) d3d8gl::setCurrentPlatform(nullptr);
  if (home_) libSdl().SDL_DestroyWindow(home_);
  forgetGlRequest();
}

// SDL takes the context from a window it destroys, so its own answer is asked as well.
bool SdlGlPlatform::makeCurrent() {
  // Both records must agree for the short way out. When SDL already has the context current and
  // only the platform record differs, the record alone is corrected and the context stays on its
  // present window.
  const bool current = libSdl().SDL_GL_GetCurrentContext() == context_;
  if (current && d3d8gl::currentPlatform() == this) return true;
  if (!current) {
    d3d8gl::releaseOtherPlatform(this);
    if (libSdl().SDL_GL_MakeCurrent(home_, context_) != 0) return false;
  }
  d3d8gl::setCurrentPlatform(this);
  return true;
}

void SdlGlPlatform::release() {
  // Unbinds only its own context, so one that another platform made current is left alone.
  if (libSdl().SDL_GL_GetCurrentContext() == context_) libSdl().SDL_GL_MakeCurrent(home_, nullptr);
  if (d3d8gl::currentPlatform() == this) d3d8gl::setCurrentPlatform(nullptr);
}

bool SdlGlPlatform::moveTo(SDL_Window* window) {
  // Staying on the same window also keeps interval_, which spares setting the swap interval again
  // for each frame.
  if (libSdl().SDL_GL_GetCurrentContext() == context_ && libSdl().SDL_GL_GetCurrentWindow() == window) return true;
  d3d8gl::releaseOtherPlatform(this);
  if (libSdl().SDL_GL_MakeCurrent(window, context_) != 0) return false;
  d3d8gl::setCurrentPlatform(this);
  interval_ = -1;  // the swap interval belongs to the window's drawable
  return true;
}

void SdlGlPlatform::setSwapInterval(int interval) {
  if (interval == interval_) return;
  // Stored even if SDL refuses it, so a refused interval is not tried again every frame; moving to
  // another window resets it to -1. A refused 2 falls back to 1, and the warning comes once, only
  // if that fails too. A refused 0 passes silently, since no wait was asked for.
  interval_ = interval;
  if (libSdl().SDL_GL_SetSwapInterval(interval) == 0) return;
  if (interval > 1 && libSdl().SDL_GL_SetSwapInterval(1) == 0) return;  // at least the next blank
  if (interval == 0 || intervalWarned_) return;
  intervalWarned_ = true;
  d3d8gl::logLine(std::string("The window cannot wait for the vertical blank (") + libSdl().SDL_GetError() +
                  "); frames are shown at once");
}

void SdlGlPlatform::showFrame(const d3d8gl::PresentedFrame& frame) {
  SDL_Window* window = sdlWindowOf(frame.window);
  if (!window || frame.width == 0 || frame.height == 0) return;
  const Uint32 flags = libSdl().SDL_GetWindowFlags(window);
  // A window made without OpenGL cannot take the context, and a hidden or minimized one has
  // nothing to show; such frames are dropped and not counted as swaps.
  if (!(flags & SDL_WINDOW_OPENGL) || (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED))) return;
  if (!moveTo(window)) return;
  setSwapInterval(frame.swapInterval);

  int width = 0, height = 0;
  // The drawable is measured in pixels, which can differ from the window's size on high-density
  // displays.
  libSdl().SDL_GL_GetDrawableSize(window, &width, &height);
  if (width <= 0 || height <= 0) return;
  // The caller's framebuffer bindings are saved here and put back after the swap, so its next
  // drawing goes where it expects.
  GLint drawBinding = 0, readBinding = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
  if (!readFramebuffer_) glGenFramebuffers(1, &readFramebuffer_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frame.texture, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // A scissor rectangle left on would clip both the clear and the blit.
  glDisable(GL_SCISSOR_TEST);

  const Area area = placement(frame, width, height, (flags & SDL_WINDOW_FULLSCREEN) != 0);
  // Only a picture smaller than the drawable leaves bars, and those need clearing in every frame
  // because a swap leaves the back buffer undefined.
  if (area.width != width || area.height != height) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  const auto w = static_cast<GLint>(frame.width), h = static_cast<GLint>(frame.height);
  const bool sameSize = area.width == w && area.height == h;
  // The texture's first row is the top one; the window's is the bottom one.
  glBlitFramebuffer(0, 0, w, h, area.x, area.y + area.height, area.x + area.width, area.y, GL_COLOR_BUFFER_BIT,
                    sameSize ? GL_NEAREST : GL_LINEAR);
  libSdl().SDL_GL_SwapWindow(window);
  ++swaps_;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBinding));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBinding));
}

// Needs the context current: glGetString returns null otherwise, and the text then shows "?" in
// its place.
std::string SdlGlPlatform::describe() const {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* driver = libSdl().SDL_GetCurrentVideoDriver();
  return std::string("SDL window on ") + (driver ? driver : "?") + ", " + (renderer ? renderer : "?") + ", OpenGL " +
         (version ? version : "?");
}

}  // namespace platform::sdl
