// The jet's weapon mounts and particle anchors, read from the jet model's elements once the
// weapons are loaded and again at every respawn.
#include "Fenwold/vadad/AnimalVadad.h"

#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "utility/Assert.h"
#include "weapons/ShotRecord.h"
#include "weapons/WeaponDesc.h"

namespace {

constexpr std::int32_t NUM_JET_MOUNTS = 4;
// The jet model's elements the particle anchors sit on, in anchor order.
constexpr std::uint32_t ANCHOR_ELEMENTS[CVadadBrain::NUM_PARTICLE_ANCHORS] = {9, 11, 17, 18};

CModel* jetModel(const CVadadBrain* brain) {
  CModelInst* plane = brain && brain->motion ? brain->motion->planeModel : nullptr;
  ASSERTMSG(plane, "PlaneModel");
  return plane ? plane->GetModel() : nullptr;
}

}  // namespace

void AnimalVadad::placeJetWeaponMounts() {
  CVadadBrain* b = brain();
  CModel* model = jetModel(b);
  if (!model || !model->FindElementById(0, 0)) return;
  WeaponDesc* secondary = b->d_pWeaponSet ? b->d_pWeaponSet->planeSecondary : nullptr;
  WeaponElementDef* element = secondary ? secondary->getElement(0) : nullptr;
  if (!element) return;
  for (std::int32_t i = 0; i < NUM_JET_MOUNTS; ++i) {
    // A secondary of fewer shots a burst has no record for this mount (reported by getShot).
    ShotRecord* shot = element->getShot(i);
    CModelElement* mount = model->FindElementById(static_cast<std::uint32_t>(i), 0);
    if (shot && mount) shot->offset = mount->local.translation;
  }
}

void AnimalVadad::placeParticleAnchors() {
  CVadadBrain* b = brain();
  CModel* model = jetModel(b);
  if (!model || !model->FindElementById(ANCHOR_ELEMENTS[0], 0)) return;
  for (std::int32_t i = 0; i < CVadadBrain::NUM_PARTICLE_ANCHORS; ++i) {
    CModelElement* anchor = model->FindElementById(ANCHOR_ELEMENTS[i], 0);
    // A missing one keeps its last place rather than jumping to the model's origin.
    if (anchor) b->localParticleAnchors[i] = anchor->local.translation;
  }
}
