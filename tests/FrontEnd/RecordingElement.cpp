/*
 * Keeps the one message log, built on first use, that recording elements and tests share.
 */
#include "RecordingElement.h"

namespace fe_test {

std::vector<std::string>& messageLog() {
  static std::vector<std::string> log;
  return log;
}

}  // namespace fe_test
