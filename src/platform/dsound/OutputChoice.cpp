#include "platform/dsound/HeadlessOutput.h"
#include "platform/dsound/Mixer.h"
#include "platform/dsound/SdlOutput.h"

#include <cstdlib>
#include <cstring>

namespace platform::dsound {

std::unique_ptr<AudioOutput> chooseOutput() {
  const char* forced = std::getenv("QUARNEL_AUDIO");
  const bool headlessOnly = forced && std::strcmp(forced, "headless") == 0;
  const bool sdlOnly = forced && std::strcmp(forced, "sdl") == 0;
  if (!headlessOnly) {
    auto sdl = std::make_unique<SdlOutput>();
    if (sdl->open()) return sdl;
    if (sdlOnly) return nullptr;
  }
  auto headless = std::make_unique<HeadlessOutput>(HeadlessOutput::Pace::Clock);
  headless->open();
  return headless;
}

}  // namespace platform::dsound
