// Creating and destroying live effects, and their entries in the sort array.
#include "Effects/CEffectManager.h"

#include "global/ProjectData.h"
#include "Fenwold/flow/GameLogic.h"
#include "utility/Assert.h"

#include <cstdio>
#include <new>

LiveEffect* CEffectManager::FindLive(const CEffect* effect) const {
  const auto found = m_byEffect.find(effect);
  return found == m_byEffect.end() ? nullptr : found->second;
}

bool CEffectManager::MakeRoomFor(const EffectDefinition* definition) {
  const EffectData* data = definition->data;
  if (data->MaxInstances == 0) return true;
  // The farthest instance not yet fading out, by the distances of the last sort.
  std::int32_t count = 0;
  CEffect* candidate = nullptr;
  float farthest = 0.0f;
  for (std::uint32_t i = 0; i < sortCount; ++i) {
    CEffect* effect = sortArray[i].effect;
    if (effect->GetData() != data) continue;
    ++count;
    if (effect->GetKillTime() != 0) continue;
    if (!candidate || sortArray[i].distanceSquared > farthest) {
      candidate = effect;
      farthest = sortArray[i].distanceSquared;
    }
  }
  // With every instance already fading out, the new one comes regardless.
  if (!candidate || data->MaxInstances > count) return true;
  switch (data->AbortTechnique) {
    case EffectAbort::KILL_FADE_FARTHEST:
      candidate->SetKillTime(getProjData()->getTime());
      return true;
    case EffectAbort::DESTROY_FARTHEST:
      DestroyEffect(candidate);
      return true;
    default:
      return false;
  }
}

CEffect* CEffectManager::CreateEffect(const char* name, const Vector3* position, const Matrix3x3* orientation,
                                      void* extra, EffectDestroyCallback destroyCallback, std::uint32_t user) {
  const EffectDefinition* definition = FindDefinition(name);
  if (!definition) {
    char message[96];
    std::snprintf(message, sizeof(message), "Effect %.40s not precached", name ? name : "(null)");
    assertFailedMsg(message, "0", __FILE__, __LINE__);
    return nullptr;
  }
  if (!MakeRoomFor(definition)) return nullptr;

  auto* record = new (std::nothrow) LiveEffect;
  if (!record) return nullptr;
  record->destroyCallback = destroyCallback;
  record->user = user;
  record->effect = definition->creator(this, definition->data, extra, position, orientation);
  if (!record->effect) {
    delete record;
    return nullptr;
  }
  m_effects.pCurrent = m_effects.pTail;
  m_effects.insertAfterCurrentGetElement(record, &record->node);
  if (!record->node) {
    delete record->effect;
    delete record;
    return nullptr;
  }
  m_byEffect[record->effect] = record;
  AppendSortEntry(record);
  return record->effect;
}

void CEffectManager::DestroyEffect(CEffect* effect) {
  LiveEffect* record = FindLive(effect);
  if (!record) {
    ASSERT(0);
    return;
  }
  if (effect->GetEffectType() == EffectType::MULTI_EFFECT) {
    // Children first: their destroy callbacks clear the multi-effect's slots.
    auto* multi = static_cast<CMultiEffectBase*>(effect);
    for (std::int32_t i = 0; i < multi->GetChildCount(); ++i) {
      // A child's callback may have taken the multi-effect with it.
      if (FindLive(effect) != record) return;
      CEffect* child = multi->GetChild(i);
      if (child && child != effect) DestroyEffect(child);
    }
    record = FindLive(effect);
    ASSERT_TEXT(record != nullptr, "m_effects.FindCompare(FindDynamicData)");
    if (!record) return;
  }
  // Taken off the record first, so that a callback that destroys the effect itself does
  // not run again.
  const EffectDestroyCallback callback = record->destroyCallback;
  record->destroyCallback = nullptr;
  if (callback) callback(effect, record->user);
  // The callback may have destroyed the effect itself.
  if (FindLive(effect) != record) return;

  m_byEffect.erase(effect);
  m_effects.pCurrent = record->node;
  m_effects.removeCurrent();
  record->node = nullptr;
  const std::uint32_t index = record->sortIndex;
  record->effect = nullptr;
  delete effect;
  RemoveSortEntry(index);
  if (m_updating) {
    m_deadRecords.push_back(record);
  } else {
    delete record;
  }
}

float CEffectManager::DistanceFromViewer(CEffect* effect) const {
  Vector3 offset;
  Matrix3x3 offsetTurn;
  effect->GetOffset(&offset, &offsetTurn);
  const Vector3 p = *effect->GetPosition() + offset;
  Vector3 viewer(0.0f, 0.0f, 0.0f);
  const CGameLogic* logic = getProjData()->getGameLogic();
  if (logic->currentPlayer < CGameLogic::MAX_PLAYERS) viewer = logic->players[logic->currentPlayer].viewPosition();
  return (p - viewer).lengthSquared();
}

void CEffectManager::AppendSortEntry(LiveEffect* record) {
  if (sortCount + 1 >= sortCapacity) {
    const std::uint32_t grown = sortCapacity + SORT_GROWTH;
    auto* bigger = new EffectSortEntry[grown];
    for (std::uint32_t i = 0; i < sortCount; ++i) bigger[i] = sortArray[i];
    delete[] sortArray;
    sortArray = bigger;
    sortCapacity = grown;
  }
  // Measured now rather than at the next sort, so that a limit met before then weighs
  // the new effect by where it really is.
  record->sortIndex = sortCount;
  sortArray[sortCount++] = {record->effect, DistanceFromViewer(record->effect), record};
}

void CEffectManager::RemoveSortEntry(std::uint32_t index) {
  ASSERT(index < sortCount);
  if (index >= sortCount) return;
  --sortCount;
  if (index != sortCount) {
    sortArray[index] = sortArray[sortCount];
    sortArray[index].record->sortIndex = index;
  }
}
