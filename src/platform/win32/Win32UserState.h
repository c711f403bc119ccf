#pragma once
// Internal state of the Win32 user layer, shared by its source files only.
#include "platform/win32/Win32User.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::user {

struct DeviceContext {
  HWND window;
  HGDIOBJ pen;
  HGDIOBJ brush;
  POINT position;
};

struct WindowClass {
  std::string name;
  WNDCLASSA definition;
};

struct Window {
  HWND handle = nullptr;
  std::string className;
  std::string title;
  WNDPROC procedure = nullptr;
  HBRUSH background = nullptr;
  HCURSOR cursor = nullptr;
  DWORD style = 0;
  bool hasMenu = false;
  bool topLevel = true;
  RECT frame{};  // whole window, screen coordinates
  bool visible = false;
  bool minimised = false;
  bool destroying = false;
  DWORD thread = 0;
  int lockFile = -1;  // shared lock announcing the class to other processes
  std::unique_ptr<DeviceContext> dc;
};

struct Queue {
  std::deque<MSG> posted;
  bool quitPending = false;
  int quitCode = 0;
  std::condition_variable wake;
};

// Everything below is guarded by `lock`. Window procedures and the back end are never
// called while it is held, so they may call back into the layer.
struct State {
  std::mutex lock;
  std::vector<WindowClass> classes;
  std::map<std::uintptr_t, std::unique_ptr<Window>> windows;  // by handle value, oldest first
  std::map<DWORD, std::unique_ptr<Queue>> queues;             // by thread id
  std::uintptr_t nextHandle = 0x10000;
  bool appActive = false;
  HWND activeWindow = nullptr;  // the application's active window, null when none
};

State& state();
Window* findWindow(HWND handle);           // lock held; null for unknown or destroyed handles
Queue& queueOf(DWORD thread);              // lock held; created on first use
void post(Window& window, UINT message, WPARAM wParam, LPARAM lParam);  // lock held
WNDPROC procedureOf(HWND handle);          // takes the lock
RECT clientRect(const Window& window);     // client area in screen coordinates

}  // namespace platform::user
