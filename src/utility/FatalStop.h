#pragma once
// The one way the program stops on a fault it cannot go on from (a corrupt data
// file, an impossible network state): the reason goes to the log, then the
// process exits with a non-zero code so that whatever started it sees a failure.
//
//   if (header->type != EXPECTED) fatalStop("message of the wrong type");

constexpr int FATAL_EXIT_CODE = 1;

// Writes message as one log entry (a null message writes a fixed text) and exits
// with FATAL_EXIT_CODE. Does not return.
[[noreturn]] void fatalStop(const char* message);
