#pragma once
// A collision sphere for tests that move their objects between queries without a world
// frame passing (the game moves objects once per frame): it recomputes its world centre
// on every query, as if each came in a new frame. Everything else is the real sphere's.
#include "GameObjects/CollisionSphere.h"

class CFollowingSphere : public CCollisionSphere {
 public:
  using CCollisionSphere::CCollisionSphere;
  void updateWorldTransform() override {
    frameStamp = currentWorldFrame() + 1;
    CCollisionSphere::updateWorldTransform();
  }
};
