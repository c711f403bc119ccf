/*
 * Starts the SDL window back ends before a test and stops them after it, and offers helpers that
 * queue synthetic input. Each push helper fills a zeroed SDL_Event and hands it to push, so the
 * event waits in SDL's queue until the code under test reads it. sdlId turns an HWND into the
 * window ID those events carry. A derived fixture must run this SetUp before it creates windows
 * and this TearDown after it has destroyed them.
 */
#pragma once
// The SDL back ends over SDL's offscreen video driver: windows exist only in SDL's memory,
// and tests feed events with SDL_PushEvent and pads with SDL's virtual joysticks.
#include "platform/sdl/SdlBackEnds.h"
#include "platform/sdl/SdlEventPump.h"
#include "platform/sdl/SdlWindowHook.h"
#include "platform/win32/Win32User.h"
#include "platform/win32/Win32UserEvents.h"
#include "support/ScratchDir.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

class SdlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL reads this variable when its video subsystem starts, so it has to be set before
    // startWindowBackEnds.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);  // never a window on somebody's screen
    platform::setWindowLockFolder(dir.path().c_str());
    platform::resetThreadInput();
    const platform::sdl::WindowBackEndChoice choice = platform::sdl::startWindowBackEnds("sdl");
    // A fatal failure here skips the test body, but GoogleTest still runs TearDown.
    ASSERT_EQ(choice.kind, platform::sdl::WindowBackEndKind::Sdl) << choice.reason;
    platform::sdl::EventPump::instance().setGatherInterval(0);
  }

  void TearDown() override {
    platform::sdl::stopWindowBackEnds();
    platform::resetThreadInput();
    platform::setWindowLockFolder(nullptr);
  }

  static Uint32 sdlId(HWND window) { return SDL_GetWindowID(platform::sdl::sdlWindowOf(window)); }

  // SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a negative
  // value on error, so a filtered event fails as well.
  static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

  static void pushKey(Uint32 windowId, SDL_Scancode scancode, bool down, Uint16 mod = KMOD_NUM) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = windowId;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    event.key.keysym.mod = mod;
    push(event);
  }

  static void pushText(Uint32 windowId, const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = windowId;
    // Copies at most 31 of the field's 32 bytes; the zeroed event supplies the terminator.
    std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
    push(event);
  }

  static void pushWindowEvent(Uint32 windowId, Uint8 what, Sint32 data1 = 0, Sint32 data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = windowId;
    event.window.event = what;
    event.window.data1 = data1;
    event.window.data2 = data2;
    push(event);
  }

  static void pushMouseButton(Uint32 windowId, Uint8 button, bool down, int x = 10, int y = 20) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = windowId;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    push(event);
  }

  // The position and the relative motion are independent fields, so the caller keeps them
  // consistent.
  static void pushMotion(Uint32 windowId, int x, int y, int dx, int dy) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    push(event);
  }

  static void pushWheel(Uint32 windowId, int notches) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = windowId;
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    push(event);
  }

  testing_support::ScratchDir dir;
};
