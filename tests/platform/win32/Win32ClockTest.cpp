/*
 * Checks that timeGetTime and Sleep run on whichever clock setClock installed, and go back to the
 * system's after resetClock. With a VirtualClock a Sleep moves the time on without waiting.
 */
#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32Kernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace win32_clock_test {

namespace {
class VirtualClockTest : public testing::Test {
 protected:
  // setClock receives a pointer to this fixture's member, so it must be undone before clock_ is
  // destroyed.
  void TearDown() override { platform::resetClock(); }
  platform::VirtualClock clock_;
};
}  // namespace

TEST_F(VirtualClockTest, SleepAdvancesAtOnceAcrossTheWrap) {
  for (DWORD start : {0u, 5000u, 0xFFFFFE00u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(start);
    clock_.set(start);
    platform::setClock(&clock_);
    const DWORD t0 = timeGetTime();
    EXPECT_EQ(t0, start);
    auto realBefore = std::chrono::steady_clock::now();
    Sleep(1000);
    EXPECT_LT(std::chrono::steady_clock::now() - realBefore, std::chrono::milliseconds(900));
    // Unsigned subtraction survives the wrap: from 0xFFFFFE00 the clock reads 0x1E8 afterwards,
    // yet the difference is 1000.
    EXPECT_EQ(timeGetTime() - t0, 1000u);
    EXPECT_EQ(timeGetTime(), static_cast<DWORD>(start + 1000u));
  }
}

TEST_F(VirtualClockTest, TimeStandsStillUntilAdvancedFromAnyThread) {
  clock_.set(100);
  platform::setClock(&clock_);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(timeGetTime(), 100u);
  std::thread other([] { Sleep(50); });
  other.join();
  clock_.advance(25);
  // 100 at the start, 50 slept by the other thread and 25 advanced.
  EXPECT_EQ(timeGetTime(), 175u);

  platform::resetClock();
  const DWORD real = timeGetTime();
  Sleep(15);
  EXPECT_GE(timeGetTime() - real, 14u);  // the system clock is back and moves by itself
}

}  // namespace win32_clock_test
