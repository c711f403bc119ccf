/*
 * Owns a fixed table of lights and decides which of them are lit for a draw. m_ppLights and
 * m_pLightStates share one slot index, and a state of 1 marks a light that takes part.
 * GetLightsForSphere() sorts the active lights that pass its tests and copies the lowest keys to
 * the caller's list; EnableLights() then turns that list into device state. Init() must succeed
 * before lights can be created or queried, and a query selects nothing until EnableLighting(true).
 */
#include "R3Adudez/LightManager.h"

#include "MatCore8/MatCore.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cmath>
#include <new>

CLightManager* CLightManager::m_pInstance = nullptr;

namespace {
constexpr std::uint32_t LIGHT_TYPE_POINT = 1;
constexpr std::uint32_t LIGHT_TYPE_SPOT = 2;
constexpr std::uint32_t LIGHT_TYPE_DIRECTIONAL = 3;
// Takes the place of the squared distance that a directional light lacks: at brightness 0.4 its
// key is 0.6 * 100 = 60, the same as a point light of that brightness 10 units away.
constexpr float DIRECTIONAL_DISTANCE_SQUARED = 100.0f;
}  // namespace

CLightManager* CLightManager::GetInstance() {
  if (!m_pInstance) m_pInstance = new (std::nothrow) CLightManager;
  ASSERT(m_pInstance);
  return m_pInstance;
}

void CLightManager::ResetInstance() {
  if (!m_pInstance) return;
  // This must come before the delete, because the destructor frees only the three arrays, not the
  // lights or their hardware slots.
  if (m_pInstance->m_initialised) m_pInstance->Shutdown();
  delete m_pInstance;
  m_pInstance = nullptr;
}

CLightManager::~CLightManager() {
  delete[] m_ppLights;
  delete[] m_pLightStates;
  delete[] m_ppSelection;
}

bool CLightManager::Init(std::uint32_t maxLights, std::uint32_t maxVisibleLights) {
  ASSERTMSG(!m_initialised, "Light manager initialised twice");
  if (m_initialised) return false;

  m_maxVisibleLights = std::min(Lights::GetMaxActiveLights(), MAXLIGHTS);
  m_maxLights = Lights::GetMaxLights();
  if (maxLights >= 1 && maxLights <= 127) m_maxLights = maxLights;
  // A request can only lower the limit: if it is 8, asking for 4 gives 4, while 0 or 12 keeps 8.
  if (maxVisibleLights != 0 && maxVisibleLights < m_maxVisibleLights) m_maxVisibleLights = maxVisibleLights;
  m_maxVisibleLights = std::min(m_maxVisibleLights, m_maxLights);

  m_ppLights = new (std::nothrow) CSceneLight*[m_maxLights]();
  m_pLightStates = new (std::nothrow) std::uint32_t[m_maxLights]();
  // One entry per slot is enough, since a query inserts each slot's light at most once;
  // insertSorted() relies on this and checks no bound.
  m_ppSelection = new (std::nothrow) CSceneLight*[m_maxLights]();
  ASSERT(m_ppLights);
  ASSERT(m_pLightStates);
  ASSERT(m_maxVisibleLights > 0);
  if (!m_ppLights || !m_pLightStates || !m_ppSelection) {
    // delete[] accepts null, so one path covers any mix of failures. Clearing the pointers
    // afterwards keeps the destructor from freeing them again.
    delete[] m_ppLights;
    delete[] m_pLightStates;
    delete[] m_ppSelection;
    m_ppLights = m_ppSelection = nullptr;
    m_pLightStates = nullptr;
    return false;
  }

  m_initialised = true;
  m_preDraw = m_postDraw = nullptr;
  m_numSelected = 0;
  m_numLights = 0;
  m_lightingOn = false;
  return true;
}

void CLightManager::Shutdown() {
  ASSERT(m_initialised);
  if (!m_initialised) return;
  // DestroyLight() refuses to work once m_initialised is false and needs the arrays, so the lights
  // go first.
  for (std::uint32_t i = 0; i < m_maxLights; ++i)
    if (m_ppLights[i]) DestroyLight(m_ppLights[i]);
  ASSERTMSG(m_numLights == 0, "Shutdown leaked lights");
  delete[] m_ppLights;
  delete[] m_pLightStates;
  delete[] m_ppSelection;
  m_ppLights = m_ppSelection = nullptr;
  m_pLightStates = nullptr;
  m_numSelected = 0;
  m_numLights = 0;
  m_lightingOn = false;
  m_initialised = false;
}

void CLightManager::EnableLighting(bool on) {
  ASSERT(m_initialised);
  if (!m_initialised || on == m_lightingOn) return;
  m_lightingOn = on;
  // Switching on touches no light; the next EnableLights() does that. Switching off has to update
  // the device here.
  if (on) return;
  for (std::uint32_t i = 0; i < m_maxLights; ++i) {
    if (m_pLightStates[i] != 1) continue;
    ASSERT(m_ppLights[i]);
    if (!m_ppLights[i]) continue;
    m_ppLights[i]->enabled = false;
    m_ppLights[i]->ApplyToDevice();
  }
}

CSceneLight* CLightManager::CreateLight() {
  ASSERT(m_initialised);
  if (!m_initialised || m_numLights >= m_maxLights) return nullptr;
  CSceneLight* pLight = new (std::nothrow) CSceneLight;
  ASSERT(pLight);
  if (!pLight) return nullptr;

  std::uint32_t slot = 0;
  while (slot < m_maxLights && m_ppLights[slot]) ++slot;
  if (slot == m_maxLights) {
    ASSERTMSG(slot < m_maxLights, "Unable to find free light slot");
    delete pLight;
    return nullptr;
  }
  // The render core's table is shared: it reports when it has no slot left.
  pLight->hardwareIndex = MatCore.Lights.Allocate();
  // The hardware table can run out before this one does. The slot has not been written yet, so
  // dropping the light leaves it free.
  if (pLight->hardwareIndex == NO_LIGHT) {
    delete pLight;
    return nullptr;
  }
  m_ppLights[slot] = pLight;
  m_pLightStates[slot] = 0;
  ++m_numLights;
  return pLight;
}

bool CLightManager::DestroyLight(CSceneLight* pLight) {
  ASSERT(m_initialised);
  ASSERT(pLight);
  if (!m_initialised || !pLight) return false;
  std::uint32_t slot = 0;
  while (slot < m_maxLights && m_ppLights[slot] != pLight) ++slot;
  if (slot == m_maxLights) {
    ASSERTMSG(slot < m_maxLights, "Tried to destroy non-existent light");
    return false;
  }
  // An inactive light was already switched off by SetLightActive(). An active one must go off
  // while it still holds its hardware index, which is also why Free() comes before the delete.
  if (pLight->active) {
    pLight->enabled = false;
    pLight->ApplyToDevice();
  }
  MatCore.Lights.Free(pLight->hardwareIndex);
  delete pLight;  // unlinks it from its chain
  --m_numLights;
  m_ppLights[slot] = nullptr;
  m_pLightStates[slot] = 0;
  return true;
}

void CLightManager::SetLightActive(CSceneLight* pLight, bool active) {
  ASSERT(m_initialised);
  ASSERT(pLight);
  if (!m_initialised || !pLight || pLight->active == active) return;
  std::uint32_t slot = 0;
  while (slot < m_maxLights && m_ppLights[slot] != pLight) ++slot;
  ASSERT(slot < m_maxLights);
  if (slot == m_maxLights) return;
  // EnableLights() updates the device only for lights in state 1, so a lit one has to be switched
  // off before its state drops to 0.
  if (!active && pLight->enabled) {
    pLight->enabled = false;
    pLight->ApplyToDevice();
  }
  m_pLightStates[slot] = active ? 1 : 0;
  pLight->active = active;
}

void CLightManager::insertSorted(CSceneLight* pLight, float key) {
  // Brightness above 1 makes a key negative, and the negated test also catches NaN, which fails
  // every comparison. Raising both to 0 keeps them behind priority lights at -1.
  if (!(key >= 0.0f)) key = 0.0f;  // negative or NaN
  if (pLight->priority) key = -1.0f;
  pLight->sortKey = key;
  // Equal keys go after those already present, so ties keep slot order: adding 5 to 2, 5, 9 moves
  // only the 9 and gives 2, 5, 5, 9.
  std::uint32_t at = 0;
  while (at < m_numSelected && m_ppSelection[at]->sortKey <= key) ++at;
  for (std::uint32_t i = m_numSelected; i > at; --i) m_ppSelection[i] = m_ppSelection[i - 1];
  m_ppSelection[at] = pLight;
  ++m_numSelected;
}

bool CLightManager::GetLightsForSphere(const float centre[3], float radius, CSceneLight** ppLightList,
                                       std::uint32_t* pLightListSize) {
  ASSERT(m_initialised);
  ASSERT(m_ppLights);
  ASSERT(m_pLightStates);
  ASSERT(ppLightList);
  ASSERT(pLightListSize);
  if (!m_initialised || !ppLightList || !pLightListSize) return false;
  if (!m_lightingOn) return true;

  m_numSelected = 0;
  const float r2 = radius * radius;
  for (std::uint32_t i = 0; i < m_maxLights; ++i) {
    if (m_pLightStates[i] != 1 || !m_ppLights[i]) continue;
    CSceneLight* l = m_ppLights[i];
    const CLight& d = l->desc;
    const float v[3] = {centre[0] - d.Position[0], centre[1] - d.Position[1], centre[2] - d.Position[2]};
    const float d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    switch (d.Type) {
      case LIGHT_TYPE_POINT:
        // Brightness shrinks the key: at distance 10, brightness 0.25 gives 75 and 0.9 gives about
        // 10, so the brighter light sorts first.
        if (d2 - r2 < l->rangeSquared) insertSorted(l, (1.0f - l->brightness) * d2);
        break;
      case LIGHT_TYPE_SPOT: {
        if (!(d2 - r2 < l->rangeSquared)) break;
        // A sphere centred on the light has no direction from it: it is inside the cone.
        if (d2 > 0.0f) {
          const float dist = std::sqrt(d2);
          // Only the length of v is divided out, so this is a cosine only when Direction has unit
          // length.
          float dot = (d.Direction[0] * v[0] + d.Direction[1] * v[1] + d.Direction[2] * v[2]) / dist;
          // Rounding can put the cosine just outside acos's domain.
          dot = std::clamp(dot, -1.0f, 1.0f);
          if (std::acos(dot) > d.Phi) break;
        }
        insertSorted(l, (1.0f - l->brightness) * d2);
        break;
      }
      case LIGHT_TYPE_DIRECTIONAL:
        insertSorted(l, (1.0f - l->brightness) * DIRECTIONAL_DISTANCE_SQUARED);
        break;
      default:
        break;
    }
  }

  // A short list loses the highest keys: with room for 2, keys -1, 40 and 75 yield the first two.
  const std::uint32_t n = std::min(*pLightListSize, m_numSelected);
  for (std::uint32_t i = 0; i < n; ++i) ppLightList[i] = m_ppSelection[i];
  *pLightListSize = n;
  return true;
}

bool CLightManager::EnableLights(CSceneLight** ppLightList, std::uint32_t count) {
  ASSERT(m_initialised);
  ASSERT(ppLightList);
  if (!m_initialised || !ppLightList) return false;
  count = std::min(count, m_maxVisibleLights);

  // The flags are settled for the whole table before the device is updated, so a light that stays
  // on is not switched off in between.
  for (std::uint32_t i = 0; i < m_maxLights; ++i)
    if (m_pLightStates[i] == 1 && m_ppLights[i]) m_ppLights[i]->enabled = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    ASSERT(ppLightList[i]);
    if (ppLightList[i]) ppLightList[i]->enabled = true;
  }
  // Lights going off first, so that the device's limit holds while the new set comes on.
  for (int pass = 0; pass < 2; ++pass)
    for (std::uint32_t i = 0; i < m_maxLights; ++i) {
      // Pass 0 takes the lights whose flag is false and pass 1 those whose flag is true, so each
      // active light is applied once per call.
      CSceneLight* l = m_ppLights[i];
      if (m_pLightStates[i] == 1 && l && l->enabled == (pass == 1)) l->ApplyToDevice();
    }
  return true;
}

void CLightManager::SetDrawCallbacks(DrawCallback pre, DrawCallback post) {
  ASSERT(m_initialised);
  // Init() clears both pointers, so callbacks have to be set after it.
  m_preDraw = pre;
  m_postDraw = post;
}

void CLightManager::PreDraw(CModelInst* pInstance) const {
  if (m_preDraw) m_preDraw(pInstance);
}

void CLightManager::PostDraw(CModelInst* pInstance) const {
  if (m_postDraw) m_postDraw(pInstance);
}
