#pragma once
// A stand-in effect type for the manager's tests, put behind the PARTICLESYSTEM block name.
// Its block keys: "stub_type" (the type it reports; 1 makes it a multi-effect whose
// children are named by "child0", "child1", ...), "stub_update" (what its update returns).
// Its sphere is its position with radius EffectRadius. Everything it sees goes to a log.
#include "Effects/CEffectManager.h"

#include <string>
#include <vector>

struct StubData : EffectData {
  std::int32_t type = EffectType::PARTICLE_SYSTEM;
  bool updateResult = true;
  std::vector<std::string> children;
};

class StubEffect : public CMultiEffectBase {
 public:
  StubEffect(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
             const Matrix3x3* orientation);
  ~StubEffect() override;

  std::int32_t GetEffectType() override { return stub->type; }
  bool GetBoundingSphere(Vector3* centre, float* radius) override;
  bool Update() override;
  void Render(std::int32_t pass, float t) override;
  void ForgetChild(CEffect* child);
  // With `emits` set (tests of owners that switch emitters) the stub pauses and resumes like
  // an emitter, remembering which; otherwise it reports as an effect without one does.
  void PauseEmitter() override {
    if (!emits) return CMultiEffectBase::PauseEmitter();
    paused = true;
  }
  void UnpauseEmitter() override {
    if (!emits) return CMultiEffectBase::UnpauseEmitter();
    paused = false;
  }
  bool IsEmitterPaused() override { return emits ? paused : CMultiEffectBase::IsEmitterPaused(); }
  static inline bool emits = false;

  std::string name;  // for the log: the definition's first child name or "stub"
  // Which creation this effect is, counted over the program: a restart makes a new effect,
  // which the allocator may place at the address of the one it replaced.
  static inline std::uint64_t created = 0;
  const std::uint64_t serial = ++created;
  int updates = 0;
  std::vector<std::int32_t> passes;
  float lastRenderArgument = -1.0f;
  // Destroyed by this effect's next update (an effect destroyed earlier in a pass).
  CEffect* victim = nullptr;
  std::uint32_t tag = 0;  // the user value it was created with, for the log
  bool paused = false;
  // Set: each draw leaves pass + 1 triangles in the device's record.
  static inline bool drawMarkers = false;

 private:
  StubData* stub;
};

// Loader and creator; the loader counts its calls.
bool LoadStubData(CEffectManager* manager, const CBlock* block, EffectData** data);
CEffect* CreateStubEffect(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
                          const Matrix3x3* orientation);
extern int g_stubLoads;
// "callback <user>", "delete <user>", "render <user> <pass>" in the order they happened.
extern std::vector<std::string> g_stubLog;
// The destroy callback that logs; user values tag the effects.
void LogDestroyed(CEffect* effect, std::uint32_t user);
