#pragma once
// What happens to windows from outside the program: a back end's native events, the
// termination signals, and the same calls for tests. Each call posts the message the
// system would deliver into the queue of the window's thread (it is taken by
// GetMessageA/PeekMessageA and handled by DispatchMessageA), after updating the
// window's state where the message reports a change.
#include "platform/win32/Win32User.h"

#include <string>

namespace platform {

void nativeActivate(HWND window, bool active);                             // WM_ACTIVATEAPP
void nativeSize(HWND window, WPARAM sizeType, int clientWidth, int clientHeight);  // WM_SIZE
void nativeMove(HWND window, int clientLeft, int clientTop);               // WM_MOVE, screen coordinates
// WM_KEYDOWN/UP, WM_SYSKEYDOWN/UP while Alt is down. scanCode goes to lParam bits 16..24:
// the keyboard's scan code, 0x100 added for an extended key.
void nativeKey(HWND window, int virtualKey, bool down, unsigned scanCode = 0);
void nativeChar(HWND window, char character);            // WM_CHAR
// While on, printable characters come only through nativeChar (a back end that knows the
// keyboard layout); TranslateMessage then makes WM_CHAR for control characters alone.
void setCharactersFromNativeText(bool on);
void nativeClose(HWND window);                           // WM_CLOSE: the close box
void nativePaint(HWND window);                           // WM_PAINT: the window was uncovered

// The main window: the oldest top-level window that still exists (null when none).
HWND mainWindow();

// From now on SIGINT, SIGTERM and SIGHUP post WM_CLOSE to the main window, so the program
// shuts down normally (SIGQUIT keeps its default: end with a core dump). The handler only
// sets a flag that the message pump checks; a second signal of the same kind ends the
// program the default way, in case shut-down hangs.
void closeMainWindowOnSignals();

// Asks the main window to close as a termination signal does (the normal shut-down follows),
// from any thread, even one inside a window-system call.
void closeMainWindowSoon();

// Called on the main window's thread with the signal's number when a termination signal's
// close is posted (not for closeMainWindowSoon's): where the program notes what asked for
// the shut-down that follows. Null: none.
using CloseSignalWatch = void (*)(int signal);
void setCloseSignalWatch(CloseSignalWatch watch);

// Folder of the lock files that make FindWindowA see windows of other processes. By
// default $QUARNEL_LOCK_DIR, else $XDG_RUNTIME_DIR, else the user's own folder
// "quarnel-<uid>" (mode 0700) under $TMPDIR or /tmp. Null restores the default. When no
// lock can be made, a top-level window still opens and stderr says that it has no lock.
void setWindowLockFolder(const char* folder);
// The lock file that marks a window of the class in some process (empty when there is no
// lock folder): what FindWindowA looks at for the windows of other processes.
std::string windowLockPath(const char* className);

// Empties the calling thread's queue (posted messages and a pending WM_QUIT) and releases
// every key: a clean start for tests that share one process.
void resetThreadInput();

}  // namespace platform
