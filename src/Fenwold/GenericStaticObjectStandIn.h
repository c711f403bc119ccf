#pragma once
// ===========================================================================================
// STAND-IN for the generic static object (component type 0x4000000), until the components
// are built: only what a re-energising structure shows the player machine's energy shield,
// its three team flags and its regeneration counter. The component's own class, made by the
// component manager from the level script, replaces this file.
// ===========================================================================================
#include "GameObjects/InertGameObject.h"

#include <cstdint>

class CGenericStaticObject : public CInertGameObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x04000000;
  static constexpr std::int32_t FULL_REGENERATION_MS = 9999999;

  CGenericStaticObject() : CInertGameObject(TYPE_ID) {}
  const char* getTypeName() const override { return "Generic_Static_Object"; }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  bool isStatic() override { return true; }

  // The object behind a game object, when it is one: by its type id, since the shield asks
  // this of every object near the machine on every step.
  static CGenericStaticObject* from(CGameObject* object) {
    return object && object->d_typeId == TYPE_ID ? static_cast<CGenericStaticObject*>(object) : nullptr;
  }

  Vector3 position{0.0f, 0.0f, 0.0f};
  // Set by its Can_Regen_ keys: value 3 to 6, value 1, value 0.
  bool regenPlayers = false;
  bool regenTeam1 = false;
  bool regenTeam0 = false;
  // Milliseconds of regeneration left; Regenerate gives the full amount.
  std::int32_t regenerationLeft = 0;
};
