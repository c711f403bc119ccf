// The radar element: its models, settings, per-frame copy of the machine's contacts and the
// 3D pass that draws the disc (see the header). The icons are drawn in HudRadarIcons.cpp.
#include "Fenwold/hud/HudRadar.h"

#include "Fenwold/hud/HudMachineLink.h"
#include "Fenwold/hud/HudOverlayPage.h"
#include "Fenwold/kinematics/Orientation.h"
#include "Fenwold/vadad/VadadRadarList.h"
#include "GameManagement/GameObjectManager.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/SceneCore.h"
#include "utility/blockFile.h"

#include <cmath>

namespace {

// Owns the radar's models and icon page and draws the disc in the machine's surroundings. Update
// copies the machine's contacts, position and heading into members, and render works from those
// copies, so it needs no machine at hand. The models are kept as pairs of handle and pointer,
// taken in init and given back together by releaseModels.
constexpr std::uint32_t MODEL_MANAGER_ID = 0x83000000;

CModelInst* instantiateModel(const char* name, std::uint32_t* handle) {
  *handle = 0;
  if (!theObjectManager || !theObjectManager->instantiateByName(MODEL_MANAGER_ID, name, handle)) return nullptr;
  CResource* resource = nullptr;
  std::uint32_t h = *handle;
  if (!theObjectManager->acquireResource(h, &resource) || !resource ||
      resource->getResourceType() != CResource::RESOURCETYPE_MODEL) {
    // An instance that cannot be acquired as a model is given back at once, as the cast below
    // holds for models only. Zeroing the handle keeps releaseModels from releasing it again.
    theObjectManager->releaseResource(*handle);
    *handle = 0;
    return nullptr;
  }
  return static_cast<CModelInst*>(resource);
}

// The disc's radius: the distance between the first two children of the grid's root.
float discRadius(const CModelInst* grid) {
  // A missing grid, model or second child gives a radius of 0 rather than a failure.
  if (!grid || !grid->GetModel()) return 0.0f;
  const CModelElement* root = grid->GetModel()->GetRootLodModel(0);
  const CModelElement* a = root ? root->firstChild : nullptr;
  const CModelElement* b = a ? a->nextSibling : nullptr;
  if (!b) return 0.0f;
  return (b->local.translation - a->local.translation).length();
}

}  // namespace

void HudRadar::init(HudFrame* owner) {
  HudElement::init(owner);
  // The texture name has no effect here: the loader picks the sheet by game type.
  iconPage = loadHudOverlayPage("data\\hudii", "hud1.tga", "pips.mtl", "radaricons.txt", nullptr);
  grid = instantiateModel("data\\HUDii\\radar3_grid.RSM", &gridHandle);
  ring = instantiateModel("data\\HUDii\\radar1_ring.rsm", &ringHandle);
  wedge = instantiateModel("data\\HUDii\\radar2_fov.rsm", &wedgeHandle);
  gridRadius = discRadius(grid);
  // Not one-shot, so it repeats without a trigger as long as render runs: 150 ms up, 300 ms down.
  pulse.init(0, 300);
  gridTextureMatrix.setIdentity();
  centre = Vector3(0.0f, 0.0f, 0.0f);
  // readSettings has to run after init, or the distance it read is put back to 1000.
  closeRangeDistance = 1000;
  entryCount = 0;
  missileClose = ammunitionSource = false;
  reEnergiser = 0;
}

// Stops at the first value that is missing and returns false; values read before that point are
// already stored.
bool HudRadar::readSettings(CBlock* first) {
  CBlock* block = nullptr;
  if (!first || !first->findSubBlock("Radar", &block)) return false;
  if (!block->parseInt("RadarCloseRangeDistance", &closeRangeDistance)) return false;
  if (!block->parseFloat("RadarHieghtModifier", &heightModifier)) return false;
  float radius = 0.0f;
  if (!block->parseFloat("RadarMissileCloseRadius", &radius)) return false;
  // The square of twice the radius is kept: a radius of 50 gives 100 * 100 = 10000.
  missileCloseRadiusSquared = (2.0f * radius) * (2.0f * radius);
  return true;
}

void HudRadar::update(AnimalVadad* machine) {
  HudMachineState m;
  // Without a machine the last copied state stays, contacts included, and render goes on showing
  // it.
  if (!readHudMachine(machine, &m)) return;
  entryCount = 0;
  if (m.radarList) {
    const std::int32_t n = m.radarList->getCount();
    // Contacts beyond MAX_CONTACTS are dropped in list order, and entryCount below is capped to
    // match, so it never counts a slot that was not filled.
    for (std::int32_t i = 0; i < n && i < MAX_CONTACTS; ++i) {
      const CVadadRadarList::TContact c = m.radarList->getEntry(i);
      contacts[i] = {c.handle, c.value};
    }
    entryCount = n < MAX_CONTACTS ? n : MAX_CONTACTS;
  }
  centre = m.centre;
  yaw = m.yaw;
  ownerHandle = m.handle;
  missileClose = m.missileClose;
  reEnergiser = m.reEnergiser;
  ammunitionSource = m.ammunitionSource;
}

void HudRadar::render(std::uint32_t frameTimeMs) {
  pulse.update(frameTimeMs);
  Matrix3x3 rotZ, rotY;
  const float c = std::cos(yaw), s = std::sin(yaw), ct = std::cos(TILT), st = std::sin(TILT);
  rotZ.set(c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f);
  rotY.set(ct, 0.0f, st, 0.0f, 1.0f, 0.0f, -st, 0.0f, ct);
  TCascadedNode disc;
  // Grid and ring share this one rotation, heading and tilt combined, so they stay aligned with
  // each other.
  disc.rotation = rotZ.multiply(rotY);

  // The grid texture slides under the disc as the machine moves: one repeat per two close
  // ranges. Without a close range there is no scale to slide by.
  const std::uint32_t block = MatCore::FindStateBlock("Radar");
  if (block != NO_STATEBLOCK_HANDLE && closeRangeDistance != 0) {
    const float perUnit = 0.5f / static_cast<float>(closeRangeDistance);
    // With a close range of 1000, perUnit is 0.0005: a centre of (500, 500) gives offsets of -0.25
    // and -0.75, and 2000 units of travel shift the texture by one whole repeat. The y offset runs
    // the opposite way to x.
    gridTextureMatrix.set(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -0.5f + centre.x * perUnit, -0.5f - centre.y * perUnit,
                          1.0f);
    MatCore::SetMaterialTextureMatrix(block, MatCore::GetMaterialIDHandle(block, "Layer1"), gridTextureMatrix);
  }
  SetDistanceFade(true);
  if (grid) {
    grid->transform = disc;
    grid->Render();
  }
  if (ring) {
    ring->transform = disc;
    ring->Render();
  }
  // The field-of-view wedge always points up the disc.
  if (wedge) {
    TCascadedNode tilt;
    tilt.rotation = rotY;
    wedge->transform = tilt;
    wedge->Render();
  }
  drawPass();
}

void HudRadar::releaseModels() {
  // Each handle is zeroed even without an object manager, so a repeated call releases nothing
  // twice.
  for (std::uint32_t* h : {&ringHandle, &gridHandle, &wedgeHandle}) {
    if (*h && theObjectManager) theObjectManager->releaseResource(*h);
    *h = 0;
  }
  // The pointers are not to be used once their handles are released; null makes render skip the
  // models.
  ring = grid = wedge = nullptr;
}

void HudRadar::free() {
  // A failed load also leaves -1, so only a page that was really loaded is freed, and only once.
  if (iconPage >= 0) MatCore.FreeOverlayPage(iconPage);
  iconPage = -1;
  releaseModels();
  m_inside.clear();
  m_special.clear();
}
