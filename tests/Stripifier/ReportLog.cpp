/*
 * Records the stripifier's reports in static members shared by all tests, so they must be cleared
 * between tests. Kind 0 stores its code after a text check; other kinds store progress as a
 * fraction.
 */
#include "ReportLog.h"

#include <algorithm>

namespace strip_test {

std::vector<std::uint32_t> ReportLog::messages;
std::vector<float> ReportLog::progress;
bool ReportLog::cancelAtFirstProgress = false;

void ReportLog::callback(TStripReport* report) {
  if (report->kind == 0) {
    EXPECT_STREQ(report->text, stripReportText(report->code));
    messages.push_back(report->code);
  } else {
    progress.push_back(report->progress / static_cast<float>(report->faceCount));
    if (cancelAtFirstProgress) report->cancel = 1;
  }
}

std::size_t ReportLog::count(std::uint32_t code) { return std::count(messages.begin(), messages.end(), code); }

void ReportLog::clear() {
  messages.clear();
  progress.clear();
  cancelAtFirstProgress = false;
}

}  // namespace strip_test
