/*
 * Allocates the back end with new; the receiving CAudioManager deletes it.
 */
#include "Audio/AudioDeviceFactory.h"

#include "Audio/PCAudioResourceManager.h"

CAudioResourceManager* createDeviceAudioResourceManager(CAudioManager* owner) {
  return new CPCAudioResourceManager(owner);
}
