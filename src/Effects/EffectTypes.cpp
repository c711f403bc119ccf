/*
 * Finds the loader and creator for a block name in a mutable table that starts as a copy of the
 * constant one. Lookup and replacement share one linear search, and a reset copies the constant
 * table back over any replacements.
 */
#include "Effects/EffectTypes.h"

#include "Effects/CPointTrail.h"
#include "Effects/CTrail.h"
#include "Effects/EffectNames.h"

#include <array>

namespace {

constexpr std::array<EffectTypeEntry, 4> kProgramTypes = {{
    {"PARTICLESYSTEM", LoadParticleSystemData, CreateParticleSystem},
    {"MULTIEFFECT", LoadMultiEffectData, CreateMultiEffect},
    {"TRAIL", LoadTrailData, CreateTrail},
    {"POINTTRAIL", LoadPointTrailData, CreatePointTrail},
}};

std::array<EffectTypeEntry, 4> g_types = kProgramTypes;

EffectTypeEntry* findEntry(const char* blockName) {
  if (!blockName) return nullptr;
  for (EffectTypeEntry& entry : g_types)
    if (SameEffectName(entry.blockName, blockName)) return &entry;
  return nullptr;
}

}  // namespace

// The result points into the mutable table, so a later SetEffectType or ResetEffectTypes can
// change what it shows.
const EffectTypeEntry* FindEffectType(const char* blockName) { return findEntry(blockName); }

bool SetEffectType(const char* blockName, EffectLoader loader, EffectCreator creator) {
  EffectTypeEntry* entry = findEntry(blockName);
  if (!entry) return false;
  entry->loader = loader;
  entry->creator = creator;
  return true;
}

void ResetEffectTypes() { g_types = kProgramTypes; }
