// WeaponsCreator: entry points, the weapon block's header and the element slots.
#include "weapons/WeaponsCreator.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/BlockFileResourceManager.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"
#include "weapons/WeaponMemory.h"
#include "weapons/WeaponDesc.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// The creation values of the read under way.
struct TCreationValues {
  std::uint32_t scale = 1;
  const char* fileName = "";
  std::int32_t gamePad = 0;
  ExpiryCallback expiryCallback = nullptr;
  std::uint32_t expiryCallbackValue = 0;
  const char* gunModelName = nullptr;
  DynamicParticleData dynamicParticleData;
};
// Shared by all the readers below: an entry point fills it before calling readWeaponFile, so two
// reads must not overlap. A field that an entry point does not set keeps its value from the read
// before.
TCreationValues g_values;
// Owns the text g_values.fileName points to, which therefore stays valid until the next read
// replaces it.
std::string g_fileName;

// The file and line reported are those of this helper, so the message has to say which weapon file
// is meant.
void weaponsCreatorReport(const std::string& message, const char* expression) {
  assertFailedMsg(message.c_str(), expression, __FILE__, __LINE__);
}

// The match is exact, in capitals. A missing key or a text of 256 or more answers false here and
// in weaponsCreatorIsNo, which leaves the caller's default standing.
bool weaponsCreatorIsYes(const CBlock* block, const char* key) {
  char text[256] = {};
  return block->parseStringGetSize(key) < sizeof text && block->parseString(key, text, sizeof text) &&
         std::strcmp(text, "YES") == 0;
}
bool weaponsCreatorIsNo(const CBlock* block, const char* key) {
  char text[256] = {};
  return block->parseStringGetSize(key) < sizeof text && block->parseString(key, text, sizeof text) &&
         std::strcmp(text, "NO") == 0;
}

// The Appearance block of the header: the gun model.
bool readGunModel(const CBlock* block, Weapon* weapon) {
  CBlock* appearance = nullptr;
  // A weapon without this block has no gun model to set, which counts as success.
  if (!block->findSubBlock("Appearance", &appearance)) return true;
  char model[256] = {};
  char anim[256] = {};
  // A model name from the caller takes the place of the Model key. The Anim key must be there in
  // both cases, although only the model name is passed on.
  if (g_values.gunModelName) {
    if (std::strlen(g_values.gunModelName) >= sizeof model) return false;
    std::strcpy(model, g_values.gunModelName);
  } else if (appearance->parseStringGetSize("Model") >= sizeof model || !appearance->parseString("Model", model, sizeof model)) {
    return false;
  }
  if (appearance->parseStringGetSize("Anim") >= sizeof anim || !appearance->parseString("Anim", anim, sizeof anim))
    return false;
  return weapon->setGunModel(model);
}

// Reads the keys in a fixed order and stops at the first one missing: fields already read keep
// their new values, later ones their defaults.
void readAutoAim(const CBlock* autoAim, WeaponDesc* weapon) {
  TAutoAim& a = weapon->autoAim;
  const float scale = static_cast<float>(g_values.scale);
  if (!autoAim->parseFloat("MoveOntoTargetDelay", &a.moveOntoTargetDelay)) return;
  if (!autoAim->parseFloat("MoveOffTargetDelay", &a.moveOffTargetDelay)) return;
  if (!autoAim->parseFloat("HorizontalThreshold", &a.horizontalThreshold)) return;
  if (!autoAim->parseFloat("VerticalThreshold", &a.verticalThreshold)) return;
  if (!autoAim->parseFloat("MinDistance", &a.minDistance)) return;
  // Distances are scaled, the thresholds and delays are not: a MinDistance of 5 at scale 100
  // becomes 500.
  a.minDistance *= scale;
  if (!autoAim->parseFloat("MaxDistance", &a.maxDistance)) return;
  a.maxDistance *= scale;
  if (!autoAim->parseFloat("PitchSpeed", &a.pitchSpeed)) return;
  std::int32_t value = 0;
  if (!autoAim->parseInt("DoLOS", &value)) return;
  a.doLOS = value > 0;
  // Unlike the keys above this one may be missing, which means false.
  a.prioritiseLowLevelTargets = autoAim->parseInt("PrioritiseLowLevelTargets", &value) && value >= 1;
}

// The name and a readable gun model are required, and a failure there skips the rest of the
// header. The keys after them are optional and leave the defaults in place.
bool readHeader(const CBlock* block, Weapon* weapon, bool playerMode) {
  char name[64] = {};
  if (block->parseStringGetSize("Name") >= sizeof name || !block->parseString("Name", name, sizeof name)) return false;
  if (!weapon->setName(name)) return false;
  if (!readGunModel(block, weapon)) return false;
  // The cast is unchecked, so playerMode may be set only when the weapon really is a WeaponDesc.
  auto* desc = playerMode ? static_cast<WeaponDesc*>(weapon) : nullptr;
  if (desc) {
    CBlock* autoAim = nullptr;
    if (!block->findSubBlock("AutoAim", &autoAim)) {
      weaponsCreatorReport("No Autoaim block in player weapon file", "false");
    } else {
      readAutoAim(autoAim, desc);
    }
    CBlock* secondary = nullptr;
    std::int32_t delay = 0;
    if (block->findSubBlock("TriggerType_SECONDARY", &secondary) && secondary->parseInt("SecondPressDelay", &delay))
      desc->secondPressDelay = static_cast<std::uint32_t>(delay > 0 ? delay : 0);
  }
  if (weaponsCreatorIsYes(block, "ChargingMultiElementWeapon")) weapon->chargingMultiElement = 1;
  // The fields from here on exist only in WeaponDesc; an AI weapon is finished.
  if (!desc) return true;

  block->parseInt("UniqueWeaponIconID", &desc->uniqueWeaponIconID);
  if (block->parseStringGetSize("WeaponNameWav") < sizeof desc->weaponNameWav)
    block->parseString("WeaponNameWav", desc->weaponNameWav, sizeof desc->weaponNameWav);
  block->parseInt("WeaponNameStringID", &desc->weaponNameStringID);
  block->parseInt("WeaponNameAbbrStringID", &desc->weaponNameAbbrStringID);
  block->parseFloat("MaxCameraZoom", &desc->maxCameraZoom);
  block->parseFloat("ObjectDetectionHorizontalFOV", &desc->objectDetectionHorizontalFOV);
  block->parseFloat("ObjectDetectionVerticalFOV", &desc->objectDetectionVerticalFOV);
  // This flag starts out true, so just an explicit NO changes it; the two after it start false and
  // need a YES.
  if (weaponsCreatorIsNo(block, "DrawLockOnCursor")) desc->drawLockOnCursor = false;
  if (weaponsCreatorIsYes(block, "WideCursorMode")) desc->wideCursorMode = true;
  if (weaponsCreatorIsYes(block, "ShowInfiniteAmmo")) desc->showInfiniteAmmo = true;
  // Scaled only when the file gives a value; the default of 15000 is used as it stands.
  if (block->parseFloat("MaxTargetHeight", &desc->maxTargetHeight))
    desc->maxTargetHeight *= static_cast<float>(g_values.scale);
  return true;
}

// Packs the elements that could be read into the first slots. If ElementOne is missing or fails
// and ElementTwo is good, ElementTwo lands in slot 0 with elementIndex 0.
bool readElements(CBlock* block, Weapon* weapon, bool reuse) {
  static const char* const NAMES[] = {"ElementOne", "ElementTwo", "ElementThree", "ElementFour", "ElementFive"};
  std::int32_t slot = 0;
  bool any = false;
  for (const char* name : NAMES) {
    CBlock* elementBlock = nullptr;
    if (!block->findSubBlock(name, &elementBlock)) continue;
    if (weapons_reader::readElement(elementBlock, &weapon->elements[slot], reuse)) {
      weapon->elements[slot]->elementIndex = slot;
      ++slot;
      any = true;
    }
  }
  // One good element is enough for success.
  return any;
}
}  // namespace

namespace weapons_reader {
// These accessors give the element reader the values of the read under way.
std::uint32_t scale() { return g_values.scale; }
const char* fileName() { return g_values.fileName; }
std::int32_t gamePad() { return g_values.gamePad; }
ExpiryCallback expiryCallback() { return g_values.expiryCallback; }
std::uint32_t expiryCallbackValue() { return g_values.expiryCallbackValue; }
const DynamicParticleData& dynamicParticleData() { return g_values.dynamicParticleData; }
}  // namespace weapons_reader

void* allocateWeaponDesc(std::size_t size) {
  return WeaponSystemMemoryManager::allocate(weapon_memory::WEAPON_DESC, size);
}

// Gives back the block only; no destructor runs here.
bool freeWeaponDesc(WeaponDesc* weapon) {
  WeaponSystemMemoryManager::free(weapon_memory::WEAPON_DESC, sizeof(WeaponDesc), weapon);
  return true;
}

// False means the file could not be opened or an argument or the object manager was missing. A
// malformed header, bad elements or an empty block list are reported but still answer true.
bool readWeaponFile(const char* fileName, Weapon* weapon, bool reuseElements, bool playerMode) {
  if (!fileName) assertFailed("wfile", __FILE__, __LINE__);
  if (!weapon) assertFailed("pWeaponDesc", __FILE__, __LINE__);
  if (!fileName || !weapon || !theObjectManager) return false;
  g_fileName = fileName;
  g_values.fileName = g_fileName.c_str();

  std::uint32_t handle = 0;
  if (!theObjectManager->instantiateByName(CBlockFileResourceManager::MANAGER_ID, fileName, &handle)) return false;
  CResource* resource = nullptr;
  if (!theObjectManager->acquireResource(handle, &resource) || !resource) return false;
  SimpleList<CBlock*>* blocks = CBlockFileResourceManager::blockListOf(resource);
  // The list keeps a current position, so it is rewound to start at the first block, the only one
  // read.
  blocks->rewind();
  CBlock* block = nullptr;
  if (!blocks->getCurrentListItem(&block) || !block) {
    // No weapon block: neither header nor elements are read.
    weaponsCreatorReport(std::string("Weapon block list from ") + fileName + " contained no parameter blocks", "0");
  } else {
    // A bad header does not stop the elements from being read.
    if (!readHeader(block, weapon, playerMode))
      weaponsCreatorReport(std::string("Failed to load weapon - ") + fileName + " - header was malformed?", "retval");
    if (!readElements(block, weapon, reuseElements)) {
      weaponsCreatorReport(std::string("Failed to load weapon - ") + fileName + " - elements contain malformed data?", "retval");
      weaponsCreatorReport(std::string("Error in weapons file: ") + fileName, "retval");
    }
  }
  // Comes after the elements are read, so that those just created are covered as well.
  weapon->setElementsPhysicsHandle();
  return true;
}

// Null means the weapon pool had no slot. A failed read is only reported, and the caller still
// gets the weapon, with whatever was read and the rest at defaults.
WeaponDesc* createWeapon(const char* fileName, std::uint32_t scale, std::uint32_t owner, std::int32_t gamePadId,
                         ExpiryCallback expiryCallback, std::uint32_t expiryCallbackValue, const char* gunModelName) {
  if (!fileName) assertFailed("wfile", __FILE__, __LINE__);
  g_values.scale = scale;
  g_values.gamePad = gamePadId;
  g_values.expiryCallback = expiryCallback;
  g_values.expiryCallbackValue = expiryCallbackValue;
  g_values.gunModelName = gunModelName;
  void* memory = allocateWeaponDesc(sizeof(WeaponDesc));
  if (!memory) return nullptr;
  auto* weapon = new (memory) WeaponDesc;
  // The flags ask for new elements and for the player fields.
  if (!readWeaponFile(fileName, weapon, false, true))
    weaponsCreatorReport(std::string("Failed to create weapon ") + (fileName ? fileName : ""), "ret");
  weapon->setOwner(owner);
  return weapon;
}

Weapon* createAIWeapon(const char* fileName, std::uint32_t scale, std::uint32_t owner, ExpiryCallback expiryCallback,
                       std::uint32_t expiryCallbackValue, const DynamicParticleData* dynamicParticleData) {
  if (!fileName) assertFailed("wfile", __FILE__, __LINE__);
  g_values.scale = scale;
  g_values.expiryCallback = expiryCallback;
  g_values.expiryCallbackValue = expiryCallbackValue;
  // The struct is copied but the names in it are still the caller's pointers, so they must stay
  // valid during the read.
  g_values.dynamicParticleData = dynamicParticleData ? *dynamicParticleData : DynamicParticleData{};
  // Set after the copy above, since the gun model name comes from it.
  g_values.gunModelName = g_values.dynamicParticleData.gunModelName;
  void* memory = allocateWeapon(sizeof(Weapon));
  if (!memory) return nullptr;
  auto* weapon = new (memory) Weapon;
  if (!readWeaponFile(fileName, weapon, false, false))
    weaponsCreatorReport(std::string("Failed to create weapon ") + (fileName ? fileName : ""), "ret");
  weapon->setOwner(owner);
  return weapon;
}

// Reads a file into an existing weapon and reuses its elements. The owner is not touched, and game
// pad and expiry callback are those still held in g_values.
bool createPlayerWeapon(const char* fileName, WeaponDesc* weapon, std::uint32_t scale) {
  if (!fileName) assertFailed("wfile", __FILE__, __LINE__);
  if (!weapon) assertFailed("pWeaponDesc", __FILE__, __LINE__);
  g_values.scale = scale;
  // Otherwise the model name of an earlier createAIWeapon call would still be set for this read.
  g_values.dynamicParticleData.modelName = nullptr;
  return readWeaponFile(fileName, weapon, true, true);
}
