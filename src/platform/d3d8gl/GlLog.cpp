/*
 * Sends log lines to one process-wide sink, or to standard error as printable text while none is
 * set.
 */
#include "platform/d3d8gl/GlLog.h"

#include "platform/crt/PrintableText.h"

#include <cstdio>

namespace d3d8gl {

namespace {
LogSink g_logSink = nullptr;
}  // namespace

void setLogSink(LogSink sink) { g_logSink = sink; }

void logLine(const std::string& line) {
  if (g_logSink)
    g_logSink(line.c_str());
  else
    std::fprintf(stderr, "%s\n", printableText(line).c_str());
}

void logAndSayLine(const std::string& line) {
  logLine(line);
  // Without a sink, logLine has already written to standard error.
  if (g_logSink) std::fprintf(stderr, "quarnel: %s\n", printableText(line).c_str());
}

}  // namespace d3d8gl
