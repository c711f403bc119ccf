#pragma once
// The script objects that act on the mission itself:
//   CScriptStop  ("Stop_Obj")  ends the level (as lost with "You_lost" 1), or switches all
//                              damage off, or waits until no enemy is left, reporting it once
//                              (OnNoEnemies, event 7) and reminding the player by radio meanwhile;
//   CScriptBonus ("Bonus_Obj") writes a won or lost bonus into the world manager's five flags;
//   CScriptMssg  ("Mssg_Obj")  plays a scripted radio message and reports Finished at every
//                              poll once its sound has stopped.
#include "GameObjects/ScriptObject.h"
#include "GameObjects/ScriptObjectResourceManager.h"

#include <cstdint>

class CScriptStop : public CScriptObject {
 public:
  CScriptStop() { d_typeId = CScriptObjectResourceManager::SCRIPT_STOP; }
  const char* getTypeName() const override { return "Stop_Obj"; }
  bool readParameters(CBlock* block, std::uint32_t value) override;

  void handleOnDefault(void* data);
  void handleOnOn(void*) { d_active = 1; }
  void handleOnOff(void*) { d_active = 0; }
  bool handleShouldITrigger();

  std::uint8_t d_active = 0;
  std::uint8_t d_youLost = 0;
  std::uint8_t d_justStopAllDamage = 0;
  std::uint8_t d_justWaitForNoMoreUnits = 0;
  std::uint8_t d_waiting = 0;
  std::int32_t d_reminderWavId = -1;  // -1: no reminder
  std::uint32_t d_reminderRepeatTime = 0;
  std::uint32_t d_nextReminderTime = 0;  // game ms; 0 = not scheduled
};

class CScriptBonus : public CScriptObject {
 public:
  CScriptBonus() { d_typeId = CScriptObjectResourceManager::SCRIPT_BONUS; }
  const char* getTypeName() const override { return "Bonus_Obj"; }
  bool readParameters(CBlock* block, std::uint32_t value) override;

  void handleOnDefault(void* data);
  void handleOnOn(void*) { d_active = 1; }
  void handleOnOff(void*) { d_active = 0; }

  std::uint8_t d_active = 0;
  std::uint8_t d_isWon = 0;
  std::uint32_t d_bonusId = 0;
};

class CScriptMssg : public CScriptObject {
 public:
  CScriptMssg() { d_typeId = CScriptObjectResourceManager::SCRIPT_MSSG; }
  const char* getTypeName() const override { return "Mssg_Obj"; }
  bool readParameters(CBlock* block, std::uint32_t value) override;

  void handleOnDefault(void* data);
  void handleOnOn(void* data);
  void handleOnOff(void* data);
  bool handleShouldITrigger();

  std::uint8_t d_active = 0;
  std::uint8_t d_played = 0;
  std::uint8_t d_finished = 0;
  std::uint8_t d_interrupt = 0;
  std::int32_t d_wavId = -1;
};
