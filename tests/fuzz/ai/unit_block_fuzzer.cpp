// Arbitrary text as an instance script's unit block, read by each unit class of the first
// byte's choice against a level whose definitions 0 to 4 are in use: herd and route names stay
// inside their 64 characters, a definition is taken only when it is in use, and the unit's
// set-up and release run clean whatever the block holds.
#include "AnimalFuzzLevel.h"
#include "ai/Animal.h"
#include "utility/blockFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (size < 1) return 0;
  animal_fuzz::Level level;
  const std::uint32_t types[5] = {ANIMAL_STEG, ANIMAL_BLOKE_EF, ANIMAL_LANDVEHICLE_ISC, ANIMAL_AIRVEHICLE_EF,
                                  ANIMAL_DOODLEBUG};
  for (std::uint32_t i = 0; i < 5; ++i) {
    TAnimalDefSlot& slot = level.animals->d_def.d_animalDef[i];
    slot.active = 1;
    slot.typeId = types[i];
    std::strcpy(slot.aiDef.d_modelFile, "unit.mdl");
  }
  const std::uint32_t typeId = ANIMAL_STEG + data[0] % 12;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  char* cursor = text.data();
  CBlock* block = nullptr;
  if (!parseBlock(&cursor, &block, 0, 16) || !block) return 0;
  std::uint32_t handle = 0;
  auto* table = static_cast<CAnimalResourceManager*>(level.manager->getResourceManager(CAnimalResourceManager::MANAGER_ID));
  if (level.manager->createObjectOfTypeFromBlock(typeId, block, 0)) {
    for (std::uint32_t slot = 0; slot < CAnimalResourceManager::MAX_ANIMALS; ++slot) {
      handle = CAnimalResourceManager::MANAGER_ID | (static_cast<std::uint32_t>(table->counterOf(slot)) << 16) | slot;
      CResource* resource = nullptr;
      if (!level.manager->acquireResource(handle, &resource) || !resource) continue;
      auto* unit = dynamic_cast<CAnimal*>(resource);
      if (!unit) std::abort();
      if (!std::memchr(unit->d_herdName, '\0', CAnimal::NAME_SIZE)) std::abort();
      if (!std::memchr(unit->d_routeName, '\0', CAnimal::NAME_SIZE)) std::abort();
      if (unit->d_pDef && !unit->d_pDef->active) std::abort();
      unit->postLoad();
    }
  }
  delete block;
  return 0;
}
