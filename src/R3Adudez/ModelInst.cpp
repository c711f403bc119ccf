/*
 * Frees an instance's node records, passes its draw request on to the model and copies the four
 * animation binding words between instances.
 */
#include "R3Adudez/ModelInst.h"

#include "R3Adudez/Model.h"
#include "utility/Assert.h"

CModelInst::~CModelInst() {
  delete[] animNodes;
  animNodes = nullptr;
}

int CModelInst::Render() {
  ASSERT_TEXT(model, "pModel");
  if (!model) return CModel::NOT_VISIBLE;
  return model->Render(this, -1);
}

void CModelInst::CopyAnimBinding(const CModelInst* pSourceInst) {
  ASSERT(pSourceInst);
  if (!pSourceInst) return;
  for (int i = 0; i < 4; ++i) animBinding[i] = pSourceInst->animBinding[i];
}
