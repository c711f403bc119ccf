// A one-element model made from another model's element, and the header reader that
// leaves a model file at its first mesh element's mesh data for the landscape importer.
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelFileReader.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/ModelUtil.h"
#include "R3Adudez/SceneCore.h"
#include "utility/Assert.h"
#include "winfile/BaseFile.h"

#include <cstdio>

// The class turns the name into an index, which is then looked up as an element id in level 0 of
// the source model. The result is stored through ppDestModel only on success, so a failed call
// leaves the caller's pointer as it was.
bool CModelUtil::CreateModelFromElement(CModel* pSourceModel, CModel** ppDestModel, const char* pElementName) {
  ASSERT(pSourceModel);
  ASSERT(ppDestModel);
  ASSERT(pElementName);
  if (!pSourceModel || !ppDestModel || !pElementName) return false;
  const CModelClass* pClass = ModelClassManager::GetClass(pSourceModel->classId);
  ASSERT(pClass);
  if (!pClass) return false;

  std::uint32_t index = 0;
  if (!pClass->FindElementIndex(pElementName, &index)) {
    char text[512];
    std::snprintf(text, sizeof text, "Failed to find element %s in class %s", pElementName, pClass->GetName());
    assertFailedMsg(text, "0", __FILE__, __LINE__);
    return false;
  }
  // The root is checked first, so a model without a level 0 ends in the same failure as a missing
  // element.
  CModelElement* pElement = pSourceModel->GetRootLodModel(0) ? pSourceModel->FindElementById(index, 0) : nullptr;
  if (!pElement) {
    char text[512];
    std::snprintf(text, sizeof text, "Could not find element %s in model %d", pElementName,
                  static_cast<int>(pSourceModel->id));
    assertFailedMsg(text, "0", __FILE__, __LINE__);
    return false;
  }

  CModel* pNewModel = CreateModel();
  ASSERT(pNewModel);
  if (!pNewModel) return false;
  // The element is all the new model shows, so its bounds become the model's.
  pNewModel->centre = pElement->boundsCentre;
  pNewModel->radius = pElement->boundsRadius;
  ASSERT(pNewModel->radius >= 0.0f);
  pNewModel->numAnimNodes = 0;
  pNewModel->classId = pSourceModel->classId;
  pNewModel->flags = pSourceModel->flags;
  pNewModel->hierarchical = pSourceModel->hierarchical;

  // Without recurse the copy has no children, siblings or extension record; the mesh object and
  // the extension chunks are shared with the source element by reference.
  CModelElement* pNewElement = pElement->Clone(nullptr, false);
  ASSERT(pNewElement);
  if (!pNewElement) {
    // The model is already in the manager's list, so it has to go through DestroyModel rather than
    // a plain delete.
    DestroyModel(pNewModel, true);
    return false;
  }
  // The new model has no animation nodes. An id of 3 kept from the source would fail the index
  // check against 0 nodes when drawn, so the element is put on its local transform.
  pNewElement->animNodeId = CModelElement::NO_ANIM_NODE;
  pNewModel->SetLodModel(0, pNewElement, 0.0f);
  pNewModel->numLods = 1;
  *ppDestModel = pNewModel;
  return true;
}

// On success the file stays open, positioned behind the first element's fixed fields, and closing
// it is left to the caller. The fields are read in file order purely to advance the position, and
// which ones exist depends on the version.
bool CModelUtil::ReadModelFileHeader(const char* path, CBaseFile* file, std::uint32_t* pVersion) {
  ASSERT(path && file && pVersion);
  if (!path || !file || !pVersion) return false;
  // Buffered: the land mesh behind the header is read a vertex and an index at a time.
  if (!file->Open(path, FILE_READ | FILE_BUFFERED)) return false;

  std::uint32_t version = 0;
  ASSERT(ModelFile::ReadU32(file, &version));
  *pVersion = version;
  if (version < MIN_VERSION) {
    ASSERT_TEXT(version >= MIN_VERSION, "version >= GetMinVersionNumber()");
    char text[512];
    std::snprintf(text, sizeof text, "%s is an incompatible version.\nExpected %d (or at least %d), got %d", path,
                  static_cast<int>(CURRENT_VERSION), static_cast<int>(MIN_VERSION), static_cast<int>(version));
    MessageBoxA(nullptr, text, "Model import error", MB_OK);
  } else if (version != CURRENT_VERSION) {
    char text[512];
    std::snprintf(text, sizeof text, "%s is out of date. Expected %d, got %d", path,
                  static_cast<int>(CURRENT_VERSION), static_cast<int>(version));
    AddScreenMessage(text);
  }

  std::uint32_t word = 0;
  if (version < CURRENT_VERSION) ASSERT(ModelFile::ReadU32(file, &word));  // obsolete word
  char name[MAX_NAME];
  // Versions 101 to 103 store one zero byte more after a name that is not empty, which must be
  // consumed or the following fields would be read one byte off.
  if (version >= 101) ASSERT(ModelFile::ReadName(file, name, sizeof name, version < 104));  // class name
  if (version >= 106) {
    ASSERT(ModelFile::ReadU32(file, &word));  // has model chunks
    // The chunk block is present only when the word before it is not 0.
    if (word) ASSERT(ModelFile::SkipChunkBlock(file));
    std::uint32_t levels = 0;
    float levelSwitch = 0.0f;
    ASSERT(ModelFile::ReadU32(file, &levels));
    ASSERT(ModelFile::ReadFloat(file, &levelSwitch));
  }
  // Every element record holds a name, the first root's of a version-100 file too.
  ASSERT(ModelFile::ReadName(file, name, sizeof name, false));
  std::uint32_t type = 0;
  ASSERT(ModelFile::ReadU32(file, &type));
  if (type != 1) {
    // The file is closed here because a false return leaves the caller nothing to read.
    file->Close();
    return false;
  }
  Vector3 v;
  Matrix3x3 m;
  float radius = 0.0f;
  // Vector, matrix and vector take 15 floats, 60 bytes. From version 102 a further vector and
  // float add 16, so the mesh data starts 76 bytes after the type word.
  ASSERT(ModelFile::ReadVector(file, &v));
  ASSERT(ModelFile::ReadMatrix(file, &m));
  ASSERT(ModelFile::ReadVector(file, &v));
  if (version >= 102) {
    ASSERT(ModelFile::ReadVector(file, &v));
    ASSERT(ModelFile::ReadFloat(file, &radius));
  }
  return true;
}
