#pragma once
// Particles drawn as instances of a model that the effect's creator hands over, with the
// starting orientation, a scale and optionally a fixed colour: one definition serves for
// the pieces of any model. Each particle tumbles from the common start at its own rates;
// drawing interpolates the orientation spherically between the last two updates.
#include "Effects/KeyFrames.h"
#include "Effects/Particles.h"

#include <cstdint>

class CBlock;
class CModel;
class CModelInst;

// The creator's extra data for the kind, read once by the constructor.
struct DynamicMeshParticlesExtra {
  CModel* model = nullptr;               // not owned; must outlive the effect
  const Matrix3x3* orientation = nullptr;  // start orientation of every particle
  float scale = 1.0f;                    // factor on the scale track
  std::uint8_t useColour = 0;            // non-zero: colour below instead of the colour track
  std::uint32_t colour = 0;              // A8R8G8B8; alpha unused
};

struct DynamicMeshParticlesData : ParticleData {
  ~DynamicMeshParticlesData() override;

  std::int32_t renderPass = -1;  // 0, 3 or 4; -1: a render_type of no pass, never drawn
  ScalarKeyFrames* scaleKeys = nullptr;
  VectorKeyFrames* colourKeys = nullptr;
  ScalarKeyFrames* alphaKeys = nullptr;
  float rotation = 0.0f;  // radians per update, the limit on all three axes
  float rotation_dampening = 1.0f;
  float scale_variation = 0.0f;
  bool fixedRadius = false;
  float collisionradius = 0.0f;
};

class DynamicMeshParticles : public Particles {
 public:
  // Without extra data (or without a model in it) the kind draws nothing.
  DynamicMeshParticles(ParticleSystem* system, DynamicMeshParticlesData* data, const DynamicMeshParticlesExtra* extra);
  ~DynamicMeshParticles() override;

  std::int32_t GetType() override { return ParticleKindType::DYNAMIC_MESH; }
  void Render(std::int32_t pass, float t) override;
  void Update(const Vector3* position, const Matrix3x3* orientation) override;
  float GetCollisionRadius(std::int32_t i) override;
  void OnBounce(std::int32_t i) override;
  void OnRespawn(std::int32_t i) override;

  CModelInst* GetInstance(std::int32_t i) const { return instances[i]; }
  const Vector3& GetRotationRate(std::int32_t i) const { return rotationRate[i]; }
  const Quaternion& GetOrientation(std::int32_t i) const { return orientations[i]; }
  const Quaternion& GetPreviousOrientation(std::int32_t i) const { return previousOrientations[i]; }
  float GetScaleVariation(std::int32_t i) const { return scaleVariation[i]; }
  std::uint32_t GetMaterial() const { return material; }

 private:
  CModel* model = nullptr;
  std::uint32_t material = 0xFFFFFFFFu;
  DynamicMeshParticlesData* meshData;
  CModelInst** instances;  // all null without a model
  Vector3* rotationRate;
  Quaternion startOrientation;
  Quaternion* orientations;
  Quaternion* previousOrientations;
  float scale = 1.0f;
  float* scaleVariation;
  std::uint8_t useColour = 0;
  std::uint32_t colour = 0;
};

bool LoadDynamicMeshParticles(const CBlock* block, ParticleData** data);
Particles* CreateDynamicMeshParticles(ParticleSystem* system, ParticleData* data, void* extra);
