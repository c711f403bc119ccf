#include "Fenwold/flow/DemoRecovery.h"

#include "Fenwold/flow/DemoFile.h"
#include "Fenwold/flow/DemoWeapons.h"
#include "platform/win32/PathMap.h"
#include "utility/Log.h"
#include "winfile/BaseFile.h"
#include "winfile/TemporaryWrite.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {
constexpr std::size_t HEADER_SIZE = 4 + CDemoFile::NUM_OPTION_WORDS * 4;
constexpr std::size_t FRAME_SIZE = sizeof(TInputFrame);
constexpr const char* DEMO_SUFFIX = ".dmo";
constexpr int MAX_DEMO_INDEX = 999;

bool endsWith(const std::string& text, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// The journal's one line (its line end taken off); false when there is no journal or it cannot
// be read.
bool readJournal(std::string* line) {
  CBaseFile file;
  if (!file.Open(DEMO_JOURNAL_FILE, FILE_READ | FILE_NOPACK)) return false;
  std::string text(file.GetSize(), '\0');
  std::uint32_t read = 0;
  const bool ok = text.empty() || (file.Read(text.data(), static_cast<std::uint32_t>(text.size()), &read) &&
                                   read == text.size());
  file.Close();
  if (!ok) return false;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  *line = text;
  return true;
}

// A demo's name, as a journal line: one line, nothing but the name.
bool isDemoName(const std::string& text) {
  return !text.empty() && text.size() < FILE_NAME_SIZE && text.find_first_of("\r\n", 0) == std::string::npos &&
         text.find('\0') == std::string::npos && endsWith(text, DEMO_SUFFIX);
}

// The host file a game path names, absolute, with "..", "." and links resolved as far as the
// disk has them.
std::filesystem::path resolvedHostPath(const char* gamePath) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(platform::hostPath(gamePath), error);
  std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal() : resolved;
}

// Whether a demo name lies in the game folder's data folder, where the levels' folders are:
// the journal is a file anyone may have written, and recovery cuts, renames and removes
// files, so a name outside (absolute, climbing out with "..", or through a link) is not
// acted on.
bool isInLevelFolders(const std::string& name) {
  const std::filesystem::path data = resolvedHostPath("data");
  const std::filesystem::path demo = resolvedHostPath(name.c_str());
  auto inside = demo.begin();
  for (const auto& part : data) {
    if (inside == demo.end() || *inside != part) return false;
    ++inside;
  }
  // Below the data folder itself, in a folder of it.
  return std::distance(inside, demo.end()) >= 2;
}

bool readWhole(const char* name, std::vector<std::uint8_t>* bytes) {
  CBaseFile file;
  if (!file.Open(name, FILE_READ | FILE_NOPACK)) return false;
  bytes->resize(file.GetSize());
  std::uint32_t read = 0;
  const bool ok = bytes->empty() || (file.Read(bytes->data(), static_cast<std::uint32_t>(bytes->size()), &read) &&
                                     read == bytes->size());
  file.Close();
  return ok;
}

// The temporary cut to its whole steps and ended, in place.
bool endAfterWholeSteps(const char* temporary, const TWholeDemo& whole) {
  HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const auto at = static_cast<DWORD>(whole.bytes);
  const std::uint8_t end = CDemoFile::OP_END_OF_DEMO;
  DWORD written = 0;
  const bool ok = SetFilePointer(file, static_cast<LONG>(at), nullptr, FILE_BEGIN) == at &&
                  WriteFile(file, &end, 1, &written, nullptr) && written == 1 && SetEndOfFile(file);
  CloseHandle(file);
  return ok;
}

// "...demoB000_HI.dmo" with the next free index after its own ("...demoB001_HI.dmo"); "" when
// the name is not a demo index's or every later index is taken.
std::string freeNameBeside(const std::string& name) {
  // The index: the three digits before "_HI.dmo" or "_LO.dmo".
  const std::size_t tail = std::strlen("_HI.dmo");
  if (name.size() < tail + 3 || name[name.size() - tail] != '_') return "";
  const std::size_t digits = name.size() - tail - 3;
  int index = 0;
  for (std::size_t i = digits; i < digits + 3; ++i) {
    if (name[i] < '0' || name[i] > '9') return "";
    index = index * 10 + (name[i] - '0');
  }
  for (int next = index + 1; next <= MAX_DEMO_INDEX; ++next) {
    char number[4];
    std::snprintf(number, sizeof number, "%03d", next);
    std::string candidate = name;
    candidate.replace(digits, 3, number);
    if (!CBaseFile::FileExists(candidate.c_str(), FILE_NOPACK)) return candidate;
  }
  return "";
}

// True once the steps are kept as a demo; false leaves them in the temporary.
bool keepRecording(const std::string& name, const char* temporary, const TWholeDemo& whole) {
  const bool stored = CBaseFile::FileExists(name.c_str(), FILE_NOPACK);
  const std::string target = stored ? freeNameBeside(name) : name;
  const std::string steps = std::to_string(whole.steps);
  if (target.empty()) {
    sayAndLog(("a demo recording cut short (" + steps + " steps) is left in " + temporary +
               ": no free demo name beside " + name)
                  .c_str());
    return false;
  }
  // Never over a stored demo: the move fails rather than replace one.
  if (!endAfterWholeSteps(temporary, whole) ||
      MoveFileExA(temporary, target.c_str(), 0) == FALSE) {
    sayAndLog(("a demo recording cut short (" + steps + " steps) could not be kept as " + target +
               "; it is left in " + temporary + ", for the next start")
                  .c_str());
    return false;
  }
  sayAndLog(stored ? ("a demo recording cut short was kept as " + target + " (" + steps +
                      " steps), beside the stored demo " + name)
                         .c_str()
                   : ("a demo recording cut short was kept as " + target + " (" + steps + " steps)").c_str());
  return true;
}
}  // namespace

TWholeDemo wholeDemoSteps(const std::uint8_t* bytes, std::size_t size) {
  TWholeDemo whole;
  std::uint32_t id = 0;
  if (size < HEADER_SIZE) return whole;
  for (int i = 0; i < 4; ++i) id |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  if (id != CDemoFile::DEMOID) return whole;
  std::size_t at = HEADER_SIZE;
  whole.bytes = at;
  // The weapons the recording kept, written with the header.
  if (at < size && bytes[at] == demo_weapons::OP_WEAPONS) {
    const std::size_t weapons = demoWeaponsRecordSize(bytes + at, size - at);
    if (weapons == 0) return whole;
    at += weapons;
  }
  whole.bytes = at;
  // Each step as a recording writes it: 254 alone (no pad sampled), or 253 and its frame, the
  // bindings (251) and the keyboard and mouse (252) when they came, then 254.
  while (at < size) {
    const std::uint8_t opcode = bytes[at];
    if (opcode == CDemoFile::OP_END_OF_DEMO) {
      whole.ended = true;
      return whole;
    }
    if (opcode == CDemoFile::OP_END_OF_FRAME) {
      whole.bytes = ++at;
      ++whole.steps;
      continue;
    }
    if (opcode != CDemoFile::OP_FRAME || size - at < 1 + FRAME_SIZE) return whole;
    std::size_t p = at + 1 + FRAME_SIZE;
    bool bindings = false, keyboardMouse = false;
    for (;;) {
      if (p >= size) return whole;
      const std::uint8_t next = bytes[p];
      if (next == CDemoFile::OP_END_OF_FRAME || next == CDemoFile::OP_END_OF_DEMO) break;
      if (next == CDemoFile::OP_KEY_BINDINGS && !bindings && !keyboardMouse &&
          size - p >= 1 + CDemoFile::KEY_BINDINGS_SIZE) {
        TDemoBindings read;
        if (!unpackKeyBindings(bytes + p + 1, &read)) return whole;
        bindings = true;
        p += 1 + CDemoFile::KEY_BINDINGS_SIZE;
        continue;
      }
      if (next == CDemoFile::OP_KEYBOARD_MOUSE && !keyboardMouse && size - p >= 1 + CDemoFile::KEYBOARD_MOUSE_SIZE) {
        TMouseInput read;
        if (!unpackKeyboardMouse(bytes + p + 1, &read)) return whole;
        keyboardMouse = true;
        p += 1 + CDemoFile::KEYBOARD_MOUSE_SIZE;
        continue;
      }
      return whole;
    }
    ++whole.steps;
    if (bytes[p] == CDemoFile::OP_END_OF_DEMO) {
      // The last step, ended by the demo's end record.
      whole.bytes = p;
      whole.ended = true;
      return whole;
    }
    whole.bytes = at = p + 1;
  }
  return whole;
}

std::string demoTemporaryFault(const char* temporary) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(platform::hostPath(temporary), error);
  if (error || !std::filesystem::exists(status)) return "";
  if (std::filesystem::is_symlink(status)) return "a link";
  return std::filesystem::is_regular_file(status) ? "" : "not a regular file";
}

bool noteDemoRecording(const char* demoName) {
  const std::string line = std::string(demoName) + "\r\n";
  return writeThroughTemporary(DEMO_JOURNAL_FILE, FILE_NOPACK, [&](CBaseFile& file) {
    std::uint32_t written = 0;
    return file.Write(line.data(), static_cast<std::uint32_t>(line.size()), &written) && written == line.size();
  });
}

void forgetDemoRecording() { CBaseFile::RemoveFile(DEMO_JOURNAL_FILE); }

void recoverDemoRecording() {
  std::string name;
  if (!readJournal(&name)) {
    // A journal that cannot be read names nothing to keep.
    if (CBaseFile::FileExists(DEMO_JOURNAL_FILE, FILE_NOPACK)) forgetDemoRecording();
    return;
  }
  if (isDemoName(name) && !isInLevelFolders(name)) {
    sayAndLog((std::string("the demo recording journal ") + DEMO_JOURNAL_FILE + " names " + name +
               ", outside the game folder's level folders: nothing there was looked at or changed")
                  .c_str());
    forgetDemoRecording();
    return;
  }
  // The journal goes only once what it names is safe: kept as a demo, or nothing to keep.
  bool safe = true;
  char temporary[FILE_NAME_SIZE];
  const bool named = isDemoName(name) && makeTemporaryPath(name.c_str(), temporary);
  // The demo's folder is the game's (above); what is under the temporary's name in it is
  // only read, cut and renamed when it is a file there, not a link to one elsewhere.
  const std::string fault = named ? demoTemporaryFault(temporary) : "";
  if (!fault.empty()) {
    sayAndLog((std::string("the demo recording journal ") + DEMO_JOURNAL_FILE + " names " + name +
               ", whose temporary " + temporary + " is " + fault +
               ": only a regular file of the game folder becomes a demo; nothing was looked at or changed")
                  .c_str());
    forgetDemoRecording();
    return;
  }
  if (named && CBaseFile::FileExists(temporary, FILE_NOPACK)) {
    std::vector<std::uint8_t> bytes;
    if (!readWhole(temporary, &bytes)) {
      sayAndLog((std::string("a demo recording cut short in ") + temporary +
                 " cannot be read; it is left there, for the next start")
                    .c_str());
      safe = false;
    } else {
      const TWholeDemo whole = wholeDemoSteps(bytes.data(), bytes.size());
      if (whole.steps == 0) {
        CBaseFile::RemoveFile(temporary);
      } else {
        safe = keepRecording(name, temporary, whole);
      }
    }
  }
  if (safe) forgetDemoRecording();
}

bool demoRecordingUnkept() { return CBaseFile::FileExists(DEMO_JOURNAL_FILE, FILE_NOPACK); }
