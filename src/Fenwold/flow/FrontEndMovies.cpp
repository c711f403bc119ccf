/*
 * Owns the one menu movie as a heap-allocated texture held in Movie from start to stop; the
 * volume, position and update calls work on it and do nothing, or answer 0 or false, without one.
 */
#include "Fenwold/flow/FrontEndMovies.h"

#include "D3DCore8/D3DCore.h"
#include "FEGameLink/FEGameLink.h"
#include "utility/Assert.h"
#include "videotexture/VideoTexture.h"

namespace {

bool VideoInitialised = false;
CVideoTexture* Movie = nullptr;

constexpr std::int32_t FULL_VOLUME = 32768;

}  // namespace

std::int32_t startFrontendVideo(const char* file, bool loop, std::int32_t leadTime, std::int32_t startTime) {
  ASSERTMSG(!VideoInitialised, "!VideoInitialised");
  // A second start must not leave the first movie playing where nothing can reach it.
  stopFrontendVideo();
  VideoInitialised = true;
  Movie = new CVideoTexture;
  const bool halfSize = feLink().VideoQuality == 0;
  return Movie->Open(file, loop, halfSize, leadTime, static_cast<std::uint32_t>(startTime));
}

void setFrontendVideoVolume(std::int32_t volume) {
  // Multiplied before dividing, or integer division would lose the setting: 5 gives 163840 / 10 =
  // 16384, while 5 / 10 would be 0.
  if (Movie) Movie->SetVolume(volume * FULL_VOLUME / 10);
}

std::int32_t getFrontendVideoPosition() { return Movie ? Movie->GetPosition() : 0; }

bool updateFrontendVideo() {
  if (!VideoInitialised || !Movie) return false;
  const bool playing = Movie->Update();
  // Drawn even in the pass where Update reports the end.
  Movie->Draw(0, 0, static_cast<std::int32_t>(D3DCore.GetScreenWidth()),
              static_cast<std::int32_t>(D3DCore.GetScreenHeight()), 1.0f);
  return playing;
}

void stopFrontendVideo() {
  if (Movie) {
    Movie->Close();
    delete Movie;
    Movie = nullptr;
  }
  VideoInitialised = false;
}

bool frontendVideoRunning() { return VideoInitialised; }
