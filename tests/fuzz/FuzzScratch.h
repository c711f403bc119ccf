#pragma once
// Runs a fuzz target in a folder of its own and writes each input as a file there, since
// the loaders read files by name.
#include "utility/Assert.h"
#include "utility/Log.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz_support {

inline void enterScratchFolder() {
  static bool done = false;
  if (done) return;
  done = true;
  static char folder[] = "/tmp/quarnel-fuzz-XXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
  // A normal end (time or run limit) removes the folder; a crash leaves it for inspection.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  // Loaders report bad input through assertions; a report is not a crash.
  setAssertionsFatal(false);
  // Nearly every input asserts: rewriting the log file each time would cost more than the
  // input's own parse.
  keepLogInMemory(true);
}

// libFuzzer opens corpus folders and writes crash files by the paths it was given, and the
// target leaves the starting folder on its first input: so a relative corpus path would
// no longer be found and crash files would land in the scratch folder. Called from
// LLVMFuzzerInitialize, before libFuzzer reads its arguments, this anchors corpus paths,
// -artifact_prefix and -exact_artifact_path to the starting folder and puts crash files
// there by default.
inline void anchorPathArguments(int* argc, char*** argv) {
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  char folder[PATH_MAX];
  if (!getcwd(folder, sizeof folder)) return;
  const std::string base = std::string(folder) + "/";
  auto anchored = [&base](const std::string& path) { return path.empty() || path[0] == '/' ? path : base + path; };
  bool prefixGiven = false;
  for (int i = 0; i < *argc; ++i) {
    std::string argument = (*argv)[i];
    for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
      const std::string name(flag);
      if (argument.rfind(name, 0) == 0) {
        argument = name + anchored(argument.substr(name.size()));
        prefixGiven = true;
      }
    }
    if (i > 0 && !argument.empty() && argument[0] != '-') argument = anchored(argument);
    arguments.push_back(argument);
  }
  if (!prefixGiven) arguments.push_back("-artifact_prefix=" + base);
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(arguments.size());
  *argv = pointers.data();
}

inline bool writeInput(const char* name, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(name, "wb");
  if (!file) return false;
  bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

// Include lines may name any path; keep the fuzzer away from device and process files.
inline bool namesSystemFiles(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  return text.find("/dev") != std::string::npos || text.find("/proc") != std::string::npos ||
         text.find("/sys") != std::string::npos || text.find("\\dev") != std::string::npos ||
         text.find("\\proc") != std::string::npos || text.find("\\sys") != std::string::npos;
}

}  // namespace fuzz_support
