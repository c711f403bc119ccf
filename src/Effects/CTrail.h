#pragma once
// A ribbon swept by the polyline through the followed points (a blade's edge, a wing's
// span): between each pair of neighbouring points one strip runs back through the history.
// It ends at the first update that finds nothing followed.
#include "Effects/CEffect.h"
#include "Effects/TrailData.h"
#include "Effects/TrailHistory.h"

class CTrail : public CEffect {
 public:
  CTrail(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
         const Matrix3x3* orientation);

  std::int32_t GetEffectType() override { return EffectType::TRAIL; }
  // Starts, restarts or (with null points) stops following; the owner calls it again
  // whenever its array moves or changes size.
  void SetFollowPoints(std::int32_t count, Vector3* points) override;
  bool Update() override;
  // t: the fraction between the previous and the newest step, for the positions.
  void Render(std::int32_t pass, float t) override;
  bool GetBoundingSphere(Vector3* centre, float* radius) override;

  const TrailHistory& GetHistory() const { return history; }

 private:
  TrailData* trailData;
  std::int32_t vbHandle = -1;  // -1 while nothing is followed
  TrailHistory history;        // trail_length + 2 steps
  Vector3 boundsCentre{0.0f, 0.0f, 0.0f};
  float boundsRadius = 0.0f;
};

CEffect* CreateTrail(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
                     const Matrix3x3* orientation);
