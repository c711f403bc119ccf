#pragma once
// The game's own data folder copied into a test's folder, for tests that run the program:
// its start-up reads the render defaults and the start-up materials from there.
#include <filesystem>
#include <string>

namespace testing_support {

inline void copyGameData(const std::string& folder) {
  std::filesystem::copy(QUARNEL_GAME_DATA, std::filesystem::path(folder) / "data",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

}  // namespace testing_support
