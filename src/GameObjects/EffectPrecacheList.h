#pragma once
// The effect precache list (particles\particlesystem_precache.psp): top-level blocks of
// sub-blocks, each naming a definition file ("filename") and the definitions to precache
// from it ("ps_def0", "ps_def1", ... up to the sub-block's item count less one; gaps are
// skipped):
//
//   Effects
//   {
//     Weapons
//     {
//       filename  data\particles\weapons.ps_
//       ps_def0   muzzleflash
//       ps_def1   sparks
//     }
//   }
#include "utility/SimpleList.h"

#include <cstdint>

class CBlock;

// What reading a list does with each file and name it finds.
class CEffectPrecacheTarget {
 public:
  virtual ~CEffectPrecacheTarget() = default;
  // False: the file's names are passed over.
  virtual bool openDefinitions(const char* fileName) = 0;
  virtual void precache(const char* name, const char* fileName) = 0;
  virtual void closeDefinitions() = 0;
};

constexpr std::uint32_t EFFECT_PRECACHE_NAME_SIZE = 256;

// Walks a loaded list in file order.
void readEffectPrecacheList(SimpleList<CBlock*>& blocks, CEffectPrecacheTarget& target);
