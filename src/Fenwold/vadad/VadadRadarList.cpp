// The radar contact list: its settings and the per-frame filter of the world-object buffer.
#include "Fenwold/vadad/VadadRadarList.h"

#include "Fenwold/vadad/AnimalVadad.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/AnimalTypes.h"
#include "ai/Component.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"
#include "weapons/WeaponElement.h"

#include <memory>

namespace {

constexpr std::uint32_t PICKUP_TYPE = 0x100000B;
constexpr std::uint32_t VADAD_RADAR_LIST_WEAPON_ELEMENT_TYPE = 0x1000004;
constexpr std::uint32_t ANIMAL_TYPE_BASE = 0x2000000;

// Animal kinds (type id 0x2000000 + kind).
enum : std::uint32_t {
  KIND_BLOKE_ISC = 1,
  KIND_BLOKE_EF = 4,
  KIND_LANDVEHICLE_EF = 5,
  KIND_LANDVEHICLE_ISC = 6,
  KIND_AIRVEHICLE_EF = 7,
  KIND_AIRVEHICLE_ISC = 8,
  KIND_DOODLEBUG = 9,
  KIND_EFVADAD = 12,
  KIND_ISCVADAD = 13,
};

// The kind of an animal; machines of the other sides share the player machine's type id and
// carry their kind themselves.
std::uint32_t animalKind(CGameObject* object) {
  const std::uint32_t kind = object->GetType() - ANIMAL_TYPE_BASE;
  if (object->GetType() != AnimalVadad::TYPE_ID) return kind;
  auto* vadad = dynamic_cast<AnimalVadad*>(object);
  return vadad && vadad->animalKind() == ANIMAL_EFVADAD ? KIND_EFVADAD : kind;
}

bool isShownForTeam0(std::uint32_t kind) {
  return kind == KIND_BLOKE_EF || kind == KIND_LANDVEHICLE_EF || kind == KIND_AIRVEHICLE_EF ||
         kind == KIND_DOODLEBUG || kind == KIND_ISCVADAD;
}
bool isShownForTeam1(std::uint32_t kind) {
  return kind == KIND_BLOKE_ISC || kind == KIND_LANDVEHICLE_ISC || kind == KIND_AIRVEHICLE_ISC ||
         kind == KIND_EFVADAD;
}

// Rules 3 to 7 below the flags: how many times the object goes on the list.
std::int32_t rulesMet(CGameObject* object) {
  const std::uint32_t type = object->GetType();
  std::int32_t n = 0;
  if (type == PICKUP_TYPE) {
    ++n;  // whatever its health; the team rule below may add it again
  } else if (object->d_health <= 0) {
    return 0;
  }
  // Fired elements whose definition asks for it (missiles), whatever their team.
  if (type == VADAD_RADAR_LIST_WEAPON_ELEMENT_TYPE) {
    auto* element = dynamic_cast<WeaponElement*>(object);
    if (element && element->showsOnRadar()) ++n;
  }
  const std::int32_t team = object->d_team;
  const bool animal = isAnimalType(type);
  const bool component = !animal && type != VADAD_RADAR_LIST_WEAPON_ELEMENT_TYPE && CComponent::isComponent(type);
  if (team == 0 || team == 1) {
    if (component) {
      auto* c = dynamic_cast<CComponent*>(object);
      if (!c || !c->d_isDestroyed) ++n;
    } else if (animal) {
      const std::uint32_t kind = animalKind(object);
      if (team == 0 ? isShownForTeam0(kind) : isShownForTeam1(kind)) ++n;
    }
  }
  if (team >= 3 && team <= 6) ++n;
  return n;
}

}  // namespace

bool CVadadRadarList::readSettings(const char* configFile, std::uint32_t ownerHandle,
                                   const CWorldObjectBuffer* worldObjects) {
  const char* shown = configFile ? configFile : "(none)";
  owner = ownerHandle;
  buffer = worldObjects;
  count = 0;
  range = 0;
  CBlock* raw = nullptr;
  const bool loaded = configFile && loadFirstBlock(configFile, &raw, MAX_BLOCK_NESTING) && raw;
  std::unique_ptr<CBlock> first(raw);
  if (!loaded) {
    ASSERTMSG(0, concatStrings("Mech configuration file ", shown, " could not be read: no radar range"));
    return false;
  }
  bool complete = true;
  std::int32_t unitsPerMeter = 1;
  if (!first->parseInt("UnitsPerMeter", &unitsPerMeter)) {
    ASSERTMSG(0, concatStrings("Mech configuration file ", shown, " gives no UnitsPerMeter: radar uses 1"));
    unitsPerMeter = 1;
    complete = false;
  }
  CBlock* radar = nullptr;
  std::int32_t maxRange = 0;
  if (!first->findSubBlock("VadadRadar", &radar)) {
    ASSERTMSG(0, concatStrings("Mech configuration file ", shown, " has no VadadRadar block"));
    return false;
  }
  if (!radar->parseInt("VadadRadarMaxRange", &maxRange)) {
    ASSERTMSG(0, concatStrings("Mech configuration file ", shown, " has no VadadRadarMaxRange"));
    return false;
  }
  // Wide products are cut to the int range rather than wrapped to a negative range.
  const std::int64_t product = static_cast<std::int64_t>(maxRange) * unitsPerMeter;
  range = static_cast<std::int32_t>(product > INT32_MAX ? INT32_MAX : product < INT32_MIN ? INT32_MIN : product);
  return complete;
}

CVadadRadarList::TContact CVadadRadarList::getEntry(std::int32_t i) const {
  if (i < 0 || i >= count) return TContact{};
  return entries[i];
}

std::int32_t CVadadRadarList::contactsFor(CGameObject* object) {
  if (!object || !object->d_enabled || !object->d_radarVisible) return 0;
  return rulesMet(object);
}

void CVadadRadarList::add(std::uint32_t handle, std::int32_t value) {
  if (count >= MAX_RADAR_CONTACTS) {
    if (!reportedFull) ASSERTMSG(0, "Radar list full: at most 500 contacts, further objects left off");
    reportedFull = true;
    return;
  }
  entries[count++] = TContact{handle, value};
}

void CVadadRadarList::gather() {
  count = 0;
  if (!buffer || !theObjectManager) return;
  TWorldObjectEntry entry;
  for (std::int32_t i = 0; buffer->getEntry(i, &entry); ++i) {
    CResource* resource = nullptr;
    std::uint32_t handle = entry.handle;
    if (!theObjectManager->acquireResource(handle, &resource) || !resource) continue;
    // Every game object answers its resource type: no cast search on each of a frame's entries.
    CGameObject* object = resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT
                              ? static_cast<CGameObject*>(resource)
                              : nullptr;
    const std::int32_t times = contactsFor(object);
    for (std::int32_t t = 0; t < times; ++t) add(entry.handle, entry.squaredDistance);
  }
}
