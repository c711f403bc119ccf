/*
 * Draws each living particle as its own instance of one model. The loader fills the definition
 * with key tracks, the model and its material handles; the constructor then makes the arrays per
 * slot and starts each slot through OnRespawn. Update advances the tumble angles and keeps the
 * previous ones, so that Render can blend between the two updates at fraction t. The tracks are
 * read by the particle's age, while the tumble and the scale variation belong to the slot.
 */
#include "Effects/MeshParticles.h"

#include "Effects/ModelMaterials.h"
#include "Effects/ParticleComponents.h"
#include "Effects/ParticleKindRead.h"
#include "Effects/ParticleSystem.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/ModelUtil.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

namespace {

constexpr std::int32_t MESH_PARTICLES_MESH_PASSES[3] = {0, 3, 4};

CModel* loadNamedModel(const CBlock* block) {
  char name[MAX_PARAMETER_VALUE_LENGTH + 1];
  if (!block->parseString("model", name, sizeof(name))) {
    ASSERT(0);
    return nullptr;
  }
  return CModelUtil::LoadModel(name, 0);
}

}  // namespace

// Wrapping the difference picks the direction: from 3.0 to -3.0 it is -6.0, which wraps to about
// 0.28, so the turn goes on past pi instead of back through zero.
float LerpParticleAngle(float a, float b, float t) {
  return WrapParticleAngle(a + WrapParticleAngle(b - a) * t);
}

// A load that stopped early leaves the later track pointers null, which delete accepts.
MeshParticlesData::~MeshParticlesData() {
  delete scaleKeys;
  delete angleKeys;
  delete colourKeys;
  delete alphaKeys;
  if (model) DestroyModel(model, true);
  materials.clear();
}

bool LoadMeshParticles(const CBlock* block, ParticleData** data) {
  // Allocated before anything can fail, so after a false result the caller still holds the object
  // through *data.
  if (!*data) *data = new MeshParticlesData;
  auto* d = static_cast<MeshParticlesData*>(*data);
  // This must come before the tracks, which place their keys by the lifespan it reads.
  if (!LoadParticleData(block, d)) return false;
  if (!ReadParticleRenderType(block, MESH_PARTICLES_MESH_PASSES, &d->renderPass)) return false;
  const std::int32_t lifespan = d->lifespan;
  d->scaleKeys = ReadVectorTrack(block, "scalekeys", "scale", lifespan, Vector3(1.0f, 1.0f, 1.0f));
  d->angleKeys =
      ReadVectorTrack(block, "anglekeys", "angle", lifespan, Vector3(0.0f, 0.0f, 0.0f), KeyValueForm::Orientation);
  d->colourKeys = ReadVectorTrack(block, "colourkeys", "colour", lifespan, Vector3(255.0f, 255.0f, 255.0f));
  d->alphaKeys = ReadScalarTrack(block, "alphakeys", "alpha", lifespan, 1.0f);
  d->model = loadNamedModel(block);
  // A model that failed to load is null here and gives an empty list.
  d->materials = ModelMaterialHandles(d->model);
  block->parseOrientation("rotation", &d->rotation);
  float percent = 100.0f;
  block->parseFloat("rotation_dampening", &percent);
  // The definition gives a percentage: 80 becomes a factor of 0.8, and the default of 100 keeps
  // the full rate.
  d->rotation_dampening = percent * 0.01f;
  block->parseFloat("scale_variation", &d->scale_variation);
  // Whether the key was read decides the radius: without it GetCollisionRadius works from the
  // model and the scale.
  d->fixedRadius = block->parseFloat("collisionradius", &d->collisionradius);
  return true;
}

Particles* CreateMeshParticles(ParticleSystem* system, ParticleData* data, void*) {
  return new MeshParticles(system, static_cast<MeshParticlesData*>(data));
}

// The instance array is created zeroed, so a slot whose instance was not made stays null, which
// Render and the destructor test for.
MeshParticles::MeshParticles(ParticleSystem* system, MeshParticlesData* data)
    : Particles(system, data),
      meshData(data),
      instances(new CModelInst*[data->count]()),
      rotationRate(new Vector3[data->count]),
      angles(new Vector3[data->count]),
      previousAngles(new Vector3[data->count]),
      scaleVariation(new float[data->count]) {
  for (std::int32_t i = 0; i < count; ++i) {
    if (meshData->model) {
      instances[i] = CreateModelInst(meshData->model);
      if (instances[i]) instances[i]->transform.rotation.setIdentity();
    }
    // Gives the slot its first rates, angles and scale variation; inside the constructor the call
    // resolves to this class's own OnRespawn.
    OnRespawn(i);
  }
}

MeshParticles::~MeshParticles() {
  for (std::int32_t i = 0; i < count; ++i)
    if (instances[i]) DestroyModelInst(instances[i]);
  delete[] instances;
  delete[] rotationRate;
  delete[] angles;
  delete[] previousAngles;
  delete[] scaleVariation;
}

void MeshParticles::Update(const Vector3* position, const Matrix3x3* orientation) {
  Particles::Update(position, orientation);
  // Turns each slot whatever its state, since OnRespawn sets the angles back to zero.
  for (std::int32_t i = 0; i < count; ++i) {
    previousAngles[i] = angles[i];
    angles[i] = Vector3(WrapParticleAngle(angles[i].x + rotationRate[i].x),
                        WrapParticleAngle(angles[i].y + rotationRate[i].y),
                        WrapParticleAngle(angles[i].z + rotationRate[i].z));
  }
}

float MeshParticles::GetCollisionRadius(std::int32_t i) {
  if (meshData->fixedRadius) return meshData->collisionradius;
  // Without a model there is no radius to scale.
  if (!meshData->model) return 0.0f;
  // The mean of the three axes plus the variation scales the model's radius: scale (1, 2, 3),
  // variation 0.5 and radius 4 give (2 + 0.5) * 4 = 10.
  const Vector3 s = meshData->scaleKeys->GetValue(ages[i]);
  return ((s.x + s.y + s.z) / 3.0f + scaleVariation[i]) * meshData->model->radius;
}

void MeshParticles::OnBounce(std::int32_t i) {
  const float k = meshData->rotation_dampening;
  Vector3& r = rotationRate[i];
  r = Vector3(WrapParticleAngle(r.x * k), WrapParticleAngle(r.y * k), WrapParticleAngle(r.z * k));
}

void MeshParticles::OnRespawn(std::int32_t i) {
  const Vector3& limit = meshData->rotation;
  rotationRate[i].z = ParticleRandomSpread(limit.z);
  rotationRate[i].y = ParticleRandomSpread(limit.y);
  rotationRate[i].x = ParticleRandomSpread(limit.x);
  scaleVariation[i] = ParticleRandomSpread(meshData->scale_variation);
  // Both are cleared, or Render would blend from the slot's former orientation.
  angles[i] = previousAngles[i] = Vector3(0.0f, 0.0f, 0.0f);
}

void MeshParticles::Render(std::int32_t pass, float t) {
  if (pass != meshData->renderPass || !meshData->model) return;
  const Matrix3x3& O = *system->GetOrientation();
  for (std::int32_t i = 0; i < count; ++i) {
    // The blend needs a living particle at both ends, so a slot alive in only one of the two
    // states is skipped.
    if (states[i] != ParticleState::ALIVE || previousStates[i] != ParticleState::ALIVE || !instances[i]) continue;
    const std::int32_t age = ages[i];
    TCascadedNode& transform = instances[i]->transform;
    transform.translation = positions[i] * t + previousPositions[i] * (1.0f - t);
    Matrix3x3 S;
    eulerZYXToMatrix(LerpParticleAngle(previousAngles[i].x, angles[i].x, t),
                     LerpParticleAngle(previousAngles[i].y, angles[i].y, t),
                     LerpParticleAngle(previousAngles[i].z, angles[i].z, t), S);
    const Vector3 keyed = meshData->angleKeys->GetValue(age);
    Matrix3x3 K;
    eulerZYXToMatrix(keyed.x, keyed.y, keyed.z, K);
    // Keyed turn, tumble and system orientation are multiplied in this order; matrix products do
    // not commute, so swapping them changes the result.
    transform.rotation = K.multiply(S).multiply(O);
    const float v = scaleVariation[i];
    transform.scale = meshData->scaleKeys->GetValue(age) + Vector3(v, v, v);
    const Vector3 colour = meshData->colourKeys->GetValue(age);
    const float alpha = meshData->alphaKeys->GetValue(age);
    // The handles come from the model that the instances share, so the colour must be set again
    // before each Render or a slot would show its predecessor's.
    for (std::uint32_t handle : meshData->materials)
      MatCore::SetMaterialColour(handle, TruncateToInt(colour.x), TruncateToInt(colour.y), TruncateToInt(colour.z),
                                 TruncateToInt(alpha));
    instances[i]->Render();
  }
}
