#pragma once
// What a pack build shows and logs, kept apart from the builder so that the render core
// can draw the progress screen and the text-file writer can keep the statistics log.
// Without a progress sink nothing is shown; the default log writes a plain CR LF text file.
#include <cstdint>

namespace PackFile {

// Told about a build while it runs. The render core's implementation draws
// "Building Pack-file. Please wait" screens and holds back its scene callbacks meanwhile.
class IBuildProgress {
 public:
  virtual ~IBuildProgress() = default;
  virtual void BuildStarted(const char* text) = 0;  // before anything is read
  virtual void BuildStep(const char* text, std::int32_t filesRemaining) = 0;  // before each copy
  virtual void BuildFinished() = 0;
};

// The statistics log of one build: each line reaches the file with CR LF line ends.
class IBuildLog {
 public:
  virtual ~IBuildLog() = default;
  virtual void WriteLine(const char* text) = 0;
};

// Makes the log for PackFile::Close(logName); null when it cannot be made.
using BuildLogOpener = IBuildLog* (*)(const char* logName);

void SetBuildProgress(IBuildProgress* progress);  // null: nothing is shown
void SetBuildLogOpener(BuildLogOpener opener);    // null: the plain text-file log
IBuildLog* OpenPlainTextLog(const char* logName);   // the default opener

}  // namespace PackFile
