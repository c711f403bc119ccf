#pragma once
// Mesa's GLX unloads its driver when SDL closes the X display at shut-down. What the driver
// still holds in its own globals then has no library left to hold or name it, and the
// sanitizer builds' leak check ends a normal shut-down with code 1 (an "unknown module"
// leak that no suppression can match). Kept loaded until the program ends, the driver
// owns its memory to the last, and a window made again later does not load it twice.
namespace platform::sdl {

// Every GL driver loaded now (Mesa's "*_dri.so" and "libgallium*") stays loaded.
void keepGlDriverLoaded();

}  // namespace platform::sdl
