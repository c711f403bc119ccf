#pragma once
// The one place that decides which back end a new CAudioManager starts with.
#include "Audio/AudioResourceManager.h"

// The sound-device back end for owner. Until the DirectSound back end exists this is the
// silent back end, so every manager runs silently.
CAudioResourceManager* createDeviceAudioResourceManager(CAudioManager* owner);
