#pragma once
// Reference counting shared by the COM objects of the platform substitutes.
// Every counted object is also tallied process-wide, so tests can see that a
// shut-down released everything it created.
#include "platform/win32/Win32Types.h"

#include <atomic>

namespace platform::com {

class CountedObject {
 public:
  CountedObject();
  CountedObject(const CountedObject&) = delete;
  CountedObject& operator=(const CountedObject&) = delete;

 protected:
  virtual ~CountedObject();
  // The object starts with one reference, held by its creator.
  ULONG addReference();
  // Deletes the object when the last reference goes.
  ULONG releaseReference();

 private:
  std::atomic<ULONG> references_{1};
};

// Counted objects alive in the process right now.
long liveObjectCount();

}  // namespace platform::com
