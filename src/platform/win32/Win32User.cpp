// Window classes, windows and their geometry, and the cross-process FindWindowA.
#include "platform/win32/Win32User.h"

#include "platform/crt/Crt.h"
#include "platform/crt/PrintableText.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32UserEvents.h"
#include "platform/win32/Win32UserState.h"
#include "platform/win32/RegularFile.h"
#include "platform/win32/WindowBackend.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::user {

// One record for the windows, classes, message queues and activation state of the whole process.
// Code here takes state().lock around its use and lets go before it calls the backend for a change
// or sends a message.
State& state() {
  static State* s = new State;  // never destroyed: windows may still be looked up at exit
  return *s;
}

// Call with state().lock held. The pointer is good only while the lock is kept, since
// DestroyWindow may erase the record afterwards.
Window* findWindow(HWND handle) {
  auto it = state().windows.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == state().windows.end()) return nullptr;
  return it->second.get();
}

// Returns a copy of the pointer, so the caller can run the procedure without holding the lock.
WNDPROC procedureOf(HWND handle) {
  std::lock_guard<std::mutex> guard(state().lock);
  Window* window = findWindow(handle);
  return window ? window->procedure : nullptr;
}

// The client area in screen coordinates. With insets of 4, 24, 4 and 4, a frame of
// (100,100)-(300,200) gives (104,124)-(296,196).
RECT clientRect(const Window& window) {
  RECT insets = windowBackend().frameInsets(window.style, window.hasMenu);
  RECT client{window.frame.left + insets.left, window.frame.top + insets.top, window.frame.right - insets.right,
              window.frame.bottom - insets.bottom};
  // A frame smaller than its insets gives an empty area instead of a negative one: 5 wide with
  // insets of 4 and 4 would put right 3 below left.
  if (client.right < client.left) client.right = client.left;
  if (client.bottom < client.top) client.bottom = client.top;
  return client;
}

}  // namespace platform::user

using namespace platform::user;

namespace {

std::string g_lockFolder;  // empty: the default

// The fallback folder: one per user under $TMPDIR (else /tmp), made by this user and
// writable by nobody else, so no other user can hold or replace the lock files. Empty when
// such a folder cannot be had.
std::string perUserLockFolder() {
  // An empty TMPDIR counts as unset.
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/quarnel-" + std::to_string(::getuid());
  ::mkdir(folder.c_str(), 0700);  // usually exists already
  struct stat st;
  // The folder is judged by what is there now, so the result of mkdir does not matter. lstat looks
  // at the name itself, so a symbolic link is refused even when it leads to a proper folder. Mode
  // 0755 passes, 0775 does not.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    // takeClassLock prints errno when it gets no path, so a reason is set here.
    errno = EACCES;
    return {};
  }
  return folder;
}

// The first source that gives a folder wins: setWindowLockFolder, the two environment variables in
// this order, then the per-user folder. Two processes see each other's windows only when both
// arrive at the same folder.
std::string lockFolder() {
  if (!g_lockFolder.empty()) return g_lockFolder;
  for (const char* variable : {"QUARNEL_LOCK_DIR", "XDG_RUNTIME_DIR"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return perUserLockFolder();
}

// One lock file per class name; class names compare without case, so the name is lower-cased
// and anything outside [a-z0-9] is written as %XX to keep the file name safe and distinct.
// Empty when there is no folder for it.
std::string lockFileFor(const char* className) {
  std::string folder = lockFolder();
  if (folder.empty()) return {};
  // The user id keeps the locks of different users apart when they share a folder.
  std::string name = "win32-class-" + std::to_string(::getuid()) + "-";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(className); *p; ++p) {
    // "My Game" becomes "my%20game". A '%' in the name is itself escaped as %25, so two different
    // names cannot meet in one file.
    unsigned char c = (*p >= 'A' && *p <= 'Z') ? static_cast<unsigned char>(*p + 32) : *p;
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      name += static_cast<char>(c);
    } else {
      // Room for '%', two hex digits and the terminator.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02x", c);
      name += escaped;
    }
  }
  return folder + "/" + name + ".lock";
}

// Held (shared) while the window exists; closed with the window or by the process's end.
// Without a lock the window still opens: the program goes on as the one instance it
// believes it is, and says so, since a second start can no longer see it.
int takeClassLock(const char* className) {
  std::string path = lockFileFor(className);
  // A pipe in the lock's place would hold a plain open for good: only a regular file serves.
  int fd = path.empty() ? -1 : platform::openRegularFile(path, O_RDONLY | O_CREAT);
  // A shared lock lets several windows and processes hold the same class at once. A wait broken
  // off by a signal is tried again; any other error ends the loop with fd at -1.
  while (fd >= 0 && ::flock(fd, LOCK_SH) != 0) {
    if (errno != EINTR) {
      // close may change errno, which the message below still needs.
      int error = errno;
      ::close(fd);
      fd = -1;
      errno = error;
    }
  }
  if (fd < 0) {
    const std::string line = std::string("No single-instance lock for window class ") + className + " (" +
                             (path.empty() ? "no private lock folder" : path) + ": " +
                             (errno == ENXIO ? "not a regular file" : std::strerror(errno)) + "); going on without one";
    std::fprintf(stderr, "%s\n", printableText(line).c_str());
  }
  return fd;
}

// True when some process holds a window of the class: an exclusive probe then fails.
bool classHeldElsewhere(const char* className) {
  std::string path = lockFileFor(className);
  if (path.empty()) return false;
  // Opened without O_CREAT, so a probe leaves no file behind; a file that cannot be opened counts
  // as not held.
  int fd = platform::openRegularFile(path, O_RDONLY);
  if (fd < 0) return false;
  // LOCK_NB makes the probe answer at once, and just a refusal by another holder counts as held.
  // flock ties a lock to the open file and not to the process, so a lock held by this very process
  // refuses the probe too.
  bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // also drops the probe's own lock
  return held;
}

// Stands for a window of another process; no call accepts it.
HWND const FOREIGN_WINDOW = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x2));

// Call with state().lock held.
WindowClass* findClass(const char* name) {
  for (WindowClass& c : state().classes)
    if (crt::stricmp(c.name.c_str(), name) == 0) return &c;
  return nullptr;
}

// The cast through SHORT keeps negative positions: -8 is packed as 0xFFF8, and a reader that casts
// the half back to SHORT gets -8 again.
LPARAM packPoint(LONG x, LONG y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// Changes the state under the lock, then tells the backend and the window after letting go,
// because a window procedure may call back into these functions and the mutex is not recursive.
void showWindow(HWND handle, bool show) {
  bool activate = false;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    Window* window = findWindow(handle);
    // Showing a visible window or hiding a hidden one sends nothing.
    if (!window || window->visible == show) return;
    window->visible = show;
    // A desktop hands the focus to an application whose first window appears.
    if (show && window->topLevel && !state().appActive) {
      state().appActive = true;
      state().activeWindow = handle;
      activate = true;
    }
  }
  platform::windowBackend().windowShown(handle, show);
  SendMessageA(handle, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  if (activate) SendMessageA(handle, WM_ACTIVATEAPP, TRUE, 0);
}

}  // namespace

namespace platform {

// Null or empty brings the default back. Set it before the first window is created: a lock already
// taken stays in the folder where it was made.
void setWindowLockFolder(const char* folder) { g_lockFolder = folder ? folder : ""; }

std::string windowLockPath(const char* className) { return className ? lockFileFor(className) : std::string(); }

// Passes over child windows and windows already being destroyed; null when no other is left.
HWND mainWindow() {
  std::lock_guard<std::mutex> guard(state().lock);
  for (auto& [value, window] : state().windows)
    if (window->topLevel && !window->destroying) return window->handle;
  return nullptr;
}

}  // namespace platform

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> guard(state().lock);
  if (findClass(windowClass->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  WindowClass entry{windowClass->lpszClassName, *windowClass};
  entry.definition.lpszClassName = nullptr;  // the caller's text may not outlive the call
  entry.definition.lpszMenuName = nullptr;
  state().classes.push_back(entry);
  // The first class gets 0xC000, the second 0xC001.
  return static_cast<ATOM>(0xC000 + state().classes.size() - 1);
}

// Copies what it needs from the class, fills in the record, enters it in the table and only then
// sends the creation messages, so the window procedure can already use the handle. Either message
// can refuse the window, and the result is then null.
HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE, LPVOID) {
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto window = std::make_unique<Window>();
  {
    std::lock_guard<std::mutex> guard(state().lock);
    WindowClass* windowClass = findClass(className);
    if (!windowClass) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    window->className = windowClass->name;
    window->procedure = windowClass->definition.lpfnWndProc;
    window->background = windowClass->definition.hbrBackground;
    window->cursor = windowClass->definition.hCursor;
  }
  // A default x also sets y, and a default width also sets the height, whatever the caller passed
  // for them.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = 640;
    height = 480;
  }
  window->title = windowName ? windowName : "";
  // Visibility lives in the record's own flag. The window starts hidden and is shown at the end,
  // after the procedure has accepted it.
  window->style = style & ~WS_VISIBLE;
  window->hasMenu = menu != nullptr;
  window->topLevel = parent == nullptr;
  // A negative width or height gives an empty frame, so right and bottom never fall below left and
  // top.
  window->frame = RECT{x, y, x + (width > 0 ? width : 0), y + (height > 0 ? height : 0)};
  window->thread = GetCurrentThreadId();
  // Done outside state().lock, since it opens a file. Child windows take no class lock, as
  // FindWindowA reports top-level windows only.
  if (window->topLevel) window->lockFile = takeClassLock(className);

  // Copied because the record moves into the table below, and the backend is called without the
  // lock that guards it.
  const std::string title = window->title;
  const RECT frame = window->frame;
  HWND handle;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    handle = reinterpret_cast<HWND>(state().nextHandle);
    state().nextHandle += 2;
    window->handle = handle;
    window->dc = std::make_unique<DeviceContext>(
        DeviceContext{handle, GetStockObject(BLACK_PEN), GetStockObject(WHITE_BRUSH), POINT{0, 0}});
    state().windows.emplace(reinterpret_cast<std::uintptr_t>(handle), std::move(window));
  }
  platform::windowBackend().windowCreated(handle, title.c_str(), frame);
  // WM_NCCREATE refuses with 0 and WM_CREATE with -1; after a refused WM_NCCREATE the second
  // message is not sent. DestroyWindow then removes the record and gives back the class lock.
  if (SendMessageA(handle, WM_NCCREATE, 0, 0) == 0 || SendMessageA(handle, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  if (style & WS_VISIBLE) showWindow(handle, true);
  return handle;
}

// Works in two steps: the window is marked and told first, while its handle still resolves, and
// the record is erased after both messages have returned.
BOOL DestroyWindow(HWND handle) {
  {
    std::lock_guard<std::mutex> guard(state().lock);
    Window* window = findWindow(handle);
    if (!window || window->destroying) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // Makes a second DestroyWindow fail, for instance one called from the WM_DESTROY handler. Only
    // the call that set the mark goes on to erase, which is why the lookup below needs no check.
    window->destroying = true;
  }
  SendMessageA(handle, WM_DESTROY, 0, 0);
  SendMessageA(handle, WM_NCDESTROY, 0, 0);

  // Takes over the record so that it outlives the locked block; its file is closed and its memory
  // freed without the lock.
  std::unique_ptr<Window> gone;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    auto it = state().windows.find(reinterpret_cast<std::uintptr_t>(handle));
    gone = std::move(it->second);
    state().windows.erase(it);
    if (state().activeWindow == handle) state().activeWindow = nullptr;
    // Messages still waiting for the window have nobody to go to.
    for (auto& [thread, queue] : state().queues)
      std::erase_if(queue->posted, [handle](const MSG& msg) { return msg.hwnd == handle; });
  }
  // Gives up this window's share of the class lock. Other windows of the class hold their own.
  if (gone->lockFile >= 0) ::close(gone->lockFile);
  platform::windowBackend().windowDestroyed(handle);
  return TRUE;
}

BOOL IsWindow(HWND handle) {
  std::lock_guard<std::mutex> guard(state().lock);
  return findWindow(handle) != nullptr ? TRUE : FALSE;
}

// Returns whether the window was visible before, not whether the call worked. Every command but
// SW_HIDE shows it.
BOOL ShowWindow(HWND handle, int command) {
  bool wasVisible;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    Window* window = findWindow(handle);
    if (!window) return FALSE;
    wasVisible = window->visible;
  }
  showWindow(handle, command != SW_HIDE);
  return wasVisible ? TRUE : FALSE;
}

// The reverse of clientRect: with insets of 4, 24, 4 and 4, a client area of (0,0)-(640,480)
// becomes (-4,-24)-(644,484), a frame of 648 by 508.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) {
  if (!rect) return FALSE;
  RECT insets = platform::windowBackend().frameInsets(style, menu != FALSE);
  rect->left -= insets.left;
  rect->top -= insets.top;
  rect->right += insets.right;
  rect->bottom += insets.bottom;
  return TRUE;
}

BOOL SystemParametersInfoA(UINT action, UINT, void* value, UINT) {
  if (action != SPI_GETWORKAREA || !value) return FALSE;
  return platform::windowBackend().workArea(static_cast<RECT*>(value)) ? TRUE : FALSE;
}

BOOL GetClientRect(HWND handle, RECT* rect) {
  if (!rect) return FALSE;
  std::lock_guard<std::mutex> guard(state().lock);
  Window* window = findWindow(handle);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // clientRect works in screen coordinates; the result is shifted so that its corner is (0,0).
  RECT client = clientRect(*window);
  // A minimised window has no client area.
  *rect = window->minimised ? RECT{0, 0, 0, 0} : RECT{0, 0, client.right - client.left, client.bottom - client.top};
  return TRUE;
}

BOOL GetWindowRect(HWND handle, RECT* rect) {
  if (!rect) return FALSE;
  std::lock_guard<std::mutex> guard(state().lock);
  Window* window = findWindow(handle);
  if (!window) return FALSE;
  *rect = window->frame;
  return TRUE;
}

// With the client area at (104,124), the point (10,10) becomes (114,134).
BOOL ClientToScreen(HWND handle, POINT* point) {
  if (!point) return FALSE;
  std::lock_guard<std::mutex> guard(state().lock);
  Window* window = findWindow(handle);
  if (!window) return FALSE;
  RECT client = clientRect(*window);
  point->x += client.left;
  point->y += client.top;
  return TRUE;
}

// Works out the new frame under the lock, then places the window, shows or hides it, and sends
// WM_MOVE before WM_SIZE. A position or size equal to the present one counts as no change and
// sends no message.
BOOL SetWindowPos(HWND handle, HWND, int x, int y, int width, int height, UINT flags) {
  bool moved = false, resized = false;
  RECT frame, client;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    Window* window = findWindow(handle);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    frame = window->frame;
    if (!(flags & SWP_NOMOVE) && (x != frame.left || y != frame.top)) {
      frame = RECT{x, y, x + (frame.right - frame.left), y + (frame.bottom - frame.top)};
      moved = true;
    }
    // Starts from the frame as already moved. Taking (0,0)-(640,480) to (50,60) at 800 by 600
    // gives (50,60)-(690,540) first and (50,60)-(850,660) here.
    if (!(flags & SWP_NOSIZE) && (width != frame.right - frame.left || height != frame.bottom - frame.top)) {
      frame.right = frame.left + (width > 0 ? width : 0);
      frame.bottom = frame.top + (height > 0 ? height : 0);
      resized = true;
    }
    window->frame = frame;
    // Taken under the lock, so the messages below carry this call's values even if a handler moves
    // the window again.
    client = clientRect(*window);
  }
  if (moved || resized) platform::windowBackend().windowPlaced(handle, frame);
  if (flags & SWP_SHOWWINDOW) showWindow(handle, true);
  if (flags & SWP_HIDEWINDOW) showWindow(handle, false);
  // The position sent is the corner of the client area, not that of the frame.
  if (moved) SendMessageA(handle, WM_MOVE, 0, packPoint(client.left, client.top));
  if (resized)
    SendMessageA(handle, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(client.right - client.left), static_cast<WORD>(client.bottom - client.top)));
  return TRUE;
}

BOOL SetForegroundWindow(HWND handle) {
  bool activate = false;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    Window* window = findWindow(handle);
    if (!window || window->destroying || !window->topLevel) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    state().activeWindow = handle;
    // WM_ACTIVATEAPP goes out only when the application turns from inactive to active, not when
    // the active window changes within it.
    if (!state().appActive) {
      state().appActive = true;
      activate = true;
    }
  }
  if (activate) SendMessageA(handle, WM_ACTIVATEAPP, TRUE, 0);
  return TRUE;
}

HWND GetForegroundWindow() {
  std::lock_guard<std::mutex> guard(state().lock);
  // The active window is remembered while the application is inactive, so GetActiveWindow can
  // still name it when this returns null.
  return state().appActive ? state().activeWindow : nullptr;
}

// Null is allowed and leaves no window active. Sends no message and does not touch appActive. A
// null result can mean a refused handle or that no window was active before.
HWND SetActiveWindow(HWND handle) {
  std::lock_guard<std::mutex> guard(state().lock);
  if (handle) {
    Window* window = findWindow(handle);
    if (!window || window->destroying || !window->topLevel) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  }
  HWND previous = state().activeWindow;
  state().activeWindow = handle;
  return previous;
}

HWND GetActiveWindow() {
  std::lock_guard<std::mutex> guard(state().lock);
  return state().activeWindow;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  {
    std::lock_guard<std::mutex> guard(state().lock);
    auto found = state().windows.find(reinterpret_cast<std::uintptr_t>(window));
    if (found == state().windows.end()) return FALSE;
    found->second->title = text ? text : "";
  }
  platform::windowBackend().windowRetitled(window, text ? text : "");
  return TRUE;
}

int GetWindowTextA(HWND window, LPSTR text, int size) {
  std::lock_guard<std::mutex> guard(state().lock);
  auto found = state().windows.find(reinterpret_cast<std::uintptr_t>(window));
  if (found == state().windows.end() || !text || size <= 0) return 0;
  const std::string& title = found->second->title;
  // Keeps one byte for the terminator: with a size of 5, "Quarnel" is cut to "Quar" and 4 is
  // returned.
  const int length = static_cast<int>(std::min<std::size_t>(title.size(), static_cast<std::size_t>(size - 1)));
  std::memcpy(text, title.data(), static_cast<std::size_t>(length));
  text[length] = '\0';
  return length;
}

// Searches this process's top-level windows first; a null class or title matches anything, and
// both compare without case. The class lock is probed only after that, and FOREIGN_WINDOW then
// says no more than that such a window exists.
HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  {
    std::lock_guard<std::mutex> guard(state().lock);
    for (auto& [value, window] : state().windows) {
      if (!window->topLevel || window->destroying) continue;
      if (className && crt::stricmp(window->className.c_str(), className) != 0) continue;
      if (windowName && crt::stricmp(window->title.c_str(), windowName) != 0) continue;
      return window->handle;
    }
  }
  // Another process's window is known only by its class.
  if (className && !windowName && classHeldElsewhere(className)) return FOREIGN_WINDOW;
  return nullptr;
}
