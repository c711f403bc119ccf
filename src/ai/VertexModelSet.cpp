// Packing and processor blending of the CPU morph model sets.
#include "ai/VertexModelSet.h"

#include "MatCore8/HWDynamicMeshObject.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/ModelUtil.h"
#include "ai/AnimStop.h"
#include "ai/ModelSetHandler.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Packs the frames of a morph model into 16-bit integers at load, then blends two of them into one
// dynamic mesh whenever a position is set. Loading splits the model into frame models, packs their
// meshes, takes texture coordinates and diffuse colour from frame 0, and keeps one frame model for
// display. A position becomes two frame numbers and a weight, and the blend unpacks both frames
// and writes the mix into the display mesh's vertices. A set has one display mesh and instance, so
// they show whichever blend was written last.
ModelSetTable<CVertexModelSet> CVertexModelSet::s_table;

namespace {

// The blend undoes this scale with a literal 0.01, so the two must change together.
constexpr float POSITION_SCALE = 100.0f;
constexpr float NORMAL_SCALE = 32767.0f;

// The three layouts the blend writes.
bool blendableFormat(const FVFFormat& f) {
  // The blend writes the first texture coordinate pair without a test, so exactly one texture set
  // is required. Diffuse without a normal is refused.
  if (!f.XYZ || f.TexSets != 1 || f.Specular || f.RHW || f.Weights) return false;
  return (f.Normal && f.Diffuse) || (f.Normal && !f.Diffuse) || (!f.Normal && !f.Diffuse);
}

}  // namespace

// Truncation is towards zero: 1.239 scales to 123.9, is stored as 123 and comes back as 1.23.
std::int16_t packMorphPosition(float coordinate) {
  const float scaled = std::trunc(coordinate * POSITION_SCALE);
  // The range is tested before the cast, as converting a float that does not fit the integer is
  // undefined. Written this way round, a NaN fails the test too and ends as -32767.
  const bool fits = scaled >= -32767.0f && scaled <= 32767.0f;
  if (!fits) {
    char text[96];
    std::snprintf(text, sizeof text, "Morph frame coordinate %g is beyond +-327.67 and is clamped",
                  static_cast<double>(coordinate));
    assertFailedMsg(text, "0", __FILE__, __LINE__);
    return static_cast<std::int16_t>(scaled > 0.0f ? 32767 : -32767);
  }
  return static_cast<std::int16_t>(scaled);
}

// A component of 0.5 scales to 16383.5 and is stored as 16383. Values slightly over unit length
// are clamped silently, unlike positions.
std::int16_t packMorphNormal(float component) {
  const float scaled = std::trunc(component * NORMAL_SCALE);
  if (!(scaled >= -32767.0f)) return -32767;  // NaN included
  if (scaled > 32767.0f) return 32767;
  return static_cast<std::int16_t>(scaled);
}

// ---------------------------------------------------------------------------
// The table

void CVertexModelSet::createMasterSets(std::uint32_t numModelSets) { s_table.create(numModelSets); }

void CVertexModelSet::destroyMasterSets() { s_table.destroy(); }

CVertexModelSet* CVertexModelSet::getModelSet(const char* file, std::uint32_t numModels) {
  return s_table.get(file, numModels);
}

// ---------------------------------------------------------------------------
// Loading

CVertexModelSet::CVertexModelSet(const char* file, std::uint32_t numModels) : d_numModels(numModels) {
  // A null name becomes an empty one, and a name longer than the array is cut; load() opens the
  // file by this stored copy.
  std::snprintf(d_file, sizeof d_file, "%s", file ? file : "");
  ASSERT(d_numModels > 0);
  // At least one entry is allocated, so the array exists even for a count of zero, when the
  // loading loop does not run.
  d_pVDSets = new TVBuffer[d_numModels ? d_numModels : 1];
  load();
}

void CVertexModelSet::load() {
  // The set is loaded as dynamic because the frames are read below by locking the vertices of
  // their dynamic meshes.
  CModel* pModel = CModelUtil::LoadModel(d_file, 0, 1.0f, nullptr, CModelUtil::LOAD_DYNAMIC);
  ASSERT(pModel);
  if (!pModel) return;
  std::uint32_t totalVerts[TVBuffer::MAX_SUB_BUFFERS] = {};
  bool chosen = false;
  for (std::uint32_t i = 0; i < d_numModels; ++i) {
    CModel* pModelElem = makeFrameModel(pModel, i);
    ASSERT(pModelElem);
    if (!pModelElem) continue;
    bool display = false;
    // The first frame with extension chunks or a flagged element becomes the display model; the
    // last frame is the fallback when no earlier one qualified. The choice is made once, so later
    // frames that qualify are packed and destroyed like the rest.
    if (!chosen && (pModelElem->GetExtensionChunks() || hasFlaggedElement(pModelElem) || i == d_numModels - 1)) {
      chosen = display = true;
      d_displayFrame = i;
      d_pModel = pModelElem;
      d_pModelInst = CreateModelInst(d_pModel);
      ASSERT(d_pModelInst);
      d_pModel->flags |= CModel::UNBOUNDED;
      d_pModel->visibilityType = 3;
    }
    HWDynamicMeshObject* pDMO = rootDynamicMesh(pModelElem);
    ASSERT(pDMO);
    HWDynamicSubMesh* pDSM = pDMO ? pDMO->GetFirstSubMesh() : nullptr;
    ASSERT(pDSM);
    TVBuffer& frame = d_pVDSets[i];
    for (; pDSM; pDSM = pDSM->GetNext()) {
      // A frame has a fixed number of mesh slots; meshes beyond them are not packed, and the blend
      // then leaves them as they are.
      const bool room = frame.numBuffers < TVBuffer::MAX_SUB_BUFFERS;
      ASSERT_TEXT(room, "d_pVDSets[i].numBuffers<TVBuffer::MAX_SUB_BUFFERS");
      if (!room) break;
      const FVFFormat& fvf = pDSM->GetMultiBlock()->MainFVF;
      ASSERT_TEXT(fvf.XYZ, "pFVFFormat->XYZ");
      if (!fvf.XYZ) continue;
      auto* pFVFVerts = static_cast<const std::uint8_t*>(pDSM->LockVertices(DSM_LOCK_READ));
      ASSERT(pFVFVerts);
      if (!pFVFVerts) continue;
      // The slot number counts the meshes packed so far, because numBuffers goes up only at the
      // end of a completed pass.
      const std::uint32_t k = frame.numBuffers;
      TVBuffer::TSubBuffer& sub = frame.subBuffers[k];
      sub.numVerts = pDSM->GetNumVertices();
      // Frame 0 sets the vertex count the other frames are checked against, mesh by mesh.
      if (i == 0) totalVerts[k] = sub.numVerts;
      ASSERT_TEXT(totalVerts[k] == sub.numVerts && totalVerts[k] > 0,
                  "(unsigned int)totalVerts[d_pVDSets[i].numBuffers]==d_pVDSets[i].subBuffers[d_pVDSets[i]."
                  "numBuffers].numVerts && totalVerts>0");
      sub.pVData = new TPackedVertex[sub.numVerts ? sub.numVerts : 1]();
      sub.stride = fvf.Size;
      sub.positionOffset = static_cast<std::int32_t>(fvf.XYZOffset);
      // An offset of -1 marks a component the format lacks, here and in the shared data.
      sub.normalOffset = fvf.Normal ? static_cast<std::int32_t>(fvf.NormalOffset) : -1;
      TShared* shared = nullptr;
      if (i == 0) {
        shared = &d_shared[k];
        // The trailing parentheses zero the array, so components missing from the format read as 0
        // rather than as leftover memory.
        shared->pData = new TSharedVertex[sub.numVerts ? sub.numVerts : 1]();
        shared->numVerts = sub.numVerts;
        shared->stride = fvf.Size;
        shared->uv0Offset = fvf.TexSets >= 1 ? static_cast<std::int32_t>(fvf.TexOffset[0]) : -1;
        shared->uv1Offset = fvf.TexSets >= 2 ? static_cast<std::int32_t>(fvf.TexOffset[1]) : -1;
        shared->diffuseOffset = fvf.Diffuse ? static_cast<std::int32_t>(fvf.DiffuseOffset) : -1;
      }
      for (std::uint32_t j = 0; j < sub.numVerts; ++j) {
        const std::uint8_t* v = pFVFVerts + std::size_t{j} * fvf.Size;
        // The components are copied out bytewise, which makes no assumption about the alignment of
        // the vertex data.
        float p[3], n[3] = {0.0f, 0.0f, 0.0f};
        std::memcpy(p, v + fvf.XYZOffset, sizeof p);
        if (fvf.Normal) std::memcpy(n, v + fvf.NormalOffset, sizeof n);
        for (int a = 0; a < 3; ++a) {
          sub.pVData[j].position[a] = packMorphPosition(p[a]);
          sub.pVData[j].normal[a] = fvf.Normal ? packMorphNormal(n[a]) : 0;
        }
        if (shared) {
          if (shared->uv0Offset >= 0) std::memcpy(shared->pData[j].uv0, v + shared->uv0Offset, 8);
          if (shared->uv1Offset >= 0) std::memcpy(shared->pData[j].uv1, v + shared->uv1Offset, 8);
          if (shared->diffuseOffset >= 0) std::memcpy(&shared->pData[j].diffuse, v + shared->diffuseOffset, 4);
        }
      }
      pDSM->UnlockVertices(0, 0);  // read only
      // Counted once the data is complete, since the blend takes numBuffers as the number of
      // usable slots.
      ++frame.numBuffers;
      if (shared) ++d_numShared;
    }
    // Once packed, a frame model is no longer needed, except the display one, which the set keeps
    // until its destructor.
    if (!display) DestroyModel(pModelElem, true);
  }
  DestroyModel(pModel, true);
}

CVertexModelSet::~CVertexModelSet() {
  // This walks every slot, used or not; unused ones hold null, which delete[] accepts.
  for (std::uint32_t i = 0; d_pVDSets && i < d_numModels; ++i)
    for (TVBuffer::TSubBuffer& sub : d_pVDSets[i].subBuffers) delete[] sub.pVData;
  delete[] d_pVDSets;
  // The instance goes before the model it was created from.
  if (d_pModelInst) DestroyModelInst(d_pModelInst);
  if (d_pModel) DestroyModel(d_pModel, true);
  d_numShared = 0;
  for (TShared& shared : d_shared) delete[] shared.pData;
}

// ---------------------------------------------------------------------------
// Blending

void CVertexModelSet::blendFrames(const CVertexModelSet* setA, std::int32_t a, std::int32_t b, float alpha) {
  const CVertexModelSet* from = setA ? setA : this;
  HWDynamicMeshObject* pDMO = rootDynamicMesh(d_pModel);
  ASSERT(pDMO);
  HWDynamicSubMesh* pDSM = pDMO ? pDMO->GetFirstSubMesh() : nullptr;
  ASSERT(pDSM);
  auto frameOf = [](const CVertexModelSet* set, std::int32_t f) -> const TVBuffer* {
    if (!set->d_pVDSets || set->d_numModels == 0) return nullptr;
    // Frame numbers are clamped to the set: with 12 frames, -1 gives frame 0 and 15 gives frame
    // 11. The negative case is handled first, as the unsigned cast would turn it into a huge
    // number and pick the last frame.
    const std::uint32_t n = f < 0 ? 0u : std::min(static_cast<std::uint32_t>(f), set->d_numModels - 1);
    return &set->d_pVDSets[n];
  };
  const TVBuffer* frameA = frameOf(from, a);
  const TVBuffer* frameB = frameOf(this, b);
  if (!frameA || !frameB) return;
  for (std::uint32_t k = 0; pDSM; pDSM = pDSM->GetNext(), ++k) {
    // A mesh that either frame lacks keeps what it shows.
    if (k >= frameA->numBuffers || k >= frameB->numBuffers || k >= d_numShared) continue;
    const FVFFormat& fvf = pDSM->GetMultiBlock()->MainFVF;
    if (!blendableFormat(fvf)) {
      anim::animStop("A morph model set's vertex format cannot be blended on the processor");
    }
    const TVBuffer::TSubBuffer& subA = frameA->subBuffers[k];
    const TVBuffer::TSubBuffer& subB = frameB->subBuffers[k];
    // Texture coordinates and colour come from this set even when frame A belongs to another one,
    // as the mesh drawn is this set's.
    const TShared& shared = d_shared[k];
    // Frames of another shape are blended over the vertices all of them have.
    const std::uint32_t count =
        std::min({subA.numVerts, subB.numVerts, shared.numVerts, pDSM->GetNumVertices()});
    auto* pFVFVerts = static_cast<std::uint8_t*>(pDSM->LockVertices(DSM_LOCK_WRITE));
    ASSERT(pFVFVerts);
    if (!pFVFVerts) continue;
    // The layout in locals: the writes through the vertex bytes could alias the format.
    const std::size_t stride = fvf.Size, xyz = fvf.XYZOffset, normal = fvf.NormalOffset, diffuse = fvf.DiffuseOffset,
                      uv = fvf.TexOffset[0];
    const bool hasNormal = fvf.Normal != 0, hasDiffuse = fvf.Diffuse != 0;
    const TPackedVertex* packedA = subA.pVData;
    const TPackedVertex* packedB = subB.pVData;
    const TSharedVertex* common = shared.pData;
    for (std::uint32_t j = 0; j < count; ++j) {
      std::uint8_t* v = pFVFVerts + j * stride;
      const TPackedVertex& va = packedA[j];
      const TPackedVertex& vb = packedB[j];
      float p[3];
      for (int c = 0; c < 3; ++c) {
        // Stored 100 and 300 with alpha 0.25 give 1.0 + 2.0 * 0.25 = 1.5. The subtraction is done
        // in int, so even the widest difference, 65534, does not overflow the 16-bit range.
        const float pa = static_cast<float>(va.position[c]) * 0.01f;
        p[c] = pa + (static_cast<float>(vb.position[c] - va.position[c]) * 0.01f) * alpha;
      }
      std::memcpy(v + xyz, p, sizeof p);
      if (hasNormal) {
        float n[3];
        for (int c = 0; c < 3; ++c) {
          const float na = static_cast<float>(va.normal[c]) * (1.0f / NORMAL_SCALE);
          n[c] = na + (static_cast<float>(vb.normal[c] - va.normal[c]) * (1.0f / NORMAL_SCALE)) * alpha;
        }
        std::memcpy(v + normal, n, sizeof n);
      }
      // Colour and texture coordinates do not change between blends but are written again each
      // time, so the result does not depend on what the locked memory held.
      if (hasDiffuse) std::memcpy(v + diffuse, &common[j].diffuse, 4);
      std::memcpy(v + uv, common[j].uv0, 8);
    }
    if (!pDSM->UnlockVertices()) {
      anim::animStop("Failed to unlock a morph model set's vertices");
    }
  }
}

void CVertexModelSet::setPosition(float position, CModelSetHandler* other, std::int32_t otherFrame) {
  if (!other) {
    // Without another set, the position runs over this set's own frames and is turned into a pair
    // and a weight.
    const TMorphFrames f = chooseMorphFrames(position, d_numModels);
    blendFrames(nullptr, f.prev, f.next, f.alpha);
    return;
  }
  ASSERT_TEXT(position >= 0.0f && position <= 1.0f, "idx>=0.0f && idx<=1.0f");
  // In a transition the position is itself the weight: 0.25 shows three quarters of the other
  // set's frame and one quarter of this set's frame 0. A handler of another kind gives null here,
  // and the blend then takes otherFrame from this set.
  auto* handler = dynamic_cast<CVertexModelHandler*>(other);
  ASSERT(handler);
  blendFrames(handler ? handler->d_pVertexModelSet : nullptr, otherFrame, 0, position);
}

CModelInst* CVertexModelSet::prepareRender(float position, CModelSetHandler* other, std::int32_t otherFrame) {
  // The blend goes into the mesh behind the returned instance, so draw it before the same set is
  // given another position.
  setPosition(position, other, otherFrame);
  return d_pModelInst;
}
