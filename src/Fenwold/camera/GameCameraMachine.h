#pragma once
// What a game camera reads from the machine it follows, gathered in one place: the move
// mode, the motion actuator's state, the model transform and the steering body's position,
// whether the player aims freely, the weapon zoom and the machine's collision half height.
#include "utility/vectormath.h"

#include <cstdint>

class AnimalVadad;

struct TCameraMachineView {
  std::int32_t moveMode = 0;      // 0 walker, 1 to plane, 2 to walker, 3 plane
  std::int32_t actuation = 0;     // the motion actuator's state; 19 is death
  Matrix3x3 modelOrientation;     // rows front, side, up
  Vector3 modelPosition;
  Vector3 steeringPosition;
  bool aimLockShown = false;      // the player aims freely
  float cameraZoom = 0.0f;        // 0 without zoom, up to the weapon's maximum
};

constexpr std::int32_t CAMERA_MACHINE_DEATH_STATE = 19;
// Half height of a machine whose collision object has none.
constexpr float CAMERA_MACHINE_DEFAULT_HALF_HEIGHT = 75.0f;

// False when the machine has no brain or motion object yet (out left as it was).
bool readCameraMachine(AnimalVadad* machine, TCameraMachineView& out);
// The player whose machine it is (0 to 3); -1 without a machine or brain.
std::int32_t cameraMachinePlayer(AnimalVadad* machine);
// The half height of the machine's collision object: a sphere's radius, half a cylinder's
// length, 75 for other shapes.
float cameraMachineHalfHeight(AnimalVadad* machine);
