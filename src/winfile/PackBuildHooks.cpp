#include "winfile/PackBuildHooks.h"

#include "utility/Strings.h"
#include "winfile/BaseFile.h"
#include "winfile/PackFileState.h"

#include <new>

namespace PackFile {

namespace {

// The log as a plain text file: each line is appended with CR LF line ends, and the file
// is opened and closed per line so that a crash mid-build still leaves what was written.
class PlainTextLog : public IBuildLog {
 public:
  explicit PlainTextLog(const char* name) {
    boundedCopy(name_, sizeof name_, name);
    CBaseFile::RemoveFile(name_);
  }
  void WriteLine(const char* text) override {
    CBaseFile file;
    if (!file.Open(name_, FILE_WRITE | FILE_APPEND)) return;
    file.WriteText(text, true);
  }

 private:
  char name_[FILE_NAME_SIZE];
};

IBuildProgress* g_progress = nullptr;
BuildLogOpener g_logOpener = nullptr;

}  // namespace

IBuildLog* OpenPlainTextLog(const char* logName) { return new (std::nothrow) PlainTextLog(logName); }

void SetBuildProgress(IBuildProgress* progress) { g_progress = progress; }
void SetBuildLogOpener(BuildLogOpener opener) { g_logOpener = opener; }

IBuildProgress* buildProgress() { return g_progress; }
BuildLogOpener buildLogOpener() { return g_logOpener ? g_logOpener : &OpenPlainTextLog; }

}  // namespace PackFile
