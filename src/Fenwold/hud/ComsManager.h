#pragma once
// The coms manager: radio messages, a line of text on the HUD and most of the time a spoken
// sample. Level scripts, AI warnings and the player machine ask for messages with
// RequestMessage; each request becomes a queued message. One message at a time is served on
// the main channel (the message bar and a speech stream), scripted messages before general
// ones; vital messages go to the HUD's five message boxes, and a vital message with the
// interrupt byte stops everything else and holds the vital channel. It is served in the
// game's logic step, on the game time: a message's speech lasts its sample's length, so the
// level's script hears that a message ended at the same step however the game is drawn and
// whatever the sound device does. Main thread only.
//
//   InitComs("data\\coms", "english");             // start-up
//   SetupMissionComs("data\\levels\\l1\\", "a");   // level load: the level's coms tables
//   ComsRequest r;  r.type = ComsRequest::TYPE_SCRIPTED;  r.scriptWavId = 3;  RequestMessage(&r);
//   UpdateComs(gameTime, held);                    // once per logic step
#include <cstdint>

// Called with the request's argument once the message's speech has finished.
using ComsCallback = void (*)(std::uintptr_t argument);

// A caller's request, fields in record order.
struct ComsRequest {
  static constexpr std::uint32_t TYPE_SCRIPTED = 0;
  static constexpr std::uint32_t TYPE_VITAL = 1;
  static constexpr std::uint32_t TYPE_GENERAL = 2;

  std::uint32_t type = TYPE_SCRIPTED;
  std::int32_t scriptWavId = -1;  // scripted: keys the mission tables WAVTEXTID and WAVID
  std::int32_t textId = -1;       // vital and general: keys COMSTEXTID; negative: no text
  ComsCallback callback = nullptr;
  std::uintptr_t callbackArgument = 0;
  std::uint8_t interrupt = 0;           // vital: stops whatever plays
  const char* samplePath = nullptr;     // vital and general: the sample's full path, or none
  float x = 0.5f, y = 0.5f;             // vital: where the message box's text goes
  std::uint8_t centred = 1;             // the HUD record's centred flag
  std::int32_t wrapWidth = -1;          // the HUD record's wrap width (-1: the message width)
  std::uint8_t largeText = 0;           // vital: the message box uses the large font
};

void InitComs(const char* comsDataPath, const char* language);
void SetupMissionComs(const char* levelPath, char* missionExtension);
void RequestMessage(const ComsRequest* request);
// The WAVID id whose sample name is the path's file name; false (reported) when none is.
bool FindScriptWavId(const char* samplePath, std::int32_t* outId);
void UpdateComs(std::uint32_t gameTime, bool held);
void PauseComs();
void ResumeComs();
void FlushComsMessages();
void ShutdownComs();

// Read by tests and the in-game debug output.
struct ComsState {
  std::uint32_t queued[3] = {};  // scripted, vital, general
  bool mainBusy = false;
  std::int32_t mainStream = -1;
  std::int32_t vitalStream = -1;
  std::int32_t vitalBox = -1;
  bool vitalHasMessage = false;
  std::uint32_t effectsPlaying = 0;
  float scrollingTextBarYpos = 0.5f;
  std::int32_t scrollingTextSpeed = 0;
  char missionPath[128] = "";
  char language[20] = "";
};
ComsState comsState();

// Everything back to its start-up state (test fixtures).
void resetComsManager();
