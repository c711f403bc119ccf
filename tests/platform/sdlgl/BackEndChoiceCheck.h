#pragma once
// The start-up choice of window, input and rendering back ends: what a pair of requests
// installs, and that stopping puts every headless back end back.
#include "platform/d3d8/D3D8BackEnd.h"
#include "platform/dinput/HeadlessInput.h"
#include "platform/sdl/SdlWindowHook.h"
#include "platform/sdlgl/BackEndChoice.h"
#include "platform/win32/HeadlessWindowBackend.h"
#include "platform/win32/Win32User.h"
#include "platform/win32/Win32UserEvents.h"
#include "support/ScratchDir.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

namespace choice_test {

using d3d8gl::RendererKind;
using platform::sdl::WindowBackEndKind;

struct Case {
  const char* windowRequest;
  const char* rendererRequest;
  WindowBackEndKind windows;
  RendererKind renderer;  // Offscreen stands for "Headless when EGL cannot make a context"
  const char* rendererLinePart;
};

// A window shown as the game shows its own.
inline HWND showWindow() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "BackEndChoiceTest";
  RegisterClassA(&windowClass);  // refused after the first time; the class stays
  HWND window = CreateWindowExA(0, "BackEndChoiceTest", "choice", WS_OVERLAPPEDWINDOW, 0, 0, 64, 48, nullptr,
                                nullptr, nullptr, nullptr);
  if (window) ShowWindow(window, SW_SHOW);
  return window;
}

inline void check(const Case& c) {
  SCOPED_TRACE(std::string(c.windowRequest ? c.windowRequest : "(unset)") + " / " +
               (c.rendererRequest ? c.rendererRequest : "(unset)"));
  d3d8::installSystemBackEnd(nullptr);
  d3d8::SystemBackEnd* headlessSystem = &d3d8::systemBackEnd();
  const platform::BackEndChoice choice = platform::startBackEnds(c.windowRequest, c.rendererRequest);
  ASSERT_EQ(choice.lines.size(), 2u);
  EXPECT_EQ(choice.windows, c.windows) << choice.lines[1];
  RendererKind expected = c.renderer;
  if (expected == RendererKind::Offscreen && !d3d8gl::offscreenPlatform()) expected = RendererKind::Headless;
  EXPECT_EQ(choice.renderer, expected) << choice.lines[0];
  if (expected == c.renderer) {
    EXPECT_NE(choice.lines[0].find(c.rendererLinePart), std::string::npos) << choice.lines[0];
  }
  EXPECT_NE(choice.lines[0].find("QUARNEL_RENDERER"), std::string::npos);
  EXPECT_NE(choice.lines[1].find("QUARNEL_WINDOW"), std::string::npos);
  EXPECT_EQ(&d3d8::systemBackEnd() == headlessSystem, expected == RendererKind::Headless && c.windows == WindowBackEndKind::Headless);
  if (c.windows == WindowBackEndKind::Sdl) {
    // Windows are made for the window's context only when it draws.
    HWND window = showWindow();
    ASSERT_NE(window, nullptr);
    SDL_Window* sdl = platform::sdl::sdlWindowOf(window);
    ASSERT_NE(sdl, nullptr);
    EXPECT_EQ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL) != 0, expected == RendererKind::Window);
    DestroyWindow(window);
  }
  platform::stopBackEnds();
  EXPECT_EQ(&platform::windowBackend(), &platform::headlessWindowBackend());
  EXPECT_EQ(&platform::dinput::currentInputBackend(), &platform::dinput::headlessInput());
  EXPECT_EQ(&d3d8::systemBackEnd(), headlessSystem);
  EXPECT_EQ(SDL_WasInit(0), 0u);
}

}  // namespace choice_test
