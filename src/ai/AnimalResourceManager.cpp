// The animal resource manager (see the header).
#include "ai/AnimalResourceManager.h"

#include "ai/AnimalClasses.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Builds units by type id and keeps them in a fixed table of slots addressed by handles. Creation
// takes the lowest free slot and packs the manager id, the slot's counter and the slot number into
// the handle. Lookup and release unpack it again and refuse it unless the slot is filled and the
// counter still matches. Release steps the counter, so an older handle to a reused slot fails. A
// separate constant table turns level names into type ids and doubles as the definition list.
struct TTypeName {
  const char* name;
  std::uint32_t typeId;
};

// An entry's position is its definition index, so reordering changes what getDefinition and
// typeName give for a number. The size must match the entries: a shortfall would leave null names
// for getTypeIdByName to compare.
constexpr TTypeName TYPE_NAMES[CAnimalResourceManager::NUM_TYPE_NAMES] = {
    {"AnimalSteg", 0x2000000},
    {"Animal_Bloke_ISC", 0x2000001},
    {"AnimalVadad", 0x2000002},
    {"Animal_Bloke_EF", 0x2000004},
    {"Animal_Landvehicle_EF", 0x2000005},
    {"Animal_Landvehicle_ISC", 0x2000006},
    {"Animal_Bloke_ISC_Rocket", 0x2000001},
    {"Animal_Tonton", 0x2000000},
    {"Animal_BMovie", 0x2000000},
    {"Animal_Camel", 0x2000000},
    {"Animal_Lapper", 0x2000000},
    {"Animal_Emu", 0x2000000},
    {"Animal_Frostback", 0x2000000},
    {"Animal_Chunkasaur", 0x2000000},
    {"Animal_Airvehicle_EF", 0x2000007},
    {"Animal_Airvehicle_ISC", 0x2000008},
    {"Animal_Powersuit_EF", 0x2000004},
    {"Animal_Mech_EF", 0x2000004},
    {"Animal_Policecar_ISC", 0x2000006},
    {"Animal_Doodlebug", 0x2000009},
    {"Animal_Civilian", 0x200000a},
    {"Animal_Civilian_Car", 0x200000b},
    {"Animal_Hopper", 0x2000000},
    {"Animal_Heavy_Tank_EF", 0x2000005},
    {"Animal_Medium_Tank_EF", 0x2000005},
    {"Animal_HeliTank_EF", 0x2000007},
    {"Animal_Heavy_Tank_ISC", 0x2000006},
    {"Animal_Dropship_ISC", 0x2000008},
    {"Animal_ISCVadad", 0x200000c},
    {"Animal_EFVadad", 0x200000d},
    {"Animal_Bloke_ISC_Bot", 0x2000001},
    {"Animal_Heavy_Helitank_EF", 0x2000007},
    {"Animal_Helicopter_ISC", 0x2000008},
    {"Animal_Doodleplane", 0x2000009},
    {"Animal_Large_Doodleplane", 0x2000009},
    {"Animal_missile_plane", 0x2000009},
    {"Animal_fast_plane", 0x2000009},
    {"Animal_Doodlebug_Fast", 0x2000009},
    {"Animal_Bomber_Mech_EF", 0x2000004},
    {"Animal_Path_Doodleplane", 0x2000009},
    {"Animal_SurveyCrawler_ISC", 0x2000006},
    {"Animal_Rocket_Helicopter_ISC", 0x2000008},
};

}  // namespace

CAnimalResourceManager::CAnimalResourceManager() = default;

CAnimalResourceManager::~CAnimalResourceManager() {
  for (CAnimal*& animal : animalObject) {
    delete animal;
    animal = nullptr;
  }
}

const char* CAnimalResourceManager::typeName(std::uint32_t index) {
  return index < NUM_TYPE_NAMES ? TYPE_NAMES[index].name : "";
}

CAnimal* CAnimalResourceManager::createAnimal(std::uint32_t typeId) {
  CAnimal* animal = nullptr;
  switch (typeId) {
    case ANIMAL_STEG: animal = new (std::nothrow) CAnimalSteg; break;
    case ANIMAL_BLOKE_ISC: animal = new (std::nothrow) CAnimalBlokeISC; break;
    // Returns at once, past the d_typeId assignment below.
    case ANIMAL_VADAD: return new (std::nothrow) AnimalVadad;
    case ANIMAL_BLOKE_EF: animal = new (std::nothrow) CAnimalBlokeEF; break;
    case ANIMAL_LANDVEHICLE_EF: animal = new (std::nothrow) CAnimalLandVehicleEF; break;
    case ANIMAL_LANDVEHICLE_ISC: animal = new (std::nothrow) CAnimalLandVehicleISC; break;
    case ANIMAL_AIRVEHICLE_EF: animal = new (std::nothrow) CAnimalAirVehicleEF; break;
    case ANIMAL_AIRVEHICLE_ISC: animal = new (std::nothrow) CAnimalAirVehicleISC; break;
    case ANIMAL_DOODLEBUG: animal = new (std::nothrow) CAnimalDoodlebug; break;
    case ANIMAL_CIVILIAN: animal = new (std::nothrow) CAnimalCivilian; break;
    case ANIMAL_CIVILIAN_CAR: animal = new (std::nothrow) CAnimalCivilianCar; break;
    case ANIMAL_ISCVADAD:
    case ANIMAL_EFVADAD:
      return new (std::nothrow) AnimalVadad(typeId);  // reports the player machine's own type
    default: return nullptr;
  }
  // The nothrow new gives null when memory runs out, and that null is passed on to the caller.
  if (animal) animal->d_typeId = typeId;
  return animal;
}

bool CAnimalResourceManager::instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t) {
  // The range includes ANIMAL_RAPTOR, which therefore passes this assertion and is refused
  // separately below.
  const bool known = typeId >= ANIMAL_TYPE_FIRST && typeId <= ANIMAL_TYPE_LAST;
  ASSERT_TEXT(known,
              "( typeId == ANIMAL_STEG ) || ( typeId == ANIMAL_BLOKE_ISC ) || ( typeId == ANIMAL_BLOKE_EF ) || "
              "( typeId == ANIMAL_VADAD ) || ( typeId == ANIMAL_RAPTOR ) || ( typeId == ANIMAL_LANDVEHICLE_EF ) || "
              "( typeId == ANIMAL_LANDVEHICLE_ISC ) || ( typeId == ANIMAL_AIRVEHICLE_EF ) || "
              "( typeId == ANIMAL_AIRVEHICLE_ISC ) || ( typeId == ANIMAL_DOODLEBUG ) || ( typeId == ANIMAL_CIVILIAN ) || "
              "( typeId == ANIMAL_CIVILIAN_CAR ) || ( typeId == ANIMAL_EFVADAD ) || ( typeId == ANIMAL_ISCVADAD )");
  std::uint32_t slot = 0;
  while (slot < MAX_ANIMALS && animalObject[slot]) ++slot;
  // A full table refuses before anything is built, so there is no unit to clean up.
  if (slot == MAX_ANIMALS) return false;
  if (typeId == ANIMAL_RAPTOR || !known) {
    ASSERTMSG(0, "animal type cannot be created");
    return false;
  }
  CAnimal* animal = createAnimal(typeId);
  if (!animal) return false;
  animalObject[slot] = animal;
  // Slot 5 with counter 2 gives 0x02000000 | 0x00020000 | 5 = 0x02020005.
  const std::uint32_t handle = getResourceManagerId() | (static_cast<std::uint32_t>(m_pCurrentCounters[slot]) << 16) | slot;
  animal->setResourceHandle(handle);
  if (outHandle) *outHandle = handle;
  return true;
}

// Splits 0x02020005 into slot 5 and counter 2. Whether the slot is filled and the counter current
// is left to the callers to test.
bool CAnimalResourceManager::slotOf(std::uint32_t handle, std::uint32_t* slot, std::uint8_t* counter) const {
  ASSERT_TEXT((handle & MASK_MANAGER) == getResourceManagerId(), "(resourceHandle & MASK_MANAGER) == getResourceManagerId()");
  *slot = handle & 0xFFFF;
  *counter = static_cast<std::uint8_t>((handle >> 16) & 0xFF);
  // Sixteen bits can name slots up to 65535, far past the 512 of the table, so this test must come
  // before the callers index with the slot.
  if (*slot >= MAX_ANIMALS) {
    char message[64];
    std::snprintf(message, sizeof message, "bad resource handle %X", handle);
    ASSERTMSG(0, message);
    return false;
  }
  return true;
}

bool CAnimalResourceManager::releaseResource(std::uint32_t handle) {
  std::uint32_t slot = 0;
  std::uint8_t counter = 0;
  if (!slotOf(handle, &slot, &counter)) return false;
  if (!animalObject[slot] || m_pCurrentCounters[slot] != counter) return false;
  CAnimal* animal = animalObject[slot];
  // The slot is emptied and its counter stepped before the delete, so code reached from the unit's
  // destructor already finds the handle stale. The counter is one byte and wraps from 255 to 0,
  // which keeps it within its eight handle bits.
  animalObject[slot] = nullptr;
  ++m_pCurrentCounters[slot];
  delete animal;
  return true;
}

bool CAnimalResourceManager::acquireResource(std::uint32_t handle, CResource** out) {
  std::uint32_t slot = 0;
  std::uint8_t counter = 0;
  if (!slotOf(handle, &slot, &counter)) return false;
  // On a stale handle or an empty slot, out is left untouched.
  if (!animalObject[slot] || m_pCurrentCounters[slot] != counter) return false;
  *out = animalObject[slot];
  return true;
}

TObjectDefinition* CAnimalResourceManager::getDefinition(TObjectDefinition* out, std::uint32_t index) {
  *out = TObjectDefinition{};
  if (index >= NUM_TYPE_NAMES) return out;
  out->typeId = TYPE_NAMES[index].typeId;
  // The extra zeroed byte keeps the copy terminated, since strncpy adds no terminator to a name of
  // 32 characters or more.
  char name[NAME_COMPARE + 1] = {};
  std::strncpy(name, TYPE_NAMES[index].name, NAME_COMPARE);
  out->setName(name);
  return out;
}

bool CAnimalResourceManager::getTypeIdByName(const char* name, std::uint32_t* outTypeId) {
  if (!name) return false;
  // Case is ignored and the first match wins. Table names are all shorter than 32 characters, so
  // the comparison reaches their end: Animal_Doodlebug does not match Animal_Doodlebug_Fast.
  for (const TTypeName& entry : TYPE_NAMES) {
    if (crt::strnicmp(name, entry.name, NAME_COMPARE) == 0) {
      *outTypeId = entry.typeId;
      return true;
    }
  }
  return false;
}

// Counted afresh from the slots, so creation and release have no running total to keep in step.
std::uint32_t CAnimalResourceManager::liveCount() const {
  std::uint32_t n = 0;
  for (const CAnimal* a : animalObject) n += a != nullptr;
  return n;
}
