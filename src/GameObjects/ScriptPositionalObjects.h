#pragma once
// The script objects with a place in the level:
//   CScriptSphereContainer ("Sphere_Container_Obj") watches a sphere and reports, at its check
//                          period, that selected objects are inside (OnContains, 9) or that
//                          none is (OnEmptyOf, 10); objects count by team, unit type or
//                          instance name. It waits for an on event before it looks.
//   CScriptSoundEmitter    ("Sound_Emitter_Obj") plays a positioned 3D sound when switched on
//                          and stops it when switched off.
#include "GameObjects/ScriptObject.h"
#include "GameObjects/ScriptObjectResourceManager.h"
#include "utility/LList.h"

#include <cstdint>

class CScriptSphereContainer : public CScriptObject {
 public:
  static constexpr std::uint32_t MAX_INSTANCES = 10;
  static constexpr std::uint32_t MAX_NAME_LENGTH = 64;  // names are shorter
  static constexpr std::uint32_t WEAPON_ELEMENT_TYPE = 0x01000004;

  CScriptSphereContainer() { d_typeId = CScriptObjectResourceManager::SCRIPT_SPHERE_CONTAINER; }
  const char* getTypeName() const override { return "Sphere_Container_Obj"; }
  bool readParameters(CBlock* block, std::uint32_t value) override;
  // The centre.
  bool GetCurrentPosition(Vector3& out) override {
    out = d_centre;
    return true;
  }

  void handleOnOn(void*) { d_active = 1; }
  void handleOnOff(void* data);
  bool handleContainsTest();
  bool handleEmptyTest();

  // The world step of each scan, so that tests can see one scan per step.
  std::uint32_t getNumScans() const { return d_numScans; }
  std::uint32_t getCheckPeriod() const { return d_checkPeriod; }

  std::uint8_t d_active = 0;
  std::uint8_t d_checkTeam = 0;
  std::uint32_t d_team = 0;
  char d_instanceNames[MAX_INSTANCES][MAX_NAME_LENGTH] = {};
  std::uint32_t d_resourceTypes[MAX_INSTANCES] = {};
  std::uint32_t d_numInstances = 0;
  std::uint32_t d_numResourceTypes = 0;
  std::uint32_t d_lastScanStep = 0;
  float d_radius = 0.0f;
  Vector3 d_centre{0.0f, 0.0f, 0.0f};
  LList d_found;    // handles that counted in the latest scan
  LList d_counted;  // handles already reported (fire once)
  std::uint8_t d_fireOnce = 0;
  std::uint8_t d_emptyMode = 1;
  std::uint32_t d_checkPeriod = 0;
  std::uint32_t d_numScans = 0;

 private:
  bool readInstances(CBlock* block);
  bool readClassNames(CBlock* block);
  // At most once per world step: the matching objects within the sphere into the found list.
  void scan();
  static bool countObject(std::uint32_t handle, std::int32_t squaredDistance, Vector3 direction, void* context);
  void count(std::uint32_t handle);
};

class CScriptSoundEmitter : public CScriptObject {
 public:
  CScriptSoundEmitter() { d_typeId = CScriptObjectResourceManager::SCRIPT_SOUND_EMITTER; }
  // Stops the sound and releases the sample.
  ~CScriptSoundEmitter() override;
  const char* getTypeName() const override { return "Sound_Emitter_Obj"; }
  bool readParameters(CBlock* block, std::uint32_t value) override;

  void handlePlay(void* data);
  void handleStop(void* data);

  std::uint8_t d_loop = 0;
  float d_minDistance = 0.0f;
  float d_volume = 1.0f;
  Vector3 d_position{0.0f, 0.0f, 0.0f};
  std::uint32_t d_sample = 0;  // 0: none
  std::int32_t d_effect = -1;  // -1: none
};
