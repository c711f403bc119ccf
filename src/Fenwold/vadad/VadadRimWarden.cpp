// The player machine's rim warden: a direct walk that takes over the machine's input when it
// strays too near the land's edge and walks it back towards the middle. Without it a player
// could walk into the walker's clamp at the edge and stand there pressing against nothing.
#include "Fenwold/vadad/VadadBrain.h"

#include "Fenwold/landscape/LandValidate.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "GameManagement/TreeInterface.h"
#include "ai/WalkDirectly.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

namespace {

// The land's extent in world units; false for a landscape without one.
bool landExtent(const CWalkDirectly* warden, float* minX, float* maxX, float* minY, float* maxY) {
  const CLandValidate* land = warden ? warden->d_pLandValidate : nullptr;
  if (!land || land->maxX <= land->minX || land->maxY <= land->minY) return false;
  *minX = static_cast<float>(land->minX);
  *maxX = static_cast<float>(land->maxX);
  *minY = static_cast<float>(land->minY);
  *maxY = static_cast<float>(land->maxY);
  return true;
}

}  // namespace

void CVadadBrain::createRimWarden() {
  CTreeInterface* tree = getProjData()->getTree();
  const CLandValidate* land = tree ? tree->getLandValidate() : nullptr;
  // A machine built without a landscape (tools, tests) has no rim to keep it from.
  if (!land) return;
  delete d_pRimWarden;
  d_pRimWarden = new CWalkDirectly(land);
  ASSERT_TEXT(d_pRimWarden, "d_pRimWarden");
}

bool CVadadBrain::isInsideRim(const Vector3& position) const {
  float minX, maxX, minY, maxY;
  if (!landExtent(d_pRimWarden, &minX, &maxX, &minY, &maxY)) return true;
  const float mx = (maxX - minX) * RIM_MARGIN_SHARE, my = (maxY - minY) * RIM_MARGIN_SHARE;
  return position.x >= minX + mx && position.x <= maxX - mx && position.y >= minY + my && position.y <= maxY - my;
}

void CVadadBrain::stepRimWarden(CInputMap& input, bool upright) {
  float minX, maxX, minY, maxY;
  // Upside down the machine's facing says nothing about where a turn takes it: it rights
  // itself first.
  if (!motion || !upright || !landExtent(d_pRimWarden, &minX, &maxX, &minY, &maxY) ||
      isInsideRim(motion->worldPos())) {
    if (directWalkFlag) d_pRimWarden->d_state = CWalkDirectly::IDLE;
    rimFlag = 0;
    directWalkFlag = 0;
    return;
  }
  if (!directWalkFlag) {
    // The walker's turns on foot, the plane's in the air; forward is the same action.
    const std::uint32_t* m = directWalk.masks;
    CWalkDirectly::TActions actions;
    actions.walkForward = actions.runForward = m[0];
    actions.walkLeft = m[2];
    actions.walkRight = m[3];
    actions.runLeft = m[4];
    actions.runRight = m[5];
    const Vector3 centre((minX + maxX) * 0.5f, (minY + maxY) * 0.5f, motion->worldPos().z);
    d_pRimWarden->clear();
    d_pRimWarden->start(this, centre, actions);
    d_pRimWarden->d_state = CWalkDirectly::WALK;
  }
  d_pRimWarden->update(moveMode == CVadadMotion::MOVE_PLANE, input, false);
  rimFlag = 1;
  directWalkFlag = 1;
}
