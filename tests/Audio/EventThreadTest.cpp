/*
 * Runs a CEventThread against real Win32 events and checks when its callbacks fire and what its
 * state queries report. A Probe is the context pointer of the three callbacks: it owns the event
 * handles, counts starts and stops, and keeps the index of the last event delivered. A typical
 * test configures the thread, registers events, starts it, polls until it is processing, then
 * signals an event and waits for the probe's ack before reading the index. The probe is declared
 * before the thread, so the thread is destroyed first, while the handles and counters its
 * callbacks use still exist.
 */
#include "Audio/EventThread.h"
#include "platform/win32/WaitableObject.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace event_thread_test {

using testing_support::AssertCapture;

namespace {

constexpr DWORD kGenerous = 10000;  // ms; only reached when something hangs

// What the worker reports back; the main thread reads it after an ack or the thread's end.
struct Probe {
  // Auto-reset: a successful wait consumes the ack, so the next wait needs a fresh callback.
  HANDLE ack = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::vector<HANDLE> events;
  // Starts at -1, which is no valid index, so a callback that never ran cannot pass for event 0.
  std::atomic<int> lastIndex{-1};
  std::atomic<int> starts{0}, stops{0};
  bool startResult = true;
  int endOnIndex = -1;  // the event callback returns true for this index
  // Handles that onStart registers from inside the callback; when empty, it registers nothing.
  std::vector<HANDLE> registerFromStart;
  // Not owned. Must be set before start() if registerFromStart has entries, because onStart
  // dereferences it unchecked.
  CEventThread* thread = nullptr;

  Probe() = default;
  // Closes whatever is still in events, so a test that closes one itself must take it out of the
  // list first. registerFromStart holds copies of the same handles and is not closed.
  ~Probe() {
    CloseHandle(ack);
    for (HANDLE e : events) CloseHandle(e);
  }
  // Manual-reset events: they stay signalled until onEvent resets them.
  void makeEvents(int n) {
    for (int i = 0; i < n; ++i) events.push_back(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  }

  static bool onStart(void* context) {
    auto* p = static_cast<Probe*>(context);
    p->starts++;
    if (!p->registerFromStart.empty()) {
      p->thread->registerEvents(static_cast<std::uint32_t>(p->registerFromStart.size()), p->registerFromStart.data());
    }
    return p->startResult;
  }
  static bool onEvent(void* context, int index) {
    auto* p = static_cast<Probe*>(context);
    // Without the reset the manual-reset event would satisfy the thread's next wait again.
    ResetEvent(p->events[index]);
    p->lastIndex = index;
    // Signalled last: the main thread reads lastIndex as soon as the ack wakes it.
    SetEvent(p->ack);
    return index == p->endOnIndex;
  }
  static bool onStop(void* context) {
    static_cast<Probe*>(context)->stops++;
    return true;
  }
};

// Polls one state query, since the worker changes state on its own schedule. At the deadline it
// returns false, so a stuck thread fails the test instead of hanging it.
bool eventually(CEventThread& t, bool (CEventThread::*state)(), bool wanted) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerous);
  while ((t.*state)() != wanted) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace

TEST(EventThread, EachOfFiveUserEventsEndsTheWaitWithItsOwnIndex) {
  // The inner scope destroys probe and thread before the count is compared at the end.
  const std::size_t openBefore = platform::win32::openWaitableCount();
  {
    Probe probe;
    probe.makeEvents(5);
    CEventThread thread;
    EXPECT_TRUE(thread.configure(Probe::onStart, Probe::onEvent, Probe::onStop, &probe));
    ASSERT_TRUE(thread.registerEvents(5, probe.events.data()));
    ASSERT_TRUE(thread.start());
    EXPECT_TRUE(thread.isRunning());
    ASSERT_TRUE(eventually(thread, &CEventThread::isProcessing, true));
    // Out of order, so an index that merely counted deliveries would fail. Waiting for each ack
    // keeps the next event from overwriting lastIndex.
    for (int i : {3, 0, 4, 1, 2}) {
      SetEvent(probe.events[i]);
      ASSERT_EQ(WaitForSingleObject(probe.ack, kGenerous), WAIT_OBJECT_0);
      EXPECT_EQ(probe.lastIndex.load(), i);
    }
    thread.stop();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_FALSE(thread.isProcessing());
    EXPECT_FALSE(thread.waitForFinish());
    EXPECT_EQ(probe.starts.load(), 1);
    EXPECT_EQ(probe.stops.load(), 1);
    EXPECT_FALSE(thread.start());  // one run per object
  }
  EXPECT_EQ(platform::win32::openWaitableCount(), openBefore);  // events and thread handle closed
}

TEST(EventThread, EventCallbackReturningTrueEndsTheThreadAndStopThenReturnsAtOnce) {
  Probe probe;
  probe.makeEvents(2);
  probe.endOnIndex = 1;
  CEventThread thread;
  thread.configure(Probe::onStart, Probe::onEvent, Probe::onStop, &probe);
  thread.registerEvents(2, probe.events.data());
  ASSERT_TRUE(thread.start());
  ASSERT_TRUE(eventually(thread, &CEventThread::isProcessing, true));
  SetEvent(probe.events[1]);
  ASSERT_TRUE(eventually(thread, &CEventThread::isRunning, false));
  EXPECT_EQ(probe.stops.load(), 1);
  thread.stop();  // the thread has ended: nothing to signal, nothing to wait for
  EXPECT_FALSE(thread.waitForFinish());
}

// Run many times: a thread that fails its start can set and reset the running event
// before start() looks at it.
TEST(EventThread, FailingStartLeavesItNeitherRunningNorProcessing) {
  for (int round = 0; round < 200; ++round) {
    Probe probe;
    probe.startResult = false;
    CEventThread thread;
    thread.configure(Probe::onStart, Probe::onEvent, Probe::onStop, &probe);
    // start() reports true even though the callback will fail; the failure shows only when
    // isRunning turns false.
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(eventually(thread, &CEventThread::isRunning, false));
    EXPECT_FALSE(thread.isProcessing());
    EXPECT_FALSE(thread.waitForFinish());
    // The stop callback runs even after a failed start.
    EXPECT_EQ(probe.stops.load(), 1);
  }
}

TEST(EventThread, RegisterEventsRefusesBadListsAndLateCalls) {
  Probe probe;
  probe.makeEvents(6);
  CEventThread thread;
  thread.configure(Probe::onStart, Probe::onEvent, Probe::onStop, &probe);
  {
    AssertCapture capture;
    // Five events were accepted in the first test, so six is the smallest count refused.
    EXPECT_FALSE(thread.registerEvents(6, probe.events.data()));
    EXPECT_TRUE(capture.sawExpression("numEvents <= MAX_USER_EVENTS"));
    EXPECT_FALSE(thread.registerEvents(2, nullptr));
    EXPECT_TRUE(capture.sawExpression("pEventList"));
    EXPECT_TRUE(thread.registerEvents(0, nullptr));
  }
  // The refused list of six left the thread's own events intact.
  ASSERT_TRUE(thread.registerEvents(1, probe.events.data()));
  ASSERT_TRUE(thread.start());
  ASSERT_TRUE(eventually(thread, &CEventThread::isProcessing, true));
  {
    AssertCapture capture;
    // Offers a different handle; signalling events[0] afterwards shows that the refused call did
    // not replace the list.
    EXPECT_FALSE(thread.registerEvents(1, probe.events.data() + 1));
    EXPECT_TRUE(capture.sawMessage("Cannot register events once processing begins"));
  }
  SetEvent(probe.events[0]);
  ASSERT_EQ(WaitForSingleObject(probe.ack, kGenerous), WAIT_OBJECT_0);
  EXPECT_EQ(probe.lastIndex.load(), 0);
  thread.stop();
  EXPECT_FALSE(thread.isRunning());
}

TEST(EventThread, StartCallbackMayRegisterTheEvents) {
  Probe probe;
  probe.makeEvents(2);
  probe.registerFromStart = probe.events;
  CEventThread thread;
  probe.thread = &thread;
  thread.configure(Probe::onStart, Probe::onEvent, Probe::onStop, &probe);
  ASSERT_TRUE(thread.start());
  ASSERT_TRUE(eventually(thread, &CEventThread::isProcessing, true));
  SetEvent(probe.events[1]);
  ASSERT_EQ(WaitForSingleObject(probe.ack, kGenerous), WAIT_OBJECT_0);
  EXPECT_EQ(probe.lastIndex.load(), 1);
}  // the destructor stops the running thread

TEST(EventThread, FailingWaitEndsTheLoopWithAReport) {
  // Declared first, so it is in place before the worker reports and outlives the thread.
  AssertCapture capture;
  Probe probe;
  probe.makeEvents(1);
  CEventThread thread;
  thread.configure(Probe::onStart, Probe::onEvent, Probe::onStop, &probe);
  thread.registerEvents(1, probe.events.data());
  CloseHandle(probe.events[0]);  // every wait on the list now fails
  // The handle is already closed; clearing the list keeps ~Probe from closing it twice.
  probe.events.clear();
  ASSERT_TRUE(thread.start());
  ASSERT_TRUE(eventually(thread, &CEventThread::isRunning, false));
  EXPECT_TRUE(capture.sawMessage("Event thread wait failed"));
  EXPECT_EQ(probe.stops.load(), 1);
}

TEST(EventThread, NothingRunsWithoutConfigure) {
  AssertCapture capture;
  CEventThread thread;
  EXPECT_FALSE(thread.start());
  EXPECT_FALSE(thread.isRunning());
  EXPECT_TRUE(capture.sawExpression("m_configured"));
  // stop() must also return when no thread was ever started.
  thread.stop();
}

}  // namespace event_thread_test
