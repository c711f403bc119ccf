/*
 * Binds keyframe animations to a model instance and writes their poses into it, alone or mixed.
 * Attach matches node names to element indices, and WriteNode later uses those indices to address
 * the instance's node table. Update evaluates and writes one animation; PlayBlend evaluates two,
 * mixes them node by node into its own and writes the result once.
 */
#include "animation/ModelAnim.h"

#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelInst.h"
#include "utility/Assert.h"

#include <cstdio>

namespace {

// Set by blendAnimations just before the pair walk and read by blendPair, which ignores its
// context argument.
float s_blendDistance = 0.0f;

struct TBindContext {
  CModelClass* pClass;
  bool ok;
};

// Stores the index of the element with the node's name as its id. Dummy nodes have no element to
// match and are passed over; a missing name clears ok and ends the walk.
bool bindNode(CAnimationNode* node, void* context) {
  auto* bind = static_cast<TBindContext*>(context);
  if (node->dummy) return true;
  std::uint32_t index = 0;
  if (!bind->pClass->FindElementIndex(node->name, &index)) {
    char message[ANIM_NODE_NAME_SIZE + 128];
    std::snprintf(message, sizeof message, "Cant find animation node %s in model with class %s", node->name,
                  bind->pClass->GetName() ? bind->pClass->GetName() : "");
    assertFailedMsg(message, "0", __FILE__, __LINE__);
    bind->ok = false;
    return false;
  }
  node->id = static_cast<std::uint16_t>(index);
  return true;
}

bool writeNode(CAnimationNode* node, void* context) {
  static_cast<CModelAnim*>(context)->WriteNode(node);
  return true;
}

bool blendPair(CAnimationNode* n, CAnimationNode* o, void*) {
  // The node's rate scales how far its weight moves toward the blend distance. From weight 0,
  // distance 0.6 gives 0.6 at rate 1, while rate 2 would give 1.2 and is capped at 1.
  float w = n->blendWeight + (s_blendDistance - n->blendWeight) * n->blendRate;
  if (w > 1.0f) w = 1.0f;
  n->blendWeight = w;
  Quaternion mixed;
  quaternionSlerp(o->orientation, n->orientation, w, mixed);
  n->orientation = mixed;
  // WriteNode copies the matrix and not the quaternion, so the matrix has to be rebuilt from the
  // mixed orientation.
  quaternionToMatrix(n->orientation, n->rotation);
  // Linear mix: from 10 to 20 at weight 0.25 gives 12.5.
  n->translation = o->translation + (n->translation - o->translation) * w;
  n->scale = o->scale + (n->scale - o->scale) * w;
  return true;
}

}  // namespace

bool CModelAnim::Attach(CModelClass* pClass, CModelInst* pInst) {
  if (!loaded || !pClass || !pInst) return false;
  modelClass = pClass;
  modelInst = pInst;
  TBindContext bind{pClass, true};
  ForEachNode(bindNode, &bind);
  return bind.ok;
}

void CModelAnim::Update(std::uint32_t stepMs) {
  CAnimation::Update(stepMs);
  if (loaded && modelInst) ForEachNode(writeNode, this);
}

void CModelAnim::WriteNode(CAnimationNode* node) {
  if (!modelInst) return;
  CModel* pModel = modelInst->GetModel();
  ASSERT(pModel);
  if (!pModel) return;
  const bool inRange = node->id < pModel->GetNumAnimNodes();
  ASSERT_TEXT(inRange, "index < pModel->GetNumAnimNodes()");
  if (!inRange || !modelInst->animNodes) return;
  TCascadedNode& out = modelInst->animNodes[node->id];
  out.rotation = node->rotation;
  out.translation = node->translation;
  out.scale = node->scale;
  // Resets the weight so that the next blend step starts again from 0.
  node->blendWeight = 0.0f;
}

void CModelAnim::PlayBlend(std::uint32_t stepMs, CModelAnim* other, float distance) {
  if (!(distance >= 0 && distance <= 1.0f))
    assertFailedMsg("Distance greater than 1 passed into PlayBlend\n", "distance >=0 && distance <=1.0f", __FILE__,
                    __LINE__);
  // The base update evaluates without writing. CModelAnim::Update would put the unmixed pose into
  // the model and reset the weights. Both animations must be evaluated before they are mixed.
  CAnimation::Update(stepMs);
  if (other) {
    other->CAnimation::Update(stepMs);
    blendAnimations(other, this, distance);
  }
  if (loaded && modelInst) ForEachNode(writeNode, this);
}

bool blendAnimations(CAnimation* other, CAnimation* target, float distance) {
  if (!(distance >= 0.0f && distance <= 1.0f))
    assertFailedMsg("Distance for blend is not in range 0 to 1", "distance >=0.0f && distance <=1.0f", __FILE__,
                    __LINE__);
  // Without two node trees there is nothing to pair, and the target keeps its own pose.
  if (!other || !target || !other->RootNode || !target->RootNode) return false;
  s_blendDistance = distance;
  target->ForEachNodePair(other->RootNode, blendPair, nullptr);
  return true;
}
