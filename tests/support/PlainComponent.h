#pragma once
// A component for tests of code that meets components (weapons, radar, senses, the solver):
// it stands where its transform record says, hangs in trees, counts its destroy calls and
// does nothing of its own. Unlike the level's kinds it can be made without a parameter
// block or from a plain one, and it is neutral (team 2) like a plain test object until a test sets a team.
#include "ai/Component.h"

#include <cstdarg>
#include <cstdint>

class PlainComponent : public CComponent {
 public:
  explicit PlainComponent(std::uint32_t typeId = COMPONENT_GENERIC_STATIC_OBJECT) : CComponent(typeId) {
    d_pRealNode = &transform;
    d_team = 2;
  }
  const char* getTypeName() const override { return "PlainComponent"; }
  bool initialise(std::uint32_t ownerHandle, std::va_list* args) override {
    return CGameObject::initialise(ownerHandle, args);
  }
  // Reads the keys every game object has, none of a component's.
  bool readParameters(CBlock* block, std::uint32_t ownerHandle) override {
    return CGameObject::readParameters(block, ownerHandle);
  }
  void destroy(bool immediate) override {
    ++destroys;
    lastDestroyImmediate = immediate;
  }
  bool isAvailable(std::int32_t, std::int32_t) override { return true; }
  void setStatic(bool isStaticNow) override { staticFlag = isStaticNow; }
  bool isStatic() override { return staticFlag; }

  TTransformRecord transform;
  int destroys = 0;
  bool lastDestroyImmediate = false;
  bool staticFlag = false;
};
