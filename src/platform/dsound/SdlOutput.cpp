/*
 * Plays the mix through an SDL audio device. open starts the audio subsystem and the device, after
 * which SDL calls pull whenever it needs more sound, and pull has the mixer render straight into
 * SDL's buffer. close undoes both steps, and a failed open leaves its reason in failure_.
 */
#include "platform/dsound/SdlOutput.h"

#include "platform/dsound/Mixer.h"
#include "platform/sdl/SdlLibrary.h"

#include <SDL2/SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace platform::dsound {

namespace {

// ALSA's error hook: its messages, formatted, to the sound log instead of stderr.
void alsaMessage(const char* file, int line, const char* function, int err, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  char entry[768];
  // The error text is added only for a nonzero err; ALSA passes negative errno values, so the sign
  // is dropped for strerror.
  std::snprintf(entry, sizeof entry, "sound: ALSA %s:%d (%s): %s%s%s", file ? file : "?", line,
                function ? function : "?", text, err ? ": " : "", err ? std::strerror(err < 0 ? -err : err) : "");
  soundLog(entry);
}

// SDL opens ALSA itself; loaded here first (and kept), the same library gets the hook.
void quietAlsa() {
  // The static initializer runs once even with several threads calling. The handle is never
  // closed, which keeps the hooked library loaded.
  static const bool done = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return true;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(alsaMessage);
    return true;
  }();
  (void)done;
}

void pull(void*, Uint8* stream, int length) {
  // SDL counts bytes, render counts frames: at 4 bytes per stereo frame, 4096 bytes are 1024
  // frames.
  Mixer::instance().render(reinterpret_cast<std::int16_t*>(stream),
                           static_cast<std::size_t>(length) / (OUTPUT_CHANNELS * sizeof(std::int16_t)));
}

}  // namespace

bool SdlOutput::open() {
  if (device_ != 0) return true;
  if (!sdl::sdlAvailable()) {
    failure_ = "SDL could not be loaded";
    return false;
  }
  // Must come before the subsystem starts, since SDL may already call ALSA while probing drivers.
  quietAlsa();
  if (sdl::libSdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    failure_ = sdl::libSdl().SDL_GetError();
    return false;
  }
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
    failure_ = sdl::libSdl().SDL_GetError();
    // Balances the successful init above; the error text is copied first, before another SDL call
    // can replace it.
    sdl::libSdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  const char* driver = sdl::libSdl().SDL_GetCurrentAudioDriver();
  driver_ = driver ? driver : "unknown driver";
  // SDL opens devices paused, so pull is first called after this.
  sdl::libSdl().SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlOutput::close() {
  // Makes a repeated close harmless, such as the destructor's after an explicit one, and keeps the
  // subsystem count balanced.
  if (device_ == 0) return;
  sdl::libSdl().SDL_CloseAudioDevice(device_);
  device_ = 0;
  sdl::libSdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform::dsound
