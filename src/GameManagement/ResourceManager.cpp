/*
 * Checks the handles and type ids given to a manager. The top byte must match the manager's id,
 * but a mismatch refuses only a type id; for a handle the low 24 bits decide. With a table of 3,
 * index 2 passes and 3 fails, leaving *index unwritten.
 */
#include "GameManagement/ResourceManager.h"

#include "utility/Assert.h"

bool CResourceManager::slotIndexOf(std::uint32_t resourceHandle, std::uint32_t tableSize, const char* indexText,
                                   std::uint32_t* index) const {
  ASSERT_TEXT((resourceHandle & MASK_MANAGER) == getResourceManagerId(),
              "(resourceHandle & MASK_MANAGER) == getResourceManagerId()");
  const std::uint32_t resource = resourceHandle & MASK_INDEX;
  if (resource >= tableSize) {
    // A slot past the table does not exist: report and touch nothing.
    assertFailed(indexText ? indexText : "resource < tableSize", __FILE__, __LINE__);
    return false;
  }
  *index = resource;
  return true;
}

bool CResourceManager::ownsTypeId(std::uint32_t typeId) const {
  const bool owned = (typeId & MASK_MANAGER) == getResourceManagerId();
  ASSERT_TEXT(owned, "(typeId & MASK_MANAGER) == getResourceManagerId()");
  return owned;
}
