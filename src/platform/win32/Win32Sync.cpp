/*
 * Implements events, threads and waits over one table that maps handles to shared objects. A state
 * change runs inside changeWaitable under the table's lock and then wakes every waiter; each looks
 * at its own objects again and goes back to sleep if none is signalled. Event calls and the end of
 * a thread both take that path, and both wait functions end in WaitForMultipleObjects. The objects
 * have no lock of their own, so their state may be touched only while the table's lock is held.
 */
#include "platform/win32/Win32Sync.h"

#include "platform/win32/Win32Kernel.h"
#include "platform/win32/WaitableObject.h"

#include <atomic>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform::win32 {
namespace {

// One lock and one condition for every waitable: waits are rare and short here, and a
// single lock makes "check every handle, then sleep" atomic without per-object lists.
struct WaitTable {
  std::mutex lock;
  std::condition_variable changed;
  std::unordered_map<HANDLE, std::shared_ptr<WaitableObject>> objects;
  std::uintptr_t nextHandle = 0x10001;  // odd: heap records are aligned
};

WaitTable& table() {
  static WaitTable* t = new WaitTable;  // never destroyed: detached threads may still signal at exit
  return *t;
}

class EventObject final : public WaitableObject {
 public:
  EventObject(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}
  bool isSignalled() const override { return signalled_; }
  // The wait that takes the object calls this under the lock, so one SetEvent on an auto-reset
  // event lets a single waiter through.
  void onWaitSatisfied() override {
    if (!manualReset_) signalled_ = false;
  }
  void set(bool on) { signalled_ = on; }

 private:
  bool manualReset_;
  bool signalled_;
};

class ThreadObject final : public WaitableObject {
 public:
  bool isSignalled() const override { return ended_; }
  void end() { ended_ = true; }

 private:
  bool ended_ = false;
};

}  // namespace

HANDLE registerWaitable(std::shared_ptr<WaitableObject> object) {
  WaitTable& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  HANDLE handle = reinterpret_cast<HANDLE>(t.nextHandle);
  // The step of 2 keeps handles odd, and a closed number is not handed out again, so a stale
  // handle cannot name a newer object.
  t.nextHandle += 2;
  t.objects[handle] = std::move(object);
  return handle;
}

// The callback runs with the lock held and must not call back into these functions, since
// std::mutex is not recursive. It receives null for an unknown handle.
bool changeWaitable(HANDLE handle, const std::function<bool(WaitableObject*)>& change) {
  WaitTable& t = table();
  bool result;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(handle);
    result = change(it == t.objects.end() ? nullptr : it->second.get());
  }
  // All waiters share one condition, so notify_one could wake a thread that waits for something
  // else and leave the right one asleep.
  t.changed.notify_all();
  return result;
}

bool closeWaitable(HANDLE handle) {
  WaitTable& t = table();
  // Declared before the guard and therefore destroyed after it.
  std::shared_ptr<WaitableObject> closing;  // released outside the lock
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(handle);
  if (it == t.objects.end()) return false;
  closing = std::move(it->second);
  t.objects.erase(it);
  return true;
}

std::size_t openWaitableCount() {
  WaitTable& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.objects.size();
}

namespace {

BOOL setEventState(HANDLE event, bool on) {
  bool ok = changeWaitable(event, [on](WaitableObject* object) {
    // The cast gives null both for an unknown handle and for a thread's handle, so either one
    // fails as invalid.
    auto* e = dynamic_cast<EventObject*>(object);
    if (!e) return false;
    e->set(on);
    return true;
  });
  if (!ok) SetLastError(ERROR_INVALID_HANDLE);
  return ok ? TRUE : FALSE;
}

std::atomic<DWORD> g_nextThreadId{1};

}  // namespace
}  // namespace platform::win32

using platform::win32::WaitableObject;

HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCSTR) {
  return platform::win32::registerWaitable(
      std::make_shared<platform::win32::EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) { return platform::win32::setEventState(event, true); }
BOOL ResetEvent(HANDLE event) { return platform::win32::setEventState(event, false); }

HANDLE CreateThread(SECURITY_ATTRIBUTES*, std::size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
  if (!start || (creationFlags & CREATE_SUSPENDED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<platform::win32::ThreadObject>();
  HANDLE handle = platform::win32::registerWaitable(object);
  try {
    // The thread keeps its own reference: it may outlive every handle to it.
    std::thread([object, start, parameter] {
      start(parameter);
      // The null handle matches no entry; the call serves for its lock and wake-up. The object is
      // reached through the captured reference, so this works after the handle has been closed.
      platform::win32::changeWaitable(nullptr, [&object](WaitableObject*) {
        object->end();
        return true;
      });
    }).detach();
  } catch (const std::system_error&) {
    // The handle was registered before the thread started, so a failed start has to take it out
    // again.
    platform::win32::closeWaitable(handle);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) *threadId = platform::win32::g_nextThreadId.fetch_add(1);
  return handle;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !objects || waitAll) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  auto& t = platform::win32::table();
  std::unique_lock<std::mutex> guard(t.lock);
  // Resolved once: a handle closed during the wait keeps its object alive until we return.
  std::vector<std::shared_ptr<WaitableObject>> waited;
  waited.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    auto it = t.objects.find(objects[i]);
    if (it == t.objects.end()) {
      // One bad handle fails the whole wait before any object has been consumed.
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    waited.push_back(it->second);
  }
  // Finding and consuming happen under one hold of the lock, so two waiters cannot take the same
  // auto-reset signal. With objects 1 and 2 signalled it returns 1 and leaves 2 as it is.
  auto firstSignalled = [&]() -> DWORD {
    for (DWORD i = 0; i < count; ++i) {
      if (waited[i]->isSignalled()) {
        waited[i]->onWaitSatisfied();
        return WAIT_OBJECT_0 + i;
      }
    }
    return WAIT_TIMEOUT;
  };
  // A fixed deadline keeps wake-ups meant for others from stretching the wait: woken after 60 of
  // 100 ms, it sleeps at most 40 more.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    DWORD result = firstSignalled();
    if (result != WAIT_TIMEOUT || milliseconds == 0) return result;
    if (milliseconds == INFINITE) {
      t.changed.wait(guard);
    } else if (t.changed.wait_until(guard, deadline) == std::cv_status::timeout) {
      // One last look, since a signal may have come between the timeout and getting the lock back.
      return firstSignalled();
    }
  }
}

BOOL SwitchToThread() {
  std::this_thread::yield();
  return TRUE;
}
