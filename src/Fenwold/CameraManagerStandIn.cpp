// Stand-in camera manager, player machine queries, rumble and transforms (see the header).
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

std::vector<CRumbleEffect*>& rumbles() {
  static std::vector<CRumbleEffect*> s;
  return s;
}

void readChannel(const CBlock* block, const char* name, CRumbleChannel* channel) {
  CBlock* side = nullptr;
  if (!block || !block->findSubBlock(name, &side)) return;
  side->parseInt("PauseTime", &channel->PauseTime);
  side->parseInt("AttackTime", &channel->AttackTime);
  side->parseInt("SustainTime", &channel->SustainTime);
  side->parseInt("DecayTime", &channel->DecayTime);
  side->parseFloat("AttackSpeed", &channel->AttackSpeed);
  side->parseFloat("SustainSpeed", &channel->SustainSpeed);
  side->parseFloat("DecaySpeed", &channel->DecaySpeed);
}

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

bool MeleeWeapon::registerWithFactory() {
  return CSampleObjectResourceManager::setConstructor(
      TYPE_ID, sizeof(MeleeWeapon), [](void* block, std::uint32_t) -> CGameObject* { return new (block) MeleeWeapon; });
}

void ReadRumbleEffect(CRumbleEffect* effect, const CBlock* block, std::int32_t gamePad) {
  ASSERT_TEXT(gamePad >= 0 && gamePad < 4, "GamePadID >=0 && GamePadID <4");
  if (!effect) return;
  effect->gamePad = gamePad;
  readChannel(block, "LeftRumble", &effect->left);
  readChannel(block, "RightRumble", &effect->right);
}

void addActiveRumble(CRumbleEffect* effect) { rumbles().push_back(effect); }

void stopAllRumbles() {
  for (CRumbleEffect* effect : rumbles()) effect->stop();
  rumbles().clear();
}

void removeActiveRumble(CRumbleEffect* effect) {
  auto& list = rumbles();
  list.erase(std::remove(list.begin(), list.end(), effect), list.end());
}

namespace camera_standin {
const std::vector<CRumbleEffect*>& activeRumbles() { return rumbles(); }
void reset() { rumbles().clear(); }
}  // namespace camera_standin
