#pragma once
// The placements of the machine-following camera. Each takes the camera's record, the
// camera and the look target T and gives the camera position P, its orientation M (rows:
// view direction, side, up) and the collision point L the camera retreats to when something
// blocks it. The routines below them keep a camera out of the ground and the water and tilt
// it with the look direction.
#include "Fenwold/camera/GameCameraMachine.h"
#include "utility/vectormath.h"

#include <cstdint>

class CGameCamera;
class CMechCameraHandler;
class CMechCameraState;

struct TCameraPlacement {
  Vector3 P;
  Matrix3x3 M;
  Vector3 L;
};

// What every placement of one step works with.
struct TPlacementContext {
  CMechCameraState& record;
  CGameCamera& camera;
  CMechCameraHandler& handler;
  const TCameraMachineView& machine;
  std::uint32_t dt;  // the logic step, ms
};

// The ground under (x, y) and its unit normal; -1.0 off the map (GameCameraGroundQuery.cpp).
float cameraGroundHeight(float x, float y, Vector3* outNormal);

// Keeps P heightaboveland above the ground below it, pushed off steep slopes; true when the
// ground below or beside (along d) reaches the camera.
bool cameraGroundCheck(Vector3& P, const Vector3& d);
// Keeps P 50 above the first water object the camera touches.
void clampAboveWater(Vector3& P, const CGameCamera& camera);
// Raises or lowers and moves P along the machine's front with the look pitch toward T.
bool applyAimAdjust(bool freeAim, Vector3& P, const Vector3& T, const Vector3& front, bool applyHeight);
// Rows (f, side, up) of a view from eye toward look, world z up.
Matrix3x3 cameraLookRule(const Vector3& eye, const Vector3& look);
// Slerp between two orientations by b (quaternions, normalised).
Matrix3x3 blendOrientation(const Matrix3x3& from, const Matrix3x3& to, float b);

// History items: the newest and the oldest model position and orientation.
Vector3 newestMachinePosition(const CGameCamera& camera);
Vector3 oldestMachinePosition(const CGameCamera& camera);
Matrix3x3 newestMachineOrientation(const CGameCamera& camera);
Matrix3x3 oldestMachineOrientation(const CGameCamera& camera);

void placeWalkModeCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out);
void placeFreeAimCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out);
void placeWalkerCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out);
void placeRestCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out);
void blendTransformCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out);

// The plane placements (move modes 1 and 3): the dispatcher picks one by the motion
// actuator's state and records it; the sub-placement replays the one recorded last.
void placePlaneCamera(TPlacementContext& c, Vector3& T, bool raised, TCameraPlacement& out);
void placePlaneSubPlacement(TPlacementContext& c, Vector3& T, TCameraPlacement& out);
void placePlaneTargetCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out);
void placePlaneLookAtCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out);
void placePlaneLagLookAtCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out);
void placePlaneUpLockedCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out);
void placePlaneFollowCamera(TPlacementContext& c, Vector3& T, bool raised, TCameraPlacement& out);
// The damped spring toward the rest point behind anchor A along front F (50 higher when
// raised), from the record's pull-in anchor; P snaps to the rest point within 0.001.
void planeCameraSpring(TPlacementContext& c, bool raised, const Vector3& A, const Vector3& F, Vector3& P);
// The jet's bank from its orientation rows, in radians (0 in level flight).
float planeBankAngle(const Matrix3x3& O);

// The start spin round a new camera's machine, and the death camera.
void placeStartSpinCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out);
void placeDeathCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out);
// Integer noise in (-1, 1] of a 32-bit seed (the bits of a float).
float shudderNoise(std::int32_t seed);
