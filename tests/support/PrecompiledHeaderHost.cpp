// The program that builds the test programs' precompiled GoogleTest header (see
// tests/CMakeLists.txt); it is never run.
#include <gtest/gtest.h>
