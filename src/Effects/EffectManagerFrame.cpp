// The effect manager's step and frame: update with the fades, sort, and the render passes.
#include "Effects/CEffectManager.h"

#include "Effects/ParticleSystem.h"
#include "Effects/Particles.h"
#include "R3Adudez/SceneCore.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <cstdint>

namespace {

// |v|, 0 for a zero vector.
float magnitude(const Vector3& v) {
  const float squared = v.lengthSquared();
  return squared == 0.0f ? 0.0f : fastSqrt(squared);
}

}  // namespace

void CEffectManager::Update() {
  if (m_effects.Empty()) return;
  // A copy: the visited effect, and others, may be destroyed during the walk.
  m_visiting.clear();
  for (LListElement* e = m_effects.pHead; e; e = e->next) m_visiting.push_back(static_cast<LiveEffect*>(e->pData));
  m_updating = true;
  for (LiveEffect* record : m_visiting) {
    // Destroyed earlier in this pass: its record waits for the end of the pass.
    if (!record->node) continue;
    CEffect* effect = record->effect;
    ASSERT_TEXT(effect != nullptr, "pEffectData");
    if (!effect) continue;
    if (!effect->IsHidden()) {
      const bool keep = effect->Update();
      // Its own step may have destroyed it.
      if (!record->node) continue;
      if (!keep) {
        DestroyEffect(effect);
        continue;
      }
    }
    FadeEffect(effect);
  }
  m_updating = false;
  for (LiveEffect* record : m_deadRecords) delete record;
  m_deadRecords.clear();
  m_visiting.clear();
}

bool CEffectManager::FadeEffect(CEffect* effect) {
  const EffectData* data = effect->GetData();
  if (data->FadeMode != EffectFadeMode::NONE) {
    Vector3 centre(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    effect->GetBoundingSphere(&centre, &radius);
    const float d = magnitude(centre - GetCameraPosition()) - radius;
    if (d > data->FadeFar) {
      switch (data->FadeMode) {
        case EffectFadeMode::KILL:
          effect->Kill();
          return false;
        case EffectFadeMode::HIDE:
          effect->SetHidden(true);
          break;
        case EffectFadeMode::ZERO_FADE:
          effect->SetFadeFactor(0.0f);
          break;
        default:
          ASSERT(false);
          break;
      }
    } else if (d > data->FadeNear) {
      effect->SetHidden(false);
      effect->SetFadeFactor(1.0f - (d - data->FadeNear) / (data->FadeFar - data->FadeNear));
    } else {
      effect->SetHidden(false);
      effect->SetFadeFactor(1.0f);
    }
  }
  const std::uint32_t t0 = effect->GetKillTime();
  if (t0 != 0) {
    const std::int64_t now = getProjData()->getTime();
    const std::int64_t speed = data->KillFadeSpeed;
    if (now > static_cast<std::int64_t>(t0) + speed) {
      DestroyEffect(effect);
      return false;
    }
    // A fade of no length holds full strength until its end.
    effect->SetFadeFactor(speed > 0 ? 1.0f - static_cast<float>(now - t0) / static_cast<float>(speed) : 1.0f);
  }
  return true;
}

void CEffectManager::Render(float t) {
  renderArgument = t;
  Sort();
  RenderPass(0);
}

void CEffectManager::Sort() {
  if (m_effects.Empty()) return;
  std::uint32_t i = 0;
  for (LListElement* e = m_effects.pHead; e && i < sortCount; e = e->next, ++i) {
    auto* record = static_cast<LiveEffect*>(e->pData);
    sortArray[i] = {record->effect, DistanceFromViewer(record->effect), record};
  }
  SortEffectsByDistance(sortArray, sortCount);
  for (i = 0; i < sortCount; ++i) sortArray[i].record->sortIndex = i;
  sorted = true;
}

void CEffectManager::RenderPass(std::int32_t pass) {
  if (m_warmingUp) WarmUpPass(pass);
  if (!sorted) return;
  for (std::uint32_t i = 0; i < sortCount; ++i) {
    CEffect* effect = sortArray[i].effect;
    const bool killOffScreen = effect->KillIfOffScreen();
    const bool onScreenOnly = effect->RenderIfOnScreenOnly();
    bool visible = true;
    if (killOffScreen || onScreenOnly) {
      Vector3 centre(0.0f, 0.0f, 0.0f);
      float radius = 0.0f;
      effect->GetBoundingSphere(&centre, &radius);
      visible = SphereInFrustum(centre, radius, false);
    }
    if (killOffScreen) {
      if (!visible) {
        // The last entry moves into this index and waits for the next pass.
        DestroyEffect(effect);
        continue;
      }
      // Shared: from now on no instance of the definition dies for being off screen.
      effect->ClearKillIfOffScreen();
    }
    if (onScreenOnly && !visible) continue;
    if (effect->GetFadeFactor() > 0.0f && !effect->IsHidden()) effect->Render(pass, renderArgument);
  }
  if (showCullSpheres) DrawCullSpheres();
}

void CEffectManager::WarmUpPass(std::int32_t pass) {
  // Multi-effects and the effects a system starts on its events are definitions of their
  // own here, so the particle systems among the definitions are every kind an effect draws.
  for (LListElement* e = m_definitions.pHead; e; e = e->next) {
    const auto* definition = static_cast<const EffectDefinition*>(e->pData);
    const auto* system = dynamic_cast<const ParticleSystemData*>(definition->data);
    if (system && system->particleData) system->particleData->WarmUpDraw(pass);
  }
}

void CEffectManager::DrawCullSpheres() {
  D3DCore.ForceRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  for (std::uint32_t i = 0; i < sortCount; ++i) {
    Vector3 centre(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    sortArray[i].effect->GetBoundingSphere(&centre, &radius);
    sphere.Draw(centre, radius * 0.5f);
  }
  D3DCore.ForceRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
}
