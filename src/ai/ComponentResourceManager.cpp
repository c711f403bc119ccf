// The component resource manager (see the header).
#include "ai/ComponentResourceManager.h"

#include "ai/Component.h"
#include "ai/ComponentKinds.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"

#include <cstdio>
#include <new>

namespace {

// Owns the level's components in a fixed table and hands them out by handle. A definition name
// gives a type id, instantiateResource puts a new object of that type in the first free slot, and
// the handle is made from the slot number. Acquiring and releasing turn the handle back into the
// slot through slotOf, then check that the slot is filled. A null slot means free throughout.
struct TDefinitionName {
  const char* name;
  std::uint32_t typeId;
};

// Several names may share one type, so a type id does not lead back to a single name. The row is
// the definition index. NUM_DEFINITIONS must match the rows, since a missing one would leave a
// null name for getTypeIdByName to compare.
constexpr TDefinitionName kDefinitions[CComponentResourceManager::NUM_DEFINITIONS] = {
    {"Generic_Static_Object", CComponent::COMPONENT_GENERIC_STATIC_OBJECT},
    {"Spawner", CComponent::COMPONENT_SPAWNER},
    {"Building_EF", CComponent::COMPONENT_GENERIC_STATIC_OBJECT},
    {"Building_ISC", CComponent::COMPONENT_GENERIC_STATIC_OBJECT},
    {"Reenergiser", CComponent::COMPONENT_GENERIC_STATIC_OBJECT},
};

}  // namespace

// The trailing () nulls every slot, which the search for a free one relies on. If the allocation
// fails the table stays null and creating or looking up a component returns false.
CComponentResourceManager::CComponentResourceManager()
    : componentObject(new (std::nothrow) CComponent*[MAX_COMPONENTS]()) {
  ASSERT(componentObject);
}

CComponentResourceManager::~CComponentResourceManager() {
  if (!componentObject) return;
  for (std::uint32_t i = 0; i < MAX_COMPONENTS; ++i) {
    delete componentObject[i];
    componentObject[i] = nullptr;
  }
  delete[] componentObject;
  componentObject = nullptr;
}

// An index past the end gives a blank definition, not a null result, so callers can't detect the
// end by the pointer.
TObjectDefinition* CComponentResourceManager::getDefinition(TObjectDefinition* out, std::uint32_t index) {
  if (!out) return out;
  *out = TObjectDefinition();
  if (index < NUM_DEFINITIONS) {
    out->typeId = kDefinitions[index].typeId;
    out->setName(kDefinitions[index].name);
  }
  return out;
}

// Ignores case and compares at most 32 characters; outTypeId may be null to ask only whether the
// name is known.
bool CComponentResourceManager::getTypeIdByName(const char* name, std::uint32_t* outTypeId) {
  if (!name) return false;
  for (const TDefinitionName& d : kDefinitions) {
    if (crt::strnicmp(name, d.name, 32) == 0) {
      if (outTypeId) *outTypeId = d.typeId;
      return true;
    }
  }
  return false;
}

bool CComponentResourceManager::instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t) {
  ASSERT_TEXT(typeId == CComponent::COMPONENT_GENERIC_STATIC_OBJECT || typeId == CComponent::COMPONENT_SPAWNER,
              "( typeId == COMPONENT_GENERIC_STATIC_OBJECT ) || ( typeId == COMPONENT_SPAWNER )");
  if (!componentObject) return false;
  // Takes the lowest free slot, so a released slot is soon reused and an old handle may then name
  // a different component.
  std::uint32_t slot = 0;
  while (slot < MAX_COMPONENTS && componentObject[slot]) ++slot;
  if (slot == MAX_COMPONENTS) return false;
  CComponent* component = createComponentOfType(typeId);
  if (!component) return false;
  componentObject[slot] = component;
  const std::uint32_t handle = makeHandle(slot);
  if (outHandle) *outHandle = handle;
  // Must be set before the component reads its parameters, because its event record is allocated
  // under this handle.
  component->setResourceHandle(handle);
  return true;
}

// Checks only that the index lies within the table; the slot may still be empty, so callers test
// it themselves.
bool CComponentResourceManager::slotOf(std::uint32_t resourceHandle, std::uint32_t* slot) const {
  ASSERT_TEXT((resourceHandle & MASK_MANAGER) == getResourceManagerId(),
              "(resourceHandle & MASK_MANAGER) == getResourceManagerId()");
  const std::uint32_t resource = resourceHandle & MASK_INDEX;
  if (resource >= MAX_COMPONENTS) {
    char message[48];
    std::snprintf(message, sizeof message, "bad resource handle %X", resourceHandle);
    ASSERTMSG(resource < MAX_COMPONENTS, message);
    return false;  // beyond the table: nothing there to hand out or free
  }
  *slot = resource;
  return componentObject != nullptr;
}

bool CComponentResourceManager::releaseResource(std::uint32_t resourceHandle) {
  // The top byte names the manager: 0x04000007 shifted down by 24 bits gives 0x04.
  ASSERT_TEXT(((resourceHandle & 0xff000000) >> 24) == 0x04, "((resourceHandle & 0xff000000)>>24) == 0x04");
  std::uint32_t slot = 0;
  if (!slotOf(resourceHandle, &slot) || !componentObject[slot]) return false;
  CComponent* component = componentObject[slot];
  // Cleared before the delete, so a lookup made while the component is being destroyed finds
  // nothing.
  componentObject[slot] = nullptr;
  delete component;
  return true;
}

bool CComponentResourceManager::acquireResource(std::uint32_t resourceHandle, CResource** out) {
  std::uint32_t slot = 0;
  if (!slotOf(resourceHandle, &slot) || !componentObject[slot]) return false;
  // CComponentNode is the first base, so the resource pointer does not point at the start of the
  // component. Go back through CGameObject and dynamic_cast, as linkToParents does. A null out
  // makes this a plain test for existence.
  if (out) *out = static_cast<CGameObject*>(componentObject[slot]);
  return true;
}

std::uint32_t CComponentResourceManager::liveCount() const {
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; componentObject && i < MAX_COMPONENTS; ++i) n += componentObject[i] ? 1u : 0u;
  return n;
}
