#pragma once
// A body for brains built by hand in tests and benchmarks: a game object of the player
// machine's type that does nothing itself.
#include "GameObjects/InertGameObject.h"

class CBrainBody : public CInertGameObject {
 public:
  CBrainBody() : CInertGameObject(0x02000002) {}
  const char* getTypeName() const override { return "BrainBody"; }
};
