// The light-effect pool: handles, the used and free lists, creation, destruction, fading
// and the per-view splat pass.
#include "Fenwold/lights/LightEffectPool.h"

#include "R3Adudez/LightManager.h"
#include "utility/Assert.h"

#include <new>

LightEffectPool g_lightEffectPool;

namespace {

// A reference, so assigning a fresh LightEffectPool to it resets the global itself.
LightEffectPool& pool = g_lightEffectPool;

// The entry of a handle after the checks every handle operation makes; null when one fails.
LightEffect* entryFor(std::uint16_t lightHandle) {
  ASSERT_TEXT(pool.d_pLightEffectList, "d_pLightEffectList");
  ASSERT_TEXT(lightHandle < pool.d_maxLights, "lightHandle < d_maxLights");
  // Repeats the asserted conditions so that callers get null where an assertion does not stop the
  // program. INVALID_LIGHT fails here too, since d_maxLights stays below it.
  if (!pool.d_pLightEffectList || lightHandle >= pool.d_maxLights) return nullptr;
  return &pool.d_pLightEffectList[lightHandle];
}

// As entryFor, and the entry must be in use.
LightEffect* usedEntry(std::uint16_t lightHandle) {
  LightEffect* pEffect = entryFor(lightHandle);
  if (!pEffect) return nullptr;
  ASSERT_TEXT(pEffect->used, "pEffect->used");
  return pEffect->used ? pEffect : nullptr;
}

// Moves an entry to the head of the other list when its used flag differs.
void LinkLightEffect(std::uint16_t lightHandle, bool used) {
  LightEffect& e = pool.d_pLightEffectList[lightHandle];
  if ((e.used != 0) == used) return;
  // Both heads are references into the pool, so the assignments below move the real list heads.
  // The entry's present flag names the list it leaves, which is why used may change only at the
  // end.
  std::uint16_t& fromHead = e.used ? pool.d_firstUsedLight : pool.d_firstFreeLight;
  std::uint16_t& toHead = used ? pool.d_firstUsedLight : pool.d_firstFreeLight;
  if (e.previous == INVALID_LIGHT) {
    if (e.used)
      ASSERT(pool.d_firstUsedLight == lightHandle);
    else
      ASSERT(pool.d_firstFreeLight == lightHandle);
    fromHead = e.next;
  } else {
    pool.d_pLightEffectList[e.previous].next = e.next;
  }
  if (e.next != INVALID_LIGHT) pool.d_pLightEffectList[e.next].previous = e.previous;

  e.previous = INVALID_LIGHT;
  e.next = toHead;
  // Insertion is at the head, so the free list works as a stack: after handle 3 is destroyed, the
  // next successful creation gets 3 again.
  if (toHead != INVALID_LIGHT) pool.d_pLightEffectList[toHead].previous = lightHandle;
  toHead = lightHandle;
  e.used = used ? 1 : 0;
}

// Every entry zeroed, off, free and linked in index order.
void initialisePool() {
  for (std::uint16_t i = 0; i < pool.d_maxLights; ++i) {
    LightEffect& e = pool.d_pLightEffectList[i];
    // This overwrites pD3DLight without releasing it, so effects in use must be destroyed before
    // an existing pool is initialised again.
    e = LightEffect{};
    e.previous = i == 0 ? INVALID_LIGHT : static_cast<std::uint16_t>(i - 1);
    e.next = i + 1 < pool.d_maxLights ? static_cast<std::uint16_t>(i + 1) : INVALID_LIGHT;
  }
  pool.d_firstFreeLight = pool.d_maxLights ? 0 : INVALID_LIGHT;
  pool.d_firstUsedLight = INVALID_LIGHT;
  pool.d_numLights = 0;
}

void destroyAllAtOnce() {
  for (std::uint16_t h = pool.d_firstUsedLight; h != INVALID_LIGHT;) {
    // Read before the destruction, which links the entry into the free list and rewrites its next;
    // the walk would otherwise wander into free entries.
    const std::uint16_t next = pool.d_pLightEffectList[h].next;
    DestroyLightEffect(h, true);
    h = next;
  }
}

// Switches the effect (and its hardware light) on or off.
void SetLightEffectEnabled(LightEffect* pEffect, bool on) {
  if (pEffect->pD3DLight) CLightManager::GetInstance()->SetLightActive(pEffect->pD3DLight, on);
  pEffect->on = on ? 1 : 0;
}

}  // namespace

bool CreateLightEffects(std::uint32_t maxLights) {
  // 0xFFFF is kept for INVALID_LIGHT, so the largest pool has 0xFFFE entries and its last handle
  // is 0xFFFD.
  ASSERT_TEXT(maxLights < 0xffff, "maxLights < 0xffff");
  ASSERT_TEXT(!pool.d_pLightEffectList, "!d_pLightEffectList");
  if (maxLights >= 0xffff || pool.d_pLightEffectList) return false;
  LightMaps.LoadLightMaps();
  // A request for zero lights still allocates one entry, but d_maxLights stays 0, so entryFor
  // rejects every handle and CreateLightEffect reports a full pool.
  pool.d_pLightEffectList = new (std::nothrow) LightEffect[maxLights ? maxLights : 1];
  ASSERT_TEXT(pool.d_pLightEffectList, "d_pLightEffectList");
  if (!pool.d_pLightEffectList) return false;
  pool.d_maxLights = static_cast<std::uint16_t>(maxLights);
  initialisePool();
  return true;
}

void DestroyLightEffects() {
  if (!pool.d_pLightEffectList) return;
  // The effects go first, while their entries still exist. Resetting the pool after the delete
  // leaves a null list, which makes a second call return at once.
  destroyAllAtOnce();
  ASSERT_TEXT(pool.d_numLights == 0, "d_numLights == 0");
  delete[] pool.d_pLightEffectList;
  pool = LightEffectPool{};
  LightMaps.UnloadLightMaps();
}

bool KillAllLightEffects() {
  if (!pool.d_pLightEffectList) return false;
  destroyAllAtOnce();
  // Relinks the free list in index order, so handles are given out from 0 again whatever the order
  // of earlier destructions.
  initialisePool();
  return true;
}

bool IsLightEffectValid(std::uint16_t lightHandle) {
  if (!pool.d_pLightEffectList || lightHandle == INVALID_LIGHT) return false;
  ASSERT_TEXT(lightHandle < pool.d_maxLights, "lightHandle < d_maxLights");
  if (lightHandle >= pool.d_maxLights) return false;
  // A handle kept after its effect was freed must not steer the entry's next owner.
  return pool.d_pLightEffectList[lightHandle].used != 0;
}

bool CreateLightEffect(const LightEffectProperties& properties, std::uint16_t* pLightHandle) {
  ASSERT_TEXT(pLightHandle, "pLightHandle");
  ASSERT_TEXT(pool.d_pLightEffectList, "d_pLightEffectList");
  if (!pLightHandle || !pool.d_pLightEffectList) return false;
  if (pool.d_numLights == pool.d_maxLights) return false;

  const std::uint16_t handle = pool.d_firstFreeLight;
  ASSERT(handle != INVALID_LIGHT);
  if (handle == INVALID_LIGHT) return false;
  LightEffect* pEffect = &pool.d_pLightEffectList[handle];
  pEffect->state = 0;
  // The starting point for the first switch-on: a fading effect climbs from 0, one without a
  // fade-in is at full strength already.
  pEffect->fadeProgress = properties.fadeInDelay != 0 ? 0.0f : 1.0f;
  SetLightEffectEnabled(pEffect, false);
  // The entry is still on the free list here, so a failure leaves the lists, the count and the
  // caller's handle unchanged.
  if (!ApplyLightEffectProperties(pEffect, properties)) return false;

  *pLightHandle = handle;
  LinkLightEffect(handle, true);
  ++pool.d_numLights;
  return true;
}

void DestroyLightEffect(std::uint16_t lightHandle, bool immediate) {
  if (lightHandle == INVALID_LIGHT) return;
  LightEffect* pEffect = entryFor(lightHandle);
  if (!pEffect) return;
  ASSERTMSG(pEffect->used, "Tried to destroy a non-existent light");
  if (!pEffect->used) return;

  // A delayed destruction only marks the entry, which stays in use and keeps its handle until
  // UpdateLightEffects ends the fade. The fade starts from the current fadeProgress, so an effect
  // at 0.5 needs half of fadeOutDelay.
  if (!immediate && pEffect->properties.fadeOutDelay != 0) {
    ASSERTMSG((pEffect->state & LightEffect::STATE_MARKEDFORDEATH) == 0, "Tried to destroy a light twice");
    pEffect->state = LightEffect::STATE_FADINGOUT | LightEffect::STATE_MARKEDFORDEATH;
    return;
  }

  ASSERT_TEXT(pool.d_numLights > 0, "d_numLights > 0");
  // Default properties ask for no parts, so the result carries no news and is ignored.
  ApplyLightEffectProperties(pEffect, LightEffectProperties{});
  SetLightEffectEnabled(pEffect, false);
  pEffect->state = 0;
  // The used flag must still be set at this point, because LinkLightEffect compares it with the
  // wanted state and does nothing when they agree.
  LinkLightEffect(lightHandle, false);
  if (pool.d_numLights > 0) --pool.d_numLights;
}

void SetLightEffectOn(std::uint16_t lightHandle, bool on) {
  LightEffect* pEffect = usedEntry(lightHandle);
  if (!pEffect) return;
  ASSERT_TEXT((pEffect->state & LightEffect::STATE_MARKEDFORDEATH) == 0,
              "(pEffect->state & LightEffect::STATE_MARKEDFORDEATH) == 0");
  // Going on would replace the state and lose the death mark, so an effect awaiting destruction
  // cannot be switched on again.
  if (pEffect->state & LightEffect::STATE_MARKEDFORDEATH) return;

  if (!on) {
    if (pEffect->properties.fadeOutDelay != 0) {
      // The effect stays enabled while it fades; UpdateLightEffects switches it off when
      // fadeProgress reaches 0.
      pEffect->state = LightEffect::STATE_FADINGOUT;
    } else {
      SetLightEffectEnabled(pEffect, false);
      pEffect->fadeProgress = 0.0f;
      // Off at once: an unfinished fade-in must not go on while it is off.
      pEffect->state = 0;
    }
    return;
  }
  SetLightEffectEnabled(pEffect, true);
  if (pEffect->properties.fadeInDelay == 0) {
    pEffect->fadeProgress = 1.0f;
    pEffect->state = 0;
    RefreshLightEffect(pEffect);
  } else {
    // fadeProgress is left as it is, so switching on during a fade-out at 0.4 climbs from 0.4
    // without a jump.
    pEffect->state = LightEffect::STATE_FADINGIN;
  }
}

bool GetLightEffectProperties(std::uint16_t lightHandle, LightEffectProperties* pProperties) {
  LightEffect* pEffect = usedEntry(lightHandle);
  if (!pEffect || !pProperties) return false;
  *pProperties = pEffect->properties;
  return true;
}

bool SetLightEffectProperties(std::uint16_t lightHandle, const LightEffectProperties& lightProperties) {
  LightEffect* pEffect = usedEntry(lightHandle);
  if (!pEffect) return false;
  ASSERT_TEXT(lightProperties.effects != 0, "lightProperties.effects != 0");
  // Properties without any part are refused here; DestroyLightEffect, which needs exactly that,
  // calls ApplyLightEffectProperties directly.
  if (lightProperties.effects == 0) return false;
  return ApplyLightEffectProperties(pEffect, lightProperties);
}

void UpdateLightEffects(std::uint32_t stepMs) {
  if (!pool.d_pLightEffectList) return;
  const float step = static_cast<float>(stepMs);
  for (std::uint16_t h = pool.d_firstUsedLight; h != INVALID_LIGHT;) {
    LightEffect* pEffect = &pool.d_pLightEffectList[h];
    // Taken first because the destruction at the end of the loop may move this entry to the free
    // list. With h already advanced, the continue below is safe to take as well.
    const std::uint16_t next = pEffect->next;
    h = next;
    ASSERT(pEffect->fadeProgress >= 0.0f);
    ASSERT(pEffect->fadeProgress <= 1.0f);

    if (pEffect->state & LightEffect::STATE_FADINGIN) {
      ASSERT(pEffect->properties.fadeInDelay > 0);
      const float delay = static_cast<float>(pEffect->properties.fadeInDelay);
      // Each step adds its share of the delay: 50 ms of a 200 ms fade adds 0.25. A zero delay
      // completes the fade in this step instead of dividing by zero.
      pEffect->fadeProgress = delay > 0.0f ? pEffect->fadeProgress + step / delay : 1.0f;
      if (pEffect->fadeProgress >= 1.0f) {
        pEffect->fadeProgress = 1.0f;
        pEffect->state = 0;
      }
      RefreshLightEffect(pEffect);
    } else if (pEffect->state & LightEffect::STATE_FADINGOUT) {
      ASSERT(pEffect->properties.fadeOutDelay > 0);
      const float delay = static_cast<float>(pEffect->properties.fadeOutDelay);
      // The mirror of the fade-in: from 0.5, a 100 ms step of a 400 ms fade leaves 0.25 and the
      // next one ends it.
      pEffect->fadeProgress = delay > 0.0f ? pEffect->fadeProgress - step / delay : 0.0f;
      if (pEffect->fadeProgress > 0.0f) {
        RefreshLightEffect(pEffect);
        continue;
      }
      pEffect->fadeProgress = 0.0f;
      SetLightEffectEnabled(pEffect, false);
      // Read before state is cleared, which would erase the mark.
      const bool dies = (pEffect->state & LightEffect::STATE_MARKEDFORDEATH) != 0;
      pEffect->state = 0;
      // Since h already holds the next handle, this one is recovered from the entry's offset in
      // the array. The destruction must be immediate, or a non-zero fadeOutDelay would start
      // another fade.
      if (dies) DestroyLightEffect(static_cast<std::uint16_t>(pEffect - pool.d_pLightEffectList), true);
    }
  }
}

void RenderLightEffects() {
  // Without a pool the lightmaps are not loaded either: there is nothing to begin.
  if (!pool.d_pLightEffectList) return;
  LightMaps.BeginLightMapping();
  for (std::uint16_t h = pool.d_firstUsedLight; h != INVALID_LIGHT; h = pool.d_pLightEffectList[h].next) {
    const LightEffect& e = pool.d_pLightEffectList[h];
    // An effect that is fading out still has on set, so its splat is drawn until the fade ends.
    if (e.on && (e.properties.effects & LIGHTEFFECT_LIGHTMAP)) LightMaps.RenderLightMap(e.lightmap);
  }
  LightMaps.EndLightMapping();
}

const LightEffect* PeekLightEffect(std::uint16_t lightHandle) {
  // Free entries are returned as well, so the caller has to look at used.
  if (!pool.d_pLightEffectList || lightHandle >= pool.d_maxLights) return nullptr;
  return &pool.d_pLightEffectList[lightHandle];
}

std::uint16_t GetNumLightEffects() { return pool.d_numLights; }

void ResetLightEffects() {
  if (pool.d_pLightEffectList) {
    // The hardware lights go back to the light manager when it is still there.
    for (std::uint16_t i = 0; i < pool.d_maxLights; ++i) {
      // Goes through the whole array instead of the used list, so a light held by a free entry is
      // released too.
      LightEffect& e = pool.d_pLightEffectList[i];
      if (e.pD3DLight && CLightManager::GetInstance()->GetMaxLights() != 0)
        CLightManager::GetInstance()->DestroyLight(e.pD3DLight);
    }
    delete[] pool.d_pLightEffectList;
  }
  pool = LightEffectPool{};
  ResetLightMaps();
}
