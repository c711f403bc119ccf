// Parsed block files kept for the level.
#include "GameObjects/BlockFileResourceManager.h"

#include "utility/Assert.h"

#include <strings.h>
#include "utility/blockFile.h"

namespace {
// Weapons files nest a few levels; this only bounds a damaged file.
constexpr std::uint32_t BLOCK_FILE_NESTING_LIMIT = 32;
}  // namespace

CBlockFileResourceManager::CBlockFileResourceManager() = default;

// Slots at or past m_numLoaded need no clearing, because addDefinition empties its list again when
// a load fails.
CBlockFileResourceManager::~CBlockFileResourceManager() {
  for (std::uint32_t i = 0; i < m_numLoaded; ++i) m_blocks[i].deleteAllItems();
}

bool CBlockFileResourceManager::addDefinition(const char* fileName, TObjectDefinition* out) {
  if (m_numLoaded >= MAX_BLOCK_FILES || !fileName) return false;
  // The file is parsed straight into the first free slot. The slot counts as loaded only once
  // m_numLoaded is raised at the end, so a failure leaves the table as it was.
  SimpleList<CBlock*>& list = m_blocks[m_numLoaded];
  // A file without a single block is as useless to its users as a missing one.
  if (!loadBlockFile(fileName, list, BLOCK_FILE_NESTING_LIMIT) || list.HowManyItems() == 0) {
    // The next file will use this same slot, so blocks left from a partly parsed file must not
    // stay in it.
    list.deleteAllItems();
    return false;
  }
  TObjectDefinition& definition = m_definitions[m_numLoaded];
  definition.typeId = MANAGER_ID | m_numLoaded;
  definition.setName(fileName);
  if (out) *out = definition;
  ++m_numLoaded;
  return true;
}

// Slots fill in order and are not vacated, so one comparison with the count is enough. With two
// files loaded 0x07000001 gives index 1, while 0x07000002 is refused and *index stays unwritten.
bool CBlockFileResourceManager::loadedIndexOf(std::uint32_t handle, std::uint32_t* index) const {
  const std::uint32_t resource = handle & INDEX_MASK;
  if (managerIdOf(handle) != MANAGER_ID || resource >= m_numLoaded) {
    ASSERTMSG(resource < m_numLoaded, "Attempt to instanciate a block file object that has not been created");
    return false;
  }
  *index = resource;
  return true;
}

bool CBlockFileResourceManager::instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t) {
  std::uint32_t index = 0;
  if (!loadedIndexOf(typeId, &index)) return false;
  *outHandle = typeId;
  return true;
}

// No count of users is kept, so a release changes nothing and the handle remains usable
// afterwards.
bool CBlockFileResourceManager::releaseResource(std::uint32_t resourceHandle) {
  std::uint32_t index = 0;
  return loadedIndexOf(resourceHandle, &index);
}

bool CBlockFileResourceManager::acquireResource(std::uint32_t resourceHandle, CResource** out) {
  std::uint32_t index = 0;
  // The pointer handed out is really the address of a SimpleList, not of a CResource. The cast
  // only carries it through the common interface, so calling a CResource method on it would be
  // invalid.
  if (!loadedIndexOf(resourceHandle, &index)) return false;
  *out = reinterpret_cast<CResource*>(&m_blocks[index]);
  return true;
}

TObjectDefinition* CBlockFileResourceManager::getDefinition(TObjectDefinition* out, std::uint32_t index) {
  if (index >= m_numLoaded) return nullptr;
  *out = m_definitions[index];
  return out;
}

bool CBlockFileResourceManager::getTypeIdByName(const char* name, std::uint32_t* outTypeId) {
  for (std::uint32_t i = 0; i < m_numLoaded; ++i) {
    // A null name matches nothing. If a name was added twice, the lower index is found.
    if (name && strncasecmp(m_definitions[i].name, name, OBJECT_DEFINITION_NAME_SIZE) == 0) {
      *outTypeId = m_definitions[i].typeId;
      return true;
    }
  }
  return false;
}
