#pragma once
// What happens when the X server goes away under a running window. Xlib's own answer is
// exit(), whose exit handlers then close the SDL window over the dead connection and wait on
// it for ever; the program must instead stop at once, saying why.

namespace platform::sdl {

// How the program stops when its display is lost: writes the reason and ends the process
// without running exit handlers. Unset, the reason goes to stderr and the code is 1.
using DisplayLossStop = void (*)(const char* reason);
void setDisplayLossStop(DisplayLossStop stop);

// Takes Xlib's connection-loss callback (when the loaded SDL drives an X display); nothing
// for other video drivers.
void catchDisplayLoss(const char* videoDriver);

}  // namespace platform::sdl
