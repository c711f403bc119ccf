#pragma once
// Script faults go to the assertion log whole, and the caller goes on.
#include <string>

void feReport(const std::string& text);
// The check that failed, as its own expression (e.g. "Token != NULL").
void feReportCheck(const std::string& text, const char* expression);
