#pragma once
// The game's own folder copied into a test's folder, for tests that run the program: its
// start-up reads the render defaults and the start-up materials from data\, and the level it
// loads reads materials, class definitions and models from the folders beside data\ that the
// sample world writes (each named in its manifest).
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace testing_support {

inline void copyGameData(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path data(QUARNEL_GAME_DATA);
  const fs::path game = data.parent_path();
  const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
  fs::copy(data, fs::path(folder) / "data", options);
  std::set<std::string> beside;
  std::ifstream manifest(game / "sampleworld.manifest");
  for (std::string line; std::getline(manifest, line);) {
    const std::size_t slash = line.find('/');
    if (line.empty() || line[0] == '#' || slash == std::string::npos) continue;
    beside.insert(line.substr(0, slash));
  }
  beside.erase("data");
  for (const std::string& top : beside)
    if (fs::is_directory(game / top)) fs::copy(game / top, fs::path(folder) / top, options);
}

}  // namespace testing_support
