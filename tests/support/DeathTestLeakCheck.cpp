// A death test's child ends by a fatal stop or an abort, with the test's objects still
// alive: there is nothing for the leak check at its exit to find, and that check walks the
// whole heap of a process that may hold a loaded level, once per EXPECT_DEATH/EXPECT_EXIT.
// The test program itself is still checked at its own exit.
#include <gtest/gtest.h>

extern "C" __attribute__((used, visibility("default"))) int __lsan_is_turned_off() {
  return testing::internal::InDeathTestChild() ? 1 : 0;
}
