#pragma once
// Makes a CAIMap for the landscape: from the cache file "heightmap.dat" ("heightmap_hi.dat"
// for the high-detail terrain) in the level's AI-map folder, or, when there is no usable
// cache and a land tree is given, by casting down on the tree and writing the cache.
//
// The cache: u32 W twice, the W x W cells (u16 height word, u16 shadow depth), then the sun's
// direction its shadows were cast with (three f32). Missions that share a landscape under
// different suns share the file; a cache of another sun, or of none, is no cache.
//
// The land tree lives in the landscape module above this one, so the importer reaches it
// only through the cast function its caller hands over.
#include "ai/AIMap.h"

#include <cstdint>
#include <memory>
#include <string>

class CLandTree;
struct CLandValidate;

// Casts straight down from point onto the tree; true with the hit point when it meets ground.
using AIMapGroundCast = bool (*)(const CLandTree* tree, const Vector3& point, Vector3* hit);

class CAIMapImporter {
 public:
  // pLandTree and cast may be null: then only a cache can be loaded.
  CAIMapImporter(const CLandValidate* pLandValidate, const CLandTree* pLandTree, AIMapGroundCast cast = nullptr);
  ~CAIMapImporter();
  CAIMapImporter(const CAIMapImporter&) = delete;
  CAIMapImporter& operator=(const CAIMapImporter&) = delete;

  // Creates and fills the map from the folder's cache, or builds it and writes the cache
  // through a temporary (a cache that cannot be written is said on stderr, naming it; the
  // built map serves). False only when there is no usable cache and nothing to build from.
  bool init(const char* directory, bool hiDetail);
  // The map from the folder's cache alone: false, reporting nothing, when there is no usable
  // cache (whyNoCache says why), for a caller that builds the map itself then. A cache that is
  // there but cut or of other widths is still reported.
  bool initFromCache(const char* directory, bool hiDetail);
  // Why the last init found no usable cache ("missing or unreadable", "cut, ...").
  const std::string& whyNoCache() const { return m_whyNoCache; }
  // The finished map; the caller owns it from then on.
  std::unique_ptr<CAIMap> takeMap() { return std::move(d_pTheMap); }

  // The cache name for a folder: "<folder>\heightmap.dat" or "<folder>\heightmap_hi.dat".
  static std::string cacheName(const char* directory, bool hiDetail);
  // Bytes of the sun's direction after the cells.
  static constexpr std::uint32_t SUN_BYTES = 12;
  // Terrain holes met by the last build (casts that found no ground).
  std::uint32_t getHoles() const { return m_holes; }

 private:
  // The empty map for the landscape, and the sun its shadows are cast with.
  bool prepare(const char* directory, bool hiDetail);
  bool loadCache(const char* name);
  void build();
  float castDown(float x, float y);
  void castShadows(float dx, float dy, float dz);
  bool writeCache(const char* name, std::string* why);

  std::uint32_t d_pixelW = 0;
  std::uint32_t d_pixelH = 0;
  std::unique_ptr<CAIMap> d_pTheMap;
  const CLandValidate* d_pLandValidate;
  const CLandTree* d_pLTree;
  AIMapGroundCast m_cast;
  std::uint32_t m_holes = 0;
  std::string m_whyNoCache;
  Vector3 m_sun = Vector3(0.0f, 0.0f, 0.0f);  // the level's sun, which the shadows are cast with
};
