#pragma once
// What a GL rendering back end needs from the SDL window back end, and nothing more.
#include "platform/win32/Win32Types.h"

struct SDL_Window;

namespace platform::sdl {

// The SDL window that shows a Win32 window; null when the window is not shown yet, is
// gone, or the SDL window back end is not in use.
SDL_Window* sdlWindowOf(HWND window);

// Windows shown from now on are made with SDL_WINDOW_OPENGL and these context attributes
// (set before the window exists, as SDL requires); a window already shown is made again.
void requestGlWindows(int major, int minor, bool coreProfile);
// Windows shown from now on are plain again.
void forgetGlRequest();

}  // namespace platform::sdl
