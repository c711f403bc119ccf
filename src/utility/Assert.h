#pragma once
// Non-fatal assertions: a failed one writes its text to the log and execution goes on.
//
//   ASSERT(pItem != NULL);
//   ASSERTMSG(count < MAX, concatStrings("too many items in ", name));
#include <cstdint>

void assertFailed(const char* expression, const char* file, int line);
void assertFailedMsg(const char* message, const char* expression, const char* file, int line);

#define ASSERT(expr) ((expr) ? (void)0 : assertFailed(#expr, __FILE__, __LINE__))
#define ASSERTMSG(expr, message) ((expr) ? (void)0 : assertFailedMsg((message), #expr, __FILE__, __LINE__))
// Checks expr but logs the given text: for a condition whose source cannot read as its logged text (casts, names).
#define ASSERT_TEXT(expr, text) ((expr) ? (void)0 : assertFailed((text), __FILE__, __LINE__))

// Observation for tests and fuzzing; the program's behaviour does not depend on it.
// Every failed assertion increments the counter and, when set, calls the observer.
using AssertObserver = void (*)(const char* message, const char* expression, const char* file, int line);
void setAssertObserver(AssertObserver observer);
std::uint64_t assertionFailureCount();
// While on, a failed assertion aborts after its report, so that libFuzzer keeps the input.
// Off by default; every fuzz target switches it on before its first input, and the targets
// of loaders that report bad input through assertions switch it off again, so that a
// reported input is not taken for a crash. The program and the tests never abort here.
void setAssertionsFatal(bool fatal);
