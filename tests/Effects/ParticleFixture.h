#pragma once
// Particle systems under the effect manager: the program's own particle-system and
// multi-effect types, stub effects behind the TRAIL block name (for events and children),
// a stub particle kind behind "spriteparticles" whose collision radius is its block's
// "radius" key, a fresh world manager, and an audio manager on the recording back end.
#include "../Audio/RecordingBackEnd.h"
#include "Effects/CMultiEffect.h"
#include "Effects/ParticleComponents.h"
#include "Effects/ParticleController.h"
#include "Effects/ParticleEmitter.h"
#include "Effects/ParticleSystem.h"
#include "Effects/Particles.h"
#include "EffectsFixture.h"
#include "utility/vectormath.h"
#include "utility/VisualRandom.h"
#include "ai/WorldMgr.h"

#include <ostream>
#include <string>
#include <vector>

// Exact comparison for the tests' expectations, and readable failures.
inline bool operator==(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline std::ostream& operator<<(std::ostream& out, const Vector3& v) {
  return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

struct StubParticleData : ParticleData {
  float radius = 0.0f;
};

// Draws nothing; logs bounces and respawns.
class StubParticles : public Particles {
 public:
  using Particles::Particles;
  std::int32_t GetType() override { return ParticleKindType::SPRITE; }
  void Render(std::int32_t, float) override {}
  float GetCollisionRadius(std::int32_t) override { return static_cast<StubParticleData*>(data)->radius; }
  void OnBounce(std::int32_t i) override { log.push_back("bounce " + std::to_string(i)); }
  void OnRespawn(std::int32_t i) override { log.push_back("respawn " + std::to_string(i)); }
  std::vector<std::string> log;
};

bool LoadStubParticles(const CBlock* block, ParticleData** data);
Particles* CreateStubParticles(ParticleSystem* system, ParticleData* data, void* extra);

class ParticleTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    ResetEffectTypes();
    SetEffectType("TRAIL", LoadStubData, CreateStubEffect);
    ResetParticleKinds();
    SetParticleKind("spriteparticles", LoadStubParticles, CreateStubParticles);
    ResetMultiEffectChildRecords();
    resetWorldMgr();
    audio = std::make_unique<CAudioManager>();
    backEnd = RecordingBackEnd::install(*audio);
    // Not the back end's own default, so that a default distance shows in the log.
    audio->m_defaultMinDistance = 77.0f;
    getProjData()->setAudioManager(audio.get());
    seedVisualRand(1);
  }

  void TearDown() override {
    manager.reset();
    EXPECT_EQ(MultiEffectChildRecordCount(), 0u);
    getProjData()->setAudioManager(nullptr);
    audio.reset();
    ResetParticleKinds();
    resetWorldMgr();
    EffectsTest::TearDown();
  }

  // Definition text, also for helpers outside the fixture.
 public:
  // A particle system block: kind, controller and emitter sub-blocks with their keys;
  // every required event key is given as none unless the keys name it.
  static std::string system(const std::string& name, const std::string& keys, const std::string& kind,
                            const std::string& controller, const std::string& emitter) {
    std::string text = "PARTICLESYSTEM\n{\n  instancename " + name + "\n" + keys;
    for (const char* key : {"OnCollision", "OnParticleDeath", "OnSystemDeath", "OnTime", "OnPeriod", "OnTimeParticle",
                            "OnPeriodParticle"}) {
      if (keys.find(std::string(key) + " ") == std::string::npos) text += std::string("  ") + key + " SYS_NONE\n";
    }
    return text + kind + "\n" + controller + "\n" + emitter + "\n}\n";
  }
  static std::string block(const std::string& type, const std::string& keys = "") {
    return "  " + type + "\n  {\n" + keys + "  }\n";
  }
  // A stub event effect (reports the trail type, so pausing passes it by).
  static std::string stubEffect(const std::string& name) {
    return "TRAIL\n{\n  instancename " + name + "\n  stub_type 2\n}\n";
  }

 protected:

  ParticleSystem* createSystem(const std::string& name, const Vector3& at = Vector3(0, 0, 0), void* extra = nullptr,
                               EffectDestroyCallback callback = nullptr, std::uint32_t user = 0) {
    Matrix3x3 turn;
    return static_cast<ParticleSystem*>(manager->CreateEffect(name.c_str(), &at, &turn, extra, callback, user));
  }

  // Live stub effects of a definition, in creation order.
  std::vector<StubEffect*> liveStubs(const std::string& name) {
    std::vector<StubEffect*> found;
    const EffectDefinition* definition = manager->FindDefinition(name.c_str());
    if (!definition) return found;
    for (std::uint32_t i = 0; i < manager->GetLiveEffectCount(); ++i) {
      CEffect* e = manager->GetSortArray()[i].effect;
      if (e->GetData() == definition->data) found.push_back(static_cast<StubEffect*>(e));
    }
    return found;
  }

  std::unique_ptr<CAudioManager> audio;
  RecordingBackEnd* backEnd = nullptr;
};
