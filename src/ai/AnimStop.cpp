/*
 * Reports fatal animation data with the name of the file being read, lets an installed handler
 * throw, and otherwise ends the process.
 */
#include "ai/AnimStop.h"

#include "utility/Assert.h"
#include "utility/FatalStop.h"

#include <string>

namespace anim {
namespace {
StopHandler s_handler = nullptr;
// Animation files are read on the loading thread only.
thread_local const char* s_file = nullptr;
}  // namespace

void animStop(const char* reason) {
  const std::string text = s_file ? std::string(s_file) + ": " + reason : std::string(reason);
  assertFailedMsg(text.c_str(), "0", __FILE__, __LINE__);
  if (s_handler) s_handler(text.c_str());
  fatalStop(text.c_str());
}

void setStopHandler(StopHandler handler) { s_handler = handler; }

// Only the pointer is kept, so the name must outlive the scope.
FileScope::FileScope(const char* file) : d_outer(s_file) { s_file = file; }

FileScope::~FileScope() { s_file = d_outer; }

}  // namespace anim
