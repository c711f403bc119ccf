/*
 * Drives the global WinCore object through a real window on the headless back end and checks what
 * its window procedure and message pump do. Tests either queue input with the platform native
 * calls and run processMessages to take it, or use SendMessageA, which enters the window procedure
 * at once without the pump. The results are read from WinCore's flags, the two key stacks, the
 * record of callback names and the back end's list of drawing operations. WinCore outlives each
 * test, so the fixture resets it before a window is made and detaches its own storage afterwards.
 */
#include "WinCore/WinCore.h"

#include "platform/win32/HeadlessWindowBackend.h"
#include "platform/win32/Win32UserEvents.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

// File scope, because WinCore takes plain function pointers: a lambda given to it cannot capture,
// so it needs somewhere global to write. Entries stand in the order the calls were made.
std::vector<std::string> g_calls;

// The window as WinMain opens it, with fresh key stacks and a fresh record.
class WinCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come first: tests leave flags such as noWait, deviceLost and endAskedBy set, and the
    // next test counts on the defaults.
    resetWinCore();
    platform::setWindowLockFolder(dir.path().c_str());
    platform::resetThreadInput();
    platform::headlessWindowBackend().clearDrawing();
    g_calls.clear();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WinCore::windowProc;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = "WinCoreTest";
    RegisterClassA(&windowClass);
    // The client area wanted on screen: 320 x 240 with its centre at (360, 320). AdjustWindowRect
    // grows it by the borders of the style, so that the client area, not the frame, has this size.
    // The drawing and resizing tests rely on these numbers.
    RECT frame{200, 200, 520, 440};
    AdjustWindowRect(&frame, WinCore::WINDOW_STYLE, FALSE);
    WinCore.MainWindowHandle =
        CreateWindowExA(0, "WinCoreTest", "WinCoreTest", WinCore::WINDOW_STYLE, frame.left, frame.top,
                        frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(WinCore.MainWindowHandle, nullptr);
    // A copy of its own, because carrying out a close sets MainWindowHandle to null while the
    // tests still ask IsWindow about the old handle.
    window = WinCore.MainWindowHandle;
    WinCore.pWinKeyStack = &keys;
    WinCore.pWinExtendedKeyStack = &extendedKeys;
  }
  void TearDown() override {
    // The close tests have destroyed the window already, hence the check.
    if (IsWindow(window)) DestroyWindow(window);
    // The stacks are members of the fixture and die with it, so WinCore must not keep pointing at
    // them.
    WinCore.pWinKeyStack = WinCore.pWinExtendedKeyStack = nullptr;
    // Asserts for each slot still filled, so a test that registers callbacks has to remove them
    // before it ends.
    WinCore.checkCallbacksRemoved();
    platform::setWindowLockFolder(nullptr);
  }

  // Adds up the counts over all character codes. Characters that found the key stack full are
  // included, so this tells how many character messages were handled, not how many were stored.
  static std::uint32_t charsSeen() {
    std::uint32_t total = 0;
    for (std::uint32_t count : WinCore.charCounts) total += count;
    return total;
  }

  ScratchDir dir;
  HWND window = nullptr;
  // The buffers are declared before the stacks that point to them, since members are initialised
  // in the order of declaration.
  BYTE keyData[KeyStack::CAPACITY] = {};
  BYTE extendedData[KeyStack::CAPACITY] = {};
  KeyStack keys{keyData, 0, KeyStack::CAPACITY};
  KeyStack extendedKeys{extendedData, 0, KeyStack::CAPACITY};
};

TEST_F(WinCoreTest, CloseDuringALoadingScreenIsHeldUntilTheMainLoopMayClose) {
  // The argument of processMessages says whether closing is allowed. With false the request is
  // only remembered: the first call returns true for it, the second returns false, and the window
  // and the quit flag stay as they were.
  platform::nativeClose(window);
  EXPECT_TRUE(WinCore.processMessages(false));
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(WinCore.MainWindowHandle, window);
  EXPECT_FALSE(WinCore.quit);
  EXPECT_FALSE(WinCore.processMessages(false));  // reported once, the window still survives
  EXPECT_TRUE(IsWindow(window));
  // The main loop's pump carries the close out: a player who closed during loading gets out.
  EXPECT_TRUE(WinCore.processMessages(true));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(WinCore.quit);
  EXPECT_EQ(WinCore.exitCode, 0u);
}

// The shut-down's watch starts when the close is carried out, not when a load holds it: the
// load's own time is no hung shut-down. It is told what asked for the end.
TEST_F(WinCoreTest, TheShutDownBeginsWhenTheCloseIsCarriedOutSayingWhatAskedForIt) {
  WinCore.shutDownBegins = [](const char* askedBy) { g_calls.push_back(askedBy); };
  // Replaces the default text, which is "the window's close" when nothing else asked for the end.
  WinCore.endAskedBy = "SIGTERM";
  platform::nativeClose(window);
  EXPECT_TRUE(WinCore.processMessages(false));
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(WinCore.processMessages(true));
  EXPECT_EQ(g_calls, std::vector<std::string>{"SIGTERM"});
}

TEST_F(WinCoreTest, CloseInTheMainLoopDestroysTheWindowAndQuitsWithCodeZero) {
  WinCore.shutDownBegins = [](const char* askedBy) { g_calls.push_back(askedBy); };
  platform::nativeClose(window);
  EXPECT_TRUE(WinCore.processMessages(true));
  EXPECT_EQ(g_calls, std::vector<std::string>{"the window's close"});
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(WinCore.MainWindowHandle, nullptr);
  EXPECT_TRUE(WinCore.quit);  // WM_QUIT taken in the same call once the filter is gone
  EXPECT_EQ(WinCore.exitCode, 0u);
}

TEST_F(WinCoreTest, QuitTakenWhileClosingIsNotAllowedIsDropped) {
  WinCore.MainWindowHandle = nullptr;  // no filter, so the thread's WM_QUIT is taken
  PostQuitMessage(7);
  WinCore.processMessages(false);
  EXPECT_FALSE(WinCore.quit);
  // Shows that the first WM_QUIT was consumed and not left in the queue: a pump that may close
  // finds nothing. Only the second post sets quit, and its 7 becomes the exit code.
  WinCore.processMessages(true);
  EXPECT_FALSE(WinCore.quit);
  PostQuitMessage(7);
  WinCore.processMessages(true);
  EXPECT_TRUE(WinCore.quit);
  EXPECT_EQ(WinCore.exitCode, 7u);
}

// Three characters are queued for each case. Either flag limits a call to one message, so one
// character is counted; with neither set a single call takes all three. The inner loop then
// empties the queue, so that no character spills into the next case.
TEST_F(WinCoreTest, OneMessagePerCallWhileMinimisedOrDeviceLost) {
  struct Case {
    bool minimised;
    bool deviceLost;
    std::uint32_t perCall;
  } cases[] = {{true, false, 1}, {false, true, 1}, {true, true, 1}, {false, false, 3}};
  for (const Case& c : cases) {
    WinCore.clearCharCounts();
    WinCore.minimised = c.minimised;
    WinCore.deviceLost = c.deviceLost;
    for (char ch : {'a', 'b', 'c'}) platform::nativeChar(window, ch);
    WinCore.processMessages(true);
    EXPECT_EQ(charsSeen(), c.perCall) << c.minimised << c.deviceLost;
    while (charsSeen() < 3) WinCore.processMessages(true);
  }
  WinCore.minimised = true;
  WinCore.noWait = true;  // never blocks, drains everything
  for (char ch : {'a', 'b'}) platform::nativeChar(window, ch);
  WinCore.processMessages(true);
  // The counts were not cleared after the last case, so its 3 characters and the 2 new ones make
  // 5.
  EXPECT_EQ(charsSeen(), 5u);
}

// SIZE_MAXIMIZED stands in the table twice because it leaves the flag as it was: true stays true
// and false stays false. The other size types force a value.
TEST_F(WinCoreTest, SizeMessagesSetAndClearMinimised) {
  struct Case {
    bool before;
    WPARAM sizeType;
    LPARAM showLParam;  // for WM_SHOWWINDOW cases, else 0
    bool after;
  } cases[] = {
      {false, SIZE_MINIMIZED, 0, true}, {false, SIZE_MAXHIDE, 0, true}, {true, SIZE_RESTORED, 0, false},
      {true, SIZE_MAXSHOW, 0, false},   {true, SIZE_MAXIMIZED, 0, true}, {false, SIZE_MAXIMIZED, 0, false},
  };
  for (const Case& c : cases) {
    WinCore.minimised = c.before;
    SendMessageA(window, WM_SIZE, c.sizeType, 0);
    EXPECT_EQ(WinCore.minimised, c.after) << c.sizeType;
  }
  WinCore.minimised = false;
  SendMessageA(window, WM_SHOWWINDOW, FALSE, SW_OTHERZOOM);
  EXPECT_TRUE(WinCore.minimised);
  // Activation clears the minimised flag too, without any WM_SIZE.
  SendMessageA(window, WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_FALSE(WinCore.minimised);
  EXPECT_TRUE(WinCore.active);
}

TEST_F(WinCoreTest, TypedCharactersBeyondTheStackAreDroppedButCounted) {
  // One more than the stack holds: the last character is not stored, but its count still rises to
  // 101.
  for (int i = 0; i < 101; ++i) platform::nativeChar(window, 'x');
  WinCore.processMessages(true);
  EXPECT_EQ(keys.count, 100u);
  EXPECT_EQ(WinCore.charCounts[static_cast<BYTE>('x')], 101u);
  EXPECT_TRUE(WinCore.anyCharTyped());
  WinCore.clearCharCounts();
  EXPECT_FALSE(WinCore.anyCharTyped());
}

TEST_F(WinCoreTest, ExtendedKeysPushAZeroAndTheirCode) {
  platform::nativeKey(window, VK_RETURN, true);
  platform::nativeKey(window, VK_F1, true);
  platform::nativeKey(window, 'A', true);
  WinCore.processMessages(true);
  // Return: 0, then its translated character; F1: 0; A: its character only.
  ASSERT_EQ(keys.count, 4u);
  EXPECT_EQ(keyData[0], 0);
  EXPECT_EQ(keyData[1], 0x0D);
  EXPECT_EQ(keyData[2], 0);
  EXPECT_EQ(keyData[3], 'a');
  ASSERT_EQ(extendedKeys.count, 2u);
  EXPECT_EQ(extendedData[0], VK_RETURN);
  EXPECT_EQ(extendedData[1], VK_F1);
  BYTE value = 0;
  // The stack gives back the newest entry first, so the 'a' typed last comes out before the
  // Return.
  EXPECT_TRUE(keys.pop(&value));
  EXPECT_EQ(value, 'a');
}

TEST_F(WinCoreTest, AltF4GetsNoSystemHandling) {
  platform::nativeKey(window, VK_MENU, true);
  platform::nativeKey(window, VK_F4, true);
  WinCore.processMessages(true);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(WinCore.closeRequested);
  EXPECT_EQ(SendMessageA(window, WM_SYSKEYDOWN, VK_F4, 0), 0);
  EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
  // The low four bits of a WM_SYSCOMMAND parameter are used by the system, so the command with 2
  // added is still SC_MONITORPOWER.
  EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_MONITORPOWER | 2, 0), 0);
  EXPECT_TRUE(IsWindow(window));
  // Static, so that the lambda can reach it without a capture.
  static bool altEnter = false;
  WinCore.altEnterCallback = [] { altEnter = true; };
  SendMessageA(window, WM_SYSKEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(altEnter);
}

void activateA() { g_calls.push_back("activateA"); }
void activateB() { g_calls.push_back("activateB"); }
void deactivate() { g_calls.push_back("deactivate"); }
void changed() { g_calls.push_back("changed"); }

TEST_F(WinCoreTest, CallbacksRunInSlotOrderAndNotDuringAFrame) {
  WinCoreHandle a = WinCore.registerCallback(WINCORE_ACTIVATE, activateA);
  WinCoreHandle b = WinCore.registerCallback(WINCORE_ACTIVATE, activateB);
  WinCoreHandle d = WinCore.registerCallback(WINCORE_DEACTIVATE, deactivate);
  WinCoreHandle c = WinCore.registerCallback(WINCORE_WINDOWCHANGED, changed);
  EXPECT_EQ(a.Index, 0);
  EXPECT_EQ(b.Index, 1);
  platform::nativeActivate(window, true);
  platform::nativeActivate(window, false);
  // The move and the resize each call the changed callback once, which gives the two entries at
  // the end of the list.
  platform::nativeMove(window, 10, 10);
  platform::nativeSize(window, SIZE_RESTORED, 100, 100);
  WinCore.processMessages(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"activateA", "activateB", "deactivate", "changed", "changed"}));

  g_calls.clear();
  WinCore.inUpdate = true;
  platform::nativeActivate(window, true);
  platform::nativeMove(window, 20, 20);
  WinCore.processMessages(false);
  WinCore.inUpdate = false;
  // A second pump outside the frame would deliver calls that had only been put off. The record
  // stays empty, yet the active flag was updated by the message itself.
  WinCore.processMessages(true);
  EXPECT_TRUE(g_calls.empty());  // skipped, not delivered later
  EXPECT_TRUE(WinCore.active);

  for (WinCoreHandle h : {a, b, c, d}) WinCore.removeCallback(h);
}

TEST_F(WinCoreTest, EleventhCallbackGetsNoSlotAndBadRemovalsChangeNothing) {
  WinCoreHandle handles[10];
  for (auto& handle : handles) handle = WinCore.registerCallback(WINCORE_ACTIVATE, activateA);
  // Made before the eleventh registration, which asserts, so that the failure is recorded here and
  // can be checked.
  AssertCapture asserts;
  WinCoreHandle eleventh = WinCore.registerCallback(WINCORE_ACTIVATE, activateB);
  EXPECT_EQ(eleventh.Index, -1);
  EXPECT_TRUE(asserts.sawExpression("false"));
  asserts.clear();
  // The handle has index -1. Removing it asserts once and must leave all ten slots untouched.
  WinCore.removeCallback(eleventh);
  EXPECT_EQ(asserts.count(), 1u);
  for (int slot = 0; slot < WINCORE_MAX_CALLBACKS; ++slot)
    EXPECT_EQ(WinCore.WinCoreFunc[WINCORE_ACTIVATE][slot], activateA);

  SendMessageA(window, WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_EQ(g_calls.size(), 10u);
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "activateB"), 0);

  WinCore.removeCallback(handles[3]);
  asserts.clear();
  WinCore.removeCallback(handles[3]);  // already empty
  EXPECT_TRUE(asserts.sawExpression("WinCoreFunc[Handle.Type][Handle.Index] != NULL"));
  EXPECT_EQ(WinCore.WinCoreFunc[WINCORE_ACTIVATE][3], nullptr);
  EXPECT_EQ(WinCore.registerCallback(WINCORE_ACTIVATE, activateB).Index, 3);  // the first free slot

  asserts.clear();
  WinCore.checkCallbacksRemoved();
  // All ten slots are filled again, nine with activateA and slot 3 with activateB, so there is one
  // assertion for each. The slots are emptied as well, which leaves nothing for TearDown to
  // report.
  EXPECT_EQ(asserts.count(), 10u);
  EXPECT_TRUE(asserts.sawExpression("WinCore.WinCoreFunc[j][i] == NULL"));
  EXPECT_EQ(WinCore.WinCoreFunc[WINCORE_ACTIVATE][0], nullptr);
}

TEST_F(WinCoreTest, LostDeviceShowsAWhiteCrossOnBlack) {
  WinCore.deviceLost = true;
  platform::nativePaint(window);
  WinCore.processMessages(true);
  auto drawn = platform::headlessWindowBackend().drawing(window);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].kind, platform::DrawOp::FILL);
  EXPECT_EQ(drawn[0].colour, RGB(0, 0, 0));
  EXPECT_EQ(drawn[0].rect.right, 320);
  EXPECT_EQ(drawn[0].rect.bottom, 240);
  // A GDI line leaves out its end point, so each end lies one pixel beyond the client area. The
  // second line runs from column 319 to -1, and its last drawn pixel is then column 0 in row 239.
  const POINT expected[2][2] = {{{0, 0}, {320, 240}}, {{319, 0}, {-1, 240}}};
  for (int i = 0; i < 2; ++i) {
    const auto& line = drawn[1 + i];
    EXPECT_EQ(line.kind, platform::DrawOp::LINE);
    EXPECT_EQ(line.colour, RGB(255, 255, 255));
    EXPECT_EQ(line.from.x, expected[i][0].x);
    EXPECT_EQ(line.from.y, expected[i][0].y);
    EXPECT_EQ(line.to.x, expected[i][1].x);
    EXPECT_EQ(line.to.y, expected[i][1].y);
  }
}

TEST_F(WinCoreTest, BackgroundIsLeftAloneUnlessTheDefaultIsWanted) {
  HDC dc = GetDC(window);
  WinCore.backgroundDefault = false;
  // The answer 1 tells Windows that the background is dealt with, although nothing was drawn.
  EXPECT_EQ(SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
  EXPECT_TRUE(platform::headlessWindowBackend().drawing(window).empty());
  WinCore.backgroundDefault = true;
  EXPECT_EQ(SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
  EXPECT_EQ(platform::headlessWindowBackend().drawing(window).size(), 1u);  // the class's black brush
}

TEST_F(WinCoreTest, CursorIsHiddenOnlyWhileActiveAndNotWanted) {
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  WinCore.active = true;
  WinCore.cursorVisible = false;
  EXPECT_EQ(SendMessageA(window, WM_SETCURSOR, 0, 0), 0);
  EXPECT_FALSE(platform::headlessWindowBackend().cursorVisible());
  WinCore.deviceLost = true;
  SendMessageA(window, WM_SETCURSOR, 0, 0);  // the default handler: the class cursor (none here)
  WinCore.deviceLost = false;
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_TRUE(platform::headlessWindowBackend().cursorVisible());
}

TEST_F(WinCoreTest, SetClientSizeKeepsTheCentreAndStaysOnScreen) {
  std::uint32_t changes = 0;
  static std::uint32_t* counter = &changes;
  WinCoreHandle h = WinCore.registerCallback(WINCORE_WINDOWCHANGED, [] { ++*counter; });

  WinCore.setClientSize(320, 240);  // already that size
  EXPECT_EQ(changes, 0u);

  WinCore.setClientSize(640, 480);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  // Half of the new width is 320 and half of the height 240, so the client area starts at (40,
  // 80).
  EXPECT_EQ(origin.x, 360 - 320);  // centre (360, 320) kept
  EXPECT_EQ(origin.y, 320 - 240);
  EXPECT_GT(changes, 0u);

  // Around the centre (360, 320) a side of 1000 would start at 360 - 500 = -140 and 320 - 500 =
  // -180. The frame is moved to (0, 0) instead, and the client area keeps its full size.
  WinCore.setClientSize(1000, 1000);  // would reach above and left of the screen
  RECT frame;
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, 0);
  EXPECT_EQ(frame.top, 0);
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 1000);
  EXPECT_EQ(client.bottom, 1000);
  WinCore.removeCallback(h);
}

TEST_F(WinCoreTest, AppNameIsACopyAndHandlesAreReported) {
  std::string name = "Quarnel";
  WinCore.setAppName(name.c_str());
  // Changes the caller's buffer after the call; a stored pointer would now read "Xuarnel".
  name[0] = 'X';
  EXPECT_STREQ(WinCore.appName, "Quarnel");
  WinCore.setAppName("Other");
  EXPECT_STREQ(WinCore.appName, "Other");
  WinCore.setAppName(nullptr);
  HWND reported = nullptr;
  // Starts from a value that is not null, so the comparison below shows that getHandles really
  // wrote to it.
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(1);
  WinCore::getHandles(&reported, &instance);
  EXPECT_EQ(reported, window);
  EXPECT_EQ(instance, WinCore::hInstance);
  WinCore.showWindow(false);
  EXPECT_FALSE(WinCore.visible);
}

}  // namespace
