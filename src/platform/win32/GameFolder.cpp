/*
 * Finds the folder that holds the game's data and makes it the working folder. enterGameFolder()
 * gathers the two candidate paths, chooseGameFolder() decides between them without changing
 * anything, and the process moves only if the choice differs from where it already is.
 */
#include "platform/win32/GameFolder.h"

#include "platform/win32/PathMap.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace platform {

namespace {

// stat follows symbolic links, so a link to a directory counts, while a plain file named data does
// not.
bool hasDataFolder(const std::string& folder) {
  struct stat st;
  return ::stat(hostPath(folder + "/data").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

GameFolderChoice chooseGameFolder(const std::string& workingFolder, const std::string& programFile) {
  if (hasDataFolder(workingFolder)) return {workingFolder, "game folder " + workingFolder + " (the working folder)"};
  const std::string programFolder =
      programFile.empty() ? std::string() : std::filesystem::path(programFile).parent_path().string();
  if (!programFolder.empty() && hasDataFolder(programFolder))
    return {programFolder, "game folder " + programFolder + " (the program's folder: the working folder " +
                               workingFolder + " has no data folder)"};
  return {workingFolder, "game folder " + workingFolder + " (the working folder, though neither it nor the program's folder " +
                             (programFolder.empty() ? std::string("(unknown)") : programFolder) + " has a data folder)"};
}

std::string enterGameFolder() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  // An unreadable working folder becomes ".", which still names the place the process is in.
  const std::string working = error ? std::string(".") : current.string();
  std::string program = std::filesystem::read_symlink("/proc/self/exe", error).string();
  // An empty program path makes chooseGameFolder() skip the second candidate and report it as
  // unknown.
  if (error) program.clear();
  const GameFolderChoice choice = chooseGameFolder(working, program);
  if (choice.folder != working && ::chdir(choice.folder.c_str()) != 0)
    return "game folder " + working + " (the working folder: cannot enter the program's folder " + choice.folder +
           ": " + std::strerror(errno) + ")";
  return choice.line;
}

}  // namespace platform
