// Stand-in camera manager, player machine queries and transforms (see the header).
#include "Fenwold/CameraManagerStandIn.h"

#include "GameObjects/InertGameObject.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <algorithm>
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
CResource* makeGameCamera(std::uint32_t) { return new (std::nothrow) CGameCamera; }

constexpr float PI = 3.14159265358979323846f;

}  // namespace

CCameraManager::CCameraManager() : CStandInResourceManager(CAMERA_OBJECT_RESOURCE_MANAGER_ID << 24, 16, false) {
  addKind("PathCamera", PATH_CAMERA, makeCamera);
  addKind("MechCamera", MECH_CAMERA, makeCamera);
  addKind("TweeningCamera", TWEENING_CAMERA, makeCamera);
  addKind("ScriptCamera", SCRIPT_CAMERA, makeCamera);
  addKind("GameCamera", GAME_CAMERA, makeGameCamera);
  m_pCameraManager = this;
}

CCameraManager::~CCameraManager() {
  if (m_pCameraManager == this) m_pCameraManager = nullptr;
}

Vector3 CCameraRig::getViewDirection() const {
  const Vector3 d = lookAt - eye;
  const float squared = d.dot(d);
  if (squared == 0.0f) return Vector3(1.0f, 0.0f, 0.0f);
  return d / std::sqrt(squared);
}

bool MeleeWeapon::registerWithFactory() {
  return CSampleObjectResourceManager::setConstructor(
      TYPE_ID, sizeof(MeleeWeapon), [](void* block, std::uint32_t) -> CGameObject* { return new (block) MeleeWeapon; });
}

void computeYawPitchBetweenPoints(const Vector3& from, const Vector3& to, float* pitch, float* yaw) {
  const Vector3 d = to - from;
  const float length = std::sqrt(d.dot(d));
  if (length == 0.0f) {
    *pitch = 0.0f;
    *yaw = 0.0f;
    return;
  }
  float heading = std::atan2(d.y, d.x);
  if (heading < 0.0f) heading += 2.0f * PI;
  if (heading >= 2.0f * PI) heading = 0.0f;
  *yaw = heading;
  *pitch = std::acos(std::clamp(d.z / length, -1.0f, 1.0f)) - PI / 2.0f;
}

void combineTransforms(const TCascadedNode& child, const TCascadedNode& parent, TCascadedNode* out) {
  TCascadedNode result;
  result.rotation = child.rotation.multiply(parent.rotation);
  const Vector3 scaled(child.translation.x * parent.scale.x, child.translation.y * parent.scale.y,
                       child.translation.z * parent.scale.z);
  result.translation = parent.rotation.transformRowVector(scaled) + parent.translation;
  result.scale = Vector3(child.scale.x * parent.scale.x, child.scale.y * parent.scale.y, child.scale.z * parent.scale.z);
  *out = result;
}
