// Win32 windows shown as SDL windows, and SDL events arriving as the window messages
// Windows would send.
#include "SdlFixture.h"

#include "platform/sdl/SdlWindowBackend.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace sdl_window_test {

namespace {

// One message as recordingProc received it. g_seen keeps them in order of arrival across the whole
// program, so SetUp empties it, and the tests empty it again just before pumping to drop what
// showing or resizing the window recorded.
struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;

// Mesa keeps a few allocations for the life of the process. Its libraries stay loaded after
// SDL lets them go, so that the leak report can name them and the suppressions below apply.
int keepGlLibrary(dl_phdr_info* info, size_t, void*) {
  const std::string name = info->dlpi_name ? info->dlpi_name : "";
  // RTLD_NOLOAD opens nothing new: it finds a library that is already loaded, and RTLD_NODELETE
  // then marks that one to stay. The handle is not needed afterwards.
  if (name.find("GL") != std::string::npos || name.find("dri") != std::string::npos ||
      name.find("glapi") != std::string::npos || name.find("gbm") != std::string::npos)
    dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  // Zero lets dl_iterate_phdr go on to the next library; another value would end the walk here.
  return 0;
}

// Records the messages the tests compare, then gives them their default handling. The first
// comparison takes in key, character and mouse messages, which are numbered from WM_KEYDOWN up;
// the window messages lie below it and have to be named one by one.
LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_KEYDOWN || message == WM_CLOSE || message == WM_ACTIVATE || message == WM_ACTIVATEAPP ||
      message == WM_SIZE || message == WM_MOVE || message == WM_PAINT)
    g_seen.push_back(Seen{message, wParam, lParam});
  if (message == WM_CLOSE) return 0;  // the test decides when the window goes
  return DefWindowProcA(window, message, wParam, lParam);
}

// Gives each case a window that exists but is not yet shown, since its style lacks WS_VISIBLE; the
// cases call ShowWindow themselves. The window is made after the base set-up and destroyed before
// the base tear-down.
class SdlWindowTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    g_seen.clear();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = recordingProc;
    windowClass.lpszClassName = "SdlWindowTest";
    RegisterClassA(&windowClass);
    // The client area wanted: 320 x 240 with its corner at 200, 200. CreateWindowExA takes the
    // outer rectangle, so AdjustWindowRect first widens this one by the borders and caption. The
    // sizes and screen positions expected below rest on these numbers.
    RECT frame{200, 200, 520, 440};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    window = CreateWindowExA(0, "SdlWindowTest", "Quarnel test", WS_OVERLAPPEDWINDOW, frame.left, frame.top,
                             frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    // A case may have destroyed the window itself, as the first one does.
    if (IsWindow(window)) DestroyWindow(window);
    SdlTest::TearDown();
  }

  // Dispatches everything waiting, as the game's message pump does.
  static void pumpMessages() {
    MSG msg;
    // PeekMessageA returns at once when nothing waits, so the loop ends with the queue. A
    // character that TranslateMessage posts for a key is picked up by the same loop.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  static std::vector<Seen> seen(UINT message) {
    std::vector<Seen> out;
    for (const Seen& s : g_seen)
      if (s.message == message) out.push_back(s);
    return out;
  }

  HWND window = nullptr;
};

TEST_F(SdlWindowTest, AWindowGetsItsSdlWindowWhenShownWithTitleClientSizeAndPosition) {
  // The SDL window is made on the first show, not by CreateWindowExA.
  EXPECT_EQ(platform::sdl::sdlWindowOf(window), nullptr);
  ShowWindow(window, SW_SHOW);
  SDL_Window* sdl = platform::sdl::sdlWindowOf(window);
  ASSERT_NE(sdl, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Quarnel test");
  int width = 0, height = 0, x = 0, y = 0;
  SDL_GetWindowSize(sdl, &width, &height);
  SDL_GetWindowPosition(sdl, &x, &y);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 200);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);

  // Resizing through the user layer resizes the SDL window; SDL's echo of it is not a
  // second WM_SIZE.
  RECT frame{0, 0, 640, 480};
  // Only the differences between the edges are used below, so the client area becomes 640 x 480
  // wherever this rectangle lies.
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  SetWindowPos(window, HWND_NOTOPMOST, 100, 50, frame.right - frame.left, frame.bottom - frame.top, SWP_SHOWWINDOW);
  SDL_GetWindowSize(sdl, &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  // Drops what SetWindowPos itself delivered, so that a WM_SIZE found after the pump could only
  // come from SDL's echo.
  g_seen.clear();
  pumpMessages();
  EXPECT_TRUE(seen(WM_SIZE).empty());

  // Hiding keeps the same SDL window, and the pointer stays good for the query; destroying the
  // window ends the link.
  ShowWindow(window, SW_HIDE);
  EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
  DestroyWindow(window);
  EXPECT_EQ(platform::sdl::sdlWindowOf(window), nullptr);
}

TEST_F(SdlWindowTest, KeysBecomeKeyMessagesWithVirtualKeysScanCodesAndCharacters) {
  ShowWindow(window, SW_SHOW);
  const Uint32 id = sdlId(window);
  pushKey(id, SDL_SCANCODE_A, true);
  pushText(id, "a");
  pushKey(id, SDL_SCANCODE_A, false);
  pushKey(id, SDL_SCANCODE_RETURN, true);
  pushKey(id, SDL_SCANCODE_RETURN, false);
  pushText(id, "\xC3\xA9");  // e acute: one 8-bit character
  g_seen.clear();
  pumpMessages();
  // The record is not emptied between the two pumps, so this press is the third key-down,
  // downs[2].
  pushKey(id, SDL_SCANCODE_RCTRL, true);
  pumpMessages();

  const std::vector<Seen> downs = seen(WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 3u);
  EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>('A'));
  // The low word is the repeat count, 1, and bits 16 to 23 hold the scan code, 0x1E for A. The
  // extended flag checked below is bit 24; a key-up adds bits 30 and 31, hence 0xC01E0001.
  EXPECT_EQ(downs[0].lParam, static_cast<LPARAM>(0x1E0001));
  EXPECT_EQ(downs[1].wParam, static_cast<WPARAM>(VK_RETURN));
  EXPECT_EQ(downs[2].wParam, static_cast<WPARAM>(0x11));   // VK_CONTROL
  EXPECT_EQ(downs[2].lParam, static_cast<LPARAM>(0x11D0001));  // scan 0x1D, extended
  const std::vector<Seen> ups = seen(WM_KEYUP);
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(ups[0].lParam, static_cast<LPARAM>(0xC01E0001u));  // previous state and transition

  // Printable characters come from SDL's text once each; Return is translated from its key.
  std::vector<WPARAM> characters;
  for (const Seen& s : seen(WM_CHAR)) characters.push_back(s.wParam);
  // The key-down of A must add no character of its own, or 'a' would appear twice. The UTF-8 bytes
  // C3 A9 decode to 0xE9: 3 shifted left by 6 is 0xC0, plus 0x29.
  EXPECT_EQ(characters, (std::vector<WPARAM>{'a', 0x0D, 0xE9}));
}

TEST_F(SdlWindowTest, KeysWithAltDownAreSystemKeys) {
  ShowWindow(window, SW_SHOW);
  const Uint32 id = sdlId(window);
  pushKey(id, SDL_SCANCODE_LALT, true);
  pushKey(id, SDL_SCANCODE_F4, true);
  pushText(id, "x");  // no WM_CHAR while Alt is down
  pushKey(id, SDL_SCANCODE_F4, false);
  pushKey(id, SDL_SCANCODE_LALT, false);
  g_seen.clear();
  pumpMessages();
  const std::vector<Seen> system = seen(WM_SYSKEYDOWN);
  ASSERT_EQ(system.size(), 2u);
  EXPECT_EQ(system[0].wParam, static_cast<WPARAM>(0x12));  // VK_MENU
  EXPECT_EQ(system[1].wParam, static_cast<WPARAM>(VK_F4));
  // Bit 29 is the Alt context: 0x20000000 + 0x3E0000 + 1.
  EXPECT_EQ(system[1].lParam, static_cast<LPARAM>(0x203E0001));  // scan 0x3E, Alt context
  EXPECT_TRUE(seen(WM_CHAR).empty());
  EXPECT_TRUE(seen(WM_KEYDOWN).empty());
}

TEST_F(SdlWindowTest, WindowEventsBecomeCloseActivationAndSizeMessages) {
  ShowWindow(window, SW_SHOW);
  const Uint32 id = sdlId(window);
  pushWindowEvent(id, SDL_WINDOWEVENT_FOCUS_LOST);
  pushWindowEvent(id, SDL_WINDOWEVENT_MINIMIZED);
  pushWindowEvent(id, SDL_WINDOWEVENT_RESTORED);
  pushWindowEvent(id, SDL_WINDOWEVENT_FOCUS_GAINED);
  pushWindowEvent(id, SDL_WINDOWEVENT_CLOSE);
  g_seen.clear();
  pumpMessages();

  // Paint messages are left out because they are not part of the order under test.
  std::vector<std::pair<UINT, WPARAM>> order;
  for (const Seen& s : g_seen)
    if (s.message != WM_PAINT) order.emplace_back(s.message, s.wParam);
  // The two activation messages swap places: losing the focus gives WM_ACTIVATE first, gaining it
  // gives WM_ACTIVATEAPP first.
  EXPECT_EQ(order, (std::vector<std::pair<UINT, WPARAM>>{{WM_ACTIVATE, WA_INACTIVE},
                                                         {WM_ACTIVATEAPP, FALSE},
                                                         {WM_SIZE, SIZE_MINIMIZED},
                                                         {WM_SIZE, SIZE_RESTORED},
                                                         {WM_ACTIVATEAPP, TRUE},
                                                         {WM_ACTIVATE, WA_ACTIVE},
                                                         {WM_CLOSE, 0}}));
  // The second WM_SIZE is the restore, which carries the unchanged client size.
  EXPECT_EQ(seen(WM_SIZE)[1].lParam, MAKELPARAM(320, 240));
  EXPECT_EQ(GetForegroundWindow(), window);
}

TEST_F(SdlWindowTest, MouseMovesButtonsAndWheelBecomeMouseMessages) {
  ShowWindow(window, SW_SHOW);
  const Uint32 id = sdlId(window);
  pushMotion(id, 30, 40, 3, 4);
  pushMouseButton(id, SDL_BUTTON_LEFT, true, 30, 40);
  pushMouseButton(id, SDL_BUTTON_X1, true, 30, 40);
  pushWheel(id, -1);
  pushMouseButton(id, SDL_BUTTON_LEFT, false, 31, 41);
  g_seen.clear();
  pumpMessages();

  ASSERT_EQ(g_seen.size(), 5u);
  EXPECT_EQ(g_seen[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(g_seen[0].lParam, MAKELPARAM(30, 40));
  EXPECT_EQ(g_seen[1].message, WM_LBUTTONDOWN);
  EXPECT_EQ(g_seen[1].wParam, MK_LBUTTON);
  EXPECT_EQ(g_seen[2].message, WM_XBUTTONDOWN);
  // The low word lists the buttons held, with the left one still down from the event before; the
  // high word says which X button changed.
  EXPECT_EQ(g_seen[2].wParam, MAKEWPARAM(MK_LBUTTON | MK_XBUTTON1, XBUTTON1));
  EXPECT_EQ(g_seen[3].message, WM_MOUSEWHEEL);
  // One notch towards the user is -120, stored as 0xFF88 in the high word; without the cast to
  // SHORT it would read as 65416.
  EXPECT_EQ(static_cast<SHORT>(HIWORD(g_seen[3].wParam)), -WHEEL_DELTA);
  // Unlike the other mouse messages: client point 30, 40 plus the client corner at 200, 200.
  EXPECT_EQ(g_seen[3].lParam, MAKELPARAM(230, 240));  // the cursor in screen coordinates
  EXPECT_EQ(g_seen[4].message, WM_LBUTTONUP);
  // The mask is taken after the release, so the left button is gone and X1 remains.
  EXPECT_EQ(g_seen[4].wParam, MK_XBUTTON1);
}

TEST_F(SdlWindowTest, CursorFollowsSetCursor) {
  ShowWindow(window, SW_SHOW);
  SetCursor(nullptr);
  // SDL_QUERY reads the cursor's state without changing it.
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(SdlWindowTest, GlRequestRemakesShownWindowsAsGlWindows) {
  ShowWindow(window, SW_SHOW);
  platform::sdl::requestGlWindows(3, 3, true);
  // Has to run while the GL libraries are loaded: after the request that brings them in and before
  // the tear-down lets them go.
  dl_iterate_phdr(keepGlLibrary, nullptr);
  // Looked up only after the request, since the window is remade and an earlier pointer would not
  // be the new one.
  SDL_Window* sdl = platform::sdl::sdlWindowOf(window);
  ASSERT_NE(sdl, nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
}

}  // namespace

// C linkage gives the function its plain global name even inside a namespace, which is how the
// leak checker finds it. Each line is one pattern, matched against the frames of a leak's
// allocation stack.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa.so\nleak:_dri.so\nleak:libglapi.so\nleak:libgallium\n";
}

}  // namespace sdl_window_test
