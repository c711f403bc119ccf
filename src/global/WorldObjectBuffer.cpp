// The world-object buffer (see the header).
#include "global/WorldObjectBuffer.h"

#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/GameObjectBase.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"
#include "utility/vectormath.h"

#include <memory>

namespace {

constexpr std::uint32_t PICKUP_TYPE = 0x100000B;

CGameObject* acquireGameObject(std::uint32_t handle) {
  CResource* resource = nullptr;
  if (!theObjectManager || !theObjectManager->acquireResource(handle, &resource) || !resource) return nullptr;
  // A handle can name another kind of resource, so the type is checked before the downcast.
  return resource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT ? static_cast<CGameObject*>(resource)
                                                                            : nullptr;
}

// Called by the tree walk for each object it reports. It returns true whether or not the object is
// taken, even when the buffer is full and addEntry drops the entry.
bool takeObject(std::uint32_t handle, std::int32_t squaredDistance, Vector3, void* context) {
  auto* buffer = static_cast<CWorldObjectBuffer*>(context);
  CGameObject* object = acquireGameObject(handle);
  if (!object || !object->d_enabled) return true;
  // The type only waives the health condition: a disabled pickup has already been left out above.
  if (object->GetType() == PICKUP_TYPE || object->d_health > 0) buffer->addEntry({handle, squaredDistance});
  return true;
}

}  // namespace

bool CWorldObjectBuffer::readSettings(const char* blockFile, std::uint32_t owner) {
  // Set before the file is read, so the owner changes even when reading fails; m_range then keeps
  // its earlier value.
  m_owner = owner;
  const char* shown = blockFile ? blockFile : "(none)";
  CBlock* raw = nullptr;
  if (!blockFile || !loadFirstBlock(blockFile, &raw, MAX_BLOCK_NESTING) || !raw) {
    ASSERTMSG(0, concatStrings("Mech configuration file ", shown, " could not be read: no gathering range"));
    return false;
  }
  // Owns the block from here on, so every later return frees it.
  std::unique_ptr<CBlock> first(raw);
  // Not every data file gives the scale; world units are then meters.
  std::int32_t unitsPerMeter = 1;
  bool complete = first->parseInt("UnitsPerMeter", &unitsPerMeter);
  if (!complete) unitsPerMeter = 1;
  std::int32_t maxRange = 0;
  CBlock* radar = nullptr;
  // The order matters: radar is only dereferenced once the sub-block was found.
  if (!first->findSubBlock("VadadRadar", &radar) || !radar->parseInt("VadadRadarMaxRange", &maxRange)) {
    ASSERTMSG(0, concatStrings("Mech configuration file ", shown, " gives no VadadRadar block with VadadRadarMaxRange"));
    // A failed lookup makes the range 0 instead of leaving an older one in place; the scale no
    // longer matters then.
    maxRange = 0;
    complete = false;
  }
  // Wide products are cut to the int range rather than wrapped to a negative range.
  const std::int64_t product = static_cast<std::int64_t>(maxRange) * unitsPerMeter;
  // A range of 300 at 10 units per meter gives 3000, while 100000 at 30000 would be 3000000000 and
  // is cut to 2147483647.
  m_range = static_cast<std::int32_t>(product > INT32_MAX ? INT32_MAX : product < INT32_MIN ? INT32_MIN : product);
  return complete;
}

void CWorldObjectBuffer::update() {
  // Emptied before anything can fail, so each early return below leaves no entries from the
  // previous update.
  m_count = 0;
  CGameObject* owner = acquireGameObject(m_owner);
  if (!owner) {
    // The tree walk is centred on the owner: without it there is nothing to gather.
    ASSERTMSG(0, "pResource");
    return;
  }
  CTreeInterface* tree = getProjData()->getTree();
  // Without a tree the buffer stays empty and, unlike a missing owner, this is not reported.
  if (!tree) return;
  // The buffer travels as the context pointer, which takeObject casts back in order to add its
  // entries.
  tree->forEachObjectNear(theObjectManager, owner, static_cast<float>(m_range), takeObject, this);
}

void CWorldObjectBuffer::addEntry(const TWorldObjectEntry& entry) {
  if (m_count >= MAX_ENTRIES) return;
  m_entries[m_count++] = entry;
}

bool CWorldObjectBuffer::getEntry(std::int32_t index, TWorldObjectEntry* out) const {
  // Checked against m_count, not MAX_ENTRIES; on false, *out is left untouched.
  if (index < 0 || index >= m_count) return false;
  *out = m_entries[index];
  return true;
}
