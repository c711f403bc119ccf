#pragma once
// The reader of the lightmap list "data\lights\lightmaps.txt": the first significant line
// declares how many lightmaps there are, each further one names a lightmap's texture and
// material (relative to "data\lights\"). Blank lines and lines whose first token begins
// with ";" or "//" are skipped; tokens are split at blanks, tabs and line ends.
//
//   struct Sink : LightMapListSink { ... };
//   Sink sink; ReadLightMapList("data\\lights\\lightmaps.txt", &sink);
#include <cstdint>

// The most lightmaps a list may declare; a larger count is reported and limited to it.
constexpr std::uint32_t MAX_LIGHTMAPS = 256;
// Longest line read at once; a longer one continues as the next line.
constexpr std::int32_t LIGHTMAP_LINE_SIZE = 512;

class LightMapListSink {
 public:
  virtual ~LightMapListSink() = default;
  // Once, before any entry: the declared count (already limited).
  virtual void Declared(std::uint32_t count) = 0;
  // Lightmap index (below the declared count) with both paths formatted under "data\lights\".
  virtual void Entry(std::uint32_t index, const char* texturePath, const char* materialPath) = 0;
};

struct LightMapListResult {
  bool found = false;           // the file opened
  std::uint32_t declared = 0;   // the count the sink was given
  std::uint32_t entries = 0;    // lightmap lines read (each handed over or reported)
};

// Reports a missing file, a count that is not a number, negative or above MAX_LIGHTMAPS,
// more lightmap lines than the count (the rest is ignored), fewer lines than the count, and
// a lightmap line without a material name (its index is used up, nothing handed over).
LightMapListResult ReadLightMapList(const char* path, LightMapListSink* sink);
