/*
 * Copies listed game files to the same relative paths under the working folder, so the caller must
 * enter its scratch folder first. Existing copies are overwritten.
 */
#include "support/GameFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace bench_support {

void copyGameFiles(std::initializer_list<const char*> paths) {
  namespace fs = std::filesystem;
  for (const char* path : paths) {
    const fs::path from = fs::path(QUARNEL_GAME_FOLDER) / path;
    std::error_code failed;
    fs::create_directories(fs::path(path).parent_path(), failed);
    // Folder and copy errors share `failed`, so one report covers both.
    if (!failed) fs::copy_file(from, path, fs::copy_options::overwrite_existing, failed);
    if (failed) {
      std::fprintf(stderr, "benchmark: cannot copy %s from the game folder: %s\n", from.c_str(),
                   failed.message().c_str());
      std::abort();
    }
  }
}

void copyEffectSphere() { copyGameFiles({"data/sphere.rsm", "data/sphere.mtl", "data/sphere.tga"}); }

}  // namespace bench_support
