// STAND-IN: see AnimalBrainParts.h.
#include "ai/AnimalBrainParts.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/ModelObjectSetUp.h"
#include "ai/Animal.h"
#include "ai/AnimScriptDef.h"
#include "ai/AnimalDefReader.h"
#include "ai/DefaultAI.h"
#include "ai/FlightMotion.h"
#include "ai/Motion.h"
#include "ai/WorldState.h"

namespace {

// The default senses without the kinds' classification of what they notice: they take
// contacts and herd calls, and let every query run on.
class CLevelUnitSenses : public CDefaultAI {
 public:
  using CDefaultAI::CDefaultAI;
  bool notice(std::uint32_t, std::uint32_t, const Vector3*) override { return true; }
};

// Vehicles and fliers draw their definition's model themselves: an instance of it, or none
// when the definition names none the level knows (the body then draws nothing).
template <typename Body>
void giveModel(Body* body, const CAnimal* unit) {
  if (!body || body->d_pModelInst || !unit || !unit->d_pDef || !theObjectManager) return;
  const char* file = unit->d_pDef->aiDef.d_modelFile;
  std::uint32_t typeId = 0;
  if (!file[0] || !theObjectManager->getTypeIdByNameInManager(CAnimalDefReader::MODEL_MANAGER_ID, file, &typeId))
    return;
  std::uint32_t handle = 0;
  if (CModelInst* instance = instantiateModelObject(typeId, &handle)) body->setModelInstance(instance, handle);
}

}  // namespace

void giveLevelUnitBody(CBrain* brain) {
  if (!brain) return;
  auto* unit = dynamic_cast<CAnimal*>(brain->getOurGameObject());
  if (!brain->d_pMotion) {
    switch (unit ? unit->d_controllerIdx : MOTION_NONE) {
      case MOTION_GROUND_NORMAL: brain->d_pMotion = new CGroundNormalMotion(nullptr); break;
      case MOTION_FOUR_POINT: brain->d_pMotion = new CFourPointMotion(nullptr); break;
      case MOTION_UPRIGHT: brain->d_pMotion = new CUprightMotion(nullptr); break;
      case MOTION_GROUND_VEHICLE: brain->d_pMotion = new CGroundVehicleMotion; break;
      case MOTION_HOVER_VEHICLE: brain->d_pMotion = new CHoverVehicleMotion; break;
      case MOTION_FLIGHT: brain->d_pMotion = new CFlightMotion; break;
      default: brain->d_pMotion = new CNoMotion; break;
    }
  }
  giveModel(dynamic_cast<CVehicleMotion*>(brain->d_pMotion), unit);
  giveModel(dynamic_cast<CFlightMotion*>(brain->d_pMotion), unit);
  if (!brain->d_pWorldState) brain->d_pWorldState = new CWorldState;
  // Contacts and herds tell the senses what touched the unit.
  if (!brain->d_pSenses) brain->d_pSenses = new CLevelUnitSenses(brain, brain->d_pWorldState);
}

void installLevelUnitBodies() {
  if (!CBrain::s_giveParts) CBrain::s_giveParts = giveLevelUnitBody;
}

void uninstallLevelUnitBodies() {
  if (CBrain::s_giveParts == giveLevelUnitBody) CBrain::s_giveParts = nullptr;
}
