/*
 * Shows the user layer's windows as SDL windows and turns SDL's events into window messages. The
 * user layer's calls come in by HWND; windows_ maps each to its title and to an SDL window that is
 * not made before the window is first shown, so the methods have to cope with a null one. In the
 * other direction handle() receives events from the pump, finds the HWND and reports through the
 * native functions or PostMessageA. A request for GL decides how windows are made and may come
 * before or after the backend exists.
 */
#include "platform/sdl/SdlWindowBackend.h"

#include "platform/gldriver/GlDriverPin.h"
#include "platform/sdl/SdlKeyMap.h"
#include "platform/sdl/SdlLibrary.h"
#include "platform/sdl/SdlWindowHook.h"
#include "platform/win32/Win32UserEvents.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <vector>

namespace platform::sdl {

namespace {

// Not owned here. It is null without a backend, and the destructor clears it if it still points to
// the object that is going.
SdlWindowBackend* g_current = nullptr;

// Kept outside the backend so that a request made before there is one reaches its constructor. It
// lasts until forgetGlRequest, so a later backend starts with it too.
struct GlRequest {
  bool wanted = false;
  int major = 0, minor = 0;
  bool core = false;
};
GlRequest g_glRequest;

// The client area in screen coordinates, as the user layer keeps it.
RECT clientOnScreen(HWND handle) {
  // GetClientRect puts left and top at 0, which makes right and bottom the size. A client area of
  // 640 by 480 whose corner is at (100, 50) becomes {100, 50, 740, 530}. If the handle is refused,
  // the result is all zeros.
  RECT client{};
  if (!GetClientRect(handle, &client)) return RECT{};
  POINT origin{0, 0};
  ClientToScreen(handle, &origin);
  return RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

// Each coordinate is cut to 16 bits with its sign kept in them: x = -5 becomes 0xFFFB, so a reader
// must sign-extend the word to get it back.
LPARAM packPoint(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// Code points up to 0xFF are the window's 8-bit characters; anything else has no ANSI form.
std::vector<unsigned char> latinCharacters(const char* utf8) {
  std::vector<unsigned char> out;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  // The lead byte gives the top bits and the number of bytes to follow. 0xC3 0xA9 starts with code
  // 3 and becomes (3 << 6) | 0x29 = 0xE9, which is kept; 0xE2 0x82 0xAC becomes 0x20AC, which is
  // dropped.
  while (*p) {
    std::uint32_t code;
    int extra;
    if (*p < 0x80) {
      code = *p;
      extra = 0;
    } else if ((*p & 0xE0) == 0xC0) {
      code = *p & 0x1F;
      extra = 1;
    } else if ((*p & 0xF0) == 0xE0) {
      code = *p & 0x0F;
      extra = 2;
    } else {
      code = *p & 0x07;
      extra = 3;
    }
    ++p;
    bool valid = true;
    for (int i = 0; i < extra; ++i) {
      // The terminating null fails this test as well, so a sequence cut short does not run past
      // the end of the string. The pointer stays on the byte that failed, which is then read as
      // the start of the next sequence.
      if ((*p & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      code = (code << 6) | (*p & 0x3F);
      ++p;
    }
    // Control characters below 0x20 and delete (0x7F) are left out, so text events do not produce
    // them.
    if (valid && code >= 0x20 && code <= 0xFF && code != 0x7F) out.push_back(static_cast<unsigned char>(code));
  }
  return out;
}

// On X11 SDL shows a window's surface through a GL texture: the first paint loads the GL
// driver and the last such window's end unloads it, with what the driver set up once (see
// GlDriverPin.h). The driver stays loaded before any window goes.
void destroySdlWindow(SDL_Window* window) {
  platform::keepGlDriverLoaded();
  libSdl().SDL_DestroyWindow(window);
}

}  // namespace

SdlWindowBackend* currentSdlWindows() { return g_current; }
void setCurrentSdlWindows(SdlWindowBackend* windows) { g_current = windows; }

SDL_Window* sdlWindowOf(HWND window) { return g_current ? g_current->sdlWindow(window) : nullptr; }

void requestGlWindows(int major, int minor, bool coreProfile) {
  g_glRequest = GlRequest{true, major, minor, coreProfile};
  if (g_current) g_current->requestGl(major, minor, coreProfile);
}

// Resets the stored request only; a backend that already exists keeps its GL settings.
void forgetGlRequest() { g_glRequest = GlRequest{}; }

// SDL must be loaded by now, since libSdl() aborts the process otherwise. There are no windows
// yet, so copying the stored request is enough and nothing has to be rebuilt as in requestGl.
SdlWindowBackend::SdlWindowBackend() {
  if (g_glRequest.wanted) {
    gl_ = true;
    glMajor_ = g_glRequest.major;
    glMinor_ = g_glRequest.minor;
    glCore_ = g_glRequest.core;
  }
  EventPump::instance().setWindowSink(this);
  // Printable characters come from SDL's text events, which know the keyboard layout.
  setCharactersFromNativeText(true);
  libSdl().SDL_StartTextInput();
}

SdlWindowBackend::~SdlWindowBackend() {
  setCharactersFromNativeText(false);
  // The pump lets go of this object before the windows are destroyed, so it holds no pointer to it
  // afterwards.
  EventPump::instance().setWindowSink(nullptr);
  for (auto& [handle, shown] : windows_)
    if (shown.window) destroySdlWindow(shown.window);
  if (g_current == this) g_current = nullptr;
}

// Only the title is noted here. The rectangle is not needed, because makeSdlWindow asks for the
// client area as it is when the window is first shown.
void SdlWindowBackend::windowCreated(HWND window, const char* title, const RECT&) {
  windows_[window].title = title ? title : "";
}

void SdlWindowBackend::windowDestroyed(HWND window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  // The map entry holds the pointer to the SDL window, so the window has to go before the entry is
  // erased.
  if (it->second.window) destroySdlWindow(it->second.window);
  windows_.erase(it);
  record_.windowDestroyed(window);
}

// If SDL cannot create the window, shown.window stays null: other methods then skip it, and
// windowShown tries again the next time the window is shown.
void SdlWindowBackend::makeSdlWindow(HWND handle, Shown& shown) {
  const RECT client = clientOnScreen(handle);
  // An empty client area is raised to 1 by 1, so that SDL is not asked for a window without a
  // size.
  const int width = client.right - client.left > 0 ? client.right - client.left : 1;
  const int height = client.bottom - client.top > 0 ? client.bottom - client.top : 1;
  // Made hidden so that the caller decides when it appears: windowShown shows it at once,
  // requestGl only if the window it replaces was visible.
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (gl_) {
    flags |= SDL_WINDOW_OPENGL;
    // SDL applies these attributes when it creates a GL window and its context, so they must be
    // set before SDL_CreateWindow.
    libSdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, glMajor_);
    libSdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, glMinor_);
    libSdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, glCore_ ? SDL_GL_CONTEXT_PROFILE_CORE : 0);
  }
  shown.window = libSdl().SDL_CreateWindow(shown.title.c_str(), client.left, client.top, width, height, flags);
}

void SdlWindowBackend::windowShown(HWND window, bool visible) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  Shown& shown = it->second;
  if (visible && !shown.window) makeSdlWindow(window, shown);
  // Null here means either that the window is being hidden before it was ever shown or that its
  // creation failed.
  if (!shown.window) return;
  if (visible)
    libSdl().SDL_ShowWindow(shown.window);
  else
    libSdl().SDL_HideWindow(shown.window);
}

void SdlWindowBackend::windowPlaced(HWND window, const RECT&) {
  SDL_Window* sdl = sdlWindow(window);
  // A full-screen window keeps the place and size that full screen gave it.
  // SDL_WINDOW_FULLSCREEN_DESKTOP includes the SDL_WINDOW_FULLSCREEN bit, so this test catches
  // both kinds.
  if (!sdl || (libSdl().SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN)) return;
  const RECT client = clientOnScreen(window);
  libSdl().SDL_SetWindowPosition(sdl, client.left, client.top);
  // With an empty client area the window is moved but keeps its old size.
  if (client.right > client.left && client.bottom > client.top)
    libSdl().SDL_SetWindowSize(sdl, client.right - client.left, client.bottom - client.top);
}

void SdlWindowBackend::windowRetitled(HWND window, const char* title) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return;
  // Stored even without an SDL window, as makeSdlWindow takes the title from here later.
  found->second.title = title ? title : "";
  if (found->second.window) libSdl().SDL_SetWindowTitle(found->second.window, found->second.title.c_str());
}

RECT SdlWindowBackend::frameInsets(DWORD style, bool hasMenu) const { return record_.frameInsets(style, hasMenu); }

bool SdlWindowBackend::workArea(RECT* area) const {
  SDL_Rect usable{};
  // Only display 0 is asked. When false is returned, *area has not been written.
  if (libSdl().SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return false;
  *area = RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
  return true;
}

void SdlWindowBackend::cursorChanged(bool visible) {
  record_.cursorChanged(visible);
  libSdl().SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWindowBackend::paint(HWND handle, const RECT& rect, COLORREF colour) {
  // A GL window is drawn by its renderer only; others show GDI output on their surface.
  SDL_Window* sdl = sdlWindow(handle);
  if (!sdl || (libSdl().SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL)) return;
  // SDL owns the surface and makes a new one after a resize, so it is fetched for each call and
  // not kept.
  SDL_Surface* surface = libSdl().SDL_GetWindowSurface(sdl);
  if (!surface) return;
  SDL_Rect area{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  // A COLORREF has red in its lowest byte: 0x00FF8000 is red 0, green 0x80 and blue 0xFF.
  libSdl().SDL_FillRect(surface, &area,
               libSdl().SDL_MapRGB(surface->format, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
}

void SdlWindowBackend::fillRect(HWND window, const RECT& rect, COLORREF colour) {
  record_.fillRect(window, rect, colour);
  paint(window, rect, colour);
  if (SDL_Window* sdl = sdlWindow(window)) {
    // paint changes only the surface in memory; this call brings it to the screen.
    if (!(libSdl().SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL)) libSdl().SDL_UpdateWindowSurface(sdl);
  }
}

void SdlWindowBackend::drawLine(HWND window, POINT from, POINT to, COLORREF colour) {
  record_.drawLine(window, from, to, colour);
  // Bresenham without the end point, as GDI draws.
  LONG x = from.x, y = from.y;
  // dy is kept negative so that one error term serves both axes. From (0, 0) to (3, 1), dx = 3, dy
  // = -1 and error = 2: the pixels are (0, 0), (1, 0) and (2, 1), and the loop ends on reaching
  // (3, 1) without drawing it.
  const LONG dx = std::labs(to.x - from.x), dy = -std::labs(to.y - from.y);
  const LONG sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
  LONG error = dx + dy;
  while (x != to.x || y != to.y) {
    paint(window, RECT{x, y, x + 1, y + 1}, colour);
    const LONG twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
  // The surface is shown once for the whole line, not for each pixel.
  if (SDL_Window* sdl = sdlWindow(window)) {
    if (!(libSdl().SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL)) libSdl().SDL_UpdateWindowSurface(sdl);
  }
}

void SdlWindowBackend::pollEvents() { EventPump::instance().pump(); }

SDL_Window* SdlWindowBackend::sdlWindow(HWND window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.window;
}

HWND SdlWindowBackend::windowOf(std::uint32_t sdlWindowId) const {
  // The id is asked of SDL each time and not stored, because requestGl can replace a window and
  // with it the id.
  for (const auto& [handle, shown] : windows_)
    if (shown.window && libSdl().SDL_GetWindowID(shown.window) == sdlWindowId) return handle;
  return nullptr;
}

// Keyboard and mouse events name the window with the focus; without one they go to the
// main window.
HWND SdlWindowBackend::targetOf(std::uint32_t sdlWindowId) const {
  HWND handle = windowOf(sdlWindowId);
  return handle ? handle : platform::mainWindow();
}

void SdlWindowBackend::presentationChanged(HWND window, bool fullScreen, UINT width, UINT height, UINT refreshRate) {
  SDL_Window* sdl = sdlWindow(window);
  if (!sdl) return;
  if (!fullScreen) {
    libSdl().SDL_SetWindowFullscreen(sdl, 0);
    return;
  }
  const int display = libSdl().SDL_GetWindowDisplayIndex(sdl) >= 0 ? libSdl().SDL_GetWindowDisplayIndex(sdl) : 0;
  // The first mode of the right size wins. A refreshRate of 0 accepts whatever rate that mode has;
  // any other value must match exactly.
  for (int i = 0; i < libSdl().SDL_GetNumDisplayModes(display); ++i) {
    SDL_DisplayMode mode;
    if (libSdl().SDL_GetDisplayMode(display, i, &mode) != 0) continue;
    if (mode.w != static_cast<int>(width) || mode.h != static_cast<int>(height)) continue;
    if (refreshRate != 0 && mode.refresh_rate != static_cast<int>(refreshRate)) continue;
    // Real full screen takes its resolution from the window's display mode, so the mode is set
    // before the switch.
    libSdl().SDL_SetWindowDisplayMode(sdl, &mode);
    libSdl().SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN);
    return;
  }
  // A size the display does not have: the desktop mode, the picture scaled by the renderer.
  libSdl().SDL_SetWindowSize(sdl, static_cast<int>(width), static_cast<int>(height));
  libSdl().SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlWindowBackend::requestGl(int major, int minor, bool coreProfile) {
  // Compared before the fields are overwritten. An identical request then leaves the windows
  // alone.
  const bool changed = !gl_ || major != glMajor_ || minor != glMinor_ || coreProfile != glCore_;
  gl_ = true;
  glMajor_ = major;
  glMinor_ = minor;
  glCore_ = coreProfile;
  if (!changed) return;
  for (auto& [handle, shown] : windows_) {
    if (!shown.window) continue;
    // Whether a window can carry GL is fixed when it is created, so each one is destroyed and made
    // again. Its visibility must be read first, and an SDL_Window pointer obtained earlier from
    // sdlWindow is no longer valid afterwards.
    const bool visible = (libSdl().SDL_GetWindowFlags(shown.window) & SDL_WINDOW_SHOWN) != 0;
    destroySdlWindow(shown.window);
    makeSdlWindow(handle, shown);
    if (visible && shown.window) libSdl().SDL_ShowWindow(shown.window);
  }
}

void SdlWindowBackend::activate(HWND handle, bool active) {
  // active_ is one flag for the whole backend, so a repeated gain or loss of focus is dropped here
  // and does not count towards focusLosses_.
  if (active == active_ || !handle) return;
  active_ = active;
  if (active) {
    nativeActivate(handle, true);
    PostMessageA(handle, WM_ACTIVATE, WA_ACTIVE, 0);
  } else {
    ++focusLosses_;
    PostMessageA(handle, WM_ACTIVATE, WA_INACTIVE, 0);
    nativeActivate(handle, false);
  }
}

void SdlWindowBackend::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      handleWindowEvent(event.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      handleKey(event.key);
      break;
    case SDL_TEXTINPUT:
      handleText(event.text);
      break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      handleMouse(event);
      break;
    default:
      break;
  }
}

void SdlWindowBackend::handleWindowEvent(const SDL_WindowEvent& event) {
  HWND handle = windowOf(event.windowID);
  // Unlike key and mouse events, a window event for an unknown id is dropped and does not fall
  // back to the main window.
  if (!handle) return;
  const RECT client = clientOnScreen(handle);
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      nativeClose(handle);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      activate(handle, true);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      activate(handle, false);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      nativeSize(handle, SIZE_MINIMIZED, 0, 0);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: {
      int width = 0, height = 0;
      // The restored and maximized events carry no size, so SDL is asked for it.
      libSdl().SDL_GetWindowSize(sdlWindow(handle), &width, &height);
      nativeSize(handle, event.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED, width, height);
      break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // The echo of a size the user layer set itself is not news.
      if (event.data1 != client.right - client.left || event.data2 != client.bottom - client.top)
        nativeSize(handle, SIZE_RESTORED, event.data1, event.data2);
      break;
    case SDL_WINDOWEVENT_MOVED:
      // The same test against echoes as for the size: after windowPlaced moves the window to (100,
      // 50), SDL reports (100, 50), the client area already says so and nothing is passed on.
      if (event.data1 != client.left || event.data2 != client.top) nativeMove(handle, event.data1, event.data2);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      nativePaint(handle);
      break;
    default:
      break;
  }
}

void SdlWindowBackend::handleKey(const SDL_KeyboardEvent& event) {
  const bool down = event.type == SDL_KEYDOWN;
  // The modifiers are followed before the early returns below, since mouseKeys and handleText rely
  // on them even when the key itself sends no message.
  switch (event.keysym.scancode) {
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
      shift_ = down;
      break;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
      control_ = down;
      break;
    case SDL_SCANCODE_LALT:
      // Right Alt is not followed, so characters typed with AltGr still get through handleText.
      leftAlt_ = down;
      break;
    default:
      break;
  }
  const KeyIdentity key = identifyKey(event.keysym.scancode, (event.keysym.mod & KMOD_NUM) != 0);
  if (key.virtualKey == 0) return;
  HWND handle = targetOf(event.windowID);
  if (handle) nativeKey(handle, key.virtualKey, down, key.scanCode);
}

void SdlWindowBackend::handleText(const SDL_TextInputEvent& event) {
  // With the left Alt key down Windows makes system characters, which the game ignores.
  if (leftAlt_) return;
  HWND handle = targetOf(event.windowID);
  if (!handle) return;
  // One text event can hold several characters; each becomes a call of its own.
  for (unsigned char c : latinCharacters(event.text)) nativeChar(handle, static_cast<char>(c));
}

WPARAM SdlWindowBackend::mouseKeys() const {
  // buttons_ already holds MK_ bits, so it combines directly: the left button with Shift is 0x0001
  // | 0x0004 = 0x0005.
  return buttons_ | (shift_ ? MK_SHIFT : 0) | (control_ ? MK_CONTROL : 0);
}

void SdlWindowBackend::handleMouse(const SDL_Event& event) {
  if (event.type == SDL_MOUSEMOTION) {
    HWND handle = targetOf(event.motion.windowID);
    if (!handle) return;
    // The position is remembered for the wheel, which reports from the last place the pointer was
    // seen.
    mouseX_ = event.motion.x;
    mouseY_ = event.motion.y;
    PostMessageA(handle, WM_MOUSEMOVE, mouseKeys(), packPoint(mouseX_, mouseY_));
    return;
  }
  if (event.type == SDL_MOUSEWHEEL) {
    HWND handle = targetOf(event.wheel.windowID);
    if (!handle) return;
    int notches = event.wheel.y;
    // SDL marks a reversed scroll direction with this value, and the sign is turned back here. A
    // purely horizontal scroll has y = 0 and sends nothing.
    if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    if (notches == 0) return;
    // WM_MOUSEWHEEL carries screen coordinates, whereas the other mouse messages carry client
    // ones, hence the conversion.
    POINT screen{mouseX_, mouseY_};
    ClientToScreen(handle, &screen);
    // One notch back is -1 * 120 = -120, which goes into the high word as 0xFF88.
    const WORD delta = static_cast<WORD>(static_cast<SHORT>(notches * WHEEL_DELTA));
    PostMessageA(handle, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(mouseKeys()), delta),
                 packPoint(screen.x, screen.y));
    return;
  }
  const SDL_MouseButtonEvent& button = event.button;
  HWND handle = targetOf(button.windowID);
  if (!handle) return;
  const bool down = event.type == SDL_MOUSEBUTTONDOWN;
  UINT message;
  WPARAM bit;
  WORD xButton = 0;
  switch (button.button) {
    case SDL_BUTTON_LEFT:
      message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      bit = MK_LBUTTON;
      break;
    case SDL_BUTTON_RIGHT:
      message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      bit = MK_RBUTTON;
      break;
    case SDL_BUTTON_MIDDLE:
      message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      bit = MK_MBUTTON;
      break;
    case SDL_BUTTON_X1:
    case SDL_BUTTON_X2:
      message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
      bit = button.button == SDL_BUTTON_X1 ? MK_XBUTTON1 : MK_XBUTTON2;
      xButton = button.button == SDL_BUTTON_X1 ? XBUTTON1 : XBUTTON2;
      break;
    default:
      return;  // buttons beyond five have no window message
  }
  // Updated before mouseKeys() is called, so that a press includes its own button and a release
  // does not, as in Windows: the left button alone gives 0x0001 going down and 0 coming up.
  buttons_ = down ? (buttons_ | bit) : (buttons_ & ~bit);
  mouseX_ = button.x;
  mouseY_ = button.y;
  PostMessageA(handle, message, MAKEWPARAM(static_cast<WORD>(mouseKeys()), xButton), packPoint(mouseX_, mouseY_));
}

}  // namespace platform::sdl
