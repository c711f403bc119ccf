/*
 * Makes an OpenGL context through EGL without a window and tracks which platform's context is
 * bound. g_current records that platform; a switch first releases the other one, then binds and
 * records the new one. offscreenPlatform hands out one shared instance and remembers a failed
 * attempt until resetOffscreenPlatform. g_current is a single pointer for the process while EGL
 * binds contexts per thread, so the code expects its callers to stay on one thread.
 */
#include "platform/d3d8gl/GlContext.h"

#include "platform/gldriver/GlDriverPin.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace d3d8gl {

namespace {

GlPlatform* g_current = nullptr;

class EglOffscreenPlatform final : public GlPlatform {
 public:
  ~EglOffscreenPlatform() override {
    if (g_current == this) g_current = nullptr;
    // A failed open leaves some handles unset, so each is tested before it is destroyed. The
    // context is unbound first because EGL defers destroying one that is still current.
    if (display_ == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    eglTerminate(display_);
    eglReleaseThread();
  }

  // Stops at the first failure and cleans up nothing itself; the destructor frees whatever was
  // made by then.
  bool open(std::string* whyNot) {
    if (!openDisplay()) return fail(whyNot, "EGL has no display without a window system");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display_, &major, &minor)) {
      // Cleared so that the destructor does not terminate a display that was never initialized.
      display_ = EGL_NO_DISPLAY;
      return fail(whyNot, "eglInitialize failed");
    }
    // Has to precede eglCreateContext, which otherwise makes an OpenGL ES context by default.
    if (!eglBindAPI(EGL_OPENGL_API)) return fail(whyNot, "EGL offers no desktop OpenGL");
    const bool surfaceless = epoxy_has_egl_extension(display_, "EGL_KHR_surfaceless_context");
    // A surface type of 0 accepts any configuration; leaving the attribute out would ask for
    // window support.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, surfaceless ? 0 : EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(display_, configAttributes, &config, 1, &configs) || configs == 0)
      return fail(whyNot, "EGL has no OpenGL configuration");
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
    if (context_ == EGL_NO_CONTEXT) return fail(whyNot, "EGL cannot make an OpenGL 3.3 core context");
    platform::keepGlDriverLoaded();
    if (!surfaceless) {
      // Drawing goes to framebuffer objects; the pbuffer only makes the context current.
      const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
      surface_ = eglCreatePbufferSurface(display_, config, pbufferAttributes);
      if (surface_ == EGL_NO_SURFACE) return fail(whyNot, "EGL cannot make a pbuffer");
    }
    if (!makeCurrent()) return fail(whyNot, "eglMakeCurrent failed");
    // epoxy_gl_version asks the current context, so this check has to follow makeCurrent. 33 means
    // version 3.3.
    if (epoxy_gl_version() < 33) return fail(whyNot, "the OpenGL context is older than 3.3");
    return true;
  }

  // Every back-end call starts here, so the answer is kept rather than asked of EGL
  // each time; only GL platforms make contexts current in this process.
  bool makeCurrent() override {
    if (g_current == this) return true;
    releaseOtherPlatform(this);
    if (eglMakeCurrent(display_, surface_, surface_, context_) != EGL_TRUE) return false;
    // Recorded only after the bind succeeded, so a failed one is tried again on the next call.
    g_current = this;
    return true;
  }

  void release() override {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (g_current == this) g_current = nullptr;
  }

  void showFrame(const PresentedFrame&) override {}

  // glGetString needs this platform's context to be current; a null answer is shown as a question
  // mark.
  std::string describe() const override {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string("EGL offscreen, ") + (renderer ? renderer : "?") + ", OpenGL " + (version ? version : "?");
  }

 private:
  static bool fail(std::string* whyNot, const char* reason) {
    if (whyNot) *whyNot = reason;
    return false;
  }

  bool openDisplay() {
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
      display_ = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // Also taken when the surfaceless call itself gave no display.
    if (display_ == EGL_NO_DISPLAY) display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    return display_ != EGL_NO_DISPLAY;
  }

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLSurface surface_ = EGL_NO_SURFACE;
};

struct OffscreenSlot {
  std::unique_ptr<GlPlatform> platform;
  bool tried = false;
  std::string whyNot;
};

// Never destroyed at exit: terminating EGL unloads Mesa's driver, whose few cached
// allocations would then show up as leaks from an unknown module under LeakSanitizer.
OffscreenSlot& offscreenSlot() {
  static auto* slot = new OffscreenSlot;
  return *slot;
}

}  // namespace

GlPlatform* currentPlatform() { return g_current; }
void setCurrentPlatform(GlPlatform* platform) { g_current = platform; }
// Leaves g_current to the release call, which is expected to clear it.
void releaseOtherPlatform(const GlPlatform* next) {
  if (g_current && g_current != next) g_current->release();
}

std::unique_ptr<GlPlatform> makeEglOffscreenPlatform(std::string* whyNot) {
  auto platform = std::make_unique<EglOffscreenPlatform>();
  if (!platform->open(whyNot)) return nullptr;
  return platform;
}

// The slot keeps ownership, so the pointer is valid until resetOffscreenPlatform. On success
// *whyNot is set to an empty string.
GlPlatform* offscreenPlatform(std::string* whyNot) {
  OffscreenSlot& slot = offscreenSlot();
  if (!slot.tried) {
    slot.tried = true;
    slot.platform = makeEglOffscreenPlatform(&slot.whyNot);
  }
  if (whyNot) *whyNot = slot.whyNot;
  return slot.platform.get();
}

void resetOffscreenPlatform() {
  OffscreenSlot& slot = offscreenSlot();
  slot.platform.reset();
  slot.tried = false;
  slot.whyNot.clear();
}

}  // namespace d3d8gl
