#pragma once
// Emitters give particles birth: which slots are born in an emission step and where and
// how fast each starts. Six kinds, chosen by their block's type name; every kind is born
// through the same index-order rule and differs only in where it places a particle.
#include "utility/vectormath.h"

#include <cstdint>
#include <vector>

class CBlock;
class ParticleSystem;
class Particles;

// The keys of every emitter kind; each kind reads its own and leaves the rest.
struct EmitterData {
  std::int32_t stagger_frames = 1;  // 1 or more (less is taken as 1)
  Vector3 initial_velocity{0.0f, 0.0f, 0.0f};
  Vector3 velocity_variation{0.0f, 0.0f, 0.0f};
  Vector3 position_offset{0.0f, 0.0f, 0.0f};
  Vector3 position_variation{0.0f, 0.0f, 0.0f};
  float x_size = 10.0f;
  float y_size = 10.0f;
  float z_size = 10.0f;
  bool eliptical = false;
  float power = 0.0f;
  float variation = 0.0f;
  float spread = 5.0f;
  Vector3 offset{0.0f, 0.0f, 0.0f};
};

// What a dynamic shape emitter's owner may override per system.
struct DynamicShapeOverride {
  static constexpr std::uint32_t X_SIZE = 1;
  static constexpr std::uint32_t Y_SIZE = 2;
  static constexpr std::uint32_t VELOCITY = 4;
  std::uint32_t flags = 0;
  float x_size = 0.0f;
  float y_size = 0.0f;
  Vector3 velocity{0.0f, 0.0f, 0.0f};
};

class ParticleEmitter {
 public:
  ParticleEmitter(ParticleSystem* system, EmitterData* data);
  virtual ~ParticleEmitter() = default;
  ParticleEmitter(const ParticleEmitter&) = delete;
  ParticleEmitter& operator=(const ParticleEmitter&) = delete;

  // Births of one emission step at the system's position p and orientation M.
  virtual void Emit(const Vector3* p, const Matrix3x3* M);
  virtual void Restart() { emitted = 0.0f; }
  virtual void GetLastPosition(Vector3* v) { *v = Vector3(0.0f, 0.0f, 0.0f); }

  float GetEmitted() const { return emitted; }
  float GetRate() const { return rate; }

 protected:
  // Draws particle i's start position P and velocity V, in the kind's fixed order of draws.
  virtual void Place(std::int32_t i, const Vector3& p, const Matrix3x3& M, Vector3* P, Vector3* V) = 0;
  // Stores the start and the birth; the shape and volume kinds write the arrays straight.
  virtual void Bear(Particles* particles, std::int32_t i, const Vector3& P, const Vector3& V);

  std::int32_t count;
  ParticleSystem* system;
  EmitterData* data;
  float emitted = 0.0f;
  float rate;
};

class DynamicShapeEmitter : public ParticleEmitter {
 public:
  DynamicShapeEmitter(ParticleSystem* system, EmitterData* data, void* extra);

 protected:
  void Place(std::int32_t i, const Vector3& p, const Matrix3x3& M, Vector3* P, Vector3* V) override;

 private:
  float xSize, ySize;
  Vector3 velocity;
};

class ShapeEmitter : public ParticleEmitter {
 public:
  using ParticleEmitter::ParticleEmitter;

 protected:
  void Place(std::int32_t i, const Vector3& p, const Matrix3x3& M, Vector3* P, Vector3* V) override;
  void Bear(Particles* particles, std::int32_t i, const Vector3& P, const Vector3& V) override;
};

class VolumeEmitter : public ParticleEmitter {
 public:
  using ParticleEmitter::ParticleEmitter;

 protected:
  void Place(std::int32_t i, const Vector3& p, const Matrix3x3& M, Vector3* P, Vector3* V) override;
  void Bear(Particles* particles, std::int32_t i, const Vector3& P, const Vector3& V) override;
};

class PointEmitter : public ParticleEmitter {
 public:
  using ParticleEmitter::ParticleEmitter;

 protected:
  void Place(std::int32_t i, const Vector3& p, const Matrix3x3& M, Vector3* P, Vector3* V) override;
};

class FountainEmitter : public ParticleEmitter {
 public:
  FountainEmitter(ParticleSystem* system, EmitterData* data);
  void Emit(const Vector3* p, const Matrix3x3* M) override;
  void GetLastPosition(Vector3* v) override { *v = last; }

 protected:
  void Place(std::int32_t i, const Vector3& p, const Matrix3x3& M, Vector3* P, Vector3* V) override;

 private:
  Vector3 last;
};

// Births along the paths the system's followed points moved since the last emission.
class FollowEmitter : public ParticleEmitter {
 public:
  using ParticleEmitter::ParticleEmitter;
  void Emit(const Vector3* p, const Matrix3x3* M) override;
  void Restart() override;

 protected:
  void Place(std::int32_t i, const Vector3& p, const Matrix3x3& M, Vector3* P, Vector3* V) override;

 private:
  std::vector<Vector3> previous;
  const Vector3* points = nullptr;
  std::int32_t pointCount = 0;
  bool resynchronise = false;
};

// Loaders (never fail) and creators of the six kinds.
bool LoadDynamicShapeEmitter(const CBlock* block, EmitterData** data);
bool LoadShapeEmitter(const CBlock* block, EmitterData** data);
bool LoadVolumeEmitter(const CBlock* block, EmitterData** data);
bool LoadPointEmitter(const CBlock* block, EmitterData** data);
bool LoadFountainEmitter(const CBlock* block, EmitterData** data);
bool LoadFollowEmitter(const CBlock* block, EmitterData** data);
ParticleEmitter* CreateDynamicShapeEmitter(ParticleSystem* system, EmitterData* data, void* extra);
ParticleEmitter* CreateShapeEmitter(ParticleSystem* system, EmitterData* data, void* extra);
ParticleEmitter* CreateVolumeEmitter(ParticleSystem* system, EmitterData* data, void* extra);
ParticleEmitter* CreatePointEmitter(ParticleSystem* system, EmitterData* data, void* extra);
ParticleEmitter* CreateFountainEmitter(ParticleSystem* system, EmitterData* data, void* extra);
ParticleEmitter* CreateFollowEmitter(ParticleSystem* system, EmitterData* data, void* extra);
