/*
 * Failed assertions reach one file-wide list through an observer set while an AssertCapture object
 * lives, and the queries search that list. Because the list and observer are shared, keep one
 * object alive at a time: a second would clear the first one's records, and its destructor would
 * unset the observer.
 */
#include "support/AssertCapture.h"

#include "utility/Assert.h"

#include <mutex>

namespace testing_support {

namespace {
std::mutex g_lock;
std::vector<AssertCapture::Failure> g_failures;

void record(const char* message, const char* expression, const char*, int) {
  std::lock_guard<std::mutex> guard(g_lock);
  // Null text is stored as empty, because a std::string must not be built from a null pointer.
  g_failures.push_back({message ? message : "", expression ? expression : ""});
}
}  // namespace

AssertCapture::AssertCapture() {
  clear();
  setAssertObserver(&record);
}

AssertCapture::~AssertCapture() { setAssertObserver(nullptr); }

const std::vector<AssertCapture::Failure>& AssertCapture::failures() const { return g_failures; }

bool AssertCapture::sawExpression(const std::string& expression) const {
  for (const auto& f : g_failures)
    if (f.expression == expression) return true;
  return false;
}

bool AssertCapture::sawMessage(const std::string& message) const {
  for (const auto& f : g_failures)
    if (f.message == message) return true;
  return false;
}

void AssertCapture::clear() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_failures.clear();
}

}  // namespace testing_support
