// The Grisk meter: settings, filling, spending and firing.
#include "Fenwold/vadad/weapons/GriskMeter.h"

#include "Fenwold/vadad/weapons/VadadEffectObjects.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"
#include "weapons/WeaponDesc.h"

#include <algorithm>
#include <string>

namespace {

// Loads a three-step gauge, its effects and its weapons from a settings file, then lets the
// gauge's state decide whether a weapon may fire. The settings have to be read before the gauge
// can fill, because the last threshold caps what add stores. Both add and subtract end in
// updateState, and fire looks only at the state left there. A shot costs nothing by itself: the
// value drops when subtract is called.
constexpr const char* EFFECTS_BLOCK = "MechGriskMeterEffects";
constexpr const char* WEAPONS_BLOCK = "MechGriskWeapons";
constexpr const char* WEAPON_PREFIX = "GriskWeapon";

}  // namespace

// The effect starts at effectPosition and effectOrientation as they are now, so both must be set
// before the settings are read.
bool CGriskMeter::createStateEffect(std::int32_t i, const char* name) {
  if (i < 0 || i >= MAX_STATES) {
    ASSERT_TEXT(false, "i < MAX_STATES");
    return false;
  }
  // Settings read again replace the effects rather than leaking them.
  releaseNamedEffect(&stateEffects[i]);
  stateEffects[i] = startNamedEffect(name, effectPosition, effectOrientation);
  return stateEffects[i] != 0;
}

bool CGriskMeter::readSettings(const char* weaponsFile) {
  // The list holds the parsed blocks until deleteAllItems, which is why the failure path empties
  // it too.
  SimpleList<CBlock*> blocks;
  if (!weaponsFile || !loadBlockFile(weaponsFile, blocks, MAX_BLOCK_NESTING)) {
    blocks.deleteAllItems();
    assertFailedMsg((std::string("Failed to load Grisk settings from ") + (weaponsFile ? weaponsFile : "(none)")).c_str(),
                    "false", __FILE__, __LINE__);
    return false;
  }
  std::int32_t numok = 0;
  if (CBlock* effects = findWeaponsFileBlock(blocks, EFFECTS_BLOCK)) {
    char name[256];
    for (std::int32_t i = 1; i <= MAX_STATES; ++i) {
      const std::string key = "ParticleEffect" + std::to_string(i);
      if (effects->parseString(key.c_str(), name, sizeof name) && createStateEffect(i - 1, name)) ++numok;
    }
  }
  // Missing effects are reported but do not fail the read; the thresholds below are still taken.
  if (numok != MAX_STATES)
    assertFailedMsg((std::string("Grisk meter effects missing in ") + weaponsFile).c_str(), "numok == MAX_STATES",
                    __FILE__, __LINE__);
  if (CBlock* sizes = findWeaponsFileBlock(blocks, WEAPONS_BLOCK)) {
    // Block sizes become running sums: sizes 100, 50 and 50 give thresholds 100, 150 and 200. A
    // missing size leaves its threshold as it was.
    std::int64_t sum = 0;
    for (std::int32_t i = 1; i <= MAX_STATES; ++i) {
      const std::string key = "GriskMeterBlockSize" + std::to_string(i);
      std::int32_t size = 0;
      if (!sizes->parseInt(key.c_str(), &size)) continue;
      // Summed wide and kept within an int: absurd sizes must not overflow.
      sum = std::clamp<std::int64_t>(sum + size, INT32_MIN, INT32_MAX);
      thresholds[i - 1] = static_cast<std::int32_t>(sum);
    }
  }
  blocks.deleteAllItems();
  return true;
}

bool CGriskMeter::loadWeapons(const char* weaponsFile, const TWeaponCreation& args) {
  const bool ok = weapons.loadWeaponsFromFile(weaponsFile, WEAPONS_BLOCK, WEAPON_PREFIX, args);
  ASSERT_TEXT(ok, "false");
  return ok;
}

bool CGriskMeter::reloadWeapons(const char* weaponsFile, const TWeaponCreation& args) {
  const bool ok = weapons.reloadWeaponsFromFile(weaponsFile, WEAPONS_BLOCK, WEAPON_PREFIX, args);
  ASSERT_TEXT(ok, "false");
  return ok;
}

void CGriskMeter::add(std::int32_t amount) {
  if (amount < 0) {
    ASSERT_TEXT(false, "val >=0");
    return;
  }
  // Added in 64 bits so that a large amount cannot wrap before the cap applies. With a maximum of
  // 200, 180 plus 50 is stored as 200.
  value = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{value} + amount, thresholds[2]));
  updateState();
}

void CGriskMeter::subtract(std::int32_t amount) {
  if (amount < 0) {
    ASSERT_TEXT(false, "val >=0");
    return;
  }
  value = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{value} - amount, 0));
  updateState();
}

void CGriskMeter::updateState() {
  // Tested first because with all thresholds at 0 an empty meter would pass the next test and
  // count as firing.
  if (thresholds[2] <= 0)
    state = 0;
  else if (value >= thresholds[1])
    state = FIRING_STATE;
  else
    state = value >= thresholds[0] ? 1 : 0;
}

bool CGriskMeter::fire(std::int32_t i, const Vector3& launch, const Vector3& target, float angle,
                       float launchSpeed) {
  if (state != FIRING_STATE) return false;
  if (i < 0 || i >= weapons.count || !weapons.weapons[i]) {
    ASSERT_TEXT(false, "i< NumberOfWeapons");
    return false;
  }
  // The weapon becomes current even when its element then declines to fire.
  weapons.current = i;
  return weapons.weapons[i]->triggerElement(launch, target, angle, launchSpeed, 0);
}

// Handles become 0 as they are given back, so the destructor can follow an explicit call without
// releasing an effect twice.
void CGriskMeter::release() {
  for (std::uint32_t& effect : stateEffects) releaseNamedEffect(&effect);
  weapons.clear();
}
