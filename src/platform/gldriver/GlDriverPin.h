#pragma once
// Mesa unloads its driver when the last GL display goes (SDL closing the X display or its
// last GL window, or eglTerminate). What the driver still holds in its own globals then has
// no library left to hold or name it: the sanitizer builds' leak check at exit reports an
// "unknown module" leak that no suppression can match. Kept loaded until the program ends,
// the driver owns its memory to the last, and a context made again later does not load it
// twice.
namespace platform {

// Every GL driver loaded now (Mesa's "*_dri.so" and "libgallium*") stays loaded.
void keepGlDriverLoaded();

}  // namespace platform
