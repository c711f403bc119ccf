#pragma once
// A level for the script objects: an object manager with the real script-object manager,
// recording units for them to talk to, a landscape stand-in that answers near-queries over
// the units, the audio manager on the DirectSound back end over a silent output that plays
// in game time (each step mixes the step's length, then the audio manager updates), and the
// world step as the game runs it (world update, the objects' step, the events' check).
//
// Units are made by the instantiation script like any object:
//   Unit (0x01000001), WeaponElement (0x01000004), Steg (0x02000000), Vadad (0x02000002)
//     "Position" vector, "Team" int, "Input_All" 1 (records every event it receives),
//     "Sends" block: "num_array_items" and "Sends%i" = "<event id> <recipient>"
// A unit that receives an event writes "recv <name> <event id> <data>" under the script
// objects' debug category (the filter message's data switches its radar flashing first).
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/InertGameObject.h"
#include "support/NullTree.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAudioManager;
namespace dsound_test {
class ManualSoundOutput;
}
class CScriptObjectResourceManager;

namespace script_level {

class Unit : public CInertGameObject {
 public:
  explicit Unit(std::uint32_t typeId) : CInertGameObject(typeId) {}
  const char* getTypeName() const override { return "TimelineUnit"; }
  bool readParameters(CBlock* block, std::uint32_t owner) override;
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  Vector3 position{0.0f, 0.0f, 0.0f};
};

// Near-queries over every unit, by distance from the asking object's position.
class UnitTree : public testing_support::NullTree {
 public:
  // Flat ground at this height.
  float getGroundHeight(const Vector3*, std::uint32_t, Vector3*) override { return groundHeight; }
  void forEachObjectNear(CGameObjectManager* manager, CGameObject* object, float radius, ObjectNearCallback callback,
                         void* context) override;

  float groundHeight = 0.0f;
  std::uint32_t queries = 0;
};

class Level {
 public:
  Level();
  ~Level();
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

  // Creates the objects of an instantiation script's text; false when it cannot be scanned.
  bool load(const std::string& scriptText);
  // One logic step of stepMs: game time goes on, the world updates, then the objects'
  // own step (what the caller passes), then the events tick.
  template <typename ObjectStep>
  void step(std::uint32_t stepMs, ObjectStep objectStep) {
    beginStep(stepMs);
    objectStep();
    endStep();
  }
  void step(std::uint32_t stepMs) {
    step(stepMs, [] {});
  }
  void beginStep(std::uint32_t stepMs);
  void endStep();

  CGameObject* find(const char* name);
  // Sends a unit's output of that event id.
  bool send(const char* unitName, std::uint32_t eventId);
  std::uint32_t now() const { return m_time; }

  CGameObjectManager* manager = nullptr;
  CScriptObjectResourceManager* scripts = nullptr;
  CAudioManager* audio = nullptr;
  UnitTree tree;

 private:
  std::unique_ptr<dsound_test::ManualSoundOutput> m_sound;
  std::uint32_t m_time = 0;
  std::uint32_t m_stepMs = 0;
};

}  // namespace script_level
