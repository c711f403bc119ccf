// The two handler kinds over the shared morph model sets.
#include "ai/ModelSetHandler.h"

#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/SceneCore.h"
#include "ai/VShaderModelSet.h"
#include "ai/VertexModelSet.h"
#include "utility/Assert.h"

namespace {

// Places instance at placement and draws it when its sphere is in view; false otherwise.
std::int32_t drawPlaced(CModelInst* instance, const TCascadedNode* placement) {
  // Covers a set that gave no instance as well as an instance without a model; both count as not
  // drawn.
  if (!instance || !instance->GetModel()) return 0;
  // The placement is written into the set's own instance and stays there after the draw. With a
  // null placement the transform already on the instance is used.
  if (placement) instance->transform = *placement;
  const CModel* model = instance->GetModel();
  const TCascadedNode& t = instance->transform;
  // Takes the model's bounding centre to world space: scaled, then rotated, then moved. With
  // centre (0, 0, 2), scale 3, no rotation and translation (10, 0, 0) it lands at (10, 0, 6), and
  // a radius of 5 becomes 15. Only scale.x is read, so the sphere relies on a uniform scale.
  const Vector3 c = model->centre * t.scale.x;
  const Vector3 centre = t.rotation.transformRowVector(c) + t.translation;
  if (!SphereInFrustum(centre, model->radius * t.scale.x, false)) return 0;
  return instance->Render();
}

}  // namespace

// ---------------------------------------------------------------------------
// Vertex-shader handler

bool CVShaderModelHandler::init(const char* modelSetFile, std::uint32_t numModels) {
  ASSERT(modelSetFile);
  ASSERT(numModels > 0);
  if (!modelSetFile || numModels == 0) return false;
  // The pointer kept here is what every other method works through; until it is set they assert
  // and return 0 or null.
  d_pVShaderModelSet = CVShaderModelSet::getModelSet(modelSetFile, numModels);
  ASSERT(d_pVShaderModelSet);
  return d_pVShaderModelSet != nullptr;
}

std::int32_t CVShaderModelHandler::render(std::int32_t, float position, const TCascadedNode* placement) {
  ASSERT_TEXT(false, "0");  // the flip animations draw through setPosition; kept working all the same
  ASSERT(d_pVShaderModelSet);
  if (!d_pVShaderModelSet) return 0;
  // Position alone selects the pose, as no second handler is passed; the integer argument is
  // ignored.
  return drawPlaced(d_pVShaderModelSet->prepareRender(position, nullptr, 0), placement);
}

CModelInst* CVShaderModelHandler::setPosition(float position, CModelSetHandler* other, std::int32_t otherFrame) {
  ASSERT(d_pVShaderModelSet);
  // Hands back the instance without the placement and frustum test that render applies, so both
  // are left to the caller.
  return d_pVShaderModelSet ? d_pVShaderModelSet->prepareRender(position, other, otherFrame) : nullptr;
}

CModelInst* CVShaderModelHandler::getModelInst() {
  ASSERT(d_pVShaderModelSet);
  // Does not go through prepareRender, so the instance comes as it currently stands in the set.
  return d_pVShaderModelSet ? d_pVShaderModelSet->d_pModelInst : nullptr;
}

CModel* CVShaderModelHandler::getModel() {
  ASSERT(d_pVShaderModelSet);
  return d_pVShaderModelSet ? d_pVShaderModelSet->d_pModel : nullptr;
}

// ---------------------------------------------------------------------------
// Processor handler

bool CVertexModelHandler::init(const char* modelSetFile, std::uint32_t numModels) {
  ASSERT(modelSetFile);
  ASSERT(numModels > 0);
  if (!modelSetFile || numModels == 0) return false;
  // Same contract as the vertex-shader handler, but the set comes from the CVertexModelSet table.
  d_pVertexModelSet = CVertexModelSet::getModelSet(modelSetFile, numModels);
  ASSERT(d_pVertexModelSet);
  return d_pVertexModelSet != nullptr;
}

std::int32_t CVertexModelHandler::render(std::int32_t, float position, const TCascadedNode* placement) {
  ASSERT(d_pVertexModelSet);
  if (!d_pVertexModelSet) return 0;
  // A null instance from prepareRender is caught in drawPlaced and gives 0.
  return drawPlaced(d_pVertexModelSet->prepareRender(position, nullptr, 0), placement);
}

CModelInst* CVertexModelHandler::setPosition(float position, CModelSetHandler* other, std::int32_t otherFrame) {
  ASSERT(d_pVertexModelSet);
  // The other handler and its frame are passed on unchecked, and other may be null, as it is in
  // render.
  return d_pVertexModelSet ? d_pVertexModelSet->prepareRender(position, other, otherFrame) : nullptr;
}

CModelInst* CVertexModelHandler::getModelInst() {
  ASSERT(d_pVertexModelSet);
  return d_pVertexModelSet ? d_pVertexModelSet->d_pModelInst : nullptr;
}

CModel* CVertexModelHandler::getModel() {
  ASSERT(d_pVertexModelSet);
  return d_pVertexModelSet ? d_pVertexModelSet->d_pModel : nullptr;
}
