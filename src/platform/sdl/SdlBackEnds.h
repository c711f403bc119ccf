#pragma once
// The choice, at start-up, of what shows the windows and feeds the input: SDL when a video
// driver that reaches a screen starts (not SDL's dummy or offscreen one), the headless back
// ends otherwise. A request forces either:
//   "sdl"       SDL with whatever video driver it finds (SDL_VIDEODRIVER picks one)
//   "headless"  no SDL at all
//   null, "" or "auto"  the choice above
// The Direct3D 8 substitute keeps its installed back end for pictures; with SDL its
// adapters report the SDL display modes and its full-screen devices follow the focus.
#include <string>

namespace platform::sdl {

enum class WindowBackEndKind { Headless, Sdl };

struct WindowBackEndChoice {
  WindowBackEndKind kind = WindowBackEndKind::Headless;
  std::string videoDriver;  // SDL's, when SDL was started
  std::string reason;       // one line for the log and the terminal
};

// The choice alone: SDL's video is left running when SDL is chosen, so that a GL context
// can be made before the back ends are installed; nothing of SDL runs otherwise.
WindowBackEndChoice startSdl(const char* request);
// Installs the SDL back ends (SDL chosen by startSdl). Call before any window exists and
// after the Direct3D substitute's rendering back end is installed (SDL's adapter view wraps it).
void installSdlBackEnds();
// Puts the headless back ends and the wrapped rendering back end back; SDL keeps running.
void uninstallSdlBackEnds();
// Uninstalls, forgets a GL window request and stops SDL.
void stopSdl();

// startSdl and, when SDL is chosen, installSdlBackEnds.
WindowBackEndChoice startWindowBackEnds(const char* request);
// stopSdl. Call after the last window is gone.
void stopWindowBackEnds();

}  // namespace platform::sdl
