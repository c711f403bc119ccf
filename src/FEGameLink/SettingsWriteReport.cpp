/*
 * Turns the outcome of each settings write into at most one message per unbroken run of failures,
 * by keeping the failing files' names in a set under a lock.
 */
#include "FEGameLink/SettingsWriteReport.h"

#include "platform/win32/Win32Kernel.h"
#include "utility/Log.h"

#include <mutex>
#include <set>
#include <string>

void reportSettingsWrite(const char* file, bool written, DWORD error) {
  static std::mutex lock;
  static std::set<std::string> said;  // the files whose failure has been said
  const std::string name = file ? file : "";
  std::lock_guard<std::mutex> guard(lock);
  if (written) {
    said.erase(name);
    return;
  }
  // insert yields false for a name already in the set, so a repeated failure stays silent.
  if (!said.insert(name).second) return;
  sayAndLog(("settings file " + name + " could not be written" +
             (error == ERROR_DISK_FULL ? " (the disk is full)" : "") +
             ": the settings changed are kept for this run only")
                .c_str());
}
