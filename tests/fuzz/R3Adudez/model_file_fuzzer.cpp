// Arbitrary bytes as a model file, loaded with tool objects (the mesh data blocks read into
// memory, no device). The first byte picks the load flags, the level and the render quality.
// A load either gives null with nothing left behind, or a model whose trees are whole;
// either way the model manager is empty again after the model is destroyed.
#include "FuzzScratch.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/ModelUtil.h"
#include "utility/LList.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// Counts the elements of a tree, checking each child's parent link.
std::uint32_t countTree(const CModelElement* pElement, std::uint32_t depth) {
  check(depth <= CModelUtil::MAX_ELEMENT_DEPTH);
  std::uint32_t count = 0;
  for (const CModelElement* e = pElement; e; e = e->nextSibling) {
    ++count;
    for (const CModelElement* c = e->firstChild; c; c = c->nextSibling) check(c->parent == e);
    if (e->firstChild) count += countTree(e->firstChild, depth + 1);
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = false;
  if (!ready) {
    fuzz_support::enterScratchFolder();
    initListElementPool();
    std::filesystem::create_directory("classdef");
    const char rig[] = "class rig\n{\nroot\narm\nhand\nleg\n}\n";
    check(fuzz_support::writeInput("classdef/rig.def", reinterpret_cast<const std::uint8_t*>(rig), sizeof rig - 1));
    check(ModelClassManager::Init());
    check(ModelManager::Init());
    ready = true;
  }
  if (size == 0) return 0;
  // Class names become file names: keep them away from device and process files.
  if (fuzz_support::namesSystemFiles(data, size)) return 0;
  const std::uint8_t control = data[0];
  if (!fuzz_support::writeInput("fuzz.rsm", data + 1, size - 1)) return 0;

  std::uint32_t flags = CModelUtil::LOAD_TOOL;
  if (control & 1) flags |= CModelUtil::LOAD_DEFAULT_CLASS;
  const std::uint32_t lod = (control >> 1) & 7;
  CModel* pModel = CModelUtil::LoadModel("fuzz.rsm", lod, 1.0f, nullptr, flags);
  if (pModel) {
    check(pModel->numLods <= CModel::MAX_LODS);
    std::uint32_t elements = 0;
    for (std::uint32_t k = 0; k < CModel::MAX_LODS; ++k)
      if (pModel->GetRootLodModel(k)) elements += countTree(pModel->GetRootLodModel(k), 0);
    check(elements == ModelManager::GetNumElements());
    check(pModel->radius >= 0.0f || pModel->radius != pModel->radius);
    check(DestroyModel(pModel, true));
  }
  check(ModelManager::GetNumModels() == 0 && ModelManager::GetNumElements() == 0 &&
        ModelManager::GetNumExtensions() == 0 && ModelManager::GetNumInstances() == 0);
  check(ModelClassManager::ReleaseClasses());
  return 0;
}
