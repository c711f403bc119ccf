#pragma once
// The folder the game runs in. A Windows game is started with its own folder as the
// working folder and names its files relative to it ("data\Init.ini", "quarnel.log").
// Here the working folder is kept when it holds a data folder (the player's own copy, or
// `make run`); otherwise the folder of the program itself is used when that one holds
// one. Decided once, at the start of main, before any file is opened.
#include <string>

namespace platform {

struct GameFolderChoice {
  std::string folder;  // where to run; the working folder when nothing better is found
  std::string line;    // says which folder and why, for stderr and the log
};

// The choice between the working folder and the folder of the program's file (a data
// folder is matched without regard to case, like every game path).
GameFolderChoice chooseGameFolder(const std::string& workingFolder, const std::string& programFile);

// Chooses from the working folder and /proc/self/exe and makes the choice the working
// folder. Returns the line that says it (naming the trouble when the folder cannot be
// entered; the program then stays where it is).
std::string enterGameFolder();

}  // namespace platform
