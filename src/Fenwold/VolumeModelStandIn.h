#pragma once
// ===========================================================================================
// STAND-IN for the model layer (model files, models, their root element and instances) until
// it lands, holding only what the volume fog asks of it. A model here is the file it was read
// from; reading succeeds when the file opens. An instance keeps the transform it was given,
// and every draw is recorded with that transform so that callers can be checked. Replaced by
// the model manager's load, create and destroy calls and CModelInst::Render.
// ===========================================================================================
#include "utility/vectormath.h"

#include <cstdint>
#include <string>
#include <vector>

struct VolumeModel {
  std::string file;
  // The level-0 root element's local transform; a file may leave it anywhere (here: not
  // identity), and the fog resets it.
  Matrix3x3 rootRotation;
  Vector3 rootTranslation{1.0f, 1.0f, 1.0f};
  Vector3 rootScale{0.5f, 0.5f, 0.5f};
};

struct VolumeModelInst {
  VolumeModel* model = nullptr;
  Matrix3x3 rotation;
  Vector3 position;
  Vector3 scale{1.0f, 1.0f, 1.0f};
};

// Reads a model file at level 0 with no flags; null when it cannot be read.
VolumeModel* VolumeLoadModel(const char* file);
// A new instance of the model (null for no model).
VolumeModelInst* VolumeCreateInstance(VolumeModel* model);
// The level-0 root element's local transform becomes identity, zero translation, unit scale.
void VolumeResetRootTransform(VolumeModel* model);
// Draws the instance where it stands.
void VolumeRenderInstance(VolumeModelInst* instance);
// Destroys an instance; then its model with its elements. Null is ignored.
void VolumeDestroyInstance(VolumeModelInst* instance);
void VolumeDestroyModel(VolumeModel* model);

// What each draw saw, oldest first; cleared by resetVolumeModelStandIn.
struct TVolumeModelDraw {
  const VolumeModel* model;
  Matrix3x3 rotation;
  Vector3 position;
  Vector3 scale;
};
const std::vector<TVolumeModelDraw>& volumeModelDraws();
// Off: draws are only counted (benchmarks, fuzzing). On by default and after a reset.
void setVolumeModelDrawRecording(bool on);
std::uint64_t volumeModelDrawCount();
// Models and instances alive now (a leak check for callers).
int volumeModelsAlive();
void resetVolumeModelStandIn();
