#pragma once
// An effect made of other named effects, created together at one place. It relays
// placement, point sets and emitter pausing to its children and lives while any child
// lives; it draws nothing itself.
#include "Effects/CEffect.h"
#include "Effects/EffectData.h"

#include <cstdint>

struct MultiEffectData : EffectData {
  ~MultiEffectData() override;
  char** names = nullptr;  // numEffects buffers of EFFECTNAMELEN, owned
  std::int32_t numEffects = 0;
};

class CMultiEffect : public CMultiEffectBase {
 public:
  CMultiEffect(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
               const Matrix3x3* orientation);
  ~CMultiEffect() override;

  void SetPosition(const Vector3* p) override;
  void SetOrientation(const Matrix3x3* M) override;
  // False once every child is gone.
  bool Update() override { return liveChildren != 0; }
  void Render(std::int32_t, float) override {}
  void SetFollowPoints(std::int32_t count, Vector3* points) override;
  // Reaches particle systems and multi-effects; trails have no emitter.
  void PauseEmitter() override;
  void UnpauseEmitter() override;
  bool IsEmitterPaused() override { return paused; }
  void Reset(bool respawn);

  std::int32_t GetLiveChildren() const { return liveChildren; }

  // The children's destroy callback: user names the child's record.
  static void ChildDestroyed(CEffect* child, std::uint32_t user);

 private:
  MultiEffectData* multiData;
  std::uint32_t* recordIds = nullptr;  // each child's record, freed here when no callback came
  std::int32_t liveChildren = 0;  // children created and not yet destroyed
  bool paused = false;
};

bool LoadMultiEffect(CEffectManager* manager, const CBlock* block, EffectData** data);

// Child records not yet freed by their callbacks (tests look for leaks), and their reset.
std::size_t MultiEffectChildRecordCount();
void ResetMultiEffectChildRecords();
