#pragma once
// The script objects that turn the generic default event into a specific command:
//   CScriptTypeFilter (any of the twelve "Filter_*" names) sends one event of a fixed kind for
//                     each default event; the kind comes from the first output block found
//                     (the name is only a label), or, with "Limit", sets the brain limit;
//   CScriptStopGo     ("StopGo_Obj") sends stop (11, with its stop record) or go (12).
#include "GameObjects/ScriptObject.h"
#include "GameObjects/ScriptObjectResourceManager.h"

#include <cstdint>

// The default-kind filter's data: a game object's default input takes this record to switch
// its radar flashing.
struct TScriptFilterMessage {
  std::uint32_t typeId;
  std::uint8_t turnOn;
};

class CScriptTypeFilter : public CScriptObject {
 public:
  CScriptTypeFilter() { d_typeId = CScriptObjectResourceManager::SCRIPT_TYPE_FILTER; }
  const char* getTypeName() const override { return "ScriptTypeFilter"; }
  bool readParameters(CBlock* block, std::uint32_t value) override;

  void handleOnDefault(void* data);
  void handleOnOn(void*) { d_active = 1; }
  void handleOnOff(void*) { d_active = 0; }

  std::uint32_t d_outputKind = 0;  // the event id sent
  std::int32_t d_setBrainLimit = 0;  // above 0: a brain-limit filter
  std::uint8_t d_active = 0;
  std::uint8_t d_invulnerable = 0;
  std::uint8_t d_turnOn = 0;
  TScriptFilterMessage d_message = {0, 0};
  bool d_hasLimit = false;  // "Limit" was given: the filter sends nothing
};

class CScriptStopGo : public CScriptObject {
 public:
  CScriptStopGo() { d_typeId = CScriptObjectResourceManager::SCRIPT_STOPGO; }
  const char* getTypeName() const override { return "StopGo_Obj"; }
  bool readParameters(CBlock* block, std::uint32_t value) override;

  void handleOnDefault(void* data);
  void handleOnOn(void*) { d_active = 1; }
  void handleOnOff(void*) { d_active = 0; }

  // The stop record that goes with the stop event: these two, in this order.
  std::uint8_t d_atNextWaypoint = 0;
  std::uint8_t d_preventTurning = 0;
  std::uint8_t d_active = 0;
  std::uint8_t d_setToStop = 0;
};
