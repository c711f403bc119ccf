// Stand-in camera manager (see the header).
#include "Fenwold/CameraManagerStandIn.h"

#include "GameObjects/InertGameObject.h"

#include <cmath>
#include <new>

CCameraManager* m_pCameraManager = nullptr;

namespace {

// A camera that stands still at the origin.
class CStandInCamera : public CInertGameObject {
 public:
  explicit CStandInCamera(std::uint32_t typeId) : CInertGameObject(typeId) {}
  const char* getTypeName() const override { return "Camera"; }
};

CResource* makeCamera(std::uint32_t typeId) { return new (std::nothrow) CStandInCamera(typeId); }

}  // namespace

CCameraManager::CCameraManager() : CStandInResourceManager(CAMERA_OBJECT_RESOURCE_MANAGER_ID << 24, 16, false) {
  addKind("PathCamera", PATH_CAMERA, makeCamera);
  addKind("MechCamera", MECH_CAMERA, makeCamera);
  addKind("TweeningCamera", TWEENING_CAMERA, makeCamera);
  addKind("ScriptCamera", SCRIPT_CAMERA, makeCamera);
  addKind("GameCamera", GAME_CAMERA, makeCamera);
  m_pCameraManager = this;
}

CCameraManager::~CCameraManager() {
  if (m_pCameraManager == this) m_pCameraManager = nullptr;
}

void computeYawPitchBetweenPoints(const Vector3& from, const Vector3& to, float* outPitch, float* outYaw) {
  constexpr float PI = 3.14159265358979f;
  const Vector3 d = to - from;
  const float length = std::sqrt(d.lengthSquared());
  if (length == 0.0f) {
    *outPitch = 0.0f;
    *outYaw = 0.0f;
    return;
  }
  float yaw = std::atan2(d.y, d.x);
  if (yaw < 0.0f) yaw += 2.0f * PI;
  *outYaw = yaw;
  *outPitch = std::acos(std::fmax(-1.0f, std::fmin(1.0f, d.z / length))) - PI * 0.5f;
}
