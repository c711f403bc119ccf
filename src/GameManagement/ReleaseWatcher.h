#pragma once
// CReleaseWatcher: a holder of game-object handles that keeps them across steps (a player
// weapon's target candidates) and must let go of an object's handle when the object manager
// releases it. A handle names a slot, not an object: once released, it names nothing, and
// later the next object made in that slot, which the holder never chose.
//
// Every watcher is told of every release from its construction to its destruction (it joins
// and leaves the watch in its base's constructor and destructor); the logic runs on one
// thread, and a watcher neither joins nor leaves while it is being told.
#include <cstdint>

class CReleaseWatcher {
 public:
  CReleaseWatcher();
  CReleaseWatcher(const CReleaseWatcher&);
  // Copies nothing of the watch: each watcher is in it once, by its own construction.
  CReleaseWatcher& operator=(const CReleaseWatcher&) { return *this; }
  virtual ~CReleaseWatcher();

  // The object of that handle was released: nothing of it may be used any more.
  virtual void onObjectReleased(std::uint32_t /*handle*/) {}

  // Tells every watcher, in the order they joined.
  static void announceRelease(std::uint32_t handle);

 private:
  void join();
  // The watch is a list threaded through the watchers themselves: joining allocates nothing,
  // and no container is torn down at exit before the last watcher leaves.
  CReleaseWatcher* m_previous = nullptr;
  CReleaseWatcher* m_next = nullptr;
};
