#pragma once
// Records the assertions that fail while it is alive, for tests that check
// that an operation reports (or does not report) a fault.
#include <string>
#include <vector>

namespace testing_support {

class AssertCapture {
 public:
  AssertCapture();
  ~AssertCapture();
  AssertCapture(const AssertCapture&) = delete;
  AssertCapture& operator=(const AssertCapture&) = delete;

  struct Failure {
    std::string message;  // empty for plain assertions
    std::string expression;
  };
  const std::vector<Failure>& failures() const;
  std::size_t count() const { return failures().size(); }
  bool sawExpression(const std::string& expression) const;
  bool sawMessage(const std::string& message) const;
  void clear();
};

}  // namespace testing_support
