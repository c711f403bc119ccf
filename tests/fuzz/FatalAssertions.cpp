// Linked into every fuzz target: a failed assertion aborts there, so that libFuzzer keeps
// the input that caused it. Targets whose loaders report bad input through assertions
// switch it off again on their first input.
#include "utility/Assert.h"

namespace {
[[maybe_unused]] const bool g_fatalAssertions = (setAssertionsFatal(true), true);
}  // namespace
