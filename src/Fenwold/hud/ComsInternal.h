#pragma once
// The coms manager's own records: the queued message, the filters that fill messages from
// requests, and the display with its main and vital channels. Only ComsManager*.cpp use it.
#include "Audio/AudioManager.h"
#include "Fenwold/hud/ComsManager.h"

#include <cstdint>
#include <deque>
#include <string>

class HudMessageBar;
class HudMessagePool;

constexpr std::size_t COMS_SAMPLE_PATH_SIZE = 132;
constexpr std::size_t COMS_FILTER_PATH_SIZE = 128;
constexpr std::size_t COMS_LANGUAGE_SIZE = 20;
constexpr std::int32_t COMS_EFFECT_SLOTS = 5;
constexpr std::uint32_t COMS_REPEAT_WINDOW_MS = 5000;

struct ComsMessage {
  std::uint32_t type = ComsRequest::TYPE_SCRIPTED;
  ComsCallback callback = nullptr;
  std::uintptr_t callbackArgument = 0;
  std::uint8_t interrupt = 0;
  // A copy of the table's text: the tables may be reloaded while a message waits.
  bool hasText = false;
  std::u16string text;
  char samplePath[COMS_SAMPLE_PATH_SIZE] = "";
  float x = 0.5f, y = 0.5f;
  std::uint8_t largeText = 0;
  std::uint32_t requestTime = 0;
  std::uint8_t centred = 1;
  std::int32_t wrapWidth = -1;
};

// Fills a message from a request of its type.
class ComsFilter {
 public:
  virtual ~ComsFilter() = default;
  virtual void filter(const ComsRequest& request, ComsMessage& message) = 0;

  char levelPath[COMS_FILTER_PATH_SIZE] = "";
  char language[COMS_LANGUAGE_SIZE] = "";
  char missionPath[COMS_FILTER_PATH_SIZE] = "";
  char comsDataPath[COMS_FILTER_PATH_SIZE] = "";
  bool pathsFit = false;  // false: a path did not fit, and no level sample is made from them
};

class ScriptedFilter final : public ComsFilter {
 public:
  void filter(const ComsRequest& request, ComsMessage& message) override;
};
class VitalFilter final : public ComsFilter {
 public:
  void filter(const ComsRequest& request, ComsMessage& message) override;
};
class GeneralFilter final : public ComsFilter {
 public:
  void filter(const ComsRequest& request, ComsMessage& message) override;
};

struct ComsDisplay {
  HudMessageBar* bar = nullptr;
  HudMessagePool* pool = nullptr;
  bool mainHasMessage = false;
  ComsMessage mainMessage;
  std::int32_t mainStream = -1;
  // A message's speech lasts its sample's length in game time: the level's logic learns that
  // a message was spoken at the same step however the sound device plays it and however
  // often the game draws. The stream handles only play the sound.
  bool mainSpeaking = false;
  std::uint32_t mainSpeechEnd = 0;
  struct EffectSlot {
    std::int32_t effect = -1;
    AudioFileHandle sample = 0;
  } slots[COMS_EFFECT_SLOTS];
  bool vitalHasMessage = false;
  ComsMessage vitalMessage;
  std::int32_t vitalStream = -1;
  std::int32_t vitalBox = -1;
  bool vitalSpeaking = false;
  std::uint32_t vitalSpeechEnd = 0;
  std::uint32_t vitalTextEnd = 0;  // its box's reading time, in game time
  float scrollingTextBarYpos = 0.5f;
  std::int32_t scrollingTextSpeed = 0;
};

struct ComsManagerState {
  std::deque<ComsMessage> queues[3];  // scripted, vital, general
  ComsDisplay display;
  ScriptedFilter* scripted = nullptr;
  VitalFilter* vital = nullptr;
  GeneralFilter* general = nullptr;
  char comsDataPath[256] = "";
  char language[COMS_LANGUAGE_SIZE] = "";
  float scrollingTextBarYpos = 0.5f;
  std::int32_t scrollingTextSpeed = 0;
  bool held = false;
  std::uint32_t now = 0;  // the game time of the update that runs
};

ComsManagerState& comsManager();
CAudioManager* comsAudio();
// Formats into out; false (reported, out emptied) when the result does not fit.
bool comsFormatPath(char* out, std::size_t size, const char* what, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The display: stopping the main channel, the vital channel, effect slots, the update.
void comsStopMainChannel(ComsDisplay& d);
void comsStopEffects(ComsDisplay& d);
void comsClearVitalChannel(ComsDisplay& d);
void comsUpdateDisplay(ComsManagerState& m);
// How long the WAVE sample at the path plays, in ms; 0 when it cannot be read.
std::uint32_t comsSampleLength(const char* path);
