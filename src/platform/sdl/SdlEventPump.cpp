#include "platform/sdl/SdlEventPump.h"

#include "platform/sdl/SdlLibrary.h"

#include <SDL2/SDL.h>

namespace platform::sdl {

EventPump& EventPump::instance() {
  static EventPump pump;
  return pump;
}

void EventPump::pump() {
  // A sink that asks again from inside its handler gets nothing new; the outer drain goes on.
  if (pumping_) return;
  pumping_ = true;
  const std::uint64_t now = libSdl().SDL_GetTicks64();
  if (!gathered_ || now - lastGather_ >= gatherIntervalMs_) {
    libSdl().SDL_PumpEvents();
    lastGather_ = now;
    gathered_ = true;
  }
  SDL_Event event;
  while (libSdl().SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (windowSink_) windowSink_->handle(event);
    if (inputSink_) inputSink_->handle(event);
  }
  pumping_ = false;
}

}  // namespace platform::sdl
