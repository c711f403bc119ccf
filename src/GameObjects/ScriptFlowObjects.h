#pragma once
// The script objects that order a level's events in time and combine them:
//   CScriptTimer   ("Timer_Obj")   sends Finished (7) at the first 500 ms poll after "Time" ms
//                                  have passed since it was switched on, once per activation;
//   CScriptCounter ("Counter_Obj") sends Finished at the first poll that sees "Count" default
//                                  events counted;
//   CScriptStart   ("Start_Obj")   sends Finished once, at the level's first world step;
//   CScriptAnd     ("And_Obj")     passes a default event (8) on when "Input_Default" of them
//                                  arrive within one world step.
#include "GameObjects/ScriptObject.h"
#include "GameObjects/ScriptObjectResourceManager.h"

#include <cstdint>

class CScriptTimer : public CScriptObject {
 public:
  CScriptTimer() { d_typeId = CScriptObjectResourceManager::SCRIPT_TIMER; }
  const char* getTypeName() const override { return "Timer_Obj"; }
  bool readParameters(CBlock* block, std::uint32_t value) override;
  // Never drawn: a call is reported, and the key keeps it out of the keyed render lists.
  void render() override;
  std::uint32_t getRenderKey() override { return 0xFFFFFFFF; }

  void handleOnOn(void* data);
  void handleOnOff(void* data);
  void handleOnReset(void* data);
  bool handleShouldITrigger();

  std::uint32_t d_startTime = 0;
  std::uint32_t d_timeLimit = 0;
  std::uint8_t d_active = 0;
  std::uint8_t d_fired = 0;
};

class CScriptCounter : public CScriptObject {
 public:
  CScriptCounter() { d_typeId = CScriptObjectResourceManager::SCRIPT_COUNTER; }
  const char* getTypeName() const override { return "Counter_Obj"; }
  bool readParameters(CBlock* block, std::uint32_t value) override;
  // Never drawn, as the timer.
  void render() override;
  std::uint32_t getRenderKey() override { return 0xFFFFFFFF; }

  void handleOnDefault(void* data);
  void handleOnOn(void* data);
  void handleOnOff(void* data);
  void handleOnReset(void* data);
  bool handleShouldITrigger();

  std::uint32_t d_target = 0;
  std::uint32_t d_count = 0;
  std::uint8_t d_active = 0;
  std::uint8_t d_fired = 0;
};

class CScriptStart : public CScriptObject {
 public:
  CScriptStart() { d_typeId = CScriptObjectResourceManager::SCRIPT_START; }
  const char* getTypeName() const override { return "Start_Obj"; }
  bool readParameters(CBlock* block, std::uint32_t value) override;

  void handleOnOn(void*) { d_active = 1; }
  void handleOnOff(void*) { d_active = 0; }

  std::uint8_t d_active = 0;
};

class CScriptAnd : public CScriptObject {
 public:
  CScriptAnd() { d_typeId = CScriptObjectResourceManager::SCRIPT_AND; }
  const char* getTypeName() const override { return "And_Obj"; }
  bool readParameters(CBlock* block, std::uint32_t value) override;

  void handleOnDefault(void* data);
  void handleOnOn(void* data);
  void handleOnOff(void* data);

  std::uint8_t d_active = 0;
  std::uint32_t d_countStep = 0;  // world step of the current count; 0 = none
  std::uint32_t d_required = 0;
  std::uint32_t d_count = 0;
};
