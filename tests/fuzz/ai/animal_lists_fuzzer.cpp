// Arbitrary text as a level file's ANIMALS, VADADS and ANIMAL_PLACEMENT sections, read into the
// animal definition set; then the level animals are placed when the file names only types a
// placement may make and few enough of them for the unit table. Every text stays terminated,
// an area counts as parsed only with four numbers, and nothing is placed outside a parsed area.
#include "AnimalFuzzLevel.h"
#include "ai/Animal.h"
#include "animation/ScriptReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  std::ofstream("level.scr", std::ios::binary) << std::string(reinterpret_cast<const char*>(data), size);
  animal_fuzz::Level level;
  CAnimScriptDef& def = level.animals->d_def;
  if (!CScriptReader::readScript(&def, "level.scr")) std::abort();  // the file exists
  for (const TAnimalDefSlot& slot : def.d_animalDef)
    for (const char* text : {slot.script, slot.torsoScript, slot.mechDataFile})
      if (!std::memchr(text, '\0', 128)) std::abort();
  std::int64_t placed = 0;
  bool placeable = true;
  for (const TAnimalPlacement& place : def.d_places) {
    if (!std::memchr(place.randomArea, '\0', sizeof place.randomArea)) std::abort();
    if (!place.use) continue;
    std::int32_t area[4];
    if (place.areaValid != CAnimScriptDef::parseArea(place.randomArea, area)) std::abort();
    if (place.type < 0 || place.type >= 51) continue;
    const TAnimalDefSlot& slot = def.d_animalDef[place.type];
    if (!slot.active) continue;
    if (slot.typeId < ANIMAL_STEG || slot.typeId > ANIMAL_CIVILIAN_CAR || slot.typeId == ANIMAL_VADAD) placeable = false;
    const double n = static_cast<double>(def.d_totalInLevel) * slot.proportion;
    placed += static_cast<std::int64_t>(std::abs(n * place.proportion)) + 1;
  }
  // Types a placement may not make stop the level load by design; so does a full unit table.
  if (!placeable || placed > 200 || def.d_totalInLevel > 200) return 0;
  def.d_numTypes = 0;
  for (const TAnimalDefSlot& slot : def.d_animalDef) def.d_numTypes += slot.active != 0;
  level.animals->createLevelAnimals(nullptr);
  for (const TAnimalDefSlot& slot : def.d_animalDef) {
    for (CGameObject* unit : slot.units) {
      const auto* animal = dynamic_cast<const CAnimal*>(unit);
      if (!animal || animal->d_pDef != &slot) std::abort();
      bool inside = false;
      for (const TAnimalPlacement& place : def.d_places)
        if (place.use && place.areaValid && place.type == static_cast<std::int32_t>(slot.index) &&
            animal->d_position.x >= static_cast<float>(place.area[0]) &&
            animal->d_position.x < static_cast<float>(place.area[2]))
          inside = true;
      if (!inside) std::abort();
    }
  }
  return 0;
}
