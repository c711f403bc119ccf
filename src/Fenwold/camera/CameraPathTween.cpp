// The scripted camera states: the dolly shot along two level paths and the fixed chase view.
#include "Fenwold/camera/CameraStates.h"

#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/camera/GameCameraMachine.h"
#include "R3Adudez/SceneCore.h"
#include "ai/PathMgr.h"
#include "ai/WorldMgr.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {
// Both offsets are used in CTweenCameraHandler::place: the distance runs back along the machine's
// own row 0, the height straight up world z.
constexpr float TWEEN_DISTANCE = 200.0f;
constexpr float TWEEN_HEIGHT = 100.0f;
// A side row shorter than this has no direction: the view looks straight up or down.
constexpr float MIN_SIDE_SQUARED = 1e-12f;

// Null and foreign states both fail here. place relies on this result before it casts the state to
// CPathCameraState, so the check must stay ahead of that cast.
bool isPathState(CCameraState* pState) {
  const bool ok = pState && pState->GetType() == CCameraState::CAMSTATE_PATH;
  ASSERT_TEXT(ok, "pState->GetType() == CCameraState::CAMSTATE_PATH");
  return ok;
}

bool isTweenState(CCameraState* pState) {
  const bool ok = pState && pState->GetType() == CCameraState::CAMSTATE_TWEEN;
  ASSERT_TEXT(ok, "pState->GetType() == CCameraState::CAMSTATE_TWEEN");
  return ok;
}

// A copy of the block's string, or null when it is missing (reported when required).
char* copyString(const CBlock* block, const char* key, bool required) {
  // A size of 0 covers both a missing key and an empty string, so both end as null. One extra byte
  // is allocated for the terminator, and a failed parse frees the buffer before null is returned.
  // The caller owns the result and must release it with delete[], as the path handler's destructor
  // does.
  const std::uint32_t length = block ? block->parseStringGetSize(key) : 0;
  if (required) ASSERT_TEXT(length, "stringLength");
  if (!length) return nullptr;
  auto* text = new (std::nothrow) char[length + 1];
  if (text && !block->parseString(key, text, length + 1)) {
    delete[] text;
    text = nullptr;
  }
  return text;
}

// A path usable for a shot: found and with at least one segment.
CPath* usablePath(std::int32_t index) {
  // The index test rejects -1, the value an unresolved path still has. Two waypoints are the
  // minimum because pointAlong reads node i + 1: with a single one its unsigned last - 1 would
  // wrap round and the read would pass the end of the array.
  CWorldMgr* world = getWorldMgr();
  CPath* path = world && index >= 0 ? world->getPathMgr()->getPath(index) : nullptr;
  const bool usable = path && path->numWaypoints >= 2 && path->pWaypoints;
  ASSERT_TEXT(usable, "path with two nodes");
  return usable ? path : nullptr;
}

// The point at progress t, which is held within the path's first and last node.
Vector3 pointAlong(const CPath& path, float t) {
  // Progress is spread evenly over segments, not over distance, so a long segment is crossed
  // faster than a short one. With four nodes and t = 0.5, x is 1.5 and the result lies halfway
  // between nodes 1 and 2.
  t = std::clamp(t, 0.0f, 1.0f);
  const std::uint32_t last = path.numWaypoints - 1;
  const float x = static_cast<float>(last) * t;
  std::uint32_t i = static_cast<std::uint32_t>(std::floor(x));
  // At t = 1 the floor gives the last node, which starts no segment. With four nodes x = 3 and i
  // drops from 3 to 2, so the fraction becomes 1 and the result is exactly node 3.
  if (i > last - 1) i = last - 1;
  const Vector3& a = path.pWaypoints[i].position;
  const Vector3& b = path.pWaypoints[i + 1].position;
  return a + (b - a) * (x - static_cast<float>(i));
}

// Builds the scene matrix from the pose stored in the camera object. The fourth column and the
// corner are written explicitly, so they do not depend on what a default-built matrix holds.
void loadCameraMatrix(const CGameCamera* camera) {
  Matrix4x4 world;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) world(r, c) = camera->m_orientation(r, c);
    world(r, 3) = 0.0f;
  }
  world.setTranslation(camera->m_position);
  world(3, 3) = 1.0f;
  SetCameraMatrix(world);
}
}  // namespace

// ---- PATH ----

CPathCameraHandler::~CPathCameraHandler() {
  delete[] m_pDollyPathName;
  delete[] m_pTargetPathName;
  delete[] m_pOnCompleteName;
}

// Only the names are kept here; resolve turns them into path indices later. The on_complete key is
// optional, and without it the shot has no follow-up camera.
void CPathCameraHandler::readParameters(const CBlock* block) {
  m_pDollyPathName = copyString(block, "dolly_path", true);
  m_pTargetPathName = copyString(block, "target_path", true);
  const bool hasSpeed = block && block->parseFloat("speed", &speed);
  ASSERT_TEXT(hasSpeed, "pParamBlock->parseFloat( \"speed\", pPath->speed )");
  const bool hasTimeout = block && block->parseInt("timeout", &timeout);
  ASSERT_TEXT(hasTimeout, "pParamBlock->parseInt( \"timeout\", pPath->timeout )");
  m_pOnCompleteName = copyString(block, "on_complete", false);
}

// The shot does its work in place and applyView; these five hooks only check that the state they
// are given is a path state.
void CPathCameraHandler::update(CCameraState* pState, CGameCamera*) { isPathState(pState); }
void CPathCameraHandler::onContact(CCameraState* pState, CGameCamera*, CGameObject*) { isPathState(pState); }
void CPathCameraHandler::contactsDone(CCameraState* pState, CGameCamera*) { isPathState(pState); }
void CPathCameraHandler::exit(CCameraState* pState, CGameCamera*) { isPathState(pState); }
void CPathCameraHandler::enter(CCameraState* pState, CGameCamera*) { isPathState(pState); }

// Each exit returns true, so the caller cannot tell a shot that held its pose from one that moved.
// On the early exits progress is not advanced either, so the shot resumes from the same point once
// both paths are usable.
bool CPathCameraHandler::place(CCameraState* pState, CGameCamera* camera) {
  if (!isPathState(pState)) return true;
  ASSERT_TEXT(camera->m_pMyVadad, "pCamObj->m_pMyVadad");
  if (!camera->m_pMyVadad) return true;
  auto* record = static_cast<CPathCameraState*>(pState);
  CPath* dolly = usablePath(dollyPathIdx);
  CPath* target = usablePath(targetPathIdx);
  // Without two usable paths the shot holds where it is.
  if (!dolly || !target) return true;

  // One progress value drives both paths, so the camera and its target reach their last nodes
  // together, whatever the lengths or node counts of the two paths.
  const Vector3 D = pointAlong(*dolly, record->progress);
  const Vector3 T = pointAlong(*target, record->progress);
  Vector3 f = T - D;
  f.normalise();
  Vector3 side(-f.y, f.x, 0.0f);
  // Straight up or down the view has no side of its own: it keeps the last one.
  if (side.lengthSquared() < MIN_SIDE_SQUARED) side = record->lastSide;
  else record->lastSide = side;
  // Row 0 is the view direction, row 1 the side and row 2 the up vector. For a level view f = (1,
  // 0, 0) the side is (0, 1, 0), s is (0, -1, 0) and the cross product gives (0, 0, 1). Swapping
  // the operands would turn the picture upside down.
  const Vector3 s = -side;
  const Vector3 u = s.cross(f);
  camera->m_position = D;
  camera->m_orientation.setRow(0, f);
  camera->m_orientation.setRow(1, side);
  camera->m_orientation.setRow(2, u);

  // The step is added per call, not per millisecond. With a speed of 0.25 and a start at 0, the
  // calls film 0, 0.25, 0.5 and 0.75, and the fourth one reaches 1 and asks for the follow-up
  // camera. Without a follow-up name progress keeps growing, but pointAlong clamps it, so the shot
  // rests on the last nodes.
  record->progress += speed;
  if (record->progress >= 1.0f && m_pOnCompleteName) camera->setCameraByName(m_pOnCompleteName);
  return true;
}

// Shows the pose that place last stored in the camera, so a new pose reaches the scene only if
// place ran first.
void CPathCameraHandler::applyView(CCameraState* pState, CGameCamera* camera) {
  if (isPathState(pState)) loadCameraMatrix(camera);
}

// Expects both indices still at -1, that is, one call per handler. A missing name or world leaves
// its index alone, and usablePath then turns a remaining -1 away.
void CPathCameraHandler::resolve() {
  ASSERT_TEXT(m_pDollyPathName, "m_pDollyPathName");
  ASSERT_TEXT(m_pTargetPathName, "m_pTargetPathName");
  ASSERT_TEXT(dollyPathIdx == -1, "dollyPathIdx==0xffffffff");
  ASSERT_TEXT(targetPathIdx == -1, "targetPathIdx==0xffffffff");
  CWorldMgr* world = getWorldMgr();
  if (!world) return;
  if (m_pDollyPathName) dollyPathIdx = world->getPathMgr()->getPathIndex(m_pDollyPathName);
  if (m_pTargetPathName) targetPathIdx = world->getPathMgr()->getPathIndex(m_pTargetPathName);
}

// ---- TWEEN ----

void CTweenCameraHandler::update(CCameraState* pState, CGameCamera*) { isTweenState(pState); }
void CTweenCameraHandler::onContact(CCameraState* pState, CGameCamera*, CGameObject*) { isTweenState(pState); }
void CTweenCameraHandler::contactsDone(CCameraState* pState, CGameCamera*) { isTweenState(pState); }
void CTweenCameraHandler::exit(CCameraState* pState, CGameCamera*) { isTweenState(pState); }
void CTweenCameraHandler::enter(CCameraState* pState, CGameCamera*) { isTweenState(pState); }

// The pose is rebuilt from the machine at each call, with no smoothing and no memory of the
// previous one. If the machine cannot be read, the camera keeps its last pose.
bool CTweenCameraHandler::place(CCameraState* pState, CGameCamera* camera) {
  if (!isTweenState(pState)) return true;
  ASSERT_TEXT(camera->m_pMyVadad, "pCamObj->m_pMyVadad");
  TCameraMachineView machine;
  if (!camera->m_pMyVadad || !readCameraMachine(camera->m_pMyVadad, machine)) return true;
  // A machine at (1000, 500, 50) whose row 0 is (1, 0, 0) puts the camera at (800, 500, 150). The
  // camera takes over the machine's orientation, so it looks parallel to it and not down at it.
  camera->m_position = machine.modelPosition - machine.modelOrientation.getRow(0) * TWEEN_DISTANCE;
  camera->m_position.z += TWEEN_HEIGHT;
  camera->m_orientation = machine.modelOrientation;
  return true;
}

void CTweenCameraHandler::applyView(CCameraState* pState, CGameCamera* camera) {
  if (isTweenState(pState)) loadCameraMatrix(camera);
}
