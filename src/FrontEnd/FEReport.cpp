/*
 * Hands fault texts to assertFailedMsg with this file's own position, so the text itself must say
 * where the fault arose.
 */
#include "FrontEnd/FEReport.h"

#include "utility/Assert.h"

void feReport(const std::string& text) { assertFailedMsg(text.c_str(), "0", __FILE__, __LINE__); }

void feReportCheck(const std::string& text, const char* expression) {
  assertFailedMsg(text.c_str(), expression, __FILE__, __LINE__);
}
