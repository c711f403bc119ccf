// The per-thread message queue, keyboard translation, the default window procedure,
// native events and the termination signals.
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32User.h"
#include "platform/win32/Win32UserEvents.h"
#include "platform/win32/Win32UserState.h"
#include "platform/win32/WindowBackend.h"

#include <atomic>
#include <chrono>
#include <csignal>

using namespace platform::user;

namespace platform::user {

// Carries messages from native events, signals and posts to the window procedures. Posting appends
// to the queue of the window's thread; takeMessage polls the back end, turns a pending close
// request into WM_CLOSE and finds the first match for PeekMessageA or GetMessageA.
// TranslateMessage may then put a character message in front, and DispatchMessageA calls the
// window's procedure, which can fall back on DefWindowProcA. Queues and windows are guarded by
// state().lock, which callers of queueOf and post must already hold; key states are atomics
// outside it.
Queue& queueOf(DWORD thread) {
  auto& slot = state().queues[thread];
  if (!slot) slot = std::make_unique<Queue>();
  return *slot;
}

// Takes no lock itself, since the mutex is not recursive and the caller holds it. The notify
// matters when the window belongs to another thread that is blocked in GetMessageA.
void post(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT origin{0, 0};
  Queue& queue = queueOf(window.thread);
  queue.posted.push_back(MSG{window.handle, message, wParam, lParam, timeGetTime(), origin});
  queue.wake.notify_all();
}

}  // namespace platform::user

namespace {

// Keys as the pump saw them: bit 0 down, bit 1 pressed since GetAsyncKeyState last looked.
std::atomic<BYTE> g_keys[256];

bool keyDown(int key) { return (g_keys[key & 0xFF].load() & 1) != 0; }

std::atomic<bool> g_nativeText{false};

// The signal that asked for the close (CLOSE_ASKED: closeMainWindowSoon); 0 none.
volatile std::sig_atomic_t g_closeSignal = 0;
// Signal numbers are positive, so -1 cannot be mistaken for one, and 0 stays free to mean none.
constexpr std::sig_atomic_t CLOSE_ASKED = -1;
std::atomic<platform::CloseSignalWatch> g_closeSignalWatch{nullptr};

// A handler may interrupt code that holds the state lock, so posting from here could deadlock;
// storing a sig_atomic_t is allowed.
void onCloseSignal(int signal) { g_closeSignal = signal; }

// How often a blocked GetMessageA looks at the back end and the signal flag.
constexpr auto WAIT_SLICE = std::chrono::milliseconds(10);

// Lock held. A signal becomes a WM_CLOSE for the main window, posted on its own thread.
void deliverCloseSignal() {
  if (!g_closeSignal) return;
  for (auto& [value, window] : state().windows) {
    // If no window qualifies, the flag stays set and the next take tries again, so a request made
    // before the main window exists is kept.
    if (!window->topLevel || window->destroying) continue;
    if (window->thread != GetCurrentThreadId()) return;  // its own thread will post it
    const int signal = g_closeSignal;
    g_closeSignal = 0;
    post(*window, WM_CLOSE, 0, 0);
    // The watch runs with the state lock held, so it must not call functions that take that lock,
    // such as PostMessageA.
    if (platform::CloseSignalWatch watch = g_closeSignalWatch.load(); watch && signal != CLOSE_ASKED) watch(signal);
    return;
  }
}

bool matches(const MSG& msg, HWND filter, UINT low, UINT high) {
  if (filter && msg.hwnd != filter) return false;
  // A range of 0 to 0 means no range at all. With 0x0100 to 0x0102, WM_KEYDOWN, WM_KEYUP and
  // WM_CHAR pass and the rest stay queued.
  if (low == 0 && high == 0) return true;
  return msg.message >= low && msg.message <= high;
}

enum class Take { MESSAGE, NOTHING, BAD_WINDOW };

// Takes (or, without remove, copies) the first message for the filter. WM_QUIT comes only
// when no other message waits and only without a window filter, as on Windows.
Take takeMessage(MSG* msg, HWND filter, UINT low, UINT high, bool remove) {
  // Polled before the lock is taken, because the native calls that report events lock the same
  // mutex.
  platform::windowBackend().pollEvents();
  std::lock_guard<std::mutex> guard(state().lock);
  if (filter && !findWindow(filter)) return Take::BAD_WINDOW;
  // Done before the search, so a WM_CLOSE posted here can be found by this same call.
  deliverCloseSignal();
  Queue& queue = queueOf(GetCurrentThreadId());
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!matches(*it, filter, low, high)) continue;
    *msg = *it;
    if (remove) queue.posted.erase(it);
    return Take::MESSAGE;
  }
  // The message range is not checked here: a pending quit is reported once no queued message
  // matches, even to a caller that asked for mouse messages alone.
  if (queue.quitPending && !filter) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, timeGetTime(), POINT{0, 0}};
    if (remove) queue.quitPending = false;
    return Take::MESSAGE;
  }
  return Take::NOTHING;
}

// The character a key produces on a US keyboard, or 0.
char characterFor(int key, bool shift, bool control) {
  if (key >= 'A' && key <= 'Z') {
    // Ctrl with a letter gives its control code: Ctrl+C is 67 - 65 + 1 = 3. Control is ignored for
    // the other keys.
    if (control) return static_cast<char>(key - 'A' + 1);
    return static_cast<char>(shift ? key : key + 32);
  }
  // The string is indexed by the digit, so Shift+2 takes index 2, '@'.
  if (key >= '0' && key <= '9') return shift ? ")!@#$%^&*("[key - '0'] : static_cast<char>(key);
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return static_cast<char>('0' + key - VK_NUMPAD0);
  switch (key) {
    case VK_BACK: return 0x08;
    case VK_TAB: return 0x09;
    case VK_RETURN: return 0x0D;
    case VK_ESCAPE: return 0x1B;
    case VK_SPACE: return ' ';
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case 0xBA: return shift ? ':' : ';';
    case 0xBB: return shift ? '+' : '=';
    case 0xBC: return shift ? '<' : ',';
    case 0xBD: return shift ? '_' : '-';
    case 0xBE: return shift ? '>' : '.';
    case 0xBF: return shift ? '?' : '/';
    case 0xC0: return shift ? '~' : '`';
    case 0xDB: return shift ? '{' : '[';
    case 0xDC: return shift ? '|' : '\\';
    case 0xDD: return shift ? '}' : ']';
    case 0xDE: return shift ? '"' : '\'';
    default: return 0;
  }
}

// Takes the lock itself, so callers must have released it. An event for a window that no longer
// exists is dropped.
void postNative(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> guard(state().lock);
  if (Window* window = findWindow(handle)) post(*window, message, wParam, lParam);
}

}  // namespace

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  Take result = takeMessage(msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0);
  // No message and a bad window both return FALSE; the last error tells them apart.
  if (result == Take::BAD_WINDOW) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return result == Take::MESSAGE ? TRUE : FALSE;
}

// Returns -1 for a null msg or a bad window, as on Windows, so a loop must test for more than 0,
// not just for non-zero.
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  for (;;) {
    Take result = takeMessage(msg, window, filterMin, filterMax, true);
    if (result == Take::BAD_WINDOW) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return -1;
    }
    if (result == Take::MESSAGE) return msg->message == WM_QUIT ? FALSE : TRUE;
    // takeMessage has released the lock by now, so a post can slip in before the wait begins and
    // its notify goes unheard. The time limit bounds that delay to about one slice, after which
    // the queue is searched again.
    std::unique_lock<std::mutex> guard(state().lock);
    Queue& queue = queueOf(GetCurrentThreadId());
    // Woken by a post from another thread; the slice also lets native events and signals in.
    queue.wake.wait_for(guard, WAIT_SLICE);
  }
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  char character = characterFor(static_cast<int>(msg->wParam & 0xFF), keyDown(VK_SHIFT), keyDown(VK_CONTROL));
  if (!character) return FALSE;
  const unsigned char code = static_cast<unsigned char>(character);
  // Enter (0x0D) and Ctrl+C (0x03) still become characters here, while 'a' (0x61) is left to
  // nativeChar; otherwise it would arrive twice.
  if (g_nativeText.load() && code >= 0x20 && code != 0x7F) return FALSE;
  // The character message is the next one the thread takes.
  std::lock_guard<std::mutex> guard(state().lock);
  Queue& queue = queueOf(GetCurrentThreadId());
  queue.posted.push_front(MSG{msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                              static_cast<WPARAM>(static_cast<unsigned char>(character)), msg->lParam, msg->time,
                              msg->pt});
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  WNDPROC procedure = procedureOf(msg->hwnd);
  return procedure ? procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

// Window procedures run on the calling thread; the game sends only from the window's own.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC procedure = procedureOf(window);
  if (!procedure) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return procedure(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> guard(state().lock);
  if (!handle) {
    // A message without a window goes to the caller's own queue, so there is no other thread to
    // wake. A take with a window filter passes over it.
    Queue& queue = queueOf(GetCurrentThreadId());
    queue.posted.push_back(MSG{nullptr, message, wParam, lParam, timeGetTime(), POINT{0, 0}});
    return TRUE;
  }
  Window* window = findWindow(handle);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  post(*window, message, wParam, lParam);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  std::lock_guard<std::mutex> guard(state().lock);
  Queue& queue = queueOf(GetCurrentThreadId());
  // Kept as a flag rather than queued, so messages already waiting can be taken first. A second
  // call before the quit is taken replaces the exit code.
  queue.quitPending = true;
  queue.quitCode = exitCode;
  queue.wake.notify_all();
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_PAINT: {
      HDC dc = GetDC(window);
      // Sent through the window's procedure rather than painted directly, so the program can
      // handle the erase itself.
      SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
      ReleaseDC(window, dc);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH background = nullptr;
      {
        std::lock_guard<std::mutex> guard(state().lock);
        // The brush is copied and the lock released before drawing, because FillRect takes the
        // same lock.
        if (Window* w = findWindow(window)) background = w->background;
      }
      RECT client;
      if (!background || !GetClientRect(window, &client)) return 0;
      FillRect(reinterpret_cast<HDC>(wParam), &client, background);
      return 1;
    }
    case WM_SETCURSOR: {
      HCURSOR cursor = nullptr;
      {
        std::lock_guard<std::mutex> guard(state().lock);
        if (Window* w = findWindow(window)) cursor = w->cursor;
      }
      SetCursor(cursor);
      return TRUE;
    }
    case WM_SYSKEYDOWN:
      // Alt+F4 goes from SC_CLOSE to WM_CLOSE to DestroyWindow. Both steps in between are sent to
      // the window's procedure, so the program can intercept either one.
      if ((wParam & 0xFF) == static_cast<WPARAM>(VK_F4) && keyDown(VK_MENU))
        SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      // The mask drops the system's four low bits: 0xF063 becomes 0xF060 and still closes.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(window, WM_CLOSE, 0, 0);
      return 0;
    default:
      return 0;
  }
}

SHORT GetAsyncKeyState(int virtualKey) {
  // Reads the old bits and clears the pressed bit in one atomic step, so a press recorded at the
  // same moment is not lost. A newly pressed key that is held gives 0x8001, then 0x8000 on the
  // next call.
  BYTE bits = g_keys[virtualKey & 0xFF].fetch_and(static_cast<BYTE>(~2));
  return static_cast<SHORT>(((bits & 1) ? 0x8000 : 0) | ((bits & 2) ? 1 : 0));
}

namespace platform {

void nativeActivate(HWND window, bool active) {
  {
    std::lock_guard<std::mutex> guard(state().lock);
    // The state changes before the message is posted, so its handler sees the new state. The block
    // ends the lock because postNative takes it again. Deactivating leaves activeWindow as it was.
    state().appActive = active;
    if (active && findWindow(window)) state().activeWindow = window;
  }
  postNative(window, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

void nativeSize(HWND handle, WPARAM sizeType, int clientWidth, int clientHeight) {
  std::lock_guard<std::mutex> guard(state().lock);
  Window* window = findWindow(handle);
  if (!window) return;
  window->minimised = sizeType == SIZE_MINIMIZED;
  // Minimising and the two SIZE_MAX messages about other windows leave the frame alone, so the
  // earlier size survives. Otherwise the frame is rebuilt around the client area: left 100, insets
  // of 8 and a width of 640 give right = 100 + 8 + 640 + 8 = 756.
  if (sizeType != SIZE_MINIMIZED && sizeType != SIZE_MAXHIDE && sizeType != SIZE_MAXSHOW) {
    RECT insets = windowBackend().frameInsets(window->style, window->hasMenu);
    window->frame.right = window->frame.left + insets.left + clientWidth + insets.right;
    window->frame.bottom = window->frame.top + insets.top + clientHeight + insets.bottom;
  }
  post(*window, WM_SIZE, sizeType, MAKELPARAM(static_cast<WORD>(clientWidth), static_cast<WORD>(clientHeight)));
}

void nativeMove(HWND handle, int clientLeft, int clientTop) {
  std::lock_guard<std::mutex> guard(state().lock);
  Window* window = findWindow(handle);
  if (!window) return;
  RECT client = clientRect(*window);
  // The report gives the client corner, so the whole frame shifts by the difference and keeps its
  // size. A client at 108 reported at 208 gives dx = 100.
  LONG dx = clientLeft - client.left, dy = clientTop - client.top;
  window->frame = RECT{window->frame.left + dx, window->frame.top + dy, window->frame.right + dx,
                       window->frame.bottom + dy};
  post(*window, WM_MOVE, 0,
       MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(clientLeft)), static_cast<WORD>(static_cast<SHORT>(clientTop))));
}

void nativeKey(HWND window, int virtualKey, bool down, unsigned scanCode) {
  int key = virtualKey & 0xFF;
  // A press sets both bits and a release clears just the down bit, so a quick tap between two
  // looks still shows in GetAsyncKeyState.
  BYTE before = down ? g_keys[key].fetch_or(3) : g_keys[key].fetch_and(static_cast<BYTE>(~1));
  bool wasDown = (before & 1) != 0;
  // Read after the table is updated, so pressing Alt already counts as Alt down. On its release
  // alt is false, which is why the message choice below also tests for VK_MENU.
  bool alt = keyDown(VK_MENU);
  // Keystroke flags: repeat count 1, context code while Alt is down, previous state, transition.
  LPARAM flags = 1 | (static_cast<LPARAM>(scanCode & 0x1FF) << 16) | (alt ? (1 << 29) : 0) | (wasDown ? (1 << 30) : 0) |
                 (down ? 0 : (1u << 31));
  UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt || key == VK_MENU ? WM_SYSKEYUP : WM_KEYUP);
  postNative(window, message, static_cast<WPARAM>(key), flags);
}

void nativeChar(HWND window, char character) {
  // The unsigned cast stops sign extension: 0xE9 stays 0xE9 in wParam. The final 1 is the repeat
  // count.
  postNative(window, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(character)), 1);
}

void setCharactersFromNativeText(bool on) { g_nativeText.store(on); }

void nativeClose(HWND window) { postNative(window, WM_CLOSE, 0, 0); }

void nativePaint(HWND window) { postNative(window, WM_PAINT, 0, 0); }

void closeMainWindowOnSignals() {
  struct sigaction action{};
  action.sa_handler = onCloseSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND restores the default action after the first delivery, which lets a second signal
  // end the program. SA_RESTART lets interrupted system calls that support it resume instead of
  // failing with EINTR.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);  // a closed terminal is a normal way to end
}

// Takes no lock, so it cannot block on a caller that already holds one. The close is posted when
// the main window's thread next takes a message.
void closeMainWindowSoon() { g_closeSignal = CLOSE_ASKED; }

void setCloseSignalWatch(CloseSignalWatch watch) { g_closeSignalWatch.store(watch); }

void resetThreadInput() {
  // The key table and the activation state below are shared by all threads, unlike the queue,
  // which is the caller's own. Windows and other threads' queues are left alone.
  for (auto& key : g_keys) key.store(0);
  std::lock_guard<std::mutex> guard(state().lock);
  Queue& queue = queueOf(GetCurrentThreadId());
  queue.posted.clear();
  queue.quitPending = false;
  queue.quitCode = 0;
  state().appActive = false;
  state().activeWindow = nullptr;
}

}  // namespace platform
