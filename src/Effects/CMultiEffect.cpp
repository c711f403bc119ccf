/*
 * Builds and runs an effect made of child effects. Loading reads the child names from a block and
 * precaches each usable one; the constructor then has the manager create the children, each with a
 * destroy callback and a record id. When a child ends, ChildDestroyed follows the id back to the
 * slot, nulls it and lowers the live count, and Update returns false once that count is zero. The
 * record map is shared by all multi-effects and has no lock.
 */
#include "Effects/CMultiEffect.h"

#include "Effects/CEffectManager.h"
#include "Effects/EffectNesting.h"
#include "Effects/ParticleSystem.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

struct ChildRecord {
  CMultiEffect* multi;
  std::int32_t index;
};

// The manager hands a destroy callback a 32-bit user value, too small for a pointer: the
// records live here under ids, each freed by its child's callback.
std::unordered_map<std::uint32_t, ChildRecord> g_childRecords;
std::uint32_t g_nextRecordId = 1;

std::uint32_t addRecord(CMultiEffect* multi, std::int32_t index) {
  // The counter may wrap round, so 0 and ids still held by long-lived children are skipped;
  // reusing one would redirect that child's callback to the wrong slot.
  std::uint32_t id = g_nextRecordId++;
  while (id == 0 || g_childRecords.count(id)) id = g_nextRecordId++;
  g_childRecords[id] = {multi, index};
  return id;
}

}  // namespace

std::size_t MultiEffectChildRecordCount() { return g_childRecords.size(); }

void ResetMultiEffectChildRecords() {
  g_childRecords.clear();
  g_nextRecordId = 1;
}

MultiEffectData::~MultiEffectData() {
  for (std::int32_t i = 0; i < numEffects; ++i) delete[] names[i];
  delete[] names;
}

bool LoadMultiEffect(CEffectManager* manager, const CBlock* block, EffectData** data) {
  if (!*data) *data = new MultiEffectData;
  auto* d = static_cast<MultiEffectData*>(*data);
  LoadEffectData(manager, block, d);
  CBlock* effects = nullptr;
  if (!block->findSubBlock("Effects", &effects) || !effects->isBlock()) return false;
  const std::int32_t count = static_cast<std::int32_t>(effects->getSubBlockCount());
  ASSERT_TEXT(count >= 1, "numEffects>=1");
  // An empty list still makes a valid definition. An effect created from it has no children and
  // ends at its first Update.
  if (count < 1) return true;
  // The slots start null and the count is set at once, so the destructor can free a half-filled
  // array when the loop below returns early.
  d->names = new char*[count]();
  d->numEffects = count;
  for (std::int32_t i = 0; i < count; ++i) {
    d->names[i] = new char[EFFECTNAMELEN]();
    CBlock* child = nullptr;
    // The slot keeps its zeroed buffer, so name and child indexes still line up.
    if (!effects->getSubBlock(static_cast<std::uint32_t>(i), &child)) continue;
    char text[MAX_PARAMETER_VALUE_LENGTH + 1];
    if (!child->parseString("Effect", text, sizeof(text))) {
      ASSERT_TEXT(0, "0");
      continue;
    }
    // A longer name would not fit the child's buffer; cutting it would name another effect.
    if (std::strlen(text) >= EFFECTNAMELEN) {
      assertFailedMsg("A multi-effect's child names more than 31 characters", "strlen(name)<32", __FILE__,
                      __LINE__);
      return false;
    }
    std::strcpy(d->names[i], text);
    // The result is ignored on purpose of the design below: a child that cannot be created is
    // simply skipped by the constructor, and the others still run.
    manager->PrecacheEffect(d->names[i]);
  }
  return true;
}

CMultiEffect::CMultiEffect(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
                           const Matrix3x3* orientation)
    : CMultiEffectBase(manager, data, extra, position, orientation), multiData(static_cast<MultiEffectData*>(data)) {
  const std::int32_t n = multiData->numEffects;
  // Slots must start null: the relaying methods and the destructor test them, also after the early
  // return below.
  children = new CEffect*[n > 0 ? n : 1]();
  recordIds = new std::uint32_t[n > 0 ? n : 1]();
  childCount = n;
  const EffectNesting level(multiData);
  // Without children liveChildren stays 0, so a refused effect ends at its first Update.
  if (level.Refused()) return;
  for (std::int32_t i = 0; i < n; ++i) {
    // The record has to exist before the child does, because CreateEffect takes its id as the
    // callback's user value.
    const std::uint32_t id = addRecord(this, i);
    recordIds[i] = id;
    CEffect* child = manager->CreateEffect(multiData->names[i], position, orientation, extra, ChildDestroyed, id);
    if (!child) {
      // Not created: nothing will call back for it, and it must not keep this effect alive.
      g_childRecords.erase(id);
      continue;
    }
    children[i] = child;
    ++liveChildren;
    child->SetEventSource(this);
  }
}

// A slot that is not null has had no callback, since ChildDestroyed nulls it; only those ids can
// still be in the map.
CMultiEffect::~CMultiEffect() {
  // The manager's own teardown deletes effects without their callbacks: the records of
  // children still listed would outlive this effect.
  for (std::int32_t i = 0; i < childCount; ++i)
    if (children[i]) g_childRecords.erase(recordIds[i]);
  delete[] recordIds;
  delete[] children;
}

void CMultiEffect::ChildDestroyed(CEffect*, std::uint32_t user) {
  const auto found = g_childRecords.find(user);
  if (found == g_childRecords.end()) {
    ASSERT(0);
    return;
  }
  CMultiEffect* multi = found->second.multi;
  // This only counts down. The multi-effect itself is not destroyed from inside its child's
  // destruction; its next Update reports the end.
  --multi->liveChildren;
  multi->children[found->second.index] = nullptr;
  g_childRecords.erase(found);
}

// Children get exactly the parent's position, with no offset of their own.
void CMultiEffect::SetPosition(const Vector3* p) {
  CEffect::SetPosition(p);
  for (std::int32_t i = 0; i < childCount; ++i)
    if (children[i]) children[i]->SetPosition(p);
}

void CMultiEffect::SetOrientation(const Matrix3x3* M) {
  CEffect::SetOrientation(M);
  for (std::int32_t i = 0; i < childCount; ++i)
    if (children[i]) children[i]->SetOrientation(M);
}

// A call with null points also reaches the children: a point trail among them starts its death
// countdown, and this effect lives on until that child is gone.
void CMultiEffect::SetFollowPoints(std::int32_t count, Vector3* points) {
  CEffect::SetFollowPoints(count, points);
  for (std::int32_t i = 0; i < childCount; ++i)
    if (children[i]) children[i]->SetFollowPoints(count, points);
}

namespace {
// The base class versions of the emitter methods report a failed assertion, so the relays below
// may call them only on these two types.
bool hasEmitter(CEffect* effect) {
  const std::int32_t type = effect->GetEffectType();
  return type == EffectType::PARTICLE_SYSTEM || type == EffectType::MULTI_EFFECT;
}
}  // namespace

void CMultiEffect::PauseEmitter() {
  // The flag is kept here because IsEmitterPaused answers from it and does not ask the children.
  paused = true;
  for (std::int32_t i = 0; i < childCount; ++i)
    if (children[i] && hasEmitter(children[i])) children[i]->PauseEmitter();
}

void CMultiEffect::UnpauseEmitter() {
  paused = false;
  for (std::int32_t i = 0; i < childCount; ++i)
    if (children[i] && hasEmitter(children[i])) children[i]->UnpauseEmitter();
}

// Resets particle systems and, through nested multi-effects, those further down. Trails are left
// as they are, and children already gone are not created again.
void CMultiEffect::Reset(bool respawn) {
  for (std::int32_t i = 0; i < childCount; ++i) {
    CEffect* child = children[i];
    if (!child) continue;
    if (auto* system = dynamic_cast<ParticleSystem*>(child)) {
      system->Reset(respawn);
    } else if (auto* multi = dynamic_cast<CMultiEffect*>(child)) {
      multi->Reset(respawn);
    }
  }
}

bool LoadMultiEffectData(CEffectManager* manager, const CBlock* block, EffectData** data) {
  return LoadMultiEffect(manager, block, data);
}

CEffect* CreateMultiEffect(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
                           const Matrix3x3* orientation) {
  return new CMultiEffect(manager, data, extra, position, orientation);
}
