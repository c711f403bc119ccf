#pragma once
// The one model behind every handle that WaitForSingleObject and WaitForMultipleObjects
// accept: events, threads, and whatever later substitutes (DirectShow's event handles)
// add. An object lives in a process-wide table under one lock. Its handle is an odd
// number from a counter: never the value of an (aligned) file record, and never handed
// out twice, so a closed handle stays invalid. A state change wakes every waiter, which
// then re-reads the states under the same lock.
#include "platform/win32/Win32Types.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace platform::win32 {

class WaitableObject {
 public:
  virtual ~WaitableObject() = default;
  // Both run with the wait lock held.
  virtual bool isSignalled() const = 0;
  // What a satisfied wait does to the object (an auto-reset event clears itself).
  virtual void onWaitSatisfied() {}
};

// Enters the object in the table and returns its handle.
HANDLE registerWaitable(std::shared_ptr<WaitableObject> object);

// Runs change with the wait lock held, then wakes every waiter. change receives the
// object of the handle (null when the handle names no waitable) and returns false to
// report failure; the result is passed back.
bool changeWaitable(HANDLE handle, const std::function<bool(WaitableObject*)>& change);

// Removes the handle from the table; false when it names no waitable. Waiters that
// already hold the object keep it alive until they return.
bool closeWaitable(HANDLE handle);

// Handles still open: lets tests see that an owner closed everything it created.
std::size_t openWaitableCount();

}  // namespace platform::win32
