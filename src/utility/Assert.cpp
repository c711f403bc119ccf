/*
 * Turns a failed check into a log entry, then counts it, tells the observer and, in fatal mode,
 * aborts. The log call comes first, so it has returned before an abort can end the process.
 */
#include "utility/Assert.h"

#include "utility/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<std::uint64_t> g_failures{0};
std::atomic<AssertObserver> g_observer{nullptr};
std::atomic<bool> g_fatal{false};

void observe(const char* message, const char* expression, const char* file, int line) {
  g_failures.fetch_add(1, std::memory_order_relaxed);
  // Loaded once into a local, so a concurrent reset to null cannot fall between the test and the
  // call.
  if (AssertObserver observer = g_observer.load()) observer(message, expression, file, line);
  if (!g_fatal.load()) return;
  std::fprintf(stderr, "fatal assertion: %s (%s:%d)\n", expression, file, line);
  std::abort();
}
}  // namespace

void assertFailed(const char* expression, const char* file, int line) {
  char text[1024];  // per call, so concurrent assertions format independently
  // Longer text is cut to 1023 characters plus the terminator.
  std::snprintf(text, sizeof text, "Assertion Failed:\nExpression: %s\nFile: %s\nLine: %d\n", expression, file, line);
  writeLogEntry(text);
  // The null message tells the observer that this assertion carried no text of its own.
  observe(nullptr, expression, file, line);
}

void assertFailedMsg(const char* message, const char* expression, const char* file, int line) {
  char text[1024];
  std::snprintf(text, sizeof text, "%s\nAssertion Failed:\nExpression: %s\nFile: %s\nLine: %d\n", message ? message : "",
                expression, file, line);
  writeLogEntry(text);
  observe(message, expression, file, line);
}

void setAssertObserver(AssertObserver observer) { g_observer.store(observer); }

void setAssertionsFatal(bool fatal) { g_fatal.store(fatal); }

std::uint64_t assertionFailureCount() { return g_failures.load(std::memory_order_relaxed); }
