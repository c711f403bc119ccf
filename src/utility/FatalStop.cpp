/*
 * Ends the process on a fatal fault. The message first gains the registered note, then goes to the
 * log if asked and to stderr as one line. After that the registered finishes run, streams are
 * flushed and _exit ends the process.
 */
#include "utility/FatalStop.h"

#include "utility/Log.h"
#include "platform/crt/PrintableText.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

static_assert(FATAL_EXIT_CODE != 0, "a fatal stop must never look like a clean exit");

namespace {

FatalNote g_note = nullptr;

// Built on first use, so a finish can be added even during another file's static initialisation.
std::vector<FatalFinish>& finishes() {
  static std::vector<FatalFinish> list;
  return list;
}
bool g_finishing = false;

void runFinishes() {
  if (g_finishing) return;  // a stop inside a finish: the process ends without the rest
  g_finishing = true;
  for (FatalFinish finish : finishes()) finish();
}

// "bad header\n" with the note "pack a" becomes "bad header (pack a)": trailing breaks go first so
// the note stays on the same line.
std::string noted(const char* message) {
  std::string reason = message ? message : "Fatal error";
  if (!g_note) return reason;
  const std::string note = g_note(reason);
  if (note.empty()) return reason;
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  return reason + " (" + note + ")";
}

void sayOneLine(const std::string& reason) {
  std::string line = printableText(reason);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::size_t start = 0;
  while (start < line.size() && (line[start] == '\n' || line[start] == '\r')) ++start;
  line.erase(0, start);
  // Only inner breaks are left by now; a CR LF pair becomes two spaces.
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  if (line.empty()) line = "Fatal error";
  std::fprintf(stderr, "quarnel: %s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace

void setFatalNote(FatalNote note) { g_note = note; }

void addFatalFinish(FatalFinish finish) {
  if (finish == nullptr) return;
  for (FatalFinish known : finishes())
    if (known == finish) return;
  finishes().push_back(finish);
}

void sayFatalReason(const char* message) { sayOneLine(noted(message)); }

void fatalStop(const char* message, FatalLog log, int code) {
  const std::string reason = noted(message);
  if (log == FatalLog::write) writeLogEntry(reason.c_str());
  sayOneLine(reason);
  runFinishes();
  // _exit does not flush stdio, so buffered output would be lost without this.
  std::fflush(nullptr);  // the debug file and anything else still buffered
  ::_exit(code != 0 ? code : FATAL_EXIT_CODE);
}
