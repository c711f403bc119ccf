#pragma once
// Effect objects: the game's handles on live effects. An effect object names one effect
// definition of the effect-object manager (0x05) and starts, moves, turns, pauses and stops
// a live effect of it through pTheEffectManager. Its owner gives it up with release; while
// its live effect still runs the object stays valid and is released when the effect ends.
//
//   std::uint32_t handle;
//   theObjectManager->instantiateByName(0x05000000, "smoke", &handle);
//   CResource* r;  theObjectManager->acquireResource(handle, &r);
//   auto* smoke = static_cast<CParticleSystemEffect*>(r);
//   smoke->start(position, getProjData()->m3Ident, nullptr);
//   ...
//   smoke->release();   // the handle goes when the smoke has run out
#include "GameManagement/ObjectDefinition.h"
#include "GameManagement/Resource.h"
#include "utility/vectormath.h"

#include <cstdint>

class CEffect;

class CGameEffect : public CResource {
 public:
  static constexpr std::int32_t EFFECT_EFFECT = 1;

  std::uint32_t getResourceType() const override { return RESOURCETYPE_EFFECT; }
  // extra goes to the effect manager as the live effect's creation record (a particle
  // system's ParticleSystemExtra); effects started with one are not restarted by a reload.
  virtual bool start(const Vector3& position, const Matrix3x3& orientation, void* extra) = 0;
  virtual bool stop() = 0;
  virtual std::int32_t getEffectType() const = 0;
};

class CParticleSystemEffect : public CGameEffect {
 public:
  static constexpr std::uint32_t FLAG_ALIVE = 0x01;       // a live effect exists
  static constexpr std::uint32_t FLAG_HELD = 0x20;        // the owner still holds the object
  static constexpr std::uint32_t FLAG_NO_RESTART = 0x40;  // started with a creation record

  // definition: its row of the manager's table; null for the blank object.
  explicit CParticleSystemEffect(const TObjectDefinition* definition = nullptr) : m_pDefinition(definition) {}
  // Stops a live effect without releasing the handle (the manager is deleting the object).
  ~CParticleSystemEffect() override;

  const char* getTypeName() const override { return "CParticleSystemEffect"; }
  std::int32_t getEffectType() const override { return EFFECT_EFFECT; }

  // A running live effect is stopped first. False when the effect manager refuses; true
  // with nothing done on the blank object.
  bool start(const Vector3& position, const Matrix3x3& orientation, void* extra) override;
  bool stop() override;
  // The live effect's place; nothing without one.
  void setPosition(const Vector3& position);
  void setOrientation(const Matrix3x3& orientation);
  void setPositionAndOrientation(const Vector3& position, const Matrix3x3& orientation);
  // A particle system or multi-effect stops respawning and runs out.
  void reset();
  // Pauses and resumes the emitter of a particle system or multi-effect.
  void turnOff();
  void turnOn();
  // The owner gives the object up: released now, or when its live effect ends.
  void release();

  CEffect* getLiveEffect() const { return m_pEffect; }
  const TObjectDefinition* getDefinition() const { return m_pDefinition; }
  std::uint32_t getFlags() const { return m_flags; }
  bool isAlive() const { return (m_flags & FLAG_ALIVE) != 0; }

  // The effect manager's destroy callback: user is the object's handle.
  static void onEffectEnded(CEffect* effect, std::uint32_t user);

 private:
  friend class CEffectObjectResourceManager;
  // A live effect of a particle system or multi-effect: what reset and turnOff reach.
  CEffect* emittingEffect() const;

  CEffect* m_pEffect = nullptr;
  const TObjectDefinition* m_pDefinition;
  std::uint32_t m_flags = 0;
};
