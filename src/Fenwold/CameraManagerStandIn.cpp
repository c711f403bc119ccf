// Stand-in camera manager, player machine queries and transforms (see the header).
#include "Fenwold/CameraManagerStandIn.h"

#include "GameObjects/InertGameObject.h"
#include "utility/Assert.h"

#include <new>

CCameraManager* m_pCameraManager = nullptr;

namespace {

// A camera that stands still at the origin.
class CStandInCamera : public CInertGameObject {
 public:
  explicit CStandInCamera(std::uint32_t typeId) : CInertGameObject(typeId) {}
  const char* getTypeName() const override { return "Camera"; }
};

// When memory runs out, both makers return null instead of throwing.
CResource* makeCamera(std::uint32_t typeId) { return new (std::nothrow) CStandInCamera(typeId); }
// The type id goes unused because CGameCamera hands its own TYPE_ID to the base class.
CResource* makeGameCamera(std::uint32_t) { return new (std::nothrow) CGameCamera; }

}  // namespace

// The resource manager id fills the top byte: 0x06 << 24 is 0x06000000, the base of the camera
// type ids.
CCameraManager::CCameraManager() : CStandInResourceManager(CAMERA_OBJECT_RESOURCE_MANAGER_ID << 24, 16, false) {
  addKind("PathCamera", PATH_CAMERA, makeCamera);
  addKind("MechCamera", MECH_CAMERA, makeCamera);
  addKind("TweeningCamera", TWEENING_CAMERA, makeCamera);
  addKind("ScriptCamera", SCRIPT_CAMERA, makeCamera);
  addKind("GameCamera", GAME_CAMERA, makeGameCamera);
  m_pCameraManager = this;
}

CCameraManager::~CCameraManager() {
  // If another manager has been constructed since, the pointer is that one's and must stay set.
  if (m_pCameraManager == this) m_pCameraManager = nullptr;
}
