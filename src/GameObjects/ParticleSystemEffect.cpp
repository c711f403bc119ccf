// Effect objects: a handle on one live effect of a definition.
#include "GameObjects/EffectObjectResourceManager.h"
#include "GameObjects/GameEffect.h"

#include "Effects/CEffect.h"
#include "Effects/CEffectManager.h"
#include "Effects/CMultiEffect.h"
#include "Effects/ParticleSystem.h"
#include "utility/Assert.h"

CParticleSystemEffect::~CParticleSystemEffect() {
  // Held, so the end of the effect does not release this object a second time.
  m_flags |= FLAG_HELD;
  stop();
}

bool CParticleSystemEffect::start(const Vector3& position, const Matrix3x3& orientation, void* extra) {
  if (!m_pDefinition) return true;
  // A second live effect would be orphaned, and its end would forget the new one.
  if (m_pEffect) {
    m_flags |= FLAG_HELD;
    stop();
  }
  if (!pTheEffectManager) return false;
  CEffect* effect = pTheEffectManager->CreateEffect(m_pDefinition->name, &position, &orientation, extra,
                                                    onEffectEnded, getResourceHandle());
  if (!effect) return false;
  m_pEffect = effect;
  m_flags = FLAG_ALIVE | FLAG_HELD | (extra ? FLAG_NO_RESTART : 0);
  return true;
}

bool CParticleSystemEffect::stop() {
  if (!m_pDefinition || !isAlive() || !m_pEffect) return true;
  // The destroy callback may release (delete) this object: nothing of it is touched after.
  CEffect* effect = m_pEffect;
  m_flags &= ~FLAG_ALIVE;
  m_pEffect = nullptr;
  // Cleared first, the callback finds nothing left to do but the release of a given-up object.
  if (pTheEffectManager) pTheEffectManager->DestroyEffect(effect);
  return true;
}

void CParticleSystemEffect::onEffectEnded(CEffect*, std::uint32_t user) {
  CEffectObjectResourceManager* manager = pTheEffectObjectManager;
  CResource* resource = nullptr;
  if (!manager || !manager->acquireResource(user, &resource)) return;
  auto* object = static_cast<CParticleSystemEffect*>(resource);
  object->m_flags &= ~FLAG_ALIVE;
  object->m_pEffect = nullptr;
  if (!(object->m_flags & FLAG_HELD)) manager->releaseResource(user);
}

void CParticleSystemEffect::setPosition(const Vector3& position) {
  if (!m_pDefinition || !isAlive()) return;
  ASSERT_TEXT(m_pEffect, "pEffect");
  if (m_pEffect) m_pEffect->SetPosition(&position);
}

void CParticleSystemEffect::setOrientation(const Matrix3x3& orientation) {
  if (!m_pDefinition || !isAlive()) return;
  ASSERT_TEXT(m_pEffect, "pEffect");
  if (m_pEffect) m_pEffect->SetOrientation(&orientation);
}

void CParticleSystemEffect::setPositionAndOrientation(const Vector3& position, const Matrix3x3& orientation) {
  setPosition(position);
  setOrientation(orientation);
}

CEffect* CParticleSystemEffect::emittingEffect() const {
  if (!m_pDefinition || !isAlive()) return nullptr;
  ASSERT_TEXT(m_pEffect, "pEffect");
  if (!m_pEffect) return nullptr;
  const std::int32_t type = m_pEffect->GetEffectType();
  return type == EffectType::PARTICLE_SYSTEM || type == EffectType::MULTI_EFFECT ? m_pEffect : nullptr;
}

void CParticleSystemEffect::reset() {
  CEffect* effect = emittingEffect();
  if (!effect) return;
  // Owners reset an effect before they give it up: it stops respawning and runs out.
  if (auto* system = dynamic_cast<ParticleSystem*>(effect))
    system->Reset(false);
  else if (auto* multi = dynamic_cast<CMultiEffect*>(effect))
    multi->Reset(false);
}

void CParticleSystemEffect::turnOff() {
  if (CEffect* effect = emittingEffect()) effect->PauseEmitter();
}

void CParticleSystemEffect::turnOn() {
  if (CEffect* effect = emittingEffect()) effect->UnpauseEmitter();
}

void CParticleSystemEffect::release() {
  m_flags &= ~FLAG_HELD;
  if (m_pEffect || !pTheEffectObjectManager) return;
  pTheEffectObjectManager->releaseResource(getResourceHandle());
}
