#pragma once
// The one place that decides which back end a new CAudioManager starts with.
#include "Audio/AudioResourceManager.h"

// The DirectSound back end for owner; CAudioManager::init replaces it with the silent
// back end when the device cannot be opened.
CAudioResourceManager* createDeviceAudioResourceManager(CAudioManager* owner);
