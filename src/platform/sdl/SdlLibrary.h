#pragma once
// The SDL functions the back ends call, loaded when SDL is first asked for (a window, input
// or sound back end starting). Linked directly, SDL and the fifty libraries it needs load
// with every program that links the game, and most programs and tests never start it.
#include <SDL2/SDL.h>

namespace platform::sdl {

#define QUARNEL_SDL_FUNCTIONS(X)                                                                              \
  X(SDL_CloseAudioDevice) X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_FillRect) X(SDL_GL_CreateContext)    \
  X(SDL_GL_DeleteContext) X(SDL_GL_GetCurrentContext) X(SDL_GL_GetCurrentWindow) X(SDL_GL_GetDrawableSize)    \
  X(SDL_GL_MakeCurrent) X(SDL_GL_SetAttribute) X(SDL_GL_SetSwapInterval) X(SDL_GL_SwapWindow)                 \
  X(SDL_GameControllerClose) X(SDL_GameControllerGetAxis) X(SDL_GameControllerGetButton)                      \
  X(SDL_GameControllerGetJoystick) X(SDL_GameControllerGetProduct) X(SDL_GameControllerGetVendor)             \
  X(SDL_GameControllerHasRumble) X(SDL_GameControllerName) X(SDL_GameControllerOpen)                          \
  X(SDL_GameControllerRumble) X(SDL_GetCurrentAudioDriver) X(SDL_GetCurrentVideoDriver)                       \
  X(SDL_GetDesktopDisplayMode) X(SDL_GetDisplayMode) X(SDL_GetDisplayUsableBounds)                                                          \
  X(SDL_GetError) X(SDL_GetNumDisplayModes) X(SDL_GetNumVideoDisplays) X(SDL_GetTicks64)                      \
  X(SDL_GetWindowDisplayIndex) X(SDL_GetWindowFlags) X(SDL_GetWindowID) X(SDL_GetWindowSize)                  \
  X(SDL_GetWindowSurface) X(SDL_HideWindow) X(SDL_Init) X(SDL_InitSubSystem) X(SDL_IsGameController)          \
  X(SDL_JoystickGetDeviceInstanceID) X(SDL_JoystickName) X(SDL_MapRGB) X(SDL_NumJoysticks)                    \
  X(SDL_OpenAudioDevice) X(SDL_PauseAudioDevice) X(SDL_PeepEvents) X(SDL_PumpEvents) X(SDL_Quit)              \
  X(SDL_QuitSubSystem) X(SDL_SetHint) X(SDL_SetRelativeMouseMode) X(SDL_SetWindowDisplayMode)                 \
  X(SDL_SetWindowFullscreen) X(SDL_SetWindowPosition) X(SDL_SetWindowSize) X(SDL_SetWindowTitle)              \
  X(SDL_ShowCursor) X(SDL_ShowWindow) X(SDL_StartTextInput) X(SDL_UpdateWindowSurface)

struct SdlLibrary {
#define QUARNEL_SDL_POINTER(name) decltype(&::name) name = nullptr;
  QUARNEL_SDL_FUNCTIONS(QUARNEL_SDL_POINTER)
#undef QUARNEL_SDL_POINTER
};

// Loads SDL if it is not loaded yet; false when it cannot be (said once on stderr). The
// back ends ask before they start SDL and fall back to their headless kinds without it.
bool sdlAvailable();

// The loaded functions. Only for code that runs once SDL started: a call without SDL is a
// fatal stop.
const SdlLibrary& libSdl();

}  // namespace platform::sdl
