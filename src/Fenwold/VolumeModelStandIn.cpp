// STAND-IN: see the header.
#include "Fenwold/VolumeModelStandIn.h"

#include "winfile/BaseFile.h"

namespace {

// Loads, draws and destroys models without real geometry, keeping the draw record, the draw
// counter and the count of living objects that callers check through the functions at the end.
std::vector<TVolumeModelDraw> g_draws;
int g_alive = 0;
bool g_recording = true;
std::uint64_t g_drawCount = 0;

}  // namespace

VolumeModel* VolumeLoadModel(const char* file) {
  CBaseFile probe;
  // The file is only opened and closed again as a test that it is there; nothing is read from it.
  if (!probe.Open(file, FILE_READ)) return nullptr;
  probe.Close();
  auto* model = new VolumeModel;
  model->file = file;
  ++g_alive;
  return model;
}

VolumeModelInst* VolumeCreateInstance(VolumeModel* model) {
  if (model == nullptr) return nullptr;
  auto* instance = new VolumeModelInst;
  instance->model = model;
  ++g_alive;
  return instance;
}

void VolumeResetRootTransform(VolumeModel* model) {
  if (model == nullptr) return;
  model->rootRotation.setIdentity();
  model->rootTranslation = Vector3(0.0f, 0.0f, 0.0f);
  model->rootScale = Vector3(1.0f, 1.0f, 1.0f);
}

void VolumeRenderInstance(VolumeModelInst* instance) {
  if (instance == nullptr) return;
  ++g_drawCount;
  // The transform is copied but the model is kept as a pointer, so a recorded draw does not keep
  // its model alive.
  if (g_recording) g_draws.push_back({instance->model, instance->rotation, instance->position, instance->scale});
}

void VolumeDestroyInstance(VolumeModelInst* instance) {
  if (instance == nullptr) return;
  delete instance;
  --g_alive;
}

void VolumeDestroyModel(VolumeModel* model) {
  if (model == nullptr) return;
  delete model;
  --g_alive;
}

const std::vector<TVolumeModelDraw>& volumeModelDraws() { return g_draws; }
int volumeModelsAlive() { return g_alive; }
void setVolumeModelDrawRecording(bool on) { g_recording = on; }
std::uint64_t volumeModelDrawCount() { return g_drawCount; }
// g_alive is left alone, because models and instances made before the reset still have to be
// destroyed and counted down.
void resetVolumeModelStandIn() {
  g_recording = true;
  g_drawCount = 0;
  g_draws.clear();
  g_draws.shrink_to_fit();
}
