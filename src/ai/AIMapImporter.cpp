// Loading, building and caching the AI height map (see the header).
#include "ai/AIMapImporter.h"

#include "Fenwold/landscape/LandTileLength.h"
#include "Fenwold/landscape/LandValidate.h"
#include "MatCore8/MatCore.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "utility/Assert.h"
#include "winfile/BaseFile.h"
#include "winfile/PackFile.h"
#include "winfile/TemporaryWrite.h"
#include "utility/Log.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A built height: whole world units in 0..32767, so that no height reaches the diagonal bit.
std::uint16_t heightWord(float h) {
  if (!(h > 0.0f)) return 0;
  if (h >= static_cast<float>(CAIMap::HEIGHT_MASK)) return CAIMap::HEIGHT_MASK;
  return static_cast<std::uint16_t>(h);
}

bool readFloat(CBaseFile& file, float* value) {
  std::uint32_t bits = 0;
  if (!file.ReadU32(&bits)) return false;
  std::memcpy(value, &bits, sizeof bits);
  return true;
}

// The same bits: a sun read from the same level file gives the same floats.
bool sameSun(const Vector3& a, const Vector3& b) {
  return std::memcmp(&a.x, &b.x, sizeof a.x) == 0 && std::memcmp(&a.y, &b.y, sizeof a.y) == 0 &&
         std::memcmp(&a.z, &b.z, sizeof a.z) == 0;
}

}  // namespace

CAIMapImporter::CAIMapImporter(const CLandValidate* pLandValidate, const CLandTree* pLandTree, AIMapGroundCast cast)
    : d_pLandValidate(pLandValidate), d_pLTree(pLandTree), m_cast(cast) {
  ASSERT(d_pLandValidate);
}

CAIMapImporter::~CAIMapImporter() {
  d_pixelW = d_pixelH = 0;
  d_pTheMap.reset();
}

std::string CAIMapImporter::cacheName(const char* directory, bool hiDetail) {
  return std::string(directory ? directory : "") + (hiDetail ? "\\heightmap_hi.dat" : "\\heightmap.dat");
}

bool CAIMapImporter::prepare(const char* pName, bool hiDetail) {
  ASSERT(pName);
  ASSERT(d_pTheMap == nullptr);
  if (!pName || !d_pLandValidate) return false;
  const std::uint32_t W = d_pLandValidate->numTiles;
  d_pTheMap = std::make_unique<CAIMap>(W, d_pLandValidate);
  d_pixelW = d_pixelH = W;
  ASSERT(d_pTheMap);

  // A pack build takes the variant not loaded here as well.
  if (CBaseFile::s_packMode == PACKMODE_BUILD) PackFile::AddFile(cacheName(pName, !hiDetail).c_str(), 1);

  getWorldMgr()->getSunDirection(&m_sun);
  return true;
}

bool CAIMapImporter::initFromCache(const char* pName, bool hiDetail) {
  return prepare(pName, hiDetail) && loadCache(cacheName(pName, hiDetail).c_str());
}

bool CAIMapImporter::init(const char* pName, bool hiDetail) {
  if (!prepare(pName, hiDetail)) return false;
  const std::string name = cacheName(pName, hiDetail);
  if (loadCache(name.c_str())) return true;

  if (!d_pLTree || !m_cast) {
    // Nothing to build from, and the caller has no other way: initFromCache is for one that has.
    ASSERT_TEXT(false, "this->d_pLTree");
    const std::string message = "no usable AI height map " + name;
    ASSERTMSG(false, message.c_str());
    return false;
  }
  MatCore::UpdateLoadingScreen("Creating height map data", true);
  build();
  std::string why;
  const bool written = writeCache(name.c_str(), &why);
  MatCore::UpdateLoadingScreen("", true);
  if (!written) {
    // The map just built serves this start; the next one finds no cache and builds it again.
    sayAndLog(("AI height map cache " + name + " could not be written: " + why).c_str());
  }
  if (m_holes != 0) {
    const std::string message = "oh dear, we've got " + std::to_string(m_holes) + " holes in the terrain";
    ASSERTMSG(m_holes == 0, message.c_str());
  }
  return true;
}

// A cache is used only when both widths match the grid, every cell is there and it was made
// under this level's sun; anything else is no cache, so that a stale or cut file is rebuilt
// rather than half read, and missions that share a landscape under different suns (a day and
// a night) each get their own shadows.
bool CAIMapImporter::loadCache(const char* name) {
  CBaseFile file;
  if (!file.Open(name, FILE_READ)) {
    m_whyNoCache = GetLastError() == ERROR_BAD_FILE_TYPE ? "not a regular file" : "missing or unreadable";
    return false;
  }
  MatCore::UpdateLoadingScreen("loading height map data", true);
  const std::uint32_t W = d_pixelW;
  const std::uint64_t cellBytes = 4ull * W * W;
  std::uint32_t w1 = 0, w2 = 0;
  bool ok = file.ReadU32(&w1) && file.ReadU32(&w2);
  ok = ok && w1 == W && w2 == W;
  ASSERT_TEXT(ok, "tmp==(int)d_pixelW");
  std::vector<std::uint8_t> bytes;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(cellBytes));
    std::uint32_t read = 0;
    ok = cellBytes == 0 || (file.Read(bytes.data(), static_cast<std::uint32_t>(cellBytes), &read) && read == cellBytes);
    ASSERT_TEXT(ok, "read>0");
  }
  Vector3 madeUnder(0.0f, 0.0f, 0.0f);
  const bool sunRead = ok && readFloat(file, &madeUnder.x) && readFloat(file, &madeUnder.y) && readFloat(file, &madeUnder.z);
  file.Close();
  MatCore::UpdateLoadingScreen("", true);
  if (!ok) {
    m_whyNoCache = "cut, or does not fit the landscape";
    const std::string message = std::string("AI height map ") + name + " does not fit the landscape";
    ASSERTMSG(false, message.c_str());
    return false;
  }
  // A pack is read as built: nothing can be rebuilt from it, and its cache is the one it ships.
  if (CBaseFile::s_packMode != PACKMODE_READ && !(sunRead && sameSun(madeUnder, m_sun))) {
    m_whyNoCache = sunRead ? "made under another sun" : "made without its sun";
    return false;
  }
  TAIMapCell* cells = d_pTheMap->cells();
  for (std::size_t i = 0; i < static_cast<std::size_t>(W) * W; ++i) {
    const std::uint8_t* p = &bytes[i * 4];
    cells[i].d_height = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    cells[i].d_shadowDepth = static_cast<std::uint16_t>(p[2] | (p[3] << 8));
  }
  return true;
}

float CAIMapImporter::castDown(float x, float y) {
  Vector3 hit;
  if (m_cast(d_pLTree, Vector3(x, y, 10000.0f), &hit)) return hit.z;
  ++m_holes;
  return 0.0f;
}

void CAIMapImporter::build() {
  CAIMap& map = *d_pTheMap;
  const std::uint32_t W = d_pixelW;
  const float T = static_cast<float>(g_tileLength);
  const float rim = static_cast<float>(map.d_rimW);
  m_holes = 0;
  for (std::uint32_t r = 0; r < W; ++r) {
    for (std::uint32_t c = 0; c < W; ++c) {
      const float h = castDown((static_cast<float>(c) + rim) * T, (static_cast<float>(r) + rim) * T);
      ASSERT_TEXT(h < static_cast<float>(CAIMap::HEIGHT_MASK) && h >= 0.0f,
                  "height<CAIMap::HEIGHT_MASK && height>=0.0f");
      map.cell(c, r)->d_height = heightWord(h);
    }
  }
  // Each cell keeps the diagonal whose surface lies closer to the true ground at its centre,
  // unless that one sinks more than 9 units below the ground while the other does not.
  for (std::uint32_t r = 0; r + 2 < W; ++r) {
    for (std::uint32_t c = 0; c + 2 < W; ++c) {
      const float x = (static_cast<float>(c) + rim) * T + T / 2.0f, y = (static_cast<float>(r) + rim) * T + T / 2.0f;
      TAIMapCell* cell = map.cell(c, r);
      const float hA = castDown(x, y);
      const float eA = hA - map.getGroundHeight(x, y, nullptr);
      cell->d_height |= CAIMap::SPLIT_BIT;
      const float hB = castDown(x, y);
      const float eB = hB - map.getGroundHeight(x, y, nullptr);
      bool keepA;
      if (std::fabs(eA) <= std::fabs(eB)) keepA = !(eA >= 9.0f && eB <= 0.0f);
      else keepA = eB > 9.0f && eA < 0.0f;
      if (keepA) cell->d_height &= CAIMap::HEIGHT_MASK;
    }
  }
  castShadows(m_sun.x, m_sun.y, m_sun.z);
}

// Shadow depth: every cell casts a ray along the sun's direction from its ground, one cell
// per step; each cell remembers the highest ray over it, less its own ground.
void CAIMapImporter::castShadows(float dx, float dy, float dz) {
  CAIMap& map = *d_pTheMap;
  const std::uint32_t W = d_pixelW;
  for (std::uint32_t y = 0; y < W; ++y)
    for (std::uint32_t x = 0; x < W; ++x) map.cell(x, y)->d_shadowDepth = map.getCellHeight(x, y);
  const float longest = dy * dy >= dx * dx ? std::fabs(dy) : std::fabs(dx);
  if (longest > 0.0f && std::isfinite(longest) && std::isfinite(dz)) {
    const float sx = dx / longest, sy = dy / longest, sz = dz / longest * static_cast<float>(g_tileLength);
    const float Wf = static_cast<float>(W);
    for (std::uint32_t y = 0; y < W; ++y) {
      for (std::uint32_t x = 0; x < W; ++x) {
        float px = static_cast<float>(x), py = static_cast<float>(y), pz = map.getCellHeight(x, y);
        while (px > 0.0f && px < Wf && py > 0.0f && py < Wf) {
          TAIMapCell* cell = map.cell(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
          ASSERT_TEXT(pz < 65535.0f, "z<65535.0f");
          if (cell && static_cast<float>(cell->d_shadowDepth) < pz) cell->d_shadowDepth = static_cast<std::uint16_t>(pz);
          px += sx, py += sy, pz += sz;
          if (!(pz >= 0.0f && pz <= 65535.0f)) break;
        }
      }
    }
  }
  for (std::uint32_t y = 0; y < W; ++y)
    for (std::uint32_t x = 0; x < W; ++x) map.cell(x, y)->d_shadowDepth -= map.getCellHeight(x, y);
}

bool CAIMapImporter::writeCache(const char* name, std::string* why) {
  const std::uint32_t W = d_pixelW;
  std::vector<std::uint8_t> bytes(8 + 4ull * W * W + SUN_BYTES);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, W);
  put32(4, W);
  const TAIMapCell* cells = d_pTheMap->cells();
  for (std::size_t i = 0; i < static_cast<std::size_t>(W) * W; ++i) {
    put32(8 + 4 * i, static_cast<std::uint32_t>(cells[i].d_height) | (static_cast<std::uint32_t>(cells[i].d_shadowDepth) << 16));
  }
  // The sun the shadows were cast with, after the cells: a reader of the cells alone reads on.
  const float sun[3] = {m_sun.x, m_sun.y, m_sun.z};
  for (int axis = 0; axis < 3; ++axis) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &sun[axis], sizeof bits);
    put32(8 + 4ull * W * W + 4 * static_cast<std::size_t>(axis), bits);
  }
  // Through a temporary: a full disk or a stop part way leaves no cut cache behind.
  return writeWholeFile(name, 0, bytes.data(), bytes.size(), why);
}
