/*
 * Gives model tests a known start and end state, and turns a loaded model into text that can be
 * compared. SetUp clears what is shared between tests, redirects message boxes into a list and
 * starts the class manager before the model manager; TearDown takes this down again. dumpModel
 * writes each level's root itself and passes the children to dumpElement, which recurses. The
 * dumps hold neither element ids nor addresses, so a copy can have the same text as its original.
 */
#pragma once
// Models without a device: the list-element pool, the model classes, an empty model
// manager, recorded message boxes and screen messages, in a scratch folder.
#include "MatCore8/ScreenMessages.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelExtensionChunks.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "platform/win32/Win32Kernel.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace model_test {

// The static in an inline function is one object for the whole program, so the sink and the tests
// see the same list. It outlives each test, hence the clear in SetUp.
inline std::vector<std::string>& boxes() {
  static std::vector<std::string> texts;
  return texts;
}
inline void recordBox(const char* text) { boxes().push_back(text); }

inline std::vector<std::string> screenMessages() {
  std::vector<std::string> lines;
  for (std::uint32_t i = 0; i < ScreenMessages::Count(); ++i) lines.push_back(ScreenMessages::Line(i));
  return lines;
}

// Six significant digits: 0.1f gives "0.1" and 1.0f gives "1". Differences past the sixth digit
// don't show in a dump.
inline std::string fmt(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", static_cast<double>(v));
  return text;
}

inline std::string vec(const Vector3& v) { return fmt(v.x) + "," + fmt(v.y) + "," + fmt(v.z); }

// Each chunk becomes id:size:sum of its bytes, joined by ";". A chunk with id 5 and the single
// byte 42 gives "5:1:42"; a null or empty set gives "-".
inline std::string chunksText(const CModelExtensionChunks* pChunks) {
  if (!pChunks || pChunks->GetNumChunks() == 0) return "-";
  std::string text;
  for (std::uint32_t i = 0; i < pChunks->GetNumChunks(); ++i) {
    std::uint32_t id = 0;
    const std::uint8_t* data = pChunks->GetChunk(i, &id);
    unsigned sum = 0;
    for (std::uint32_t b = 0; b < pChunks->GetChunkSize(i); ++b) sum += data[b];
    if (!text.empty()) text += ";";
    text += std::to_string(id) + ":" + std::to_string(pChunks->GetChunkSize(i)) + ":" + std::to_string(sum);
  }
  return text;
}

// One line per element, pre-order, children in the order the element holds them.
inline void dumpElement(const CModelElement* e, int depth, std::string* out) {
  // Siblings are looped over and only children recurse, so the call depth follows the depth of the
  // tree. A null element, such as a leaf's first child, writes nothing.
  for (; e; e = e->nextSibling) {
    std::string r;
    for (int i = 0; i < 9; ++i) r += (i ? "," : "") + fmt(e->local.rotation.M[i]);
    *out += std::string(2 * depth, ' ') + "element anim=" + std::to_string(e->animNodeId) +
            " t=" + vec(e->local.translation) + " r=" + r + " s=" + vec(e->local.scale) + " c=" + vec(e->boundsCentre) +
            " radius=" + fmt(e->boundsRadius) + " chunks=" + chunksText(e->GetExtensionChunks()) + "\n";
    dumpElement(e->firstChild, depth + 1, out);
  }
}

// The loaded model in the reference writer's format.
inline std::string dumpModel(const CModel* m) {
  std::string out = "model flags=" + std::to_string(m->flags) + " numLods=" + std::to_string(m->numLods) +
                    " numAnimNodes=" + std::to_string(m->numAnimNodes) + " chunks=" + chunksText(m->GetExtensionChunks()) +
                    "\n";
  for (std::uint32_t k = 0; k < CModel::MAX_LODS; ++k) {
    if (!m->pRootLodModel[k]) continue;
    out += "level " + std::to_string(k) + " switch=" + fmt(m->lodSwitch[k]) + "\n";
    // The root's siblings are not part of its level.
    const CModelElement* root = m->pRootLodModel[k];
    std::string r;
    for (int i = 0; i < 9; ++i) r += (i ? "," : "") + fmt(root->local.rotation.M[i]);
    // Written here because dumpElement would go on to the root's siblings. The root is indented by
    // two spaces, its children by four.
    out += "  element anim=" + std::to_string(root->animNodeId) + " t=" + vec(root->local.translation) + " r=" + r +
           " s=" + vec(root->local.scale) + " c=" + vec(root->boundsCentre) + " radius=" + fmt(root->boundsRadius) +
           " chunks=" + chunksText(root->GetExtensionChunks()) + "\n";
    dumpElement(root->firstChild, 2, &out);
  }
  return out;
}

class ModelTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pElementMem) initListElementPool();
    boxes().clear();
    platform::setMessageBoxSink(&recordBox);
    ScreenMessages::Clear();
    resetModelManager();
    // A failed ASSERT in SetUp makes gtest skip the test body, but TearDown still runs.
    ASSERT_TRUE(ModelClassManager::Init());
    ASSERT_TRUE(ModelManager::Init());
  }

  void TearDown() override {
    resetModelManager();
    resetModelClassManager();
    CLightManager::ResetInstance();
    ScreenMessages::Clear();
    platform::setMessageBoxSink(nullptr);
  }

  // Mesh objects and chunk sets are not counted here; their reference counts have to be checked
  // separately.
  static bool nothingLeft() {
    return ModelManager::GetNumModels() == 0 && ModelManager::GetNumElements() == 0 &&
           ModelManager::GetNumInstances() == 0 && ModelManager::GetNumExtensions() == 0;
  }

  testing_support::ScratchDir dir;
};

}  // namespace model_test
