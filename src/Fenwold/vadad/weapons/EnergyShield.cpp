// The armour energy shield: settings, per-step refill, regenerators and damage.
#include "Fenwold/vadad/weapons/EnergyShield.h"

#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/weapons/VadadEffectObjects.h"
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/GameEffect.h"
#include "ai/GenericStaticObject.h"
#include "ai/WorldMgr.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/blockFile.h"
#include "weapons/WeaponEffectObjects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The resource type is checked before the static cast, which would otherwise turn some other kind
// of resource into a game object pointer.
CGameObject* energyShieldAcquireObject(std::uint32_t handle) {
  CResource* resource = nullptr;
  if (!handle || !theObjectManager || !theObjectManager->acquireResource(handle, &resource) || !resource) return nullptr;
  return resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT ? static_cast<CGameObject*>(resource)
                                                                            : nullptr;
}

// Passed through the tree walk as its untyped context: the team goes in and the object found comes
// out.
struct TRegeneratorSearch {
  std::int32_t team;
  CGenericStaticObject* found;
};

// The first usable regenerator ends the walk. Only the component manager's objects can be
// one, which its handles show before anything is acquired.
bool regeneratorTest(std::uint32_t handle, std::int32_t, Vector3, void* context) {
  auto* search = static_cast<TRegeneratorSearch*>(context);
  if ((handle & 0xFF000000u) != CGenericStaticObject::TYPE_ID) return true;
  CGenericStaticObject* candidate = CGenericStaticObject::from(energyShieldAcquireObject(handle));
  if (!candidate || !candidate->regeneratesTeam(search->team)) return true;
  search->found = candidate;
  return false;
}

}  // namespace

// A failed load is reported but not final: the meter is still set up, with zeroes or the
// overrides, and the false answer tells the caller.
bool CEnergyShield::readSettings(const char* configFile, const Vector3& effectPosition,
                                 const Matrix3x3& effectOrientation, float energyOverride, float rateOverride) {
  radius = 0.0f;
  float fullEnergy = 0.0f;
  float rate = 0.0f;
  char effectName[256] = "";
  CBlock* raw = nullptr;
  const bool loaded = configFile && loadFirstBlock(configFile, &raw, MAX_BLOCK_NESTING) && raw;
  // Takes ownership even when loading failed, so a partly returned block is freed too. It must
  // outlive the sub-block pointer used below.
  std::unique_ptr<CBlock> first(raw);
  if (!loaded) {
    assertFailedMsg((std::string("Mech configuration file ") + (configFile ? configFile : "(none)") +
                     " could not be read: no energy shield")
                        .c_str(),
                    "false", __FILE__, __LINE__);
  } else {
    float unitsPerMeter = 0.0f;
    first->parseFloat("UnitsPerMeter", &unitsPerMeter);
    CBlock* block = nullptr;
    if (first->findSubBlock("EnergyShield", &block) && block) {
      block->parseFloat("EnergyDefaultPoints", &fullEnergy);
      block->parseFloat("EnergyReplenishRate", &rate);
      block->parseString("EnergyParticleEffect", effectName, sizeof effectName);
      block->parseFloat("EnergyBaseRadius", &radius);
      block->parseInt("PauseReplenishTime", &pauseReplenishTime);
      block->parseInt("EnergyAlwaysReplenish", &alwaysReplenish);
      // The file gives the radius in metres: 5 with a UnitsPerMeter of 100 becomes 500.
      radius *= unitsPerMeter;
    }
  }
  // A negative override means none is given. Zero is a real value and leaves the shield without
  // energy.
  if (energyOverride >= 0.0f) fullEnergy = energyOverride;
  if (rateOverride >= 0.0f) rate = rateOverride;
  // The meter runs on the shield's own clock, which every refill compares against.
  energy.init(0.0f, fullEnergy, rate, static_cast<std::uint32_t>(clock));
  // Skipped when an effect is already held, so reading the settings again does not start a second
  // one.
  if (!effect && effectName[0]) effect = startNamedEffect(effectName, effectPosition, effectOrientation);
  hitShown = 0;
  brokenThisHit = 0;
  return loaded;
}

// Needs owner to be set for the current step, as the search takes both its team and its place from
// it. An early return leaves regenerator as it was, which is why the caller clears it first.
void CEnergyShield::findRegenerator() {
  CTreeInterface* tree = getWorldMgr() ? getWorldMgr()->getTree() : nullptr;
  if (!tree || !theObjectManager || !owner) return;
  TRegeneratorSearch search{owner->d_team, nullptr};
  tree->forEachObjectNear(theObjectManager, owner, radius, regeneratorTest, &search);
  regenerator = search.found;
}

void CEnergyShield::showEffect(const Vector3& position, bool on) {
  CParticleSystemEffect* live = acquireEffectObject(effect);
  if (!live) return;
  live->setPosition(position);
  if (on)
    live->turnOn();
  else
    live->turnOff();
}

// Answers true only when a regenerator was drawn on in this step.
bool CEnergyShield::updateArmourEnergy(std::int32_t elapsedMs, std::uint32_t ownerHandle,
                                       const Vector3& effectPosition, bool keepEffectOn) {
  // Runs before the early returns, so the shield's time passes even in steps without refill.
  clock += elapsedMs;
  if (hitShown && clock > lastHitTime + HIT_SHOWN_MS) {
    hitShown = 0;
    brokenThisHit = 0;
  }
  regenerator = nullptr;
  owner = energyShieldAcquireObject(ownerHandle);
  if (!owner) {
    // Without the machine there is no move mode or team to go on with.
    ASSERTMSG(false, "Update Armour Energy failed to acquire vadad resource");
    return false;
  }
  const auto* machine = dynamic_cast<const AnimalVadad*>(owner);
  // In other move modes nothing refills, and sinceHit stands still too, so a pause begun by a hit
  // does not run down.
  if (machine && machine->getMoveMode() != 0) return false;

  findRegenerator();
  bool fed = false;
  // In this mode refilling needs no regenerator; one nearby only turns the effect off and is used
  // up, and keepEffectOn prevents both.
  if (alwaysReplenish) {
    showEffect(effectPosition, keepEffectOn || !regenerator);
    if (regenerator && !keepEffectOn) {
      // Floored at zero: 30 left and a step of 50 gives 0, not -20.
      regenerator->regenerationLeft = std::max(0, regenerator->regenerationLeft - elapsedMs);
      fed = true;
    }
  } else {
    const bool full = energy.m_value >= energy.m_maximum;
    if (!regenerator) {
      // Bringing the meter's time up to the clock leaves the common replenish below no elapsed
      // time to refill for, so without a regenerator the energy stays put.
      energy.m_lastTime = static_cast<std::uint32_t>(clock);
      showEffect(effectPosition, true);
    } else {
      showEffect(effectPosition, full);
      energy.replenish(static_cast<std::uint32_t>(clock));
      regenerator->regenerationLeft = std::max(0, regenerator->regenerationLeft - elapsedMs);
      fed = true;
    }
  }
  // Holds back the common refill after a hit; the regenerator's own refill above has already run.
  // With a pause of 1000 and steps of 50, sinceHit goes from 0 to 950 over twenty held steps and
  // the next one refills.
  if (sinceHit < pauseReplenishTime)
    energy.m_lastTime = static_cast<std::uint32_t>(clock);
  else
    energy.replenish(static_cast<std::uint32_t>(clock));
  sinceHit += elapsedMs;
  return fed;
}

// Returns the damage left for the armour. The hit is recorded even when bypass is set, so display
// and refill pause react to it as well.
float CEnergyShield::absorbDamage(float damage, bool bypass) {
  if (damage > 0.0f) {
    hitShown = 1;
    lastHitTime = clock;
    // The upper limit is the largest float below 2^31; anything larger would overflow the cast to
    // a 32-bit integer.
    lastHitDamage = static_cast<std::int32_t>(std::clamp(damage, -2147483648.0f, 2147483520.0f));
    sinceHit = 0;
  }
  float through = damage;
  const float before = energy.m_value;
  if (!bypass && before > 0.0f) {
    if (damage > 0.0f) energy.drain(damage);
    if (energy.m_value > 0.0f) {
      through = 0.0f;
    } else {
      // Measured against the energy before the hit: with 30 left, a hit of 50 lets 20 through and
      // one of 10 lets none. A hit of exactly 30 also lets none through but still marks the shield
      // broken.
      through = std::max(0.0f, damage - before);
      if (damage > 0.0f) brokenThisHit = 1;
    }
  } else if (damage > 0.0f && (before == 0.0f || bypass)) {
    // An empty or bypassed shield lets the whole damage through and still counts as broken; a
    // bypassed meter keeps its energy.
    brokenThisHit = 1;
  }
  trace("damage %g through %g", damage, through);
  return through;
}

void CEnergyShield::turnOnEffect() {
  // Does nothing when the effect can no longer be acquired. The next full update step decides
  // again through showEffect, so the effect may go off again there.
  if (CParticleSystemEffect* live = acquireEffectObject(effect)) live->turnOn();
}

void CEnergyShield::releaseEffect() { releaseNamedEffect(&effect); }
