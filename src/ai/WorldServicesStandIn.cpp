// Stand-in for the AI and world-management subsystem (see the header).
#include "ai/WorldServicesStandIn.h"
#include "utility/blockFile.h"

#include "Fenwold/LandValidate.h"
#include "R3Adudez/Model.h"
#include "platform/win32/PathMap.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"
#include "utility/Strings.h"
#include "utility/collision.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<CWorldMgr> g_worldMgr;

}  // namespace

void CVisMgr::clampDistances(float nearIn, float farIn, float* outNear, float* outFar) const {
  float nearOut = nearIn < 0.0f ? d_defaultNear : nearIn;
  float farOut = farIn < 0.0f ? d_defaultFar : farIn;
  if (farOut > d_visibilityDistance) farOut = d_visibilityDistance;
  if (outNear) *outNear = nearOut;
  if (outFar) *outFar = farOut;
}

void CVisMgr::setModelDistances(CModel* model, float nearIn, float farIn) const {
  ASSERT(model);
  if (!model) return;
  ASSERT(model->GetVisibilityType() == CModel::VISIBLE_CUSTOM);
  clampDistances(nearIn, farIn, &model->fadeNear, &model->fadeFar);
}

void CWorldMgr::reportKill(CGameObject* victim, CGameObject* killer) { m_kills.push_back({victim, killer}); }

CWorldMgr* getWorldMgr() {
  if (!g_worldMgr) g_worldMgr = std::make_unique<CWorldMgr>();
  return g_worldMgr.get();
}

void resetWorldMgr() { g_worldMgr.reset(); }

namespace {
std::unique_ptr<CWreckMgr> g_wreckMgr;
}

CWreckMgr* CWreckMgr::Instance() {
  if (!g_wreckMgr) g_wreckMgr = std::make_unique<CWreckMgr>();
  return g_wreckMgr.get();
}

void CWreckMgr::reset() { g_wreckMgr.reset(); }

CWreckMgr::~CWreckMgr() { delete m_wrecks; }

CBlock* CWreckMgr::save() { return m_wrecks ? static_cast<CBlock*>(m_wrecks->clone()) : nullptr; }

void CWreckMgr::load(CBlock* block) {
  ++m_loads;
  setWrecks(block ? static_cast<CBlock*>(block->clone()) : nullptr);
}

void CWreckMgr::setWrecks(CBlock* block) {
  delete m_wrecks;
  m_wrecks = block;
}

CPath* CPathMgr::getPath(std::int32_t idx) {
  const bool inRange = idx >= 0 && static_cast<std::size_t>(idx) < m_paths.size();
  ASSERT_TEXT(inRange, "d_numPaths>idx && d_pPaths");
  return inRange ? &m_paths[static_cast<std::size_t>(idx)] : nullptr;
}

std::int32_t CPathMgr::addPath(const CPath& path) {
  m_paths.push_back(path);
  return static_cast<std::int32_t>(m_paths.size() - 1);
}

std::uint32_t CComponent::rootHandle() const {
  const CComponent* current = this;
  for (int steps = 0; steps < 100 && current->d_pParent; ++steps) current = current->d_pParent;
  return current->d_componentHandle;
}

// ---------------------------------------------------------------------------
// AI height map

CAIMap::CAIMap(std::uint32_t width, std::uint32_t tileLength)
    : d_playAreaW(width), m_tileLength(tileLength ? tileLength : 100),
      m_cells(static_cast<std::size_t>(width) * width) {}

namespace {
LandHeightSampler s_landHeightSampler = nullptr;
}

void setLandHeightSampler(LandHeightSampler sampler) { s_landHeightSampler = sampler; }

CAIMap::CAIMap(const CLandValidate& extent, const CLandTree* tree)
    : CAIMap(extent.numTiles + 2, extent.numTiles ? extent.mapLength / extent.numTiles : 100) {
  m_pLandTree = tree;
}

bool CAIMap::init(const char* directory, bool highDetail) {
  if (!m_pLandTree || !s_landHeightSampler || !directory) return false;
  const float T = static_cast<float>(m_tileLength);
  for (std::uint32_t cy = 0; cy < d_playAreaW; ++cy) {
    for (std::uint32_t cx = 0; cx < d_playAreaW; ++cx) {
      Vector3 hit;
      const Vector3 from(static_cast<float>(cx) * T, static_cast<float>(cy) * T, 10000.0f);
      float height = 0.0f;
      if (s_landHeightSampler(m_pLandTree, from, &hit)) height = hit.z;
      const float clamped = std::fmin(std::fmax(height + 0.5f, 0.0f), static_cast<float>(HEIGHT_MASK));
      setCell(cx, cy, static_cast<std::uint16_t>(clamped));
    }
  }
  const std::string path = std::string(directory) + (highDetail ? "\\heightmap_hi.dat" : "\\heightmap.dat");
  std::FILE* f = std::fopen(platform::hostPath(path).c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(&d_playAreaW, 4, 1, f) == 1 && std::fwrite(&m_tileLength, 4, 1, f) == 1;
  for (const TAIMapCell& c : m_cells) ok = ok && std::fwrite(&c.d_height, 2, 1, f) == 1;
  return std::fclose(f) == 0 && ok;
}

TAIMapCell* CAIMap::cell(std::uint32_t cx, std::uint32_t cy) {
  if (cx >= d_playAreaW || cy >= d_playAreaW) return nullptr;
  return &m_cells[static_cast<std::size_t>(cy) * d_playAreaW + cx];
}

void CAIMap::setCell(std::uint32_t cx, std::uint32_t cy, std::uint16_t height, bool splitBit,
                     std::uint16_t shadowDepth) {
  TAIMapCell* c = cell(cx, cy);
  if (!c) return;
  c->d_height = static_cast<std::uint16_t>((height & HEIGHT_MASK) | (splitBit ? SPLIT_BIT : 0));
  c->d_shadowDepth = shadowDepth;
}

std::uint16_t CAIMap::getCellHeight(std::uint32_t cx, std::uint32_t cy) const {
  if (cx >= d_playAreaW || cy >= d_playAreaW) return 0;
  return m_cells[static_cast<std::size_t>(cy) * d_playAreaW + cx].d_height & HEIGHT_MASK;
}

std::uint32_t CAIMap::getTriangleSplit(std::uint32_t cx, std::uint32_t cy) const {
  const bool inside = cx < d_playAreaW && cy < d_playAreaW;
  ASSERT_TEXT(inside, "x<d_playAreaW && y<d_playAreaW");
  if (!inside) return 1;
  return (m_cells[static_cast<std::size_t>(cy) * d_playAreaW + cx].d_height & SPLIT_BIT) ? 0 : 1;
}

std::uint16_t CAIMap::getHeightAtPos(std::uint32_t x, std::uint32_t y) const {
  const float inv = 1.0f / static_cast<float>(m_tileLength);
  const auto cx = static_cast<std::int64_t>(static_cast<float>(x) * inv) - d_rimW;
  const auto cy = static_cast<std::int64_t>(static_cast<float>(y) * inv) - d_rimW;
  if (cx < 0 || cy < 0) return 0;
  return getCellHeight(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy));
}

std::uint32_t CAIMap::getShadowDepthAtPos(std::uint32_t x, std::uint32_t y) const {
  const float inv = 1.0f / static_cast<float>(m_tileLength);
  const auto cx = static_cast<std::int64_t>(static_cast<float>(x) * inv) - d_rimW;
  const auto cy = static_cast<std::int64_t>(static_cast<float>(y) * inv) - d_rimW;
  if (cx < 0 || cy < 0 || cx >= d_playAreaW || cy >= d_playAreaW) return 0;
  return m_cells[static_cast<std::size_t>(cy) * d_playAreaW + static_cast<std::size_t>(cx)].d_shadowDepth;
}

Vector3 CAIMap::corner(std::int64_t cx, std::int64_t cy) const {
  const float t = static_cast<float>(m_tileLength);
  const std::uint16_t h = (cx < 0 || cy < 0) ? 0 : getCellHeight(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy));
  return Vector3(static_cast<float>(cx + d_rimW) * t, static_cast<float>(cy + d_rimW) * t, static_cast<float>(h));
}

void CAIMap::cellTriangles(std::uint32_t cx, std::uint32_t cy, Vector3 tris[2][3]) const {
  const Vector3 p00 = corner(cx, cy), p10 = corner(cx + 1, cy), p11 = corner(cx + 1, cy + 1),
                p01 = corner(cx, cy + 1);
  if (getTriangleSplit(cx, cy)) {
    tris[0][0] = p00, tris[0][1] = p10, tris[0][2] = p11;
    tris[1][0] = p00, tris[1][1] = p11, tris[1][2] = p01;
  } else {
    tris[0][0] = p10, tris[0][1] = p11, tris[0][2] = p01;
    tris[1][0] = p10, tris[1][1] = p01, tris[1][2] = p00;
  }
}

namespace {

// Which side of the directed edge a->b the point lies on, with a vertical edge
// treated separately so that no slope is divided by zero.
float sideOfEdge(const Vector3& a, const Vector3& b, float x, float y) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  if (dx != 0.0f) {
    const float s = y - (a.y + (dy / dx) * (x - a.x));
    return dx < 0.0f ? -s : s;
  }
  if (dy > 0.0f) return a.x - x;
  if (dy < 0.0f) return x - a.x;
  return 0.0f;
}

bool insideTriangle(const Vector3& a, const Vector3& b, const Vector3& c, float x, float y) {
  const float s0 = sideOfEdge(a, b, x, y), s1 = sideOfEdge(b, c, x, y), s2 = sideOfEdge(c, a, x, y);
  return (s0 >= 0.0f && s1 >= 0.0f && s2 >= 0.0f) || (s0 <= 0.0f && s1 <= 0.0f && s2 <= 0.0f);
}

Vector3 upwardUnitNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
  Vector3 n = (b - a).cross(c - a);
  if (n.z < 0.0f) n = -n;
  return n * fastInvSqrt(n.lengthSquared());
}

}  // namespace

float CAIMap::getGroundHeight(float x, float y, Vector3* outNormal) const {
  const float t = static_cast<float>(m_tileLength);
  const double fx = std::floor(static_cast<double>(x) / t), fy = std::floor(static_cast<double>(y) / t);
  const double cx = fx - d_rimW, cy = fy - d_rimW;
  const double last = static_cast<double>(d_playAreaW) - 2.0;
  if (!(cx >= 0.0 && cx < last && cy >= 0.0 && cy < last)) return -1.0f;
  Vector3 tris[2][3];
  cellTriangles(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy), tris);
  const Vector3* tri = insideTriangle(tris[0][0], tris[0][1], tris[0][2], x, y) ? tris[0] : tris[1];
  const Vector3 n = upwardUnitNormal(tri[0], tri[1], tri[2]);
  if (n.z == 0.0f) return -1.0f;
  // The plane through tri[0]: n.(p - tri[0]) = 0 solved for z.
  const float z = tri[0].z - (n.x * (x - tri[0].x) + n.y * (y - tri[0].y)) / n.z;
  if (z > 10000.0f) return -1.0f;
  if (outNormal) *outNormal = n;
  return z;
}

bool CAIMap::getHeightIfInside(float x, float y, float* outHeight, Vector3* outNormal) const {
  const float extent = static_cast<float>(static_cast<std::int64_t>(d_playAreaW) + d_rimW) * static_cast<float>(m_tileLength);
  if (x >= 0.0f && x <= extent && y >= 0.0f && y <= extent) {
    *outHeight = getGroundHeight(x, y, outNormal);
    return true;
  }
  *outHeight = 0.0f;
  return false;
}

bool CAIMap::intersectRay(const Vector3& start, const Vector3& direction, std::int32_t length, Vector3* outPoint,
                          Vector3* outNormal, std::int32_t* outDistance) const {
  if (length <= 0 || d_playAreaW < 2) return false;
  // March along the ray in half tiles and test the 3 x 3 cells around each
  // step; the nearest hit along the ray wins.
  const float t = static_cast<float>(m_tileLength);
  const float step = t * 0.5f;
  float bestT = static_cast<float>(length) + 1.0f;
  Vector3 bestNormal;
  std::int64_t lastCx = -1000000, lastCy = -1000000;
  for (float s = 0.0f; s <= static_cast<float>(length) + step; s += step) {
    const Vector3 p = start + direction * s;
    const auto cx = static_cast<std::int64_t>(std::floor(p.x / t)) - d_rimW;
    const auto cy = static_cast<std::int64_t>(std::floor(p.y / t)) - d_rimW;
    if (cx == lastCx && cy == lastCy) continue;
    lastCx = cx, lastCy = cy;
    for (std::int64_t j = cy - 1; j <= cy + 1; ++j) {
      for (std::int64_t i = cx - 1; i <= cx + 1; ++i) {
        if (i < 0 || j < 0 || i >= d_playAreaW - 1 || j >= d_playAreaW - 1) continue;
        Vector3 tris[2][3];
        cellTriangles(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), tris);
        for (auto& tri : tris) {
          float u = 0.0f, v = 0.0f, hitT = 0.0f;
          if (intersectRayTriangle(start, direction, tri[0], tri[1], tri[2], u, v, hitT) &&
              hitT <= static_cast<float>(length) && hitT < bestT) {
            bestT = hitT;
            bestNormal = upwardUnitNormal(tri[0], tri[1], tri[2]);
          }
        }
      }
    }
    if (bestT <= s - t) break;  // cells further along cannot hold a nearer hit
  }
  if (bestT > static_cast<float>(length)) return false;
  if (outPoint) *outPoint = start + direction * bestT;
  if (outNormal) *outNormal = bestNormal;
  if (outDistance) *outDistance = static_cast<std::int32_t>(bestT);
  return true;
}

// ---------------------------------------------------------------------------
// Finite-state machine and animation-group bases.

void CAnimInstance::HoldAnimNoTween() {
  d_animParam.dState = 2;
  d_animParam.cState = 2;
  d_animParam.allowTween = 0;
}

void CAnimInstance::PlayAnimOnceNoTween(std::int32_t id) {
  PlayAnimOnce(id);
  d_animParam.allowTween = 0;
}

void CAnimInstance::PlayAnimLoopedNoTween(std::int32_t id) {
  PlayAnimLooped(id);
  d_animParam.allowTween = 0;
}

int CObjAnimInstance::logState(const CFStateData* data, const char* description) {
  if (!data || !(debugMask & DEBUG_ANIMATION)) return 0;
  const auto* p = static_cast<const CAnimParam*>(data);
  const auto address = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(data));
  if (description)
    debugPrintf(DEBUG_ANIMATION,
                "\n obj add %x, lf=%.2f, cf=%.2f, dAnim=%i, cAnim=%i, dState=%i, cState=%i, type=%i, desc=%s", address,
                static_cast<double>(p->lf), static_cast<double>(p->cf), p->dAnim, p->cAnim, p->dState, p->cState,
                p->type, description);
  else
    debugPrintf(DEBUG_ANIMATION, "\n obj add %x, lf=%.2f, cf=%.2f, dAnim=%i, cAnim=%i, dState=%i, cState=%i, type=%i",
                address, static_cast<double>(p->lf), static_cast<double>(p->cf), p->dAnim, p->cAnim, p->dState,
                p->cState, p->type);
  return 0;
}

CObjAnimGroup::~CObjAnimGroup() {
  std::uint32_t numInstances = 0;
  for (CAnimInstance*& slot : d_instances) {
    if (!slot) continue;
    delete slot;
    slot = nullptr;
    ++numInstances;
  }
  ASSERT(numInstances == d_numInstances);
}

CAnimInstance** CObjAnimGroup::TakeFreeSlot() {
  if (d_numInstances >= MAX_INSTANCES) return nullptr;
  for (CAnimInstance*& slot : d_instances)
    if (!slot) return &slot;
  return nullptr;
}

void CObjAnimGroup::FillSlot(CAnimInstance** slot, CAnimInstance* instance) {
  if (!slot || !instance) return;
  *slot = instance;
  ++d_numInstances;
}

bool CObjAnimGroup::RemoveInstance(CAnimInstance* instance) {
  if (!instance) return false;
  for (CAnimInstance*& slot : d_instances) {
    if (slot != instance) continue;
    delete slot;
    slot = nullptr;
    --d_numInstances;
    return true;
  }
  return false;
}
