// Building a clump from its file record and switching its elements' states.
#include "GameObjects/Clump.h"

#include "GameManagement/TreeInterface.h"
#include "GameObjects/ClumpManager.h"
#include "MatCore8/HWDynamicMeshObject.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClump.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "winfile/BaseFile.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {
// 1/255, which brings a colour byte into the range 0 to 1.
constexpr float BYTE_TO_UNIT = 0.003921569f;
constexpr float SHADOW_TINT_START = 75.0f;
constexpr float MIN_SHADOW_TINT = 0.65f;
// The height map's integer coordinate of a world coordinate. One beyond the integers (or NaN)
// from a broken file lies off every map instead of being converted.
std::uint32_t mapCoordinate(float v) {
  // Written as a negated range test because NaN fails both comparisons and so ends up here too.
  // Converting such a value to an integer would be undefined.
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0xFFFFFFFFu;
  // The step through a signed integer keeps negative coordinates defined: -3.7 truncates to -3 and
  // becomes 0xFFFFFFFD, a very large unsigned coordinate.
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
}

}  // namespace

// Builds the rotation that leans the vertical axis onto n, which must be of unit length. It turns
// about the horizontal axis (-n.y, n.x, 0), perpendicular to both, by the angle whose cosine is
// n.z. The third row of the result is n itself: for (0.6, 0, 0.8) the rows are (0.8, 0, -0.6), (0,
// 1, 0) and (0.6, 0, 0.8).
Matrix3x3 clumpTiltToNormal(const Vector3& n) {
  Matrix3x3 r;
  float x = -n.y, y = n.x, z = 0.0f;
  const float length = std::sqrt(x * x + y * y + z * z);
  // A vertical normal gives no horizontal axis, and the divisions below would be by nearly zero.
  if (length < 0.000001f) return r;
  x /= length;
  y /= length;
  // Rounding can leave n.z slightly beyond 1, for which acos would return NaN and spoil the whole
  // matrix.
  const float cosine = n.z > 1.0f ? 1.0f : (n.z < -1.0f ? -1.0f : n.z);
  const float angle = std::acos(cosine);
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  const float m[9] = {t * x * x + c,     t * x * y + s * z, t * x * z - s * y,
                      t * x * y - s * z, t * y * y + c,     t * y * z + s * x,
                      t * x * z + s * y, t * y * z - s * x, t * z * z + c};
  std::memcpy(r.M, m, sizeof m);
  return r;
}

// Gives the factor that darkens an element in shadow: 75 / depth, held at or above the larger of
// 0.65 and the mean ambient light. With a mean of 0.4, depth 100 gives 0.75, while depth 150 gives
// 0.5 and is raised to 0.65. Depths up to 75 return 1 before the division, so depth 0 is no
// special case.
float clumpShadowTint(std::uint32_t shadowDepth, float ambientMean) {
  const float floor = ambientMean < MIN_SHADOW_TINT ? MIN_SHADOW_TINT : ambientMean;
  if (static_cast<float>(shadowDepth) <= SHADOW_TINT_START) return 1.0f;
  const float k = SHADOW_TINT_START / static_cast<float>(shadowDepth);
  return k < floor ? floor : k;
}

// Reads an object count and then one record per object, making a model instance and a clump
// element from each. A false return can leave pClump partly filled; what it holds by then is freed
// by its destroy().
bool CClumpManager::readClump(CBaseFile& file, CClump* pClump, CModel** ppModelList, std::uint32_t numStates,
                              std::uint32_t typeIndex) {
  ASSERT(ppModelList);
  ASSERT(numStates > 0);
  ASSERT(file.CanRead());
  ASSERT(pClump);
  if (!ppModelList || numStates == 0 || numStates > MAX_CLUMP_ELEMENT_STATES || !pClump) return false;
  std::uint32_t numObjects = 0;
  if (!file.Read(&numObjects, 4) || numObjects == 0) return false;
  // Every object needs a record of 48 bytes and a share of the 0xFFFF-element clump.
  const std::uint64_t remaining = file.GetSize() > file.GetPosition() ? file.GetSize() - file.GetPosition() : 0;
  // A damaged count is refused before anything is allocated from it: with 96 bytes left, a count
  // of 3 would need 144.
  if (numObjects > 0xFFFF || std::uint64_t{numObjects} * sizeof(TClumpObjectRecord) > remaining) return false;
  pClump->d_pManager = this;
  pClump->d_type = typeIndex;
  CClumpType* pClumpType = getClumpType(typeIndex);
  ASSERT(pClumpType);
  if (!pClumpType) return false;

  // The parentheses set the entries to null, which lets destroy() skip instances that were not
  // made when reading stops early.
  pClump->d_ppModelInst = new (std::nothrow) CModelInst*[numObjects]();
  ASSERT(pClump->d_ppModelInst);
  auto* pModelClump = new (std::nothrow) CModelClump;
  ASSERT(pModelClump);
  if (!pClump->d_ppModelInst || !pModelClump) {
    delete pModelClump;
    return false;
  }
  const std::uint32_t size = pClumpType->hasMergedModels ? 0xFFFF : 0;
  if (!pModelClump->Create(numObjects, size, size, numStates > 1)) {
    ASSERT(false);
    delete pModelClump;
    return false;
  }
  // From here pClump owns the model clump, so the failure returns below no longer delete it. The
  // instance count is already the full one, although the entries are still null.
  pClump->d_pClump = pModelClump;
  pClump->d_numInstances = numObjects;
  pModelClump->visibilityType = CModel::VISIBLE_CUSTOM;
  pModelClump->fadeNear = pClumpType->fadeNear;
  pModelClump->fadeFar = pClumpType->fadeFar;

  CWorldMgr* world = getWorldMgr();
  CAIMap* pAIMap = world ? world->getAIMap() : nullptr;
  ASSERT(pAIMap);
  LightEffectProperties sun;
  if (world) world->getSunProperties(&sun);
  const float ambientMean = (sun.ambient[0] + sun.ambient[1] + sun.ambient[2]) * 0.33333334f;
  CTreeInterface* tree = getProjData()->getTree();

  for (std::uint32_t i = 0; i < numObjects; ++i) {
    TClumpObjectRecord record;
    std::uint32_t got = 0;
    // A short read counts as a failure too, so a truncated record is not used.
    if (!file.Read(&record, sizeof record, &got) || got != sizeof record) return false;
    std::uint32_t state = record.defaultState;
    if (state >= numStates) {
      assertFailedMsg("Clump default state out of range. If file looks OK, check for VSS misidentifying file as text",
                      "defaultState < numStates", __FILE__, __LINE__);
      state = 0;  // no state model of that number exists: made of state 0's
    }
    CModelInst* pModelInst = ppModelList[state] ? CreateModelInst(ppModelList[state]) : nullptr;
    ASSERT(pModelInst);
    if (!pModelInst) return false;
    pClump->d_ppModelInst[i] = pModelInst;
    TCascadedNode* pNode = &pModelInst->transform;
    pNode->translation = Vector3(record.position[0], record.position[1], record.position[2]);
    pNode->scale = Vector3(record.scale[0], record.scale[1], record.scale[2]);
    quaternionToMatrix(Quaternion(record.rotation[0], record.rotation[1], record.rotation[2], record.rotation[3]),
                       pNode->rotation);

    // Straight up is the normal used when there is no landscape; the tilt below then has nothing
    // to lean.
    Vector3 normal(0.0f, 0.0f, 1.0f);
    const float ground = tree ? tree->getGroundHeight(&pNode->translation, 0, &normal) : 0.0f;
    // The record's height is an offset from the ground at its x and y: a record height of 2 over
    // ground at 30 puts the object at 32.
    pNode->translation.z = ground + record.position[2];

    if (pClumpType->flags & CLUMP_TILT_TO_GROUND) {
      // The tilt stands on the right of the product, so each row of the object's own rotation is
      // carried through it. An unrotated object's third row thus becomes the ground normal.
      const Matrix3x3 r = clumpTiltToNormal(normal);
      Matrix3x3 m;
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
          m.M[row * 3 + col] = pNode->rotation.M[row * 3 + 0] * r.M[0 * 3 + col] +
                               pNode->rotation.M[row * 3 + 1] * r.M[1 * 3 + col] +
                               pNode->rotation.M[row * 3 + 2] * r.M[2 * 3 + col];
      pNode->rotation = m;
    }
    for (float v : pNode->rotation.M) ASSERT_TEXT(isValidFloat(v), "isValidFloat(M[i])");

    const bool added = numStates > 1 ? pModelClump->AddMultiStateElement(pModelInst, 1, numStates, ppModelList, nullptr)
                                     : pModelClump->AddElement(pModelInst, 1, nullptr);
    if (!added) return false;
    // Elements are added in record order, one per instance, so index i names the same object here
    // and in d_ppModelInst. setElementState relies on that shared index.
    CClumpElement& e = pModelClump->pElementList[i];

    // The colour is packed with red in bits 16 to 23, green in 8 to 15 and blue in the low byte:
    // 0x00FF8000 reads as 255, 128, 0.
    float red = static_cast<float>((record.colour >> 16) & 0xFF);
    float green = static_cast<float>((record.colour >> 8) & 0xFF);
    float blue = static_cast<float>(record.colour & 0xFF);
    const std::uint32_t depth =
        pAIMap ? pAIMap->getShadowDepthAtPos(mapCoordinate(pNode->translation.x), mapCoordinate(pNode->translation.y)) &
                     0xFFFF
               : 0;
    ASSERT(e.currentState < MAX_CLUMP_ELEMENT_STATES);
    ASSERT(e.pModelList[e.currentState]);
    const float k = clumpShadowTint(depth, ambientMean);
    red *= k;
    green *= k;
    blue *= k;
    // The shadow is baked into the stored colour: a byte of 200 at depth 100 becomes 150.
    // setElementState reads these bytes again for sun-lit types, so the shading carries over to
    // later states.
    e.colour[0] = static_cast<std::uint8_t>(std::lround(red));
    e.colour[1] = static_cast<std::uint8_t>(std::lround(green));
    e.colour[2] = static_cast<std::uint8_t>(std::lround(blue));
    // Sun-lit types are not scaled here because setElementState lights their mesh from the stored
    // colour; scaling as well would apply that colour twice.
    if (!(pClumpType->flags & CLUMP_SUN_LIT))
      e.ScaleVertexColours(red * BYTE_TO_UNIT, green * BYTE_TO_UNIT, blue * BYTE_TO_UNIT);
  }
  if (!pModelClump->Commit()) return false;
  // Must follow the loop, since it needs the elements and their final colours. This call gives
  // sun-lit types their first lighting, and with effects on it also starts any effect or sound
  // that state 0 has.
  for (std::uint32_t j = 0; j < numObjects; ++j) pClump->setElementState(j, 0, CLUMP_MASK_KEEP_TINT, nullptr, true);
  return true;
}

CClump::~CClump() { destroy(); }

// The clump goes first because its elements refer to the model instances deleted after it.
// Pointers and count are cleared, so a second call, such as the destructor's after an explicit
// one, does nothing.
void CClump::destroy() {
  if (d_pClump) {
    d_pClump->Release();
    delete d_pClump;
    d_pClump = nullptr;
  }
  for (std::uint32_t i = 0; d_ppModelInst && i < d_numInstances; ++i)
    if (d_ppModelInst[i]) DestroyModelInst(d_ppModelInst[i]);
  delete[] d_ppModelInst;
  d_ppModelInst = nullptr;
  d_numInstances = 0;
}

CClumpType* CClump::getClumpType() const {
  ASSERT(d_pManager);
  return d_pManager ? d_pManager->getClumpType(d_type) : nullptr;
}

std::uint8_t CClump::getElementState(std::uint32_t elementId) const {
  ASSERT(d_pClump);
  ASSERT(elementId < d_numInstances);
  // A refused id returns 0, which a caller cannot tell from an element that really is in state 0.
  if (!d_pClump || elementId >= d_numInstances) return 0;
  ASSERT_TEXT(elementId < d_pClump->numElements, "id < numElements");
  // After a read that stopped early the clump may hold fewer elements than d_numInstances says, so
  // both limits are checked.
  if (elementId >= d_pClump->numElements) return 0;
  return d_pClump->pElementList[elementId].GetState();
}

// Switches one element to another state's model. For sun-lit types the new state's mesh is lit
// before the switch; with effects set, the state's effect and sound follow it. A bad id or state
// is refused before anything changes.
void CClump::setElementState(std::uint32_t elementId, std::uint32_t state, std::uint32_t mask, const Vector3* position,
                             bool effects) {
  ASSERT(d_pClump);
  ASSERT(d_pManager);
  ASSERT(elementId < d_numInstances);
  if (!d_pClump || !d_pManager || elementId >= d_numInstances) return;
  ASSERT_TEXT(elementId < d_pClump->numElements, "id < numElements");
  if (elementId >= d_pClump->numElements) return;
  CClumpElement* pElem = &d_pClump->pElementList[elementId];
  CClumpType* type = getClumpType();
  if (!type) return;
  ASSERT(state < MAX_CLUMP_ELEMENT_STATES);
  if (state >= MAX_CLUMP_ELEMENT_STATES) return;
  CModelInst* inst = pElem->pModelInst;

  if (type->flags & CLUMP_SUN_LIT) {
    CModel* pModel = pElem->pModelList[state];
    CModelElement* root = pModel ? pModel->GetRootLodModel(1) : nullptr;
    // The cast gives null for other kinds of mesh, which are then switched without relighting and
    // with the caller's mask unchanged.
    auto* dmo = root ? dynamic_cast<HWDynamicMeshObject*>(root->meshObject) : nullptr;
    if (dmo && inst) {
      LightEffectProperties sun;
      if (CWorldMgr* world = getWorldMgr()) world->getSunProperties(&sun);
      // Sunlight is multiplied by the element's shaded colour: a diffuse of 0.8 with a byte of 128
      // gives about 0.4.
      const float diffuse[3] = {sun.diffuse[0] * pElem->colour[0] * BYTE_TO_UNIT,
                                sun.diffuse[1] * pElem->colour[1] * BYTE_TO_UNIT,
                                sun.diffuse[2] * pElem->colour[2] * BYTE_TO_UNIT};
      const float direction[3] = {sun.direction.x, sun.direction.y, sun.direction.z};
      dmo->Prelight(inst->transform, direction, sun.ambient, diffuse);
      mask |= 4;
    }
  }
  pElem->SetState(state, mask);
  if (!effects) return;
  // The caller's position moves the effect only. The sound below plays at the instance's own
  // place, and so needs an instance.
  const Vector3 where = position ? *position : (inst ? inst->transform.translation : Vector3(0.0f, 0.0f, 0.0f));
  std::int32_t effectId = -1;
  if (d_pManager->getStateEffectId(d_type, state, &effectId)) d_pManager->spawnEffect(effectId, where);
  if (type->stateSounds[state] != CLUMP_NO_SOUND && inst)
    d_pManager->playSound(type->stateSounds[state], inst->transform.translation, type->soundVolume, type->soundRange,
                          nullptr);
}
