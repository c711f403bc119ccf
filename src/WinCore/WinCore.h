#pragma once
// The program's platform object: the single top-level window, its message pump, the key
// stacks typed characters go to, and the window-event callbacks. One static record,
// `WinCore`, used from the main thread only:
//
//   WinCore.processMessages(false);           // inside a loading screen
//   WinCoreHandle h = WinCore.registerCallback(WINCORE_ACTIVATE, onActivate);
#include "platform/win32/Win32User.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A last-in-first-out stack of bytes; a push onto a full stack is dropped.
struct KeyStack {
  static constexpr std::uint32_t CAPACITY = 100;
  BYTE* data;
  std::uint32_t count;
  std::uint32_t capacity;

  void push(BYTE value) {
    if (count < capacity) data[count++] = value;
  }
  // The newest byte, or false when the stack is empty.
  bool pop(BYTE* value) {
    if (count == 0) return false;
    *value = data[--count];
    return true;
  }
};

enum WinCoreCallbackKind : std::uint32_t {
  WINCORE_ACTIVATE = 0,
  WINCORE_DEACTIVATE = 1,
  WINCORE_RESERVED = 2,  // never raised
  WINCORE_WINDOWCHANGED = 3,
  WINCORE_NUM_KINDS = 4,
};
constexpr int WINCORE_MAX_CALLBACKS = 10;

using WinCoreCallback = void (*)();

struct WinCoreHandle {
  std::uint32_t Type;
  std::int32_t Index;  // -1: no slot was given
};

class WinCore {
 public:
  // The window: 320 x 240 client pixels at 200, 200, in the standard overlapped style.
  static constexpr DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW;
  static constexpr LONG WINDOW_LEFT = 200;
  static constexpr LONG WINDOW_TOP = 200;
  static constexpr LONG WINDOW_WIDTH = 320;
  static constexpr LONG WINDOW_HEIGHT = 240;

  char* appName = nullptr;  // class name, first title and single-instance key
  DWORD iconId = 0;
  bool active = false;
  bool stopFrames = false;  // start-up or a frame failed: no more frames
  bool minimised = false;
  bool cursorVisible = true;
  bool quit = false;
  DWORD exitCode = 0;
  HWND MainWindowHandle = nullptr;
  KeyStack* pWinKeyStack = nullptr;          // typed characters, and 0 before each extended key
  KeyStack* pWinExtendedKeyStack = nullptr;  // the extended keys' virtual-key codes
  bool backgroundDefault = true;
  bool deviceLost = false;  // written by the device wrapper
  bool fullScreen = false;  // written by the device wrapper
  std::uint32_t charCounts[256] = {};
  // The characters counted in charCounts in the order they were typed (up to TYPED_KEPT of
  // them): a text box that reads the counts once a frame would put letters typed within one
  // slow frame in the order of their codes ("vale" becoming "avle"). A 0 stands where an
  // extended key (the menus' Return, Escape and arrows) went down, as on pWinKeyStack: the
  // letters typed before a menu key act before it.
  static constexpr std::size_t TYPED_KEPT = 256;
  std::string typedInOrder;
  WinCoreCallback WinCoreFunc[WINCORE_NUM_KINDS][WINCORE_MAX_CALLBACKS] = {};
  bool visible = true;
  bool allowClose = true;
  bool closeRequested = false;
  // Alt+F4 pressed since the game flow last looked, from the key's message (which says whether
  // Alt was down as F4 went down): a tap let go before the next frame polls the keys still counts.
  bool altF4Pressed = false;
  // Escape pressed since the game flow last looked, the same way: the level's pause request
  // reads the keys once a pass, and a tap let go within a slow pass must still open the menu.
  bool escapePressed = false;
  bool closeHeld = false;  // a close reported while closing was not allowed, honoured by the next pump that allows it
  // While the game starts up, every pump holds a close (a termination signal, the close box)
  // for the main loop: start-up goes on with its window, then the normal shut-down runs.
  bool starting = false;
  bool noWait = false;
  WinCoreCallback altEnterCallback = nullptr;
  // What asked for the program's end (Alt+F4, a signal, the game's menu), named by whoever
  // closes the main window for it; null: the window's own close.
  const char* endAskedBy = nullptr;
  // Called when the main window's close is carried out, the moment the shut-down begins
  // (however it was asked for, once a load that held the close has ended), with what asked
  // for it: where the program starts its watch on a shut-down that may hang. Null: none.
  void (*shutDownBegins)(const char* askedBy) = nullptr;
  bool inUpdate = false;  // inside GameFrame: window callbacks are skipped

  static HINSTANCE hInstance;

  WinCore() = default;
  ~WinCore() {}  // the run's end frees what it owns; nothing is left for static destruction

  void setAppName(const char* name);
  void setIconId(DWORD id) { iconId = id; }
  // Pumps pending window messages (one at a time, waiting, while minimised or the device
  // is lost). Returns true once after a WM_CLOSE arrived. With allowClose false a close
  // leaves the window alone and a WM_QUIT is dropped; the close is carried out by the next
  // call that allows it.
  bool processMessages(bool allowClose);
  WinCoreHandle registerCallback(std::uint32_t kind, WinCoreCallback function);
  void removeCallback(WinCoreHandle handle);
  static void logMessage(const char* text);
  static void getHandles(HWND* window, HINSTANCE* instance);
  void showWindow(bool show);
  void setClientSize(int width, int height);
  void setCursorVisible(bool show) { cursorVisible = show; }
  void clearCharCounts();
  bool anyCharTyped() const;
  void checkCallbacksRemoved();
  static LRESULT CALLBACK windowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void raiseCallbacks(std::uint32_t kind);
};

// The one record; `WinCore::member` still names the class.
extern class WinCore WinCore;

// Test fixtures: the record as a run starts (no window, key stacks or callbacks; the
// application name, the one thing it owns, freed).
void resetWinCore();

// The program's entry point: builds the list pool, runs the game flow's start-up, opens the
// window and drives the main loop until the window is closed. Returns the exit code.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR commandLine, int showCommand);
