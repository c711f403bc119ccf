#pragma once
// The assembled game folder (data\, classdef\, Particles\, models\ and the sample world's manifest)
// copied into a test's scratch folder, and the manifest's per-file counts.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace sampleworld_test {

struct Manifest {
  struct Entry {
    std::uint64_t size = 0;
    std::string sha256;
    std::uint32_t vertices = 0, materials = 0, elements = 0, clumps = 0, samples = 0;
  };
  std::map<std::string, Entry> entries;  // by path in the folder (forward slashes)

  const Entry& at(const std::string& path) const {
    const auto it = entries.find(path);
    if (it == entries.end()) throw std::runtime_error("not in the manifest: " + path);
    return it->second;
  }
};

inline void copyGameFolder(const std::string& to) {
  namespace fs = std::filesystem;
  const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
  for (const char* part : {"data", "classdef", "Particles", "models"})
    fs::copy(fs::path(QUARNEL_GAME_FOLDER) / part, fs::path(to) / part, options);
  fs::copy_file(fs::path(QUARNEL_GAME_FOLDER) / "sampleworld.manifest", fs::path(to) / "sampleworld.manifest",
                fs::copy_options::overwrite_existing);
}

inline Manifest readManifest(const std::string& folder) {
  Manifest m;
  std::ifstream in(folder + "/sampleworld.manifest");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string path;
    Manifest::Entry e;
    fields >> path >> e.size >> e.sha256 >> e.vertices >> e.materials >> e.elements >> e.clumps >> e.samples;
    for (std::size_t at; (at = path.find("%20")) != std::string::npos;) path.replace(at, 3, " ");
    m.entries[path] = e;
  }
  return m;
}

// "data\a\b.rsm" as the manifest names it ("data/a/b.rsm"), and back.
inline std::string diskPath(std::string game) {
  for (char& c : game)
    if (c == '\\') c = '/';
  return game;
}
inline std::string gamePath(std::string disk) {
  for (char& c : disk)
    if (c == '/') c = '\\';
  return disk;
}

}  // namespace sampleworld_test
