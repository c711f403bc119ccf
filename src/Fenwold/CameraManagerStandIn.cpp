// Stand-in camera manager (see the header).
#include "Fenwold/CameraManagerStandIn.h"

#include "GameObjects/GameObjectBase.h"

#include <new>

CCameraManager* m_pCameraManager = nullptr;

namespace {

// A camera that stands still at the origin.
class CStandInCamera : public CGameObject {
 public:
  explicit CStandInCamera(std::uint32_t typeId) { d_typeId = typeId; }
  const char* getTypeName() const override { return "Camera"; }
  void update(std::uint32_t) override {}
  void onCollision(CGameObject*, const Vector3&, const Vector3&, LList*) override {}
  void onContact(CGameObject*) override {}
  bool animate(std::uint32_t) override { return false; }
  void render() override {}
  void initialiseForNetwork() override {}
  bool GetCurrentPosition(Vector3& out) override {
    out = Vector3();
    return true;
  }
  bool isStatic() override { return false; }
  std::uint16_t getUpdateMessageSize() override { return 0; }
  bool writeUpdateMessage(std::uint8_t*, std::uint32_t) override { return false; }
  bool readUpdateMessage(const std::uint8_t*, std::uint32_t) override { return false; }
  bool needsUpdate() override { return false; }
  bool isReplicated() override { return false; }
  bool writeCreateMessage(std::uint8_t*, std::uint32_t) override { return false; }
  bool readCreateMessage(const std::uint8_t* message, std::uint32_t size) override {
    return CNetworkObject::readCreateMessage(message, size);
  }
  std::uint16_t getCreateMessageSize() override { return 0; }
  bool netHookA(std::uint16_t) override { return false; }
  bool netHookB(std::uint8_t*, std::uint32_t) override { return false; }
  bool netHookC(const std::uint8_t*, std::uint32_t) override { return false; }
  std::uint16_t netHookD() override { return 0; }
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
