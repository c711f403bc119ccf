#pragma once
// What happens when the X server goes away under a running window, or refuses one of the
// program's requests (its window destroyed by another client). Xlib's own answer to both is
// exit(), from inside whatever call met it (a GL swap, SDL's event pump): its exit handlers
// then tear down the window and the GL driver in the middle of that call, which crashes or
// waits on a dead connection for ever. The program must instead stop, saying why.

namespace platform::sdl {

// How the program stops when its display is lost: writes the reason and ends the process
// without running exit handlers. Unset, the reason goes to stderr and the code is 1.
using DisplayLossStop = void (*)(const char* reason);
void setDisplayLossStop(DisplayLossStop stop);

// What the program does when the X server refuses a request: called once, with the reason
// (the error and the request, as Xlib would have printed them), on the thread that made the
// request; it returns, and the requests that fail after it (the gone window's) are passed over
// in silence. Unset, the reason goes to stderr and the process ends with code 1.
using RequestRefusal = void (*)(const char* reason);
void setRequestRefusal(RequestRefusal refusal);

// Also in the program (exported from it, so the GL driver's calls land here): Xlib's window
// geometry query, which leaves its answers untouched when the server refuses it. Mesa's
// software GL driver sizes its back buffer from that answer without looking at the result, so
// a window destroyed by another client gave it a size from whatever was on its stack: each
// frame after that cleared a back buffer of up to gigabytes, seconds of work on a busy
// machine before the shut-down could start. Here a refused query answers an empty window.

// Takes Xlib's connection-loss and request-error callbacks (when the loaded SDL drives an X
// display); nothing for other video drivers.
void catchDisplayLoss(const char* videoDriver);

}  // namespace platform::sdl
