#pragma once
// The one way the program stops on a fault it cannot go on from (a corrupt data
// file, an impossible network state): the reason goes to the log and to stderr, then
// the process exits with a non-zero code so that whatever started it sees a failure.
//
//   if (header->type != EXPECTED) fatalStop("message of the wrong type");
//
// The stop may come half-way through loading a level: nothing is torn down on the way
// out (no static destructors, no atexit handlers), since tearing down half-built objects
// is what would crash. Streams are flushed and the process ends with _exit; only the few
// finishes added below run first.

#include <string>

constexpr int FATAL_EXIT_CODE = 1;

// Whether the reason still has to go to the log (a reason the player was shown on the
// loading screen, or one a caller logged with more detail, is not written twice).
enum class FatalLog { write, alreadyWritten };

// Writes message as one log entry (a null message writes a fixed text), says it on
// stderr in one line and ends the process with code (FATAL_EXIT_CODE unless a caller
// has a documented code of its own; 0 is never used). Does not return.
[[noreturn]] void fatalStop(const char* message, FatalLog log = FatalLog::write, int code = FATAL_EXIT_CODE);

// A note that a part of the program adds to every fatal stop's reason while it applies (the
// level pack names itself and the entry the reason names); "" adds nothing. Null: no note.
using FatalNote = std::string (*)(const std::string& reason);
void setFatalNote(FatalNote note);

// Work a fatal stop still does before the process ends: what the player would lose otherwise
// (a demo recording in progress is finished under its own name). Each is added once; they
// run in the order added, after the reason has been said, and a fatal stop raised inside one
// skips the rest. Null is ignored.
using FatalFinish = void (*)();
void addFatalFinish(FatalFinish finish);

// Says why the program stops as one line on stderr, "quarnel: <message>" with its line
// breaks turned into spaces: the log may be far away (or unwritable), the terminal is not.
void sayFatalReason(const char* message);
