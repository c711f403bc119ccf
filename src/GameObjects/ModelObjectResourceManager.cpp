// Models by file name for game code.
#include "GameObjects/ModelObjectResourceManager.h"

#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/ModelUtil.h"
#include "utility/Assert.h"

#include <strings.h>

namespace {
constexpr std::uint32_t UNUSED_TYPE_ID = 0xFFFFFFFF;
}  // namespace

// Both tables are allocated once at full size and are not moved or grown later. Descriptions fill
// from index 0 upward and are not removed before the destructor, so a type id stays valid for the
// manager's whole life.
CModelObjectResourceManager::CModelObjectResourceManager() {
  m_descriptions = new TModelDescription[MAX_MODEL_DESCRIPTIONS];
  for (std::uint32_t i = 0; i < MAX_MODEL_DESCRIPTIONS; ++i) {
    m_descriptions[i].definition = TObjectDefinition{};
    m_descriptions[i].definition.typeId = UNUSED_TYPE_ID;
    m_descriptions[i].model = nullptr;
  }
  // The trailing parentheses zero the array. A null entry means a free slot, which the slot
  // search, the live count and the destructor all rely on.
  m_instances = new CModelInst*[MAX_MODEL_INSTANCES]();
}

CModelObjectResourceManager::~CModelObjectResourceManager() {
  // Instances first: they point into the models.
  for (std::uint32_t i = 0; i < MAX_MODEL_INSTANCES; ++i)
    if (m_instances[i]) DestroyModelInst(m_instances[i]);
  for (std::uint32_t i = 0; i < m_numDescriptions; ++i)
    if (m_descriptions[i].model) DestroyModel(m_descriptions[i].model, true);
  delete[] m_instances;
  delete[] m_descriptions;
}

// Appends without looking for an entry of the same name: a file name added twice takes two
// descriptions, and getTypeIdByName answers with the first.
bool CModelObjectResourceManager::addDefinition(const char* fileName, TObjectDefinition* out) {
  if (m_numDescriptions >= MAX_MODEL_DESCRIPTIONS || !fileName) return false;
  CModel* model = CModelUtil::LoadModel(fileName, 0);
  if (!model) return false;
  // Game code places the model through its instance: the root must not add its own transform.
  if (CModelElement* root = model->GetRootLodModel(0)) {
    root->local.rotation.setIdentity();
    root->local.translation = Vector3{0.0f, 0.0f, 0.0f};
    root->local.scale = Vector3{1.0f, 1.0f, 1.0f};
  }
  // Runs after the root's transform is reset, so the sphere is worked out for the model in the
  // state its instances use.
  model->CalcBoundingSphere();

  TModelDescription& description = m_descriptions[m_numDescriptions];
  // The manager id has its low 24 bits clear, so the index can be joined by OR: the sixth
  // definition has index 5 and type id 0x83000005.
  description.definition.typeId = MANAGER_ID | m_numDescriptions;
  description.definition.setName(fileName);
  description.model = model;
  if (out) *out = description.definition;
  // The count rises only once the entry is complete, so a failed load leaves the table as it was.
  ++m_numDescriptions;
  return true;
}

// Takes the first free slot by a search from 0. The handle is built from the slot, not from the
// description: with slots 0 and 1 taken, an instance of definition 7 gets handle 0x83000002.
// Released slots are used again, so a handle kept after its release may later name another
// instance.
bool CModelObjectResourceManager::instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t) {
  if (!ownsTypeId(typeId)) return false;
  const std::uint32_t index = indexOf(typeId);
  // An id can belong to this manager and still name nothing: with three definitions loaded,
  // 0x83000003 is refused here.
  if (index >= m_numDescriptions || !m_descriptions[index].model) return false;
  std::uint32_t slot = 0;
  while (slot < MAX_MODEL_INSTANCES && m_instances[slot]) ++slot;
  if (slot == MAX_MODEL_INSTANCES) return false;
  CModelInst* instance = CreateModelInst(m_descriptions[index].model);
  if (!instance) {
    ASSERTMSG(instance, "Model resource manager failed to instantiate new model : out of memory slots");
    return false;
  }
  m_instances[slot] = instance;
  instance->id = makeHandle(slot);
  *outHandle = instance->id;
  return true;
}

bool CModelObjectResourceManager::releaseResource(std::uint32_t resourceHandle) {
  std::uint32_t slot = 0;
  if (!slotIndexOf(resourceHandle, MAX_MODEL_INSTANCES, "resource < MAX_MODEL_INSTANCES", &slot)) return false;
  if (!m_instances[slot]) {
    ASSERT_TEXT(false, "instances[resource]");
    return false;
  }
  DestroyModelInst(m_instances[slot]);
  // Clearing the entry frees the slot for the next instance and keeps the destructor from
  // destroying this one again.
  m_instances[slot] = nullptr;
  return true;
}

// Hands out the stored pointer without counting users, so it is good only until releaseResource is
// called for the handle. An empty slot is answered with false and no assert, unlike in
// releaseResource.
bool CModelObjectResourceManager::acquireResource(std::uint32_t resourceHandle, CResource** out) {
  std::uint32_t slot = 0;
  if (!slotIndexOf(resourceHandle, MAX_MODEL_INSTANCES, "resource < MAX_MODEL_INSTANCES", &slot)) return false;
  if (!m_instances[slot]) return false;
  *out = m_instances[slot];
  return true;
}

TObjectDefinition* CModelObjectResourceManager::getDefinition(TObjectDefinition* out, std::uint32_t index) {
  *out = TObjectDefinition{};
  if (index < m_numDescriptions) *out = m_descriptions[index].definition;
  return out;
}

// Ignores case and compares at most OBJECT_DEFINITION_NAME_SIZE characters. A null name matches
// nothing, and outTypeId is left untouched when no definition matches.
bool CModelObjectResourceManager::getTypeIdByName(const char* name, std::uint32_t* outTypeId) {
  for (std::uint32_t i = 0; i < m_numDescriptions; ++i) {
    if (name && strncasecmp(m_descriptions[i].definition.name, name, OBJECT_DEFINITION_NAME_SIZE) == 0) {
      *outTypeId = m_descriptions[i].definition.typeId;
      return true;
    }
  }
  return false;
}

CModel* CModelObjectResourceManager::getModel(std::uint32_t typeIdOrHandle) const {
  const std::uint32_t index = indexOf(typeIdOrHandle);
  return index < m_numDescriptions ? m_descriptions[index].model : nullptr;
}

// Counts by walking every slot, so there is no separate counter to keep in step with creation and
// release, but each call costs 4096 checks.
std::uint32_t CModelObjectResourceManager::getNumInstances() const {
  std::uint32_t live = 0;
  for (std::uint32_t i = 0; i < MAX_MODEL_INSTANCES; ++i) live += m_instances[i] ? 1 : 0;
  return live;
}
