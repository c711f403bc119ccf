/*
 * Chooses the output from QUARNEL_AUDIO, reports the choice, and holds the sink that sound log
 * lines go through. SDL is tried first unless headless is asked for, and the silent output is the
 * fallback unless SDL is forced.
 */
#include "platform/dsound/HeadlessOutput.h"
#include "platform/crt/PrintableText.h"
#include "platform/dsound/Mixer.h"
#include "platform/dsound/SdlOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::dsound {

namespace {

SoundLogSink g_soundLog = nullptr;

// stderr gets the line through printableText, while the sink receives it unchanged.
void sayChoice(const std::string& line) {
  std::fprintf(stderr, "quarnel: %s\n", printableText(line).c_str());
  soundLog(line.c_str());
}

}  // namespace

void setSoundLogSink(SoundLogSink sink) { g_soundLog = sink; }

void soundLog(const char* line) {
  if (g_soundLog) g_soundLog(line);
}

std::unique_ptr<AudioOutput> chooseOutput() {
  const char* forced = std::getenv("QUARNEL_AUDIO");
  const bool headlessOnly = forced && std::strcmp(forced, "headless") == 0;
  const bool sdlOnly = forced && std::strcmp(forced, "sdl") == 0;
  // Stands only when SDL is skipped; a failed SDL open replaces it.
  std::string reason = "QUARNEL_AUDIO=headless";
  if (!headlessOnly) {
    auto sdl = std::make_unique<SdlOutput>();
    if (sdl->open()) {
      sayChoice("sound: SDL (" + sdl->driver() + ")");
      return sdl;
    }
    reason = sdl->failure().empty() ? std::string("SDL gave no reason") : sdl->failure();
    if (sdlOnly) {
      sayChoice("sound: none (QUARNEL_AUDIO=sdl, no audio device: " + reason + ")");
      return nullptr;
    }
  }
  // No device thread pulls from this output, so the clock pace lets voices advance whenever
  // catchUp is called.
  auto headless = std::make_unique<HeadlessOutput>(HeadlessOutput::Pace::Clock);
  headless->open();
  sayChoice("sound: silent (no audio device: " + reason + ")");
  return headless;
}

}  // namespace platform::dsound
