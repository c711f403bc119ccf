/*
 * Turns a position in a set of morph frames into the two frames to blend and the weight between
 * them, and answers questions about single frame models. The frame numbers chosen are the ones
 * that complete the element names cut out of a master model. Nothing is kept between calls.
 */
#include "ai/MorphFrames.h"

#include "MatCore8/HWDynamicMeshObject.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelUtil.h"
#include "utility/Assert.h"

#include <cmath>
#include <cstdio>

TMorphFrames chooseMorphFrames(float position, std::uint32_t numModels) {
  TMorphFrames f;
  const auto count = static_cast<std::int32_t>(numModels);
  const bool inRange = position >= 0.0f && position <= static_cast<float>(numModels);
  ASSERT_TEXT(inRange, "idx>=0 && idx<=(d_numModels)");
  if (count <= 0) return f;
  // A position out of range still has to name frames of the set: it is folded into it.
  float p = position;
  // Written as a negated test so that a NaN position also becomes 0.
  if (!(p >= 0.0f)) p = 0.0f;
  if (p > static_cast<float>(numModels)) p = static_cast<float>(numModels);
  const float whole = std::trunc(p);
  f.prev = static_cast<std::int32_t>(whole);
  f.alpha = p - whole;
  f.next = f.prev + 1;
  // The last frame blends back into the first: with 10 frames, position 9.5 gives prev 9, next 0,
  // alpha 0.5.
  if (f.next > count - 1) f.next = 0;
  const bool valid = f.alpha >= 0.0f && f.alpha <= 1.0f && f.prev >= 0 && f.prev <= count - 1 && f.next >= 0 &&
                     f.next <= count - 1;
  ASSERT_TEXT(valid, "alpha>=0 && alpha<=1.0f && prevIdx>=0 && prevIdx<=((int)d_numModels-1) && nextIdx>=0 && "
                     "nextIdx<=((int)d_numModels-1)");
  // Position 10 of 10 leaves prev at 10, one past the end; it becomes 9 with alpha 0, so frame 9
  // has full weight.
  if (f.prev > count - 1) f.prev = count - 1;  // the position equal to the frame count
  return f;
}

CModel* makeFrameModel(CModel* master, std::uint32_t frame) {
  if (!master) return nullptr;
  char name[32];
  std::snprintf(name, sizeof name, "frame%u", frame);
  CModel* model = nullptr;
  if (!CModelUtil::CreateModelFromElement(master, &model, name)) return nullptr;
  return model;
}

bool hasFlaggedElement(const CModel* model) {
  if (!model) return false;
  for (const CModelElement* e = model->GetRootLodModel(0); e; e = e->firstChild)
    if (e->extension) return true;
  return false;
}

HWDynamicMeshObject* rootDynamicMesh(const CModel* model) {
  const CModelElement* root = model ? model->GetRootLodModel(0) : nullptr;
  return root ? dynamic_cast<HWDynamicMeshObject*>(root->meshObject) : nullptr;
}
