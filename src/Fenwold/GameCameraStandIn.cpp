// STAND-IN: see GameCameraStandIn.h.
#include "Fenwold/GameCameraStandIn.h"

#include "Fenwold/CameraStates.h"

#include <new>

namespace {
class CGodCameraState : public CCameraState {
 public:
  std::int32_t GetType() const override { return CAMSTATE_GOD; }
};

class CGodCameraHandler : public CCameraStateHandler {
 public:
  CGodCameraHandler() : CCameraStateHandler(nullptr) {}
  std::int32_t GetType() const override { return CCameraState::CAMSTATE_GOD; }
};
}  // namespace

CCameraStateHandler* createGodCameraHandler() { return new (std::nothrow) CGodCameraHandler; }
CCameraState* createGodCameraState() { return new (std::nothrow) CGodCameraState; }
