// The front end's own audio manager, beside the game's: the menus' sounds and music play on
// it. When the sound device cannot be used it runs silent, and the front end with it.
#include "FEGameLink/FEGameLink.h"

#include "Audio/AudioManager.h"
#include "utility/Assert.h"
#include "utility/Strings.h"

#include <new>

void CFEGameLink::createFrontEndAudio(CAudioManager* gameAudio, bool musicOn, const char* music1, const char* music2) {
  if (!AudioManager) {
    AudioManager = new (std::nothrow) CAudioManager;
    ASSERT_TEXT(AudioManager, "AudioManager");
    if (AudioManager && !AudioManager->init()) ASSERT(false);
  }
  GameAudioManager = gameAudio;
  playMusic = musicOn ? 1 : 0;
  // The paths are cut to the fields' size; a longer one is reported.
  ASSERTMSG(!music1 || std::strlen(music1) < sizeof musicFiles[0], "Front-end music path too long");
  ASSERTMSG(!music2 || std::strlen(music2) < sizeof musicFiles[1], "Front-end music path too long");
  boundedCopy(musicFiles[0], sizeof musicFiles[0], music1 ? music1 : "");
  boundedCopy(musicFiles[1], sizeof musicFiles[1], music2 ? music2 : "");
  ApplyAudioVolumes();
}

void CFEGameLink::updateFrontEndAudio() {
  if (AudioManager) AudioManager->update();
}
