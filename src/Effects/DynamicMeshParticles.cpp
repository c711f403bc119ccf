/*
 * Loads, simulates and draws particles that each have their own instance of one model. The loader
 * fills a definition shared by the particles, and the constructor creates the instances and gives
 * each particle its random spin and scale offset through OnRespawn. Update lets the base class
 * step first and then turns every orientation by its rate, keeping the previous one. Render blends
 * the two states and writes the result into the instance's transform just before drawing it.
 */
#include "Effects/DynamicMeshParticles.h"

#include "Effects/ModelMaterials.h"
#include "Effects/ParticleComponents.h"
#include "Effects/ParticleKindRead.h"
#include "Effects/ParticleSystem.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

namespace {

constexpr std::int32_t MESH_PASSES[3] = {0, 3, 4};

// q on the left of o; not renormalised.
Quaternion hamilton(const Quaternion& q, const Quaternion& o) {
  // The arguments are in x, y, z, w order. With q as the identity (0, 0, 0, 1) the result is o
  // unchanged.
  return Quaternion(q.w * o.x + q.x * o.w + q.y * o.z - q.z * o.y, q.w * o.y - q.x * o.z + q.y * o.w + q.z * o.x,
                    q.w * o.z + q.x * o.y - q.y * o.x + q.z * o.w, q.w * o.w - q.x * o.x - q.y * o.y - q.z * o.z);
}

}  // namespace

// Deleting a null track does nothing, so a definition whose loading stopped early can be destroyed
// too.
DynamicMeshParticlesData::~DynamicMeshParticlesData() {
  delete scaleKeys;
  delete colourKeys;
  delete alphaKeys;
}

bool LoadDynamicMeshParticles(const CBlock* block, ParticleData** data) {
  if (!*data) *data = new DynamicMeshParticlesData;
  auto* d = static_cast<DynamicMeshParticlesData*>(*data);
  // The common part comes first because the tracks below are read with its lifespan.
  if (!LoadParticleData(block, d)) return false;
  if (!ReadParticleRenderType(block, MESH_PASSES, &d->renderPass)) return false;
  const std::int32_t lifespan = d->lifespan;
  d->scaleKeys = ReadScalarTrack(block, "scalekeys", "scale", lifespan, 1.0f);
  d->colourKeys = ReadVectorTrack(block, "colourkeys", "colour", lifespan, Vector3(255.0f, 255.0f, 255.0f));
  d->alphaKeys = ReadScalarTrack(block, "alphakeys", "alpha", lifespan, 1.0f);
  if (block->parseFloat("rotation", &d->rotation)) d->rotation *= PARTICLE_DEGREES_TO_RADIANS;
  // A missing key leaves 100 percent, a factor of 1 that keeps the whole spin; 75 gives 0.75.
  float percent = 100.0f;
  block->parseFloat("rotation_dampening", &percent);
  d->rotation_dampening = percent * 0.01f;
  block->parseFloat("scale_variation", &d->scale_variation);
  // The presence of the key decides, not its value, so an explicit radius of 0 still replaces the
  // model's radius.
  d->fixedRadius = block->parseFloat("collisionradius", &d->collisionradius);
  return true;
}

Particles* CreateDynamicMeshParticles(ParticleSystem* system, ParticleData* data, void* extra) {
  return new DynamicMeshParticles(system, static_cast<DynamicMeshParticlesData*>(data),
                                  static_cast<const DynamicMeshParticlesExtra*>(extra));
}

DynamicMeshParticles::DynamicMeshParticles(ParticleSystem* system, DynamicMeshParticlesData* data,
                                           const DynamicMeshParticlesExtra* extra)
    : Particles(system, data),
      meshData(data),
      instances(new CModelInst*[data->count]()),
      rotationRate(new Vector3[data->count]),
      orientations(new Quaternion[data->count]),
      previousOrientations(new Quaternion[data->count]),
      scaleVariation(new float[data->count]) {
  if (!extra)
    assertFailedMsg("No Extra Effect Data was passed in to a dynamic mesh particles!!", "pExtraEffectData", __FILE__,
                    __LINE__);
  const Matrix3x3 identity;
  const Matrix3x3& start = extra && extra->orientation ? *extra->orientation : identity;
  // Kept as a quaternion of its own, because the caller's matrix is used only during construction
  // while every respawn needs the start orientation.
  matrixToQuaternion(start, startOrientation);
  if (extra) {
    model = extra->model;
    scale = extra->scale;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    if (model) {
      instances[i] = CreateModelInst(model);
      if (instances[i]) instances[i]->transform.rotation = start;
    }
    previousOrientations[i] = orientations[i] = startOrientation;
    OnRespawn(i);
  }
  const std::vector<std::uint32_t> handles = ModelMaterialHandles(model);
  // Only the first handle is kept, so Render colours that material alone. Without one the
  // 0xFFFFFFFF marker stays and Render sets no colour.
  if (!handles.empty()) material = handles.front();
  if (extra) {
    useColour = extra->useColour;
    colour = extra->colour;
  }
}

DynamicMeshParticles::~DynamicMeshParticles() {
  for (std::int32_t i = 0; i < count; ++i)
    if (instances[i]) DestroyModelInst(instances[i]);
  delete[] instances;
  delete[] rotationRate;
  delete[] orientations;
  delete[] previousOrientations;
  delete[] scaleVariation;
}

void DynamicMeshParticles::Update(const Vector3* position, const Matrix3x3* orientation) {
  Particles::Update(position, orientation);
  for (std::int32_t i = 0; i < count; ++i) {
    Quaternion q;
    eulerToQuaternion(rotationRate[i].x, rotationRate[i].y, rotationRate[i].z, q);
    // Saved before the turn, so that Render has both ends of this update's rotation.
    previousOrientations[i] = orientations[i];
    orientations[i] = hamilton(q, orientations[i]);
  }
}

float DynamicMeshParticles::GetCollisionRadius(std::int32_t i) {
  if (meshData->fixedRadius) return meshData->collisionradius;
  // Without a model there is no radius to scale.
  if (!model) return 0.0f;
  return meshData->scaleKeys->GetValue(ages[i]) * model->radius;
}

void DynamicMeshParticles::OnBounce(std::int32_t i) {
  // The factor compounds with each bounce: at 0.5, a rate of 0.2 falls to 0.1 and then to 0.05.
  const float k = meshData->rotation_dampening;
  Vector3& r = rotationRate[i];
  r = Vector3(WrapParticleAngle(r.x * k), WrapParticleAngle(r.y * k), WrapParticleAngle(r.z * k));
}

void DynamicMeshParticles::OnRespawn(std::int32_t i) {
  // Both orientations are reset together; otherwise the next blend would sweep from the pose of
  // the particle's previous life.
  previousOrientations[i] = orientations[i] = startOrientation;
  const float limit = meshData->rotation;
  rotationRate[i].z = ParticleRandomSpread(limit);
  rotationRate[i].y = ParticleRandomSpread(limit);
  rotationRate[i].x = ParticleRandomSpread(limit);
  scaleVariation[i] = ParticleRandomSpread(meshData->scale_variation);
}

void DynamicMeshParticles::Render(std::int32_t pass, float t) {
  if (pass != meshData->renderPass || !model) return;
  const float fade = system->GetFadeFactor();
  for (std::int32_t i = 0; i < count; ++i) {
    // Blending needs a valid state at both ends, so a particle that was not alive at either of the
    // last two updates is skipped.
    if (states[i] != ParticleState::ALIVE || previousStates[i] != ParticleState::ALIVE || !instances[i]) continue;
    const std::int32_t age = ages[i];
    TCascadedNode& transform = instances[i]->transform;
    // At t = 0.25 the result is a quarter of the new position and three quarters of the previous
    // one.
    transform.translation = positions[i] * t + previousPositions[i] * (1.0f - t);
    Quaternion q;
    quaternionSlerp(previousOrientations[i], orientations[i], t, q);
    quaternionToMatrix(q, transform.rotation);
    // The variation is added after the scaling, so it is an absolute offset: a key of 2, a scale
    // of 0.5 and a variation of 0.1 give 1.1.
    const float s = meshData->scaleKeys->GetValue(age) * scale + scaleVariation[i];
    transform.scale = Vector3(s, s, s);
    Vector3 rgb;
    if (useColour) {
      // Unpacks red, green and blue from the top down: 0x00FF8000 becomes 255, 128, 0.
      rgb = Vector3(static_cast<float>(colour >> 16 & 0xFF), static_cast<float>(colour >> 8 & 0xFF),
                    static_cast<float>(colour & 0xFF));
    } else {
      rgb = meshData->colourKeys->GetValue(age);
    }
    const float alpha = meshData->alphaKeys->GetValue(age) * fade;
    // The instances share this one material handle, so the colour has to be set again before each
    // of them is drawn.
    if (material != 0xFFFFFFFFu)
      MatCore::SetMaterialColour(material, RoundToInt(rgb.x), RoundToInt(rgb.y), RoundToInt(rgb.z), RoundToInt(alpha));
    instances[i]->Render();
  }
}
