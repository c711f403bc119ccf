#include "platform/dsound/SdlOutput.h"

#include "platform/dsound/Mixer.h"
#include "platform/sdl/SdlLibrary.h"

#include <SDL2/SDL.h>

namespace platform::dsound {

namespace {

void pull(void*, Uint8* stream, int length) {
  Mixer::instance().render(reinterpret_cast<std::int16_t*>(stream),
                           static_cast<std::size_t>(length) / (OUTPUT_CHANNELS * sizeof(std::int16_t)));
}

}  // namespace

bool SdlOutput::open() {
  if (device_ != 0) return true;
  if (!sdl::sdlAvailable() || sdl::libSdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = OUTPUT_RATE;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = OUTPUT_CHANNELS;
  wanted.samples = 1024;
  wanted.callback = pull;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to whatever the device takes.
  device_ = sdl::libSdl().SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    sdl::libSdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  sdl::libSdl().SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlOutput::close() {
  if (device_ == 0) return;
  sdl::libSdl().SDL_CloseAudioDevice(device_);
  device_ = 0;
  sdl::libSdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform::dsound
