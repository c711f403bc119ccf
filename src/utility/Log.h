#pragma once
// The rolling log "quarnel.log" and the category-masked debug file.
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <string>

constexpr const char* LOG_FILE_NAME = "quarnel.log";
constexpr std::uint32_t LOG_MAX_SIZE = 10240;
constexpr std::size_t LOG_ENTRY_SIZE = 512;  // header, text, newline and terminator; longer texts are cut

// Appends one time-stamped entry (CR LF line ends) and trims the file to its last LOG_MAX_SIZE bytes.
// Bytes of the text that are not printable ASCII are written as \xHH (PrintableText.h): a
// message may quote a damaged file.
// Only a regular file is written; when the log cannot be written, stderr says once that
// logging is off.
void writeLogEntry(const char* text);
// Something a player should know about without reading the log (a damaged cache made
// again): one log entry and the same text as one "quarnel: <line>" on stderr.
void sayAndLog(const char* line);
// QUARNEL_TRACE=1 asks for "trace: ..." lines, for following a run from its log; read at each
// call, since tests switch it on and off.
bool traceEnabled();
// One "trace: <text>" entry of the log when traceEnabled(), printf-style. Every trace line goes
// through here, so a run's screens, machine states, shots and damage read in the order they
// happened. While tracing, the log is not trimmed: a trace is read whole, from its start.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Keeps only the last `maximum` bytes of the named file, through "temp.tmp".
void trimLogFile(const char* fileName, std::uint32_t maximum);

// Records the main thread (pseudo-handle of the current thread at start-up).
void setMainThread(HANDLE thread);

// Debug output: appended to debugFileName when (mask & debugMask) != 0. debugMask starts at 0.
extern std::uint32_t debugMask;
extern char debugFileName[512];
void setDebugFileName(const char* name);  // also deletes the file of that name
void debugPrintf(std::uint32_t mask, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Keeps entries in memory (the last LOG_MAX_SIZE bytes) instead of the file: for fuzzing,
// where every input may assert and rewriting the file each time would dominate the run.
void keepLogInMemory(bool on);
std::string memoryLogContents();
// Back to the file, with an empty memory log and the "logging is off" notice not yet given.
void resetLog();
