// The scene layer's two start-up and shut-down stages around the device, and the
// screen-message forward the model loader uses.
#include "MatCore8/MatCore.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"

bool R3AdudezInit() {
  if (!MatCore.Init()) return false;
  if (!ModelClassManager::Init()) return false;
  Scene.distanceFade = false;
  Scene.orthographic = false;
  return true;
}

bool R3AdudezInitScene(bool multithreaded, bool vsync, std::uint32_t interval) {
  if (!MatCore.InitDevice(multithreaded, vsync, interval)) return false;
  SetProjectionForAspect(270.0f, 640000.0f, 320.0f, 240.0f, 1.33f);
  if (!ModelManager::Init()) return false;
  // 32 light slots; the visible-light limit comes from the device.
  if (!CLightManager::GetInstance()->Init(32, 0)) return false;
  return true;
}

void R3AdudezShutdownScene() {
  // Models hold no lights, lights hold device slots: models first, the device last.
  ModelManager::Shutdown();
  CLightManager::GetInstance()->Shutdown();
  MatCore.ShutdownDevice();
}

void R3AdudezShutdown() {
  ModelClassManager::Shutdown();
  MatCore.Shutdown();
}

void AddScreenMessage(const char* text) { MatCore::AddScreenMessage(text); }
