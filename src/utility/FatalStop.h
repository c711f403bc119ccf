#pragma once
// The one way the program stops on a fault it cannot go on from (a corrupt data
// file, an impossible network state): the reason goes to the log and to stderr, then
// the process exits with a non-zero code so that whatever started it sees a failure.
//
//   if (header->type != EXPECTED) fatalStop("message of the wrong type");

constexpr int FATAL_EXIT_CODE = 1;

// Writes message as one log entry (a null message writes a fixed text), says it on
// stderr and exits with FATAL_EXIT_CODE. Does not return.
[[noreturn]] void fatalStop(const char* message);

// Says why the program stops as one line on stderr, "quarnel: <message>" with its line
// breaks turned into spaces: the log may be far away (or unwritable), the terminal is not.
void sayFatalReason(const char* message);
