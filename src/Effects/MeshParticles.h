#pragma once
// Particles drawn as instances of one model named by the definition: each tumbles about
// three axes at its own rates (slowed at every bounce), with keyed scale, extra
// orientation, colour and alpha over its life. One instance per particle slot.
#include "Effects/KeyFrames.h"
#include "Effects/Particles.h"

#include <cstdint>
#include <vector>

class CBlock;
class CModel;
class CModelInst;

struct MeshParticlesData : ParticleData {
  ~MeshParticlesData() override;

  std::int32_t renderPass = -1;  // 0, 3 or 4; -1: a render_type of no pass, never drawn
  VectorKeyFrames* scaleKeys = nullptr;
  VectorKeyFrames* angleKeys = nullptr;  // radians
  VectorKeyFrames* colourKeys = nullptr;
  ScalarKeyFrames* alphaKeys = nullptr;
  CModel* model = nullptr;  // owned; null when missing or not loadable: nothing is drawn
  std::vector<std::uint32_t> materials;
  Vector3 rotation{0.0f, 0.0f, 0.0f};  // radians per update
  float rotation_dampening = 1.0f;
  float scale_variation = 0.0f;
  bool fixedRadius = false;
  float collisionradius = 0.0f;
};

class MeshParticles : public Particles {
 public:
  MeshParticles(ParticleSystem* system, MeshParticlesData* data);
  ~MeshParticles() override;

  std::int32_t GetType() override { return ParticleKindType::MESH; }
  void Render(std::int32_t pass, float t) override;
  void Update(const Vector3* position, const Matrix3x3* orientation) override;
  float GetCollisionRadius(std::int32_t i) override;
  void OnBounce(std::int32_t i) override;
  void OnRespawn(std::int32_t i) override;

  CModelInst* GetInstance(std::int32_t i) const { return instances[i]; }
  const Vector3& GetRotationRate(std::int32_t i) const { return rotationRate[i]; }
  const Vector3& GetAngles(std::int32_t i) const { return angles[i]; }
  const Vector3& GetPreviousAngles(std::int32_t i) const { return previousAngles[i]; }
  float GetScaleVariation(std::int32_t i) const { return scaleVariation[i]; }

 private:
  MeshParticlesData* meshData;
  CModelInst** instances;  // all null without a model
  Vector3* rotationRate;
  Vector3* angles;
  Vector3* previousAngles;
  float* scaleVariation;
};

bool LoadMeshParticles(const CBlock* block, ParticleData** data);
Particles* CreateMeshParticles(ParticleSystem* system, ParticleData* data, void* extra);

// The shorter way from a to b, at fraction t.
float LerpParticleAngle(float a, float b, float t);
