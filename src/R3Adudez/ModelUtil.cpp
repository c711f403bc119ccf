// Loading a model file into a CModel with its element trees.
#include "R3Adudez/ModelUtil.h"

#include "MatCore8/MatCore.h"
#include "R3Adudez/ElementMesh.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelExtensionChunks.h"
#include "R3Adudez/ModelFileReader.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "utility/Assert.h"
#include "winfile/BaseFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr std::uint32_t TYPE_MESH = 1;
constexpr std::uint32_t TYPE_NODE = 8;
constexpr const char* ERROR_CAPTION = "Model import error";

// The fewest bytes an element record can take: name length, type, transform, child count.
constexpr std::uint32_t MIN_ELEMENT_BYTES = 4 + 4 + 15 * 4 + 4;

// One context serves the whole file: the totals run on from level to level and are not reset
// between trees.
struct LoadContext {
  CBaseFile* file;
  const char* fileName;  // the chosen file
  std::uint32_t version;
  const CModelClass* pClass;
  std::uint32_t loadFlags;
  // Gathered over the meshes read so far.
  std::uint32_t meshElements = 0;
  bool anyLit = false;
  bool anyVSLit = false;
  // Starts true because each mesh is ANDed in; one mesh without transparency turns it off for the
  // rest of the file.
  bool allTransparent = true;
};

// On success the caller receives the set and hands it to an element or model. On failure the
// output stays null and nothing is left to free.
bool loadChunks(CBaseFile* file, CModelExtensionChunks** ppChunks) {
  *ppChunks = nullptr;
  auto* pChunks = new (std::nothrow) CModelExtensionChunks;
  ASSERT(pChunks);
  // The nothrow form of new returns null when memory runs out, so the load can fail in the normal
  // way instead of throwing.
  if (!pChunks) return false;
  if (!pChunks->Load(file)) {
    // A rejected set goes the way every set goes: one reference taken and given back.
    pChunks->AddRef();
    pChunks->Release();
    return false;
  }
  *ppChunks = pChunks;
  return true;
}

// One element record and its children; null on any failure, with what was built destroyed.
CModelElement* readElement(LoadContext& ctx, std::uint32_t depth) {
  CBaseFile* file = ctx.file;
  // Bounds the recursion, so a deeply nested file cannot exhaust the stack. The root is depth 0,
  // so depths 0 to 255 are accepted.
  ASSERT_TEXT(depth < CModelUtil::MAX_ELEMENT_DEPTH, "depth < CModelUtil::MAX_ELEMENT_DEPTH");
  if (depth >= CModelUtil::MAX_ELEMENT_DEPTH) return nullptr;

  char name[CModelUtil::MAX_NAME];
  if (!ModelFile::ReadName(file, name, sizeof name, false)) return nullptr;
  // An element whose name is not in the class, or a file read without a class, keeps NO_ANIM_NODE.
  std::uint32_t animNode = CModelElement::NO_ANIM_NODE;
  std::uint32_t index = 0;
  if (ctx.pClass && ctx.pClass->FindElementIndex(name, &index)) animNode = index;

  std::uint32_t type = 0;
  if (!ModelFile::ReadU32(file, &type)) return nullptr;
  ASSERT(type == TYPE_MESH || type == TYPE_NODE);
  // Checked before the element is created, so the returns up to here have nothing to destroy.
  if (type != TYPE_MESH && type != TYPE_NODE) return nullptr;

  CModelElement* pElement = CreateModelElement();
  if (!pElement) return nullptr;
  pElement->flags = 0;
  pElement->animNodeId = animNode;
  // Every failure from here on must go through this. The recursive destroy also takes the children
  // already attached, the mesh object and the extension chunks.
  auto fail = [pElement]() -> CModelElement* {
    DestroyModelElement(pElement, true);
    return nullptr;
  };
  if (!ModelFile::ReadVector(file, &pElement->local.translation) || !ModelFile::ReadMatrix(file, &pElement->local.rotation) ||
      !ModelFile::ReadVector(file, &pElement->local.scale))
    return fail();

  const bool tool = (ctx.loadFlags & CModelUtil::LOAD_TOOL) != 0;
  // The tool flag wins: with both flags given, the element is marked TOOL, not DYNAMIC, and is not
  // committed below.
  const bool dynamic = !tool && (ctx.loadFlags & CModelUtil::LOAD_DYNAMIC) != 0;
  if (type == TYPE_MESH) {
    if (ctx.version >= 102) {
      if (!ModelFile::ReadVector(file, &pElement->boundsCentre) || !ModelFile::ReadFloat(file, &pElement->boundsRadius))
        return fail();
    } else {
      // Files before version 102 carry no bounds, so the mesh gets a fixed sphere of radius 100 at
      // its origin. LoadModel marks such models UNBOUNDED.
      pElement->boundsCentre = Vector3(0.0f, 0.0f, 0.0f);
      pElement->boundsRadius = 100.0f;
    }
    HWBaseObject* pBaseObject = ElementMesh::Create(ctx.loadFlags);
    ASSERT(pBaseObject);
    if (!pBaseObject) return fail();
    // Attached before loading, so that a failed Load frees the mesh object together with the
    // element.
    pElement->meshObject = pBaseObject;
    TMeshProperties properties;
    // A file newer than the current version is read as a current one, its mesh blocks too.
    const std::uint32_t meshVersion = std::min(ctx.version, CModelUtil::CURRENT_VERSION);
    if (!ElementMesh::Load(pBaseObject, file, meshVersion, ctx.fileName, &properties)) return fail();
    if (properties.Lit) pElement->flags |= CModelElement::LIT;
    if (properties.VSLit) pElement->flags |= CModelElement::VSLIT;
    if (properties.TransparencyAvailable) pElement->flags |= CModelElement::TRANSPARENCY;
    if (tool) pElement->flags |= CModelElement::TOOL;
    if (dynamic) pElement->flags |= CModelElement::DYNAMIC;
    ++ctx.meshElements;
    // The lit flags are ORed, so one lit mesh is enough to mark the whole model.
    ctx.anyLit |= properties.Lit;
    ctx.anyVSLit |= properties.VSLit;
    ctx.allTransparent &= properties.TransparencyAvailable;
  } else {
    pElement->boundsCentre = Vector3(0.0f, 0.0f, 0.0f);
    // A plain node has no geometry of its own, hence the empty sphere. It adds nothing to the mesh
    // totals either.
    pElement->boundsRadius = 0.0f;
    if (tool) pElement->flags |= CModelElement::TOOL;
  }

  // The chunk marker exists only from version 106. Reading it from an older file would take the
  // child count in its place and shift everything after it.
  if (ctx.version >= 106) {
    std::uint32_t hasChunks = 0;
    if (!ModelFile::ReadU32(file, &hasChunks)) return fail();
    if (hasChunks) {
      CModelExtensionChunks* pChunks = nullptr;
      if (!loadChunks(file, &pChunks)) return fail();
      pElement->SetExtensionChunks(pChunks);
    }
  }

  std::uint32_t childCount = 0;
  if (!ModelFile::ReadU32(file, &childCount)) return fail();
  // A count the rest of the file cannot hold is a lie: refuse it before reading on.
  ASSERT_TEXT(childCount <= ModelFile::Remaining(file) / MIN_ELEMENT_BYTES, "childCount fits the file");
  // The smallest record takes 72 bytes, so with 720 bytes left a count of 10 passes and 11 is
  // refused. Without this a corrupt count would drive the loop below.
  if (childCount > ModelFile::Remaining(file) / MIN_ELEMENT_BYTES) return fail();
  // Commits this element before its children are read; each child commits itself in its own call.
  // With LOAD_NO_COMMIT this is left to the caller.
  if (dynamic && !(ctx.loadFlags & CModelUtil::LOAD_NO_COMMIT)) pElement->CommitDynamicMeshes(false);

  for (std::uint32_t i = 0; i < childCount; ++i) {
    CModelElement* pChild = readElement(ctx, depth + 1);
    // The failed child has already destroyed itself. fail() then removes this element with the
    // earlier siblings, and the null travels up to the root in the same way.
    if (!pChild) return fail();
    // Attached at once, so that a later sibling's failure finds this child in the tree and frees
    // it.
    pElement->AddChild(pChild);
  }
  return pElement;
}

// The first candidate FileExists finds, by render quality; the name itself last.
std::string chooseFile(const char* pFilenameIn) {
  const std::string name(pFilenameIn);
  const std::size_t dot = name.rfind('.');
  // For "car.rsm" the stem is "car". Quality 0 tries "car_low.rsm", then "car_med.rsm"; quality 1
  // tries only "car_med.rsm"; other qualities go straight to "car.rsm".
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::int32_t quality = GetRenderQuality();
  const char* const low[] = {"_low.rsm", "_med.rsm"};
  const char* const med[] = {"_med.rsm"};
  const char* const* suffixes = quality == 0 ? low : quality == 1 ? med : nullptr;
  const int count = quality == 0 ? 2 : quality == 1 ? 1 : 0;
  for (int i = 0; i < count; ++i) {
    const std::string candidate = stem + suffixes[i];
    if (CBaseFile::FileExists(candidate.c_str())) return candidate;
  }
  // Returned without an existence check; a missing file shows up when LoadModel opens it.
  return name;
}

void showLoading(const char* text) { MatCore::UpdateLoadingScreen(text, false); }

void reportOutOfDate(const char* name, std::uint32_t version) {
  char text[512];
  std::snprintf(text, sizeof text, "%s is out of date. Expected %d, got %d", name,
                static_cast<int>(CModelUtil::CURRENT_VERSION), static_cast<int>(version));
  AddScreenMessage(text);
}

void reportReadFailure(const char* name) {
  char text[512];
  std::snprintf(text, sizeof text, "RSM <%s> could not be read: a broken or truncated model file", name);
  assertFailedMsg(text, "0", __FILE__, __LINE__);
}

}  // namespace

// Reads the file strictly in order: version, an unused word in older files, class name, model
// chunks, then the element trees. The version read first decides which of these parts are present.
// Each return after the loading text is shown also clears it.
CModel* CModelUtil::LoadModel(const char* pFilenameIn, std::uint32_t lod, float switchValue, CModel* pExistingModel,
                              std::uint32_t loadFlags) {
  ASSERT(pFilenameIn);
  ASSERT_TEXT(lod < CModel::MAX_LODS, "lod < CModel::MAX_LODS");
  if (!pFilenameIn || lod >= CModel::MAX_LODS) return nullptr;

  const std::string chosen = chooseFile(pFilenameIn);
  const char* fileName = chosen.c_str();
  {
    char text[512];
    std::snprintf(text, sizeof text, "Loading Model: %s", fileName);
    showLoading(text);
  }
  // Zero, negative and tiny values become 1. The value is used only for files before version 106;
  // later ones store a switch value with each level.
  if (switchValue < 0.00001f) switchValue = 1.0f;

  CBaseFile file;
  if (!file.Open(fileName, FILE_READ | FILE_BUFFERED)) {
    char text[512];
    std::snprintf(text, sizeof text, "File not found: %s", fileName);
    MessageBoxA(nullptr, text, ERROR_CAPTION, MB_OK);
    const std::string message = std::string("RSM <") + fileName + "> file not found";
    assertFailedMsg(message.c_str(), "0", __FILE__, __LINE__);
    showLoading("");
    return nullptr;
  }

  CModel* pModel = nullptr;
  // Captures pModel by reference, so it works both before and after the model exists. Once pModel
  // is set, a failure passes a caller's pExistingModel to DestroyModel too, so the caller must not
  // use that pointer after a null return. Earlier failures leave it untouched.
  auto fail = [&]() -> CModel* {
    reportReadFailure(fileName);
    file.Close();
    if (pModel) DestroyModel(pModel, true);
    showLoading("");
    return nullptr;
  };

  std::uint32_t version = 0;
  if (!ModelFile::ReadU32(&file, &version)) return fail();
  // Handled apart from fail() because the file is not broken, only too old, and the user is told
  // which versions are accepted. No model exists yet, so closing the file is enough.
  if (version < MIN_VERSION) {
    ASSERT_TEXT(version >= MIN_VERSION, "version >= GetMinVersionNumber()");
    char text[512];
    std::snprintf(text, sizeof text, "%s is an incompatible version.\nExpected version %d (or at least %d), got %d",
                  fileName, static_cast<int>(CURRENT_VERSION), static_cast<int>(MIN_VERSION),
                  static_cast<int>(version));
    MessageBoxA(nullptr, text, ERROR_CAPTION, MB_OK);
    file.Close();
    showLoading("");
    return nullptr;
  }
  // A mismatch is reported but loading goes on, for newer files as well.
  if (version != CURRENT_VERSION) {
    reportOutOfDate(fileName, version);
    std::uint32_t obsolete = 0;
    // Versions 100 to 105 have one extra word after the version. It is read only to move past it;
    // newer files do not have it.
    if (version < CURRENT_VERSION && !ModelFile::ReadU32(&file, &obsolete)) return fail();
  }

  // Stands unless the file names a class that is found. Version 100 files hold no class name and
  // keep it.
  std::uint32_t classId = ModelClassManager::GetDefaultClassId();
  if (version >= 101) {
    char className[MAX_NAME];
    const std::uint32_t before = file.GetPosition();
    if (!ModelFile::ReadName(&file, className, sizeof className, version < 104)) {
      // Only a length that cannot be read at all leaves the default class; a name that is not there fails.
      if (file.GetPosition() != before) return fail();
      className[0] = '\0';
    }
    // The name has been read even when the default class is forced, because the file position must
    // move past it.
    if (!(loadFlags & LOAD_DEFAULT_CLASS) && className[0] != '\0') {
      std::uint32_t found = 0;
      if (ModelClassManager::FindClass(className, &found, true)) {
        classId = found;
      } else {
        char text[512];
        std::snprintf(text, sizeof text, "Unknown class name, check classdef file %s", className);
        // An unknown class is reported but does not stop the load; the default class stays in use.
        assertFailedMsg(text, "0", __FILE__, __LINE__);
      }
    }
  }
  ASSERT_TEXT(classId < ModelClassManager::GetNumClasses(), "id < numClasses");
  const CModelClass* pClass = ModelClassManager::GetClass(classId);

  // Created only after the header has been read, so a bad header costs no model and leaves an
  // existing one alone.
  pModel = pExistingModel ? pExistingModel : CreateModel();
  if (!pModel) {
    file.Close();
    showLoading("");
    return nullptr;
  }
  // finishLevel only adds flags, so a reused model has to start from zero or it would keep those
  // of its former contents.
  pModel->flags = 0;
  pModel->classId = classId;
  pModel->hierarchical = true;
  pModel->numAnimNodes = pClass ? pClass->GetNumElements() : 0;

  LoadContext ctx{&file, fileName, version, pClass, loadFlags};
  // Runs after each tree is attached, so the bounding sphere is computed with that level in place.
  // The mesh count covers all levels read so far.
  auto finishLevel = [&]() {
    if (ctx.anyLit) pModel->flags |= CModel::LIT;
    if (ctx.anyVSLit) pModel->flags |= CModel::VSLIT;
    if (ctx.allTransparent) pModel->flags |= CModel::TRANSPARENCY;
    if (version < 102) pModel->flags |= CModel::UNBOUNDED;
    if (loadFlags & LOAD_TOOL) pModel->flags |= CModel::TOOL;
    pModel->meshElementCount = static_cast<std::uint8_t>(ctx.meshElements);
    pModel->CalcBoundingSphere();
  };

  if (version >= 106) {
    std::uint32_t hasChunks = 0;
    if (!ModelFile::ReadU32(&file, &hasChunks)) return fail();
    if (hasChunks) {
      CModelExtensionChunks* pChunks = nullptr;
      if (!loadChunks(&file, &pChunks)) return fail();
      pModel->SetExtensionChunks(pChunks);
    }
    std::uint32_t levels = 0;
    if (!ModelFile::ReadU32(&file, &levels)) return fail();
    // Levels beyond the model's room could not be stored: refuse the file.
    ASSERT_TEXT(levels <= CModel::MAX_LODS, "numLods <= CModel::MAX_LODS");
    // Checked before numLods is stored and before the loop uses k as a slot number.
    if (levels > CModel::MAX_LODS) return fail();
    pModel->numLods = levels;
    for (std::uint32_t k = 0; k < levels; ++k) {
      float levelSwitch = 0.0f;
      if (!ModelFile::ReadFloat(&file, &levelSwitch)) return fail();
      CModelElement* pRoot = readElement(ctx, 0);
      // Levels read earlier already belong to pModel, so destroying the model with its elements
      // frees them.
      if (!pRoot) return fail();
      if (levels == 1) {
        // A single level goes into the slot the caller chose, which lets separate files fill the
        // slots of one model through pExistingModel.
        pModel->SetLodModel(lod, pRoot, levelSwitch);
      } else {
        if (lod != 0) assertFailedMsg("Tried to load multiLOD model into single LOD", "lod==0", __FILE__, __LINE__);
        // Several levels fill the slots from 0 up whatever lod says: three levels with lod 2 are
        // reported, then stored in 0, 1 and 2.
        pModel->SetLodModel(k, pRoot, levelSwitch);
      }
      finishLevel();
    }
  } else {
    // Before version 106 a file holds exactly one tree and no switch value, so both the slot and
    // the switch value come from the caller.
    pModel->numLods = 1;
    CModelElement* pRoot = readElement(ctx, 0);
    if (!pRoot) return fail();
    pModel->SetLodModel(lod, pRoot, switchValue);
    finishLevel();
  }

  file.Close();
  showLoading("");
  return pModel;
}
