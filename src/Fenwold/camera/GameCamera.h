#pragma once
// CGameCamera: a player's view of the world. It follows the player machine m_pMyVadad
// through a history of the machine's movement and films in one camera state at a time:
// one {record, handler} entry per handler that the camera manager had when it made the
// camera, of which m_currentCamera drives it. A probe cylinder (its own collision object)
// and a sphere around the camera find what stands between it and the machine.
//
// Per step the object manager calls update, onContact for each touching object,
// contactsDone, then animate; the game logic calls applyView for each drawn view.
//
//   CGameCamera* camera = <made by the camera manager>;  camera->m_pMyVadad = machine;
//   camera->setCameraByName("camera_level_start");        // switches at the next update
#include "Fenwold/camera/CameraHistoryBuffer.h"
#include "GameObjects/LocalGameObject.h"
#include "utility/LList.h"
#include "utility/vectormath.h"

#include <cstdint>

class AnimalVadad;
class CCameraState;
class CCameraStateHandler;
class CCollisionCylinder;
class CCollisionSphere;

// One state of a camera: its own record and the shared handler that runs it.
struct TCameraStateEntry {
  CCameraState* pState = nullptr;
  CCameraStateHandler* handler = nullptr;
};

class CGameCamera : public CLocalGameObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x06000006;
  static constexpr std::uint32_t NO_STATE = 0xffffffff;
  static constexpr float SPHERE_RADIUS = 50.0f;
  static constexpr float PROBE_RADIUS = 50.0f;

  CGameCamera();
  // Gives back the two collision objects.
  ~CGameCamera() override;

  // Makes the probe cylinder and the sphere through the object manager; false (nothing
  // kept) when either cannot be made, and the camera must then not be used.
  bool createCollisionObjects();

  const char* getTypeName() const override { return "GameCamera"; }
  void update(std::uint32_t stepMs) override;
  void onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList* list) override;
  void onContact(CGameObject* other) override;
  bool animate(std::uint32_t stepMs) override;
  void render() override {}
  void initialiseForNetwork() override {}
  bool GetCurrentPosition(Vector3& out) override {
    out = m_position;
    return false;
  }
  bool isStatic() override { return false; }

  // The end of the camera's contact pass.
  void contactsDone();
  // Loads the current state's view into the scene.
  void applyView();
  // The entry of the script camera with that instance name (case ignored); NO_STATE when none.
  std::uint32_t findStateIndex(const char* name) const;
  // Asks for a switch to that entry at the next update; returns its index.
  std::uint32_t setCameraByName(const char* name);
  // Debug switches of player 0's camera: to the first god entry (entered), back to the
  // first machine-following entry (neither left nor entered).
  void switchToGodCam();
  void switchToMechCam();

  // The current entry, or null before the manager set one.
  TCameraStateEntry* currentEntry();

  CHistoryBuffer<Vector3> m_targetPositionBuffer{5};
  CHistoryBuffer<Vector3> m_mechPositionBuffer{5};
  CHistoryBuffer<Matrix3x3> m_mechOrientationBuffer{5};
  CHistoryBuffer<Vector3> m_planePositionBuffer{3};
  LList m_occluders;
  LList m_waterObjects;
  CCollisionSphere* m_pCollisionSphere = nullptr;
  CCollisionCylinder* m_pProbeCylinder = nullptr;
  std::uint32_t m_sphereHandle = 0;
  std::uint32_t m_probeHandle = 0;
  bool m_switchPending = false;
  bool m_holdsControl = true;
  std::uint32_t m_pendingCamera = NO_STATE;
  std::uint32_t m_numCameraStates = 0;
  TCameraStateEntry* m_pCameraStates = nullptr;
  std::uint32_t m_currentCamera = NO_STATE;
  AnimalVadad* m_pMyVadad = nullptr;
  Matrix3x3 m_orientation;  // rows: view direction, side, up
  Vector3 m_position{10000.0f, 10000.0f, 10000.0f};
  Vector3 m_probeOrigin;
  Vector3 m_probeDirection{1.0f, 0.0f, 0.0f};
  Matrix3x3 m_probeFrame;  // the probe's own identity frame; its axis is in the cylinder
};

// The in-game debug keys: player 0's game camera to the god camera and back (nothing
// happens without one).
void switchToGodCam();
void switchToMechCam();
