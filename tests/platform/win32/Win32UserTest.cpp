/*
 * Drives the Win32 window and message calls against a headless backend and checks what a window
 * procedure receives. The fixture gives its tests one hidden window with a 320 by 240 client area,
 * whose procedure records its messages in g_received and hands them on to the default handling.
 * Input from the system is imitated by the platform's native calls, which queue messages, and
 * pump() then delivers them. The last tests cover the lock file kept for a window class, and what
 * happens when that file cannot be had.
 */
#include "platform/win32/HeadlessWindowBackend.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32User.h"
#include "platform/win32/Win32UserEvents.h"
#include "support/PipeWatchdog.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using testing_support::ScratchDir;

namespace {

// Emptied at the end of SetUp, so messages sent while the window is created do not count in a
// test.
std::vector<MSG> g_received;  // what the recording window procedure saw

// Records before passing on, so messages caused by the default handling come after their cause:
// WM_CLOSE, then WM_DESTROY, then WM_NCDESTROY. The time and point are left at zero.
LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  g_received.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
  return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<UINT> receivedMessages() {
  std::vector<UINT> result;
  for (const MSG& msg : g_received) result.push_back(msg.message);
  return result;
}

class Win32UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the window is created, since opening a window takes a lock file in this folder; a
    // scratch folder keeps it apart from other running copies.
    platform::setWindowLockFolder(dir.path().c_str());
    platform::resetThreadInput();
    platform::headlessWindowBackend().clearDrawing();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = recordingProc;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = "UserTestClass";
    RegisterClassA(&windowClass);  // once per process
    // This is the wanted client area, 520 - 200 = 320 wide and 440 - 200 = 240 high;
    // AdjustWindowRect grows it to the outer frame that CreateWindowExA expects.
    RECT frame{200, 200, 520, 440};
    ASSERT_TRUE(AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE));
    window = CreateWindowExA(0, "UserTestClass", "User test", WS_OVERLAPPEDWINDOW, frame.left, frame.top,
                             frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    g_received.clear();
  }
  void TearDown() override {
    if (IsWindow(window)) DestroyWindow(window);
    platform::setWindowLockFolder(nullptr);
  }

  // Takes and dispatches every waiting message, as a game's pump does.
  void pump() {
    MSG msg;
    // PeekMessageA returns FALSE on an empty queue where GetMessageA would block. Messages queued
    // meanwhile by a handler or by TranslateMessage are taken by the same loop.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  ScratchDir dir;
  HWND window = nullptr;
};

TEST_F(Win32UserTest, AdjustedFrameGivesTheRequestedClientArea) {
  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 240);
  POINT origin{0, 0};
  ASSERT_TRUE(ClientToScreen(window, &origin));
  EXPECT_EQ(origin.x, 200);
  EXPECT_EQ(origin.y, 200);
}

TEST_F(Win32UserTest, MessagesComeInOrderAndTheWindowFilterHoldsOthersBack) {
  PostMessageA(nullptr, WM_USER + 1, 0, 0);  // a thread message
  PostMessageA(window, WM_USER + 2, 22, 0);
  PostMessageA(window, WM_USER + 3, 33, 0);
  MSG msg;
  // The older thread message is skipped, not lost: a window filter passes over it, and the
  // unfiltered peek further down takes it. With PM_NOREMOVE the message stays, so the next peek
  // returns WM_USER + 2 again.
  ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 2u);
  ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 2u);
  ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 3u);
  EXPECT_FALSE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1u);
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x7777), WM_USER, 0, 0));
}

TEST_F(Win32UserTest, QuitComesLastAndOnlyWithoutAWindowFilter) {
  PostQuitMessage(3);
  // Posted after the quit and yet delivered first. The quit waits until no other message is left,
  // makes GetMessageA return FALSE with the exit code 3 in wParam, and is then used up.
  PostMessageA(window, WM_USER, 0, 0);
  MSG msg;
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, WM_USER);
  EXPECT_FALSE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Win32UserTest, GetMessageWaitsForAPostFromAnotherThread) {
  std::thread poster([this] {
    Sleep(20);
    PostMessageA(window, WM_USER + 5, 0, 0);
  });
  MSG msg;
  EXPECT_EQ(GetMessageA(&msg, window, 0, 0), TRUE);
  EXPECT_EQ(msg.message, WM_USER + 5u);
  poster.join();
}

TEST_F(Win32UserTest, TranslationTurnsCharacterKeysIntoTheNextMessage) {
  struct Case {
    int key;
    bool shift;
    int character;  // -1: none
  } cases[] = {{'A', false, 'a'}, {'A', true, 'A'}, {'7', false, '7'}, {VK_RETURN, false, 0x0D},
               {VK_ESCAPE, false, 0x1B}, {VK_SPACE, false, ' '}, {VK_F1, false, -1}, {VK_LEFT, false, -1}};
  for (const Case& c : cases) {
    platform::resetThreadInput();
    if (c.shift) platform::nativeKey(window, VK_SHIFT, true);
    platform::nativeKey(window, c.key, true);
    // A marker behind the key press: the character has to overtake it. For 'A' the next message is
    // WM_CHAR; for VK_F1, which gives no character, it is this WM_USER.
    PostMessageA(window, WM_USER, 0, 0);
    MSG msg;
    // Skips what stands before the key, such as the key-down of Shift.
    while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE) && !(msg.message == WM_KEYDOWN && msg.wParam == static_cast<WPARAM>(c.key))) {
    }
    ASSERT_EQ(msg.message, WM_KEYDOWN) << c.key;
    EXPECT_EQ(TranslateMessage(&msg), c.character >= 0 ? TRUE : FALSE) << c.key;
    ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
    if (c.character >= 0) {
      EXPECT_EQ(msg.message, WM_CHAR) << c.key;
      EXPECT_EQ(msg.wParam, static_cast<WPARAM>(c.character)) << c.key;
    } else {
      EXPECT_EQ(msg.message, WM_USER) << c.key;
    }
  }
}

TEST_F(Win32UserTest, KeysWhileAltIsDownAreSystemKeysAndAltF4Closes) {
  platform::nativeKey(window, VK_MENU, true);
  platform::nativeKey(window, VK_F4, true);
  EXPECT_NE(GetAsyncKeyState(VK_MENU) & 0x8000, 0);
  pump();
  std::vector<UINT> messages = receivedMessages();
  EXPECT_EQ(messages.front(), WM_SYSKEYDOWN);
  EXPECT_NE(std::find(messages.begin(), messages.end(), WM_CLOSE), messages.end());
  EXPECT_FALSE(IsWindow(window));
  platform::nativeKey(nullptr, VK_MENU, false);
}

TEST_F(Win32UserTest, DefaultCloseDestroysTheWindowAndDropsItsMessages) {
  PostMessageA(window, WM_USER, 0, 0);
  // SendMessageA calls the procedure directly, ahead of the queue, so the WM_USER posted before it
  // is still waiting when the window dies and is discarded with it.
  EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(receivedMessages(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  // FALSE is also the answer for an empty queue; the last error is what tells that the window is
  // invalid.
  EXPECT_EQ(PeekMessageA(&msg, window, 0, 0, PM_REMOVE), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Win32UserTest, ShowingTheFirstWindowActivatesTheApplication) {
  // ShowWindow returns whether the window was visible before, so the first call gives FALSE. The
  // second finds nothing to change and sends no messages.
  EXPECT_FALSE(ShowWindow(window, SW_SHOW));
  EXPECT_TRUE(ShowWindow(window, SW_SHOW));
  EXPECT_EQ(receivedMessages(), (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATEAPP}));
  EXPECT_EQ(g_received[1].wParam, static_cast<WPARAM>(TRUE));
}

TEST_F(Win32UserTest, ForegroundActivatesTheApplicationOnceAndActiveWindowFollows) {
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_TRUE(SetForegroundWindow(window));
  EXPECT_TRUE(SetForegroundWindow(window));  // already active: no second activation
  EXPECT_EQ(receivedMessages(), (std::vector<UINT>{WM_ACTIVATEAPP}));
  EXPECT_EQ(g_received[0].wParam, static_cast<WPARAM>(TRUE));
  EXPECT_EQ(GetForegroundWindow(), window);
  EXPECT_EQ(SetActiveWindow(window), window);
  EXPECT_EQ(GetActiveWindow(), window);

  // Another application took the foreground: the window stays the active one inside.
  platform::nativeActivate(window, false);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_EQ(GetActiveWindow(), window);

  DestroyWindow(window);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_FALSE(SetForegroundWindow(window));
  EXPECT_EQ(SetActiveWindow(window), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Win32UserTest, NativeEventsArriveThroughTheQueueAndUpdateTheWindow) {
  platform::nativeActivate(window, false);
  platform::nativeMove(window, 50, 60);
  platform::nativeSize(window, SIZE_RESTORED, 640, 480);
  platform::nativeChar(window, 'q');
  platform::nativeClose(window);
  // Native calls only queue here: the procedure sees nothing until pump() runs.
  EXPECT_TRUE(g_received.empty());
  pump();
  EXPECT_EQ(receivedMessages(), (std::vector<UINT>{WM_ACTIVATEAPP, WM_MOVE, WM_SIZE, WM_CHAR, WM_CLOSE, WM_DESTROY,
                                                   WM_NCDESTROY}));
  // x is in the low 16 bits and y in the high ones: 50 + 60 * 65536 = 3932210.
  EXPECT_EQ(g_received[1].lParam, MAKELPARAM(50, 60));
  EXPECT_EQ(g_received[2].lParam, MAKELPARAM(640, 480));
}

TEST_F(Win32UserTest, MinimisedWindowHasNoClientAreaUntilRestored) {
  platform::nativeSize(window, SIZE_MINIMIZED, 0, 0);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 0);
  platform::nativeSize(window, SIZE_RESTORED, 400, 300);
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
}

TEST_F(Win32UserTest, SetWindowPosMovesResizesAndReportsIt) {
  RECT before;
  GetWindowRect(window, &before);
  // The size given is that of the outer frame, not the client area: with x at 0 and a width of 400
  // the right edge is 400.
  EXPECT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 400, 300, SWP_SHOWWINDOW));
  RECT after;
  GetWindowRect(window, &after);
  EXPECT_EQ(after.left, 0);
  EXPECT_EQ(after.right, 400);
  std::vector<UINT> messages = receivedMessages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), WM_MOVE), messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), WM_SIZE), messages.end());
  g_received.clear();
  // Same place and size again: only a real change is reported.
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 400, 300, SWP_SHOWWINDOW);
  EXPECT_TRUE(g_received.empty());
}

TEST_F(Win32UserTest, GdiDrawingIsRecordedWithThePenAndBrushColours) {
  HDC dc = GetDC(window);
  ASSERT_NE(dc, nullptr);
  RECT area{0, 0, 10, 20};
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HGDIOBJ previous = SelectObject(dc, GetStockObject(WHITE_PEN));
  EXPECT_EQ(previous, GetStockObject(BLACK_PEN));
  POINT old;
  MoveToEx(dc, 1, 2, &old);
  // Draws from the position set by MoveToEx, (1, 2), to (5, 6) with the white pen. Together with
  // the fill that makes the two recorded operations; the move and the line with NULL_PEN add none.
  LineTo(dc, 5, 6);
  SelectObject(dc, GetStockObject(NULL_PEN));
  LineTo(dc, 0, 0);  // an invisible pen draws nothing
  ReleaseDC(window, dc);
  auto drawn = platform::headlessWindowBackend().drawing(window);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].kind, platform::DrawOp::FILL);
  EXPECT_EQ(drawn[0].colour, RGB(0, 0, 0));
  EXPECT_EQ(drawn[0].rect.bottom, 20);
  EXPECT_EQ(drawn[1].kind, platform::DrawOp::LINE);
  EXPECT_EQ(drawn[1].colour, RGB(255, 255, 255));
  EXPECT_EQ(drawn[1].from.x, 1);
  EXPECT_EQ(drawn[1].to.y, 6);
  DestroyWindow(window);
  EXPECT_EQ(LineTo(dc, 1, 1), FALSE);  // the context went with its window
}

TEST_F(Win32UserTest, PaintErasesWithTheClassBackground) {
  // The default WM_PAINT handling sends WM_ERASEBKGND, and that fills the client area, 320 wide,
  // with the black brush of the class.
  platform::nativePaint(window);
  pump();
  EXPECT_EQ(receivedMessages(), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  auto drawn = platform::headlessWindowBackend().drawing(window);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].rect.right, 320);
  EXPECT_EQ(drawn[0].colour, RGB(0, 0, 0));
}

TEST_F(Win32UserTest, FindWindowMatchesTheClassWithoutCase) {
  EXPECT_EQ(FindWindowA("usertestCLASS", nullptr), window);
  EXPECT_EQ(FindWindowA("UserTestClass", "User test"), window);
  EXPECT_EQ(FindWindowA("UserTestClass", "Other title"), nullptr);
  DestroyWindow(window);
  EXPECT_EQ(FindWindowA("UserTestClass", nullptr), nullptr);
}

TEST_F(Win32UserTest, FindWindowSeesAWindowOfAnotherProcessWhileItExists) {
  // Registered before the fork, so the child inherits the class. The parent never creates such a
  // window, so a match must come from the other process.
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "OtherProcessClass";
  RegisterClassA(&windowClass);
  // The child reports through ready that its window exists; the parent ends the child by closing
  // its end of release.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(release[1]);  // so that the parent's close is seen as the end of the pipe
    HWND other = CreateWindowExA(0, "OtherProcessClass", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    char byte = other ? 1 : 0;
    (void)!write(ready[1], &byte, 1);
    (void)!read(release[0], &byte, 1);
    // _exit skips destructors and exit handlers, so the child does not clean up the scratch folder
    // or finish the test run it copied from the parent.
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  EXPECT_NE(FindWindowA("otherprocessclass", nullptr), nullptr);
  EXPECT_EQ(FindWindowA("SomeOtherClass", nullptr), nullptr);
  // With the last write end closed the child's read returns 0 bytes and it exits; waitpid then
  // makes sure it has ended before the next lookup.
  close(release[1]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(FindWindowA("OtherProcessClass", nullptr), nullptr);  // released at the process's end
  for (int fd : {ready[0], ready[1], release[0]}) close(fd);
}

TEST_F(Win32UserTest, InterruptTerminationAndHangUpSignalsPostCloseToTheMainWindow) {
  EXPECT_EQ(platform::mainWindow(), window);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    platform::closeMainWindowOnSignals();
    // raise returns only once the handler has run; GetMessageA would also wait for a close that
    // arrives a little later.
    std::raise(signal);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, window, 0, 0), TRUE) << signal;
    EXPECT_EQ(msg.message, WM_CLOSE) << signal;
    EXPECT_EQ(msg.hwnd, window) << signal;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << signal;  // one close per signal
  }
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
}

TEST_F(Win32UserTest, CursorFollowsSetCursor) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  SetCursor(nullptr);
  EXPECT_FALSE(platform::headlessWindowBackend().cursorVisible());
  EXPECT_EQ(SetCursor(arrow), nullptr);
  EXPECT_TRUE(platform::headlessWindowBackend().cursorVisible());
}

}  // namespace

namespace {

// Sets or clears an environment variable for one test and puts it back afterwards.
class ScopedEnvironment {
 public:
  // Keeps the name as a pointer, so it must outlive the object; the string literals used here do.
  // The old value is copied before setenv can change the text behind it. A null value removes the
  // variable.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) previous_ = old;
    hadValue_ = old != nullptr;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnvironment() {
    // hadValue_ tells an unset variable from one set to empty text, which previous_ alone could
    // not. Nested objects for one name unwind in reverse, each restoring what it found.
    if (hadValue_) setenv(name_, previous_.c_str(), 1);
    else unsetenv(name_);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::string previous_;
  bool hadValue_ = false;
};

// Creates and destroys a top-level window of the class; returns what went to stderr.
std::string openWindowOf(const char* className, bool* created) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = className;
  RegisterClassA(&windowClass);
  testing::internal::CaptureStderr();
  HWND window =
      CreateWindowExA(0, className, "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  std::string said = testing::internal::GetCapturedStderr();
  *created = window != nullptr;
  if (window) DestroyWindow(window);
  return said;
}

}  // namespace

TEST(WindowLock, FallbackFolderBelongsToTheUserAlone) {
  ScratchDir dir;
  ScopedEnvironment noLockDir("QUARNEL_LOCK_DIR", nullptr);
  ScopedEnvironment noRuntimeDir("XDG_RUNTIME_DIR", nullptr);
  ScopedEnvironment tmp("TMPDIR", dir.path().c_str());
  // With no folder set and both variables removed, the lock goes to a folder named after the user
  // id under TMPDIR.
  platform::setWindowLockFolder(nullptr);
  const std::string uid = std::to_string(getuid());
  const std::string folder = "quarnel-" + uid;

  bool created = false;
  EXPECT_EQ(openWindowOf("FallbackLockClass", &created), "");
  EXPECT_TRUE(created);
  EXPECT_TRUE(dir.exists(folder + "/win32-class-" + uid + "-fallbacklockclass.lock"));
  struct stat st {};
  ASSERT_EQ(stat((dir.path() + "/" + folder).c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: 0700 is the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, getuid());

  // A folder of that name that another user made, or that others may write to, is not
  // used: nobody else can hold the lock, and the window opens without one.
  for (bool foreignOwner : {false, true}) {
    SCOPED_TRACE(foreignOwner ? "another user's folder" : "a folder others may write to");
    ScratchDir other;
    ScopedEnvironment otherTmp("TMPDIR", other.path().c_str());
    const std::string path = other.path() + "/" + folder;
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    if (foreignOwner) {
      // Giving a folder away normally needs root, so the case is skipped elsewhere. A group of -1
      // leaves the group as it is.
      if (chown(path.c_str(), getuid() + 1, static_cast<gid_t>(-1)) != 0) GTEST_SKIP() << "cannot give the folder away";
    } else {
      // Set by chmod, because the mode given to mkdir is cut by the umask.
      ASSERT_EQ(chmod(path.c_str(), 0777), 0);
    }
    const std::string said = openWindowOf("FallbackLockClass", &created);
    EXPECT_TRUE(created);
    EXPECT_NE(said.find("No single-instance lock for window class FallbackLockClass"), std::string::npos) << said;
    EXPECT_FALSE(other.exists(folder + "/win32-class-" + uid + "-fallbacklockclass.lock"));
  }
}

// A pipe in the lock file's place is no lock: the window opens at once without one, and the
// probe of a second start does not wait on it either.
TEST(WindowLock, APipeInTheLocksPlaceIsRefusedWithoutWaiting) {
  ScratchDir dir;
  platform::setWindowLockFolder(dir.path().c_str());
  // The pipe must have the exact name the lock would get, with the class in lower case, or the
  // lock would never meet it.
  testing_support::PipeWatchdog pipe(dir.path() + "/win32-class-" + std::to_string(getuid()) + "-pipelockclass.lock");
  ASSERT_TRUE(pipe.made());
  bool created = false;
  const std::string said = openWindowOf("PipeLockClass", &created);
  EXPECT_TRUE(created);
  EXPECT_NE(said.find("not a regular file"), std::string::npos) << said;
  EXPECT_EQ(FindWindowA("PipeLockClass", nullptr), nullptr);
  EXPECT_TRUE(pipe.stop()) << "the lock waited on the pipe";
  platform::setWindowLockFolder(nullptr);
}

TEST(WindowLock, WithoutALockTheWindowStillOpensAndStderrSaysSo) {
  ScratchDir dir;
  dir.writeFile("not-a-folder", "");
  // A path through a regular file cannot hold the lock, not even for root, whom folder permissions
  // would not stop.
  platform::setWindowLockFolder((dir.path() + "/not-a-folder").c_str());
  bool created = false;
  const std::string said = openWindowOf("UnlockedClass", &created);
  EXPECT_TRUE(created);
  EXPECT_NE(said.find("No single-instance lock for window class UnlockedClass"), std::string::npos) << said;
  EXPECT_NE(said.find("going on without one"), std::string::npos) << said;
  platform::setWindowLockFolder(nullptr);
}
