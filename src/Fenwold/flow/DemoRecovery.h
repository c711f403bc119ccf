#pragma once
// What a recording that never finished leaves is kept at the next start. A recording without
// flush after frame fills its temporary file (makeTemporaryPath of the demo's name) with the
// header and whole steps; the demo gets its name only when the recording finishes, so a kill,
// a crash or a second Ctrl-C leaves it there. While such a recording is open, the journal
// (DEMO_JOURNAL_FILE, one line: the demo's name) says which demo it is for.
//
// At the next start the journal's temporary is kept as a demo (its whole steps and an end
// record): under the demo's name when no demo is stored there, otherwise beside it under
// the next free demo index, said on stderr; a stored demo is never replaced. A temporary
// without a whole step goes. The journal goes only once its steps are safe: while they cannot
// be kept (a read-only demo folder, no free name) it stays, and each start tries again.
//
// The journal is a file like any other in the game folder: a name in it outside the data
// folder's level folders (an absolute path, one climbing out with "..") is refused in one
// line, and nothing there is touched; so is a temporary that is not a regular file (a link
// under its name would have the rescue cut and rename whatever it points at).
#include <cstddef>
#include <cstdint>
#include <string>

constexpr const char* DEMO_JOURNAL_FILE = "data\\DemoRecording.txt";

// The header and whole steps at the start of a recording's bytes.
struct TWholeDemo {
  std::size_t bytes = 0;    // the header and the whole steps; 0 when the bytes are no demo's
  std::uint32_t steps = 0;
  bool ended = false;       // an end record follows them
};
TWholeDemo wholeDemoSteps(const std::uint8_t* bytes, std::size_t size);

// Why what lies at a recording's temporary name may not be written, cut or renamed: "a link"
// or "not a regular file"; "" when nothing is there or it is a regular file.
std::string demoTemporaryFault(const char* temporary);

// The journal's line for a recording opening (false when it cannot be written: the
// recording goes on, without its rescue), and its removal once the demo has its name.
bool noteDemoRecording(const char* demoName);
void forgetDemoRecording();

// At start-up, before any level loads: keeps what the journal's recording left. What was
// done is said on stderr and in the log.
void recoverDemoRecording();
// A journal is left: a recording cut short whose steps could not be kept yet. A new
// recording would take its journal (and, for the same demo, its temporary).
bool demoRecordingUnkept();
