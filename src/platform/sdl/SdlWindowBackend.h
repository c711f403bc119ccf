#pragma once
// The Win32 user layer's windows shown as SDL windows, and SDL's window, keyboard and
// mouse events turned into the window messages Windows would send.
#include "platform/sdl/SdlEventPump.h"
#include "platform/win32/HeadlessWindowBackend.h"
#include "platform/win32/WindowBackend.h"

#include <SDL2/SDL_video.h>

#include <cstdint>
#include <map>
#include <string>

namespace platform::sdl {

// Whether the application has the focus, and how often it lost it since the start.
class FocusSource {
 public:
  virtual ~FocusSource() = default;
  virtual bool applicationActive() const = 0;
  virtual std::uint64_t focusLosses() const = 0;
};

class SdlWindowBackend final : public WindowBackend, public EventSink, public FocusSource {
 public:
  // SDL's video subsystem must be running.
  SdlWindowBackend();
  ~SdlWindowBackend() override;

  // WindowBackend. Frame geometry follows the classic desktop metrics of the headless back
  // end, so the Win32 rectangles do not depend on the window manager; an SDL window is
  // the Win32 window's client area.
  void windowCreated(HWND window, const char* title, const RECT& frame) override;
  void windowDestroyed(HWND window) override;
  void windowShown(HWND window, bool visible) override;
  void windowPlaced(HWND window, const RECT& frame) override;
  void windowRetitled(HWND window, const char* title) override;
  RECT frameInsets(DWORD style, bool hasMenu) const override;
  bool workArea(RECT* area) const override;
  void cursorChanged(bool visible) override;
  void fillRect(HWND window, const RECT& rect, COLORREF colour) override;
  void drawLine(HWND window, POINT from, POINT to, COLORREF colour) override;
  void pollEvents() override;

  // EventSink.
  void handle(const SDL_Event& event) override;

  // FocusSource.
  bool applicationActive() const override { return active_; }
  std::uint64_t focusLosses() const override { return focusLosses_; }

  SDL_Window* sdlWindow(HWND window) const;
  HWND windowOf(std::uint32_t sdlWindowId) const;

  // Full screen in the display mode of that size (and refresh rate, when not 0), or on the
  // desktop mode, scaled by the renderer, when the display has no such mode; or windowed.
  void presentationChanged(HWND window, bool fullScreen, UINT width, UINT height, UINT refreshRate);

  void requestGl(int major, int minor, bool coreProfile);

  // What was drawn through GDI, kept as the headless back end keeps it.
  HeadlessWindowBackend& drawingRecord() { return record_; }
  bool cursorVisible() const { return record_.cursorVisible(); }

 private:
  struct Shown {
    std::string title;
    SDL_Window* window = nullptr;
  };
  void makeSdlWindow(HWND handle, Shown& shown);
  void paint(HWND handle, const RECT& rect, COLORREF colour);
  void handleWindowEvent(const SDL_WindowEvent& event);
  void handleKey(const SDL_KeyboardEvent& event);
  void handleText(const SDL_TextInputEvent& event);
  void handleMouse(const SDL_Event& event);
  HWND targetOf(std::uint32_t sdlWindowId) const;
  WPARAM mouseKeys() const;
  void activate(HWND handle, bool active);

  std::map<HWND, Shown> windows_;
  HeadlessWindowBackend record_;
  bool active_ = true;  // the first window shown takes the focus, as on a desktop
  std::uint64_t focusLosses_ = 0;
  WPARAM buttons_ = 0;  // MK_ button bits held now
  bool shift_ = false, control_ = false, leftAlt_ = false;
  int mouseX_ = 0, mouseY_ = 0;
  bool gl_ = false;
  int glMajor_ = 0, glMinor_ = 0;
  bool glCore_ = false;
};

// The SDL window back end in use, null when another back end is installed.
SdlWindowBackend* currentSdlWindows();
void setCurrentSdlWindows(SdlWindowBackend* windows);

}  // namespace platform::sdl
