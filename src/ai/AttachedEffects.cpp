/*
 * Runs the particle effects fixed to one unit. init() turns the text fields of the unit's
 * definition into run-time entries, and update() then decides per frame, from movement,
 * visibility, health, fire and pulse timing, whether an entry starts or stops, and moves running
 * effects along with the unit. onHit() merely sets the burning state; the next update() turns it
 * into damage and flames. startEffect() and stopEffect() are a pair: the first may hold other
 * entries off through keepOff, the second may let them go again. All entries share d_position and
 * d_orientation as working storage, so placeEffect() has to run for an entry just before they are
 * read.
 */
#include "ai/AttachedEffects.h"

#include "Effects/CEffect.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameEffect.h"
#include "ai/AnimScriptDef.h"
#include "ai/Animal.h"
#include "ai/AnimalDefReader.h"
#include "ai/WorldState.h"
#include "global/ProjectData.h"
#include "global/ProjectMaths.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "weapons/WeaponEffectObjects.h"
#include "weapons/WeaponElementDef.h"

#include <numbers>
#include <string>

namespace {

constexpr const char* LIST_DELIMITERS = ",";
// A burn lasts FIRE_MIN_MS plus a random 0 to 3999 ms, so from 1000 to 4999 ms.
constexpr std::uint32_t FIRE_MIN_MS = 1000;
constexpr std::uint32_t FIRE_RANDOM_MS = 4000;
// Modulus of the ignition draw in onHit(): one remainder out of ten sets the unit on fire.
constexpr std::int32_t FIRE_CHANCE = 10;

std::uint32_t now() { return getProjData()->getTime(); }

// Null for a null unit and for a unit without a brain, so callers need a single test.
CWorldState* worldStateOf(CAnimal* unit) {
  CBrain* brain = unit ? unit->getBrain() : nullptr;
  return brain ? brain->d_pWorldState : nullptr;
}

}  // namespace

bool TAttachedEffects::hasEffects(CAnimal* pAnimal) {
  ASSERT_TEXT(pAnimal, "pAnimal");
  ASSERT_TEXT(pAnimal && pAnimal->d_pDef, "pAnimal->getMyDef()");
  return pAnimal && pAnimal->d_pDef && pAnimal->d_pDef->aiDef.d_numAttachedEffects > 0;
}

// With both pointers cleared first, isNamed() is false and startEffect() refuses, so nothing can
// be started during teardown. stopEffect() needs neither pointer as long as it does not restore
// replaced entries.
TAttachedEffects::~TAttachedEffects() {
  d_pDefs = nullptr;
  d_pAnimal = nullptr;
  for (std::int32_t i = 0; i < MAX_EFFECTS; ++i)
    if (d_effects[i].d_pEffect) stopEffect(i, false);
}

// An empty name marks an unused slot. False as well before init() has set the table; the index
// itself is not checked and must be below MAX_EFFECTS.
bool TAttachedEffects::isNamed(std::int32_t i) const { return d_pDefs && d_pDefs[i].d_name[0] != 0; }

// An empty field, or one that does not parse, leaves the entry's default value in place. May
// already start the effect, so d_pAnimal and d_pDefs must be set before the call.
void TAttachedEffects::readEntry(std::int32_t i) {
  const TAttachedEffectDef& def = d_pDefs[i];
  TEntry& e = d_effects[i];
  // One buffer serves the three float fields in turn; it is sized for the longest, a trail of 5
  // points with 3 floats each.
  float numbers[MAX_TRAIL_VECS * 3];
  std::int32_t numFloats = 0;
  if (def.d_offset[0]) {
    const bool worked = parseFloatList(def.d_offset, numbers, 3, &numFloats, LIST_DELIMITERS);
    ASSERT_TEXT(worked && numFloats == 3, "worked && numFloats==3");
    if (worked && numFloats == 3) e.offset = Vector3(numbers[0], numbers[1], numbers[2]);
  }
  numFloats = 0;
  if (def.d_orientation[0]) {
    const bool worked = parseFloatList(def.d_orientation, numbers, 3, &numFloats, LIST_DELIMITERS);
    ASSERT_TEXT(worked && numFloats == 3, "worked && numFloats==3");
    // The definition gives degrees while placeEffect() needs radians: 90 becomes about 1.571.
    constexpr float toRadians = std::numbers::pi_v<float> / 180.0f;
    if (worked && numFloats == 3)
      e.angles = Vector3(numbers[0] * toRadians, numbers[1] * toRadians, numbers[2] * toRadians);
  }
  numFloats = 0;
  if (def.d_pointTrail[0]) {
    const bool worked = parseFloatList(def.d_pointTrail, numbers, MAX_TRAIL_VECS * 3, &numFloats, LIST_DELIMITERS);
    // A trail counts only as whole points: 6 floats make 2 points, while 7 reject the trail and
    // leave numTrailPoints at 0.
    const bool fits = worked && numFloats <= MAX_TRAIL_VECS * 3 && numFloats % 3 == 0;
    ASSERT_TEXT(fits, "worked && numFloats<=(TAttachedEffects::MAX_TRAIL_VECS*3) && (numFloats%3)==0");
    if (fits) {
      e.numTrailPoints = static_cast<std::uint32_t>(numFloats / 3);
      for (std::uint32_t p = 0; p < e.numTrailPoints; ++p)
        e.trail[p] = Vector3(numbers[3 * p], numbers[3 * p + 1], numbers[3 * p + 2]);
    }
  }
  if (def.d_replacement[0]) {
    std::int32_t indexes[MAX_EFFECTS];
    std::int32_t count = 0;
    const bool worked = parseIntList(def.d_replacement, indexes, MAX_EFFECTS, &count, LIST_DELIMITERS);
    ASSERT_TEXT(worked && count <= MAX_EFFECTS, "worked && d_effects[i].numReplacements<=TAttachedEffects::MAX_EFFECTS");
    if (worked) {
      // An index outside the table would be switched off through a write past it: drop it.
      e.numReplacements = 0;
      // Valid indexes are packed to the front: "0,7,2" gives the list 0, 2 with a count of 2.
      for (std::int32_t k = 0; k < count; ++k) {
        const bool valid = indexes[k] >= 0 && indexes[k] < MAX_EFFECTS;
        ASSERT_TEXT(valid, "d_effects[i].replaceList[idx]<TAttachedEffects::MAX_EFFECTS && d_effects[i].replaceList[idx]>=0");
        if (valid) e.replaceList[e.numReplacements++] = indexes[k];
      }
    }
  }
  e.waitingForHealth = def.d_activateOnHealth != ALWAYS;
  if (!def.d_pulse) {
    // Only an entry without any condition starts here. If it replaces others, an earlier one is
    // stopped again, and a later one finds keepOff set when its own turn comes.
    if (!e.waitingForHealth && def.d_onWhenMoving && def.d_onWhenStopped && !def.d_fireDamage) startEffect(i);
    return;
  }
  // A pulsing entry begins switched off and first comes on when a whole interval has passed.
  e.lastPulseTime = now();
  e.on = 0;
  ASSERT_TEXT(def.d_maxPulseDelay >= def.d_minPulseDelay, "d_pDefs[i].maxPulseDelay >= d_pDefs[i].minPulseDelay");
  // Bounds the wrong way round would make a negative modulus: the minimum is used alone then.
  const std::int32_t spread = def.d_maxPulseDelay - def.d_minPulseDelay;
  // With a minimum of 200 and a maximum of 500 the spread is 300 and the draw 0 to 299, so the
  // interval is 201 to 500 ms. It is drawn once and kept for all later pulses of the entry.
  const std::int32_t random = spread > 0 ? crt::rand() % spread : 0;
  e.pulseInterval = static_cast<std::uint32_t>(def.d_minPulseDelay + random + 1);
}

// The definition's table is pointed to, not copied, so it must outlive this object. Both pointers
// are set before the loop because readEntry() can call startEffect().
void TAttachedEffects::init(CAnimal* pAnimal) {
  ASSERT_TEXT(pAnimal, "pAnimal");
  ASSERT_TEXT(pAnimal && pAnimal->d_pDef, "pAnimal->getMyDef()");
  if (!pAnimal || !pAnimal->d_pDef) return;
  d_pAnimal = pAnimal;
  d_pDefs = pAnimal->d_pDef->aiDef.d_attachedEffects;
  for (std::int32_t i = 0; i < MAX_EFFECTS; ++i)
    if (isNamed(i)) readEntry(i);
}

// Keeps the flag here and the one in the unit's world state equal; change the burning state
// through this method.
void TAttachedEffects::setUnitOnFire(bool on) {
  d_onFire = on;
  if (CWorldState* ws = worldStateOf(d_pAnimal)) ws->d_onFire = on;
}

void TAttachedEffects::update(bool moving, std::int32_t, bool drawn) {
  ASSERT_TEXT(d_pDefs, "d_pDefs");
  ASSERT_TEXT(d_pAnimal, "d_pAnimal");
  if (!d_pDefs || !d_pAnimal) return;
  for (std::int32_t i = 0; i < MAX_EFFECTS; ++i) {
    if (!isNamed(i)) continue;
    const TAttachedEffectDef& def = d_pDefs[i];
    TEntry& e = d_effects[i];
    // While the unit burns, a named entry applies its own fire damage in this pass. Once the end
    // time has passed the flag drops at once, so the rest of the loop already sees a unit that is
    // not burning.
    if (d_onFire) {
      d_pAnimal->takeDamage(static_cast<float>(def.d_fireDamage), nullptr);
      if (now() > d_fireEndTime) {
        d_fireEndTime = 0;
        setUnitOnFire(false);
      }
    }
    const bool burning = d_onFire != 0;
    // An entry for driving alone gets stopIt true and startIt false while the unit stands. A flame
    // entry should have both movement flags clear: with one set, stop and start could hold
    // together, which the assert below reports.
    const bool stopIt = (def.d_onWhenMoving && !def.d_onWhenStopped && !moving) ||
                        (def.d_onWhenStopped && !def.d_onWhenMoving && moving) || (def.d_fireDamage > 0 && !burning);
    const bool startIt = (def.d_onWhenMoving && moving) || (def.d_onWhenStopped && !moving) ||
                         (def.d_fireDamage > 0 && burning);
    // An effect that is not drawn is ended, not hidden; it is created anew when the unit is drawn
    // again.
    if (!drawn) {
      if (e.on) stopEffect(i, true);
      continue;
    }
    if (stopIt && !startIt) {
      if (e.on) stopEffect(i, true);
      continue;
    }
    ASSERT_TEXT(!(stopIt && startIt), "!(stopIt && startIt)");
    if (!def.d_pulse || e.waitingForHealth) {
      if (!e.on && def.d_activateOnHealth != ALWAYS) {
        ASSERT_TEXT(e.d_pEffect == nullptr, "d_effects[i].d_pEffect==NULL");
        const float maxHealth = static_cast<float>(d_pAnimal->d_maxHealth);
        // Share of health left: 50 of 200 gives 1 - 150/200 = 0.25, which meets a threshold of
        // 0.3. A maximum of zero counts as a share of 0 instead of dividing by it.
        const float share =
            maxHealth != 0.0f ? 1.0f - (maxHealth - static_cast<float>(d_pAnimal->d_health)) / maxHealth : 0.0f;
        if (share <= def.d_activateOnHealth) {
          // A pulsing entry is just released to its timer here and not tested again, even if
          // health recovers.
          if (!def.d_pulse) startEffect(i);
          e.waitingForHealth = 0;
        }
      } else if (!e.d_pEffect) {
        // Also repeats an attempt that produced no effect, since startEffect() sets on regardless.
        // For an entry held off the call returns at once.
        startEffect(i);
      }
    } else if (now() - e.lastPulseTime > e.pulseInterval) {
      // The unsigned difference in the test above stays right when the millisecond clock wraps: 5
      // - 0xFFFFFFF0 is 21.
      e.lastPulseTime = now();
      if (e.on) stopEffect(i, true);
      else startEffect(i);
    }
    if (e.d_pEffect) {
      // Fills the shared position and orientation for this entry; the two setters must follow
      // before another entry overwrites them.
      placeEffect(i);
      e.d_pEffect->setPosition(d_position);
      e.d_pEffect->setOrientation(d_orientation);
    }
  }
}

void TAttachedEffects::onHit(CGameObject* pObj) {
  ASSERT_TEXT(pObj && d_pAnimal, "pObj && d_pAnimal");
  if (!pObj || !d_pAnimal || !d_pDefs) return;
  DamageRecord damage;
  // A failed query is treated as a hit without damage, which ends at the next test.
  if (!pObj->getDamageRecord(&damage)) damage = DamageRecord{};
  if (damage.Incendiary == 0.0f) return;
  bool hasFire = false;
  // Without an entry that has fire damage there would be no flames to show, so such a unit does
  // not catch fire.
  for (std::int32_t i = 0; i < MAX_EFFECTS; ++i) hasFire |= isNamed(i) && d_pDefs[i].d_fireDamage > 0;
  if (!hasFire) return;
  if (crt::rand() % FIRE_CHANCE != 1) return;
  setUnitOnFire(true);
  // A new ignition during a burn replaces the end time; it does not add to it.
  d_fireEndTime = now() + FIRE_MIN_MS + static_cast<std::uint32_t>(crt::rand() % FIRE_RANDOM_MS);
}

void TAttachedEffects::startEffect(std::int32_t i) {
  ASSERT_TEXT(i >= 0 && i < MAX_EFFECTS, "i>=0 && i<TAttachedEffects::MAX_EFFECTS");
  if (i < 0 || i >= MAX_EFFECTS) return;
  ASSERT_TEXT(isNamed(i), "d_pDefs[i].effectName[0]!=0");
  ASSERT_TEXT(d_pAnimal, "d_pAnimal");
  if (!isNamed(i) || !d_pAnimal) return;
  TEntry& e = d_effects[i];
  if (e.keepOff) return;
  // Restart: the old effect ends without restoring what it replaced, as those entries are about to
  // be held off again below.
  if (e.d_pEffect) stopEffect(i, false);
  const char* name = d_pDefs[i].d_name;
  bool failed = false;
  std::uint32_t handle = 0;
  if (theObjectManager) {
    // A name the manager cannot instantiate yet gets its definition added first, and is then tried
    // a second time.
    bool made = theObjectManager->instantiateByName(EFFECT_MANAGER_ID, name, &handle);
    if (!made) {
      std::uint32_t typeId = 0;
      if (theObjectManager->addDefinitionToManager(EFFECT_MANAGER_ID, name, &typeId))
        made = theObjectManager->instantiateByName(EFFECT_MANAGER_ID, name, &handle);
      else
        failed = true;
    }
    if (made && !attachEffect(handle, i)) failed = true;
  }
  ASSERTMSG(!failed, (std::string("Can't attach effect ") + name).c_str());
  for (std::uint32_t k = 0; k < e.numReplacements; ++k) {
    const std::int32_t other = e.replaceList[k];
    if (other < 0 || other >= MAX_EFFECTS) continue;
    // Stopped without restoring, so that the entries this one had replaced do not start in turn.
    stopEffect(other, false);
    d_effects[other].keepOff = 1;
  }
  // Set even when no effect was attached: update() calls stopEffect() for entries that are on, and
  // that call releases the ones held off above.
  e.on = 1;
}

bool TAttachedEffects::attachEffect(std::uint32_t handle, std::int32_t i) {
  CResource* resource = nullptr;
  if (!theObjectManager || !theObjectManager->acquireResource(handle, &resource) || !resource) return false;
  ASSERT_TEXT(resource->getResourceType() == CResource::RESOURCETYPE_EFFECT,
              "pResource->getResourceType() == CResource::RESOURCETYPE_EFFECT");
  auto* effect = dynamic_cast<CParticleSystemEffect*>(resource);
  ASSERT_TEXT(effect && effect->getEffectType() == CGameEffect::EFFECT_EFFECT,
              "pGameEffect->getEffectType() == CGameEffect::EFFECT_EFFECT");
  if (!effect) return false;
  TEntry& e = d_effects[i];
  // Must be set before placeEffect(), which returns early for an entry without an effect.
  e.d_pEffect = effect;
  d_pAnimal->GetCurrentPosition(d_position);
  const Matrix3x3* unitOrientation = nullptr;
  d_orientation = d_pAnimal->getOrientation(&unitOrientation) && unitOrientation ? *unitOrientation : Matrix3x3();
  if (!effect->start(d_position, d_orientation, nullptr)) {
    // A failed start leaves no trace: the pointer is cleared and the handle released, so the entry
    // counts as having no effect.
    e.d_pEffect = nullptr;
    theObjectManager->releaseResource(handle);
    return false;
  }
  // Has to come before SetFollowPoints(), because it computes the worldTrail points passed there.
  placeEffect(i);
  if (followsTrailPoints(effect))
    effect->getLiveEffect()->SetFollowPoints(static_cast<std::int32_t>(e.numTrailPoints), e.worldTrail);
  return true;
}

void TAttachedEffects::placeEffect(std::int32_t i) {
  ASSERT_TEXT(d_pDefs, "d_pDefs");
  ASSERT_TEXT(d_pAnimal, "d_pAnimal");
  TEntry& e = d_effects[i];
  if (!d_pDefs || !d_pAnimal || !e.d_pEffect || !e.d_pEffect->getLiveEffect()) return;
  Vector3 at;
  d_pAnimal->GetCurrentPosition(at);
  const Matrix3x3* unitOrientation = nullptr;
  const Matrix3x3 unit =
      d_pAnimal->getOrientation(&unitOrientation) && unitOrientation ? *unitOrientation : Matrix3x3();
  Matrix3x3 own;
  eulerZYXToMatrix(e.angles.y, e.angles.x, e.angles.z, own);
  // Combines the entry's own rotation with the unit's, so the effect turns with the unit.
  d_orientation = own.multiply(unit);
  // The offset is in the unit's frame and is turned before it is added. For an unturned unit at
  // (10, 5, 0) an offset of (0, 0, 2) gives (10, 5, 2).
  d_position = at + unit.transformRowVector(e.offset);
  if (followsTrailPoints(e.d_pEffect))
    for (std::uint32_t p = 0; p < e.numTrailPoints; ++p) e.worldTrail[p] = at + unit.transformRowVector(e.trail[p]);
}

void TAttachedEffects::stopEffect(std::int32_t i, bool restoreReplaced) {
  ASSERT_TEXT(i >= 0 && i < MAX_EFFECTS, "i>=0 && i<TAttachedEffects::MAX_EFFECTS");
  if (i < 0 || i >= MAX_EFFECTS) return;
  TEntry& e = d_effects[i];
  e.on = 0;
  if (e.d_pEffect) {
    // Takes the trail points away while the effect is still held; after release() it must not be
    // touched through this entry.
    if (followsTrailPoints(e.d_pEffect)) e.d_pEffect->getLiveEffect()->SetFollowPoints(0, e.worldTrail);
    CParticleSystemEffect* effect = e.d_pEffect;
    e.d_pEffect = nullptr;
    effect->reset();
    effect->turnOn();
    effect->release();
  }
  if (!restoreReplaced) return;
  for (std::uint32_t k = 0; k < e.numReplacements; ++k) {
    const std::int32_t other = e.replaceList[k];
    ASSERT_TEXT(d_effects[other].keepOff, "d_effects[d_effects[i].replaceList[idx]].keepOff==true");
    // Cleared before the start, because startEffect() returns at once while keepOff is set. If
    // entry 0 replaces 2, stopping 0 thus brings 2 back.
    d_effects[other].keepOff = 0;
    if (isNamed(other) && d_pAnimal) startEffect(other);
  }
}
