#include "Audio/AudioDeviceFactory.h"

#include "Audio/NullAudioResourceManager.h"

CAudioResourceManager* createDeviceAudioResourceManager(CAudioManager* owner) {
  return new CNullAudioResourceManager(owner);
}
