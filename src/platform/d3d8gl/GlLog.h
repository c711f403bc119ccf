#pragma once
// Where the GL back end's log lines go (shader translation failures, failed programs).
#include <string>

namespace d3d8gl {

using LogSink = void (*)(const char* line);
void setLogSink(LogSink sink);  // null: standard error
void logLine(const std::string& line);
// A line the player must see even when the log cannot take it (a full disk): to the sink and
// to standard error, "quarnel: " first there.
void logAndSayLine(const std::string& line);

}  // namespace d3d8gl
