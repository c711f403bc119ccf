// The sanitizer builds' leak check over the dynamic TLS blocks of a library loaded at run
// time: it survives a block that starts 16 bytes past a page boundary (where the runtime's
// TLS tracking misreads its own allocation header and the check used to die at exit), and
// a pointer held only in such a block still counts as reachable.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace SanitizerDefaultsTest {

using HoldNewBlock = void* (*)();
using ReleaseHeldBlock = void (*)();

// A thread that fills the heap's smallest size class up to the slot before a page
// boundary's first chunk, then touches the library's thread-local (the C library's
// malloc of its TLS block takes that chunk, so the block lands 16 bytes past the page
// boundary), and stays alive until released so that a leak check sees its TLS.
class PlacedThreadLocal {
 public:
  PlacedThreadLocal(HoldNewBlock hold, ReleaseHeldBlock release)
      : thread_([this, hold, release] { run(hold, release); }) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return block_ != 0; });
  }

  ~PlacedThreadLocal() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  std::uintptr_t block() const { return block_; }

 private:
  void run(HoldNewBlock hold, ReleaseHeldBlock release) {
    // 8 bytes, as the library's TLS block: the same size class.
    constexpr std::uintptr_t kBeforeBoundary = 4096 - 16;
    std::array<void*, 1024> filler{};
    std::size_t used = 0;
    while (used < filler.size()) {
      filler[used] = std::malloc(8);
      if (reinterpret_cast<std::uintptr_t>(filler[used++]) % 4096 == kBeforeBoundary) break;
    }
    const auto block = reinterpret_cast<std::uintptr_t>(hold());
    for (std::size_t i = 0; i < used; ++i) std::free(filler[i]);
    std::unique_lock lock(mutex_);
    block_ = block;
    changed_.notify_all();
    changed_.wait(lock, [this] { return done_; });
    release();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uintptr_t block_ = 0;
  bool done_ = false;
  std::thread thread_;
};

TEST(SanitizerDefaultsTest, LeakCheckReadsDynamicTlsBlocksWhereverTheHeapPutsThem) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "only the sanitizer build has a leak check";
#else
  void* library = dlopen(QUARNEL_THREAD_LOCAL_HOLDER, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto hold = reinterpret_cast<HoldNewBlock>(dlsym(library, "holdNewBlock"));
  const auto release = reinterpret_cast<ReleaseHeldBlock>(dlsym(library, "releaseHeldBlock"));
  ASSERT_NE(hold, nullptr);
  ASSERT_NE(release, nullptr);

  // Each try is a new thread with its own TLS block; the allocator's per-thread cache
  // hands out neighbouring chunks in order, so the first try nearly always places it.
  bool placed = false;
  for (int attempt = 0; attempt < 16 && !placed; ++attempt) {
    PlacedThreadLocal thread(hold, release);
    if (thread.block() % 4096 != 16) continue;
    placed = true;
    // The old runtime default died here, in the leak check's tracer, as at exit.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the block held in the thread-local was reported";
  }
  EXPECT_TRUE(placed) << "no try placed the TLS block 16 bytes past a page boundary";
  dlclose(library);
#endif
}

}  // namespace SanitizerDefaultsTest
