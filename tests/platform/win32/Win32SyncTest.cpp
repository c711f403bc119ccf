/*
 * Exercises events, waits, threads and handle closing as one system, since waits take event and
 * thread handles alike and CloseHandle takes file handles as well. The tests pin down which handle
 * a wait consumes, that invalid handles fail without blocking, and that a thread's handle and the
 * thread itself have separate lifetimes. Timing checks use real time, with a little slack.
 */
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/WaitableObject.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace win32_sync_test {

namespace {

// A zero timeout makes this a poll, but a successful one resets an auto-reset event, so ask once
// per event.
bool isSet(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

struct EventSpec {
  bool manualReset;
  bool initiallySet;
};

struct WaitCase {
  const char* name;
  std::vector<EventSpec> events;
  DWORD expected;
  std::vector<bool> setAfter;  // peeked without consuming: manual-reset events only
};

}  // namespace

TEST(Win32Waits, LowestSignalledIndexWinsAndOnlyItIsConsumed) {
  const EventSpec autoOff{false, false}, autoOn{false, true}, manualOff{true, false}, manualOn{true, true};
  // In the third case index 2 is the first event set, giving WAIT_OBJECT_0 + 2, and the auto-reset
  // event at index 3 keeps its signal.
  const std::vector<WaitCase> cases = {
      {"two auto set: first taken", {autoOn, autoOn}, WAIT_OBJECT_0, {false, true}},
      {"manual stays set", {manualOn, autoOn}, WAIT_OBJECT_0, {true, true}},
      {"unset ones skipped", {manualOff, autoOff, manualOn, autoOn}, WAIT_OBJECT_0 + 2, {false, false, true, true}},
      {"auto consumed", {autoOff, autoOn}, WAIT_OBJECT_0 + 1, {false, false}},
      {"nothing set", {manualOff, autoOff}, WAIT_TIMEOUT, {false, false}},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<HANDLE> handles;
    for (const EventSpec& e : c.events) handles.push_back(CreateEventA(nullptr, e.manualReset, e.initiallySet, nullptr));
    EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, 0), c.expected);
    for (std::size_t i = 0; i < handles.size(); ++i) {
      EXPECT_EQ(isSet(handles[i]), c.setAfter[i]) << "event " << i;
      EXPECT_TRUE(CloseHandle(handles[i]));
    }
  }
}

TEST(Win32Waits, BadHandlesAndArgumentsFail) {
  HANDLE set = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE closed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  ASSERT_TRUE(CloseHandle(closed));
  EXPECT_FALSE(CloseHandle(closed));

  int notAHandle = 0;
  const std::vector<std::vector<HANDLE>> invalidLists = {
      {set, closed}, {closed, set}, {set, nullptr}, {set, INVALID_HANDLE_VALUE}, {set, &notAHandle}};
  for (const auto& list : invalidLists) {
    // Clears the code left by the previous list, so the check below sees one set by this call.
    SetLastError(0);
    // A signalled valid handle before the bad one does not rescue the call.
    EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(list.size()), list.data(), FALSE, INFINITE), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  // A closed handle must fail at once; blocking here would hang the test.
  EXPECT_EQ(WaitForSingleObject(closed, INFINITE), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(1, &set, TRUE, 0), WAIT_FAILED);  // wait-all is not offered
  EXPECT_EQ(WaitForMultipleObjects(0, &set, FALSE, 0), WAIT_FAILED);
  EXPECT_FALSE(SetEvent(closed));
  EXPECT_FALSE(ResetEvent(nullptr));
  EXPECT_TRUE(CloseHandle(set));
}

TEST(Win32Waits, FiniteTimeoutExpiresAndInfiniteWaitWakesOnSignal) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(29));

  std::thread setter([event] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    SetEvent(event);
  });
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  setter.join();
  EXPECT_FALSE(isSet(event));  // auto-reset: the wait took it
  CloseHandle(event);
}

TEST(Win32Waits, OneSetOfAnAutoResetEventReleasesExactlyOneWaiter) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> woken{0}, timedOut{0};
  // The winner and the loser count themselves: the 300 ms limit lets the second waiter give up.
  // The event stays set until a wait takes it, so SetEvent may come before either thread waits.
  auto waiter = [&] { (WaitForSingleObject(event, 300) == WAIT_OBJECT_0 ? woken : timedOut)++; };
  std::thread a(waiter), b(waiter);
  SetEvent(event);
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 1);
  EXPECT_EQ(timedOut.load(), 1);
  CloseHandle(event);
}

namespace {
// Works on a pair owned by the caller, which must keep it alive until the routine has returned.
// The flag is stored after the wait, so done turning true shows that the wait is over.
DWORD waitThenFlag(LPVOID parameter) {
  auto* args = static_cast<std::pair<HANDLE, std::atomic<bool>*>*>(parameter);
  WaitForSingleObject(args->first, INFINITE);
  args->second->store(true);
  return 7;
}
}  // namespace

TEST(Win32Threads, ThreadHandleIsSignalledWhenTheRoutineHasReturned) {
  // Taken first so that the count at the end shows that closing both handles leaves no waitable
  // object behind.
  const std::size_t openBefore = platform::win32::openWaitableCount();
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> done{false};
  std::pair<HANDLE, std::atomic<bool>*> args{go, &done};
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, waitThenFlag, &args, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
  EXPECT_TRUE(SwitchToThread());
  SetEvent(go);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(done.load());
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
  EXPECT_FALSE(SetEvent(thread));                             // not an event
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_TRUE(CloseHandle(go));
  EXPECT_EQ(platform::win32::openWaitableCount(), openBefore);
  EXPECT_EQ(CreateThread(nullptr, 0, waitThenFlag, &args, CREATE_SUSPENDED, nullptr), nullptr);
}

TEST(Win32Threads, ClosingTheHandleLeavesTheThreadRunning) {
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // The thread routine is a lambda converted to a plain function pointer and cannot capture, so
  // with go as its parameter the second handle travels through a static.
  static HANDLE s_finished;
  s_finished = finished;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID parameter) -> DWORD {
        WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE);
        SetEvent(s_finished);
        return 0;
      },
      go, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(CloseHandle(thread));
  SetEvent(go);
  // Both events must stay open until this returns, as the thread still uses them; the limit of
  // 5000 ms turns a lost thread into a failure instead of a hang.
  EXPECT_EQ(WaitForSingleObject(finished, 5000), WAIT_OBJECT_0);
  CloseHandle(go);
  CloseHandle(finished);
}

TEST(Win32Handles, EveryKindClosesOnceAndAFileIsNotWaitable) {
  testing_support::ScratchDir dir;
  HANDLE file = CreateFileA("f.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The file handle is open and valid, yet calls meant for events and threads refuse it by its
  // kind.
  EXPECT_EQ(WaitForSingleObject(file, 0), WAIT_FAILED);
  EXPECT_FALSE(SetEvent(file));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_FALSE(CloseHandle(file));  // a second close is refused, not a double free
  int local = 0;
  EXPECT_FALSE(CloseHandle(&local));
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

}  // namespace win32_sync_test
