// Loading, binding and lighting of the vertex-shader morph model sets.
#include "ai/VShaderModelSet.h"

#include "D3DCore8/D3DCore.h"
#include "D3DCore8/DisplayList.h"
#include "D3DCore8/StateBlocks.h"
#include "MatCore8/HWDynamicMeshObject.h"
#include "MatCore8/HWMeshObject.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/ModelUtil.h"
#include "ai/ModelSetHandler.h"
#include "utility/Assert.h"
#include "utility/vectormath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// One table serves the whole class; the static functions below only forward to it.
ModelSetTable<CVShaderModelSet> CVShaderModelSet::s_table;

namespace {

// Stream 2 of the display mesh: the first texture coordinate pair, shared by all frames.
constexpr std::uint32_t TEXCOORD_STREAM_SIZE = 8;

// Copied byte for byte into vertex streams 0 and 1, so the member order is the layout the shader
// material reads: 24 bytes, position first, then normal.
struct TFrameVertex {
  float position[3];
  float normal[3];
};
static_assert(sizeof(TFrameVertex) == CVShaderModelSet::FRAME_VERTEX_SIZE);

// Frame vertices of one source sub-mesh, in order.
std::vector<TFrameVertex> frameVertices(HWDynamicSubMesh* subMesh) {
  // Stays empty when the lock fails. copyFrame then treats the frame as one without vertices and
  // fills its buffer with zeros.
  std::vector<TFrameVertex> out;
  const FVFFormat& fvf = subMesh->GetMultiBlock()->MainFVF;
  auto* source = static_cast<const std::uint8_t*>(subMesh->LockVertices(DSM_LOCK_READ));
  ASSERT_TEXT(source, "pSourceVB");
  if (!source) return out;
  out.resize(subMesh->GetNumVertices());
  for (std::uint32_t j = 0; j < out.size(); ++j) {
    // The stride and offsets come from the source's own vertex format: with a size of 32 bytes,
    // vertex 3 starts at byte 96.
    const std::uint8_t* v = source + std::size_t{j} * fvf.Size;
    std::memcpy(out[j].position, v + fvf.XYZOffset, sizeof out[j].position);
    if (fvf.Normal)
      std::memcpy(out[j].normal, v + fvf.NormalOffset, sizeof out[j].normal);
    else
      out[j].normal[0] = out[j].normal[1] = out[j].normal[2] = 0.0f;
  }
  subMesh->UnlockVertices(0, 0);  // read only: nothing to send again
  return out;
}

// A world vector in the instance's model space.
Vector3 toModelSpace(const Matrix3x3& r, const Vector3& v) {
  // The rows of the rotation are the model's axes in the world, so a dot product with each row
  // gives the component along that axis. This is the inverse only for a rotation without scale.
  return Vector3(r(0, 0) * v.x + r(0, 1) * v.y + r(0, 2) * v.z, r(1, 0) * v.x + r(1, 1) * v.y + r(1, 2) * v.z,
                 r(2, 0) * v.x + r(2, 1) * v.y + r(2, 2) * v.z);
}

}  // namespace

// ---------------------------------------------------------------------------
// The table

void CVShaderModelSet::createMasterSets(std::uint32_t numModelSets) { s_table.create(numModelSets); }

void CVShaderModelSet::destroyMasterSets() { s_table.destroy(); }

CVShaderModelSet* CVShaderModelSet::getModelSet(const char* file, std::uint32_t numModels) {
  return s_table.get(file, numModels);
}

// ---------------------------------------------------------------------------
// Loading

CVShaderModelSet::CVShaderModelSet(const char* file, std::uint32_t numModels) : d_numModels(numModels) {
  std::snprintf(d_file, sizeof d_file, "%s", file ? file : "");
  ASSERT(d_numModels > 0);
  // Sized before load, because buildShaderMeshes walks these entries to give each frame its list
  // of buffers.
  d_pFrameData.resize(d_numModels);
  load();
}

// Builds the set from one master model. Frame 0 supplies the sub-mesh count, indices and texture
// coordinates for the shader mesh; then each frame in turn is made, copied into its buffers and
// destroyed, so only one frame model exists at a time. On an early return the set has no meshes
// and no model instance, and prepareRender returns null.
void CVShaderModelSet::load() {
  CModel* pMasterModel = CModelUtil::LoadModel(d_file, 0, 1.0f, nullptr, CModelUtil::LOAD_DYNAMIC);
  ASSERT(pMasterModel);
  if (!pMasterModel || d_numModels == 0) return;
  CModel* pFrameModel = makeFrameModel(pMasterModel, 0);
  ASSERT(pFrameModel);
  HWDynamicMeshObject* pSourceDMO = rootDynamicMesh(pFrameModel);
  ASSERT(pSourceDMO);
  if (!pFrameModel || !pSourceDMO) {
    if (pFrameModel) DestroyModel(pFrameModel, true);
    DestroyModel(pMasterModel, true);
    return;
  }

  auto* pHWMeshObject = new HWMeshObject;
  if (!pHWMeshObject->CreateDisplayList() || !pHWMeshObject->DispHandle)
    assertFailedMsg("Failed to create display list for VShader model", "0", __FILE__, __LINE__);
  // The count must be complete before buildShaderMeshes, which sizes the mesh and buffer tables by
  // it.
  for (HWDynamicSubMesh* s = pSourceDMO->GetFirstSubMesh(); s; s = s->GetNext()) ++d_meshesPerFrame;
  ASSERT(d_meshesPerFrame > 0);
  pHWMeshObject->Properties = pSourceDMO->Properties;
  d_pShaderMesh = pHWMeshObject;
  buildShaderMeshes(pHWMeshObject, pSourceDMO);

  for (std::uint32_t i = 0; i < d_numModels; ++i) {
    // The display model is cloned once, from the first frame with a flagged element, or from the
    // last frame when none has one. It must happen before the frame model is destroyed below.
    if (pFrameModel && !d_pModel && (hasFlaggedElement(pFrameModel) || i == d_numModels - 1)) {
      d_pModel = pFrameModel->Clone();
      ASSERT(d_pModel);
      CModelElement* root = d_pModel ? d_pModel->GetRootLodModel(0) : nullptr;
      if (root) {
        // The clone's own mesh gives way to the shader mesh. Clearing the local pointer afterwards
        // marks the mesh as handed over; if it is still set after the loop, the mesh is released
        // there.
        if (root->meshObject) root->meshObject->Release();
        root->meshObject = pHWMeshObject;  // the element's reference is the set's one
        pHWMeshObject = nullptr;
      }
    }
    if (pFrameModel) copyFrame(i, rootDynamicMesh(pFrameModel));
    if (pFrameModel) DestroyModel(pFrameModel, true);
    pFrameModel = i + 1 < d_numModels ? makeFrameModel(pMasterModel, i + 1) : nullptr;
    if (i + 1 < d_numModels) ASSERT(pFrameModel);
  }
  if (pHWMeshObject) {
    // No display model took the shader mesh: nothing can draw it.
    restoreOwnStreams();
    // The own streams had to go back first, since the lists release whatever buffers they hold at
    // that moment.
    pHWMeshObject->Release();
    d_pShaderMesh = nullptr;
    d_shaderMeshes.clear();
  }
  ASSERT(d_pModel);
  if (d_pModel) {
    d_pModelInst = CreateModelInst(d_pModel);
    ASSERT(d_pModelInst);
    // prepareRender passes the lights to the vertex shader as constants, so the LIT flag is
    // cleared on the model here and on its root element below.
    d_pModel->flags = (d_pModel->flags | CModel::UNBOUNDED) & ~CModel::LIT;
    d_pModel->visibilityType = 3;
    if (CModelElement* root = d_pModel->GetRootLodModel(0)) root->flags &= ~CModelElement::LIT;
  }
  DestroyModel(pMasterModel, true);
}

// Loads the shader variant of a sub-mesh's material from the directory of the model file, reusing
// the source material's textures. On false the block holds nothing the caller must release.
bool CVShaderModelSet::loadShaderMaterial(const HWDynamicSubMesh* pOriginalDSM, MultiBlock* block) {
  ASSERT(pOriginalDSM);
  if (!pOriginalDSM) return false;
  const MultiBlock* source = pOriginalDSM->GetMultiBlock();
  const std::uint32_t i = source->StateBlock[0];
  ASSERT(i != 0xffffffff);
  StateBlock* sb = i != 0xffffffff ? GetSB(i) : nullptr;
  TextureNames names;
  if (sb) {
    for (std::uint32_t t = 0; t < sb->NumDiskTextures && t < MAXMATERIALTEXTURES; ++t) {
      const DiskTexture* disk = D3DCore.Textures.GetDiskTexture(sb->DiskTextures[t]);
      // The name count rises only for a texture that was found, so a missing one leaves no gap and
      // later names move up.
      if (disk && disk->Name) std::snprintf(names.Name[names.TotalNames++], MAXTEXTURENAME, "%s", disk->Name);
    }
  }
  const char* materialName = source->Name ? source->Name : (sb && sb->GMaterial ? sb->GMaterial->Name : nullptr);
  const char* slash = std::max(std::strrchr(d_file, '\\'), std::strrchr(d_file, '/'));
  ASSERT_TEXT(slash, "pPos");
  ASSERT_TEXT(materialName, "pPos");
  if (!materialName) return false;
  // Takes the directory from the model file and only the bare name from the material:
  // "models\a\walk.x" with "skins\body.mtl" gives "models\a\body.mtl", which ends up as
  // "models\a\body_vs.mtl".
  std::string path = slash ? std::string(d_file, static_cast<std::size_t>(slash - d_file + 1)) : std::string();
  const char* base = std::max(std::strrchr(materialName, '\\'), std::strrchr(materialName, '/'));
  path += base ? base + 1 : materialName;
  const std::size_t dot = path.rfind('.');
  // A dot before the bare name belongs to a directory, as in "models.old\body", and cutting there
  // would ruin the path.
  if (dot == std::string::npos || dot < path.size() - std::strlen(base ? base + 1 : materialName)) {
    assertFailedMsg("Failed to find .mtl extension", "0", __FILE__, __LINE__);
    return false;
  }
  path.resize(dot);
  path += "_vs.mtl";
  if (!::MatCore.LoadMultiMaterial(path.c_str(), names, block)) {
    assertFailedMsg("Failed to load VS material for CVShaderModelSet", "0", __FILE__, __LINE__);
    // A load can fail after the block has taken a state block; it is released here because the
    // caller just skips the sub-mesh.
    if (block->StateBlock[0] != NO_STATEBLOCK) block->Release();
    return false;
  }
  return true;
}

// Creates one display list entry per source sub-mesh and the vertex buffers of all frames. Only
// texture coordinates and indices are filled here; positions and normals come later from
// copyFrame.
void CVShaderModelSet::buildShaderMeshes(HWMeshObject* shaderMesh, HWDynamicMeshObject* source) {
  ASSERT_TEXT(shaderMesh, "pVShaderMeshObject");
  ASSERT_TEXT(source, "pSourceDMO");
  // Null buffers and empty mesh records are the mark of a sub-mesh that could not be built, and
  // the other methods test for them.
  for (TFrameData& frame : d_pFrameData) frame.ppVertexBuffer.assign(d_meshesPerFrame, nullptr);
  d_shaderMeshes.assign(d_meshesPerFrame, TShaderMesh{});
  if (!shaderMesh || !shaderMesh->DispHandle || !source) return;
  // Without a device that reports vertex shaders, the extra frame buffers must be usable by
  // software vertex processing.
  const DWORD usage = D3DUSAGE_WRITEONLY | (D3DCore.CurrentDevice && D3DCore.CurrentDevice->VertexShaders
                                                ? 0u
                                                : static_cast<DWORD>(D3DUSAGE_SOFTWAREPROCESSING));
  std::uint32_t meshNum = 0;
  for (HWDynamicSubMesh* s = source->GetFirstSubMesh(); s; s = s->GetNext(), ++meshNum) {
    ASSERT(meshNum < d_meshesPerFrame);
    if (meshNum >= d_meshesPerFrame) break;
    MultiBlock block;
    // The loop still advances meshNum, so the slot stays empty and later sub-meshes keep the same
    // number in every frame.
    if (!loadShaderMaterial(s, &block)) continue;
    StateBlock* sb = GetSB(block.StateBlock[0]);
    const GMaterial* gm = sb ? sb->GMaterial : nullptr;
    // The material must read two frames of (position, normal) and the coordinates.
    const bool shaped = gm && gm->Streams >= 2 && gm->StreamVertexSize && gm->StreamVertexSize[0] == FRAME_VERTEX_SIZE &&
                        gm->StreamVertexSize[1] == FRAME_VERTEX_SIZE &&
                        (gm->Streams < 3 || gm->StreamVertexSize[2] == TEXCOORD_STREAM_SIZE);
    if (!shaped) {
      assertFailedMsg("Failed to load VS material for CVShaderModelSet", "0", __FILE__, __LINE__);
      block.Release();
      continue;
    }
    const std::uint32_t numVerts = s->GetNumVertices();
    AddTrisConfig config;
    config.Vertices = numVerts;
    config.Indices = s->GetNumIndices();
    config.ListType = s->listType;
    void* vertices = nullptr;
    std::uint16_t* indices = nullptr;
    VertexStreams streams;
    VertexList* list = D3DCore.AddTris(shaderMesh->DispHandle, block, config, &vertices, &indices, &streams);
    block.Release();  // the display list keeps its own copy with its references
    if (!list) continue;
    const FVFFormat& fvf = s->GetMultiBlock()->MainFVF;
    auto* src = static_cast<const std::uint8_t*>(s->LockVertices(DSM_LOCK_READ));
    ASSERT_TEXT(src, "pVtxBuffer");
    if (src && streams.Streams >= 3 && streams.Data[2]) {
      auto* uv = static_cast<float*>(streams.Data[2]);
      for (std::uint32_t j = 0; j < numVerts; ++j) {
        // A source without texture coordinates gets zeros, so the new stream never keeps undefined
        // contents.
        if (fvf.TexSets > 0)
          std::memcpy(uv + 2 * j, src + std::size_t{j} * fvf.Size + fvf.TexOffset[0], TEXCOORD_STREAM_SIZE);
        else
          uv[2 * j] = uv[2 * j + 1] = 0.0f;
      }
    }
    if (src) s->UnlockVertices(0, 0);
    auto* srcIdx = static_cast<const std::uint8_t*>(s->LockIndices(DSM_LOCK_READ));
    ASSERT_TEXT(srcIdx, "pSrcIdxBuffer");
    if (srcIdx && indices) {
      for (std::uint32_t k = 0; k < config.Indices; ++k) {
        std::uint32_t index = 0;
        if (s->indexSize == 4)
          std::memcpy(&index, srcIdx + 4 * std::size_t{k}, 4);
        else
          index = reinterpret_cast<const std::uint16_t*>(srcIdx)[k];
        // The display list uses 16-bit indices whatever the source has. An index past the vertices
        // becomes 0: with 100 vertices, index 100 is replaced and 99 is kept.
        indices[k] = static_cast<std::uint16_t>(index < numVerts ? index : 0);
      }
    }
    if (srcIdx) s->UnlockIndices();
    D3DCore.EndAddTris();

    TShaderMesh& mesh = d_shaderMeshes[meshNum];
    mesh.list = list;
    mesh.numVerts = numVerts;
    // setFrames overwrites the list's stream pointers, so the list's own two buffers are
    // remembered here for restoreOwnStreams.
    mesh.ownStreams[0] = list->VertexBuffer[0];
    mesh.ownStreams[1] = list->VertexBuffer[1];
    // Frames 0 and 1 borrow the two buffers the list already owns; only frames from 2 on get
    // buffers of their own. A set of five frames therefore creates three per mesh, and the
    // destructor releases just those.
    d_pFrameData[0].ppVertexBuffer[meshNum] = list->VertexBuffer[0];
    // A set of one frame blends frame 0 with itself.
    if (d_numModels > 1) d_pFrameData[1].ppVertexBuffer[meshNum] = list->VertexBuffer[1];
    for (std::uint32_t j = 2; j < d_numModels; ++j) {
      IDirect3DVertexBuffer8* vb = nullptr;
      const HRESULT err = D3DCore.CreateVertexBuffer(numVerts * FRAME_VERTEX_SIZE, usage, 0, D3DPOOL_MANAGED, &vb);
      ASSERT_TEXT(err == D3D_OK, "0");
      ASSERT_TEXT(vb != nullptr, "d_pFrameData[j].ppVertexBuffer[meshNum] != NULL");
      d_pFrameData[j].ppVertexBuffer[meshNum] = err == D3D_OK ? vb : nullptr;
    }
  }
}

// Fills one frame's buffers from that frame's source mesh. Sub-meshes are matched by position in
// the list, so every frame must keep the order of frame 0.
void CVShaderModelSet::copyFrame(std::uint32_t frame, HWDynamicMeshObject* source) {
  ASSERT(source);
  if (!source || frame >= d_numModels) return;
  std::uint32_t meshNum = 0;
  for (HWDynamicSubMesh* s = source->GetFirstSubMesh(); s; s = s->GetNext(), ++meshNum) {
    ASSERT(meshNum < d_meshesPerFrame);
    if (meshNum >= d_meshesPerFrame) break;
    const TShaderMesh& mesh = d_shaderMeshes[meshNum];
    IDirect3DVertexBuffer8* dest = d_pFrameData[frame].ppVertexBuffer[meshNum];
    // Empty slots are sub-meshes whose material or buffer failed in buildShaderMeshes.
    if (!mesh.list || !dest) continue;
    const std::vector<TFrameVertex> vertices = frameVertices(s);
    if (vertices.size() != mesh.numVerts) {
      char text[MODEL_SET_NAME_SIZE + 96];
      std::snprintf(text, sizeof text, "Frame %u of %s has %zu vertices in mesh %u where frame 0 has %u", frame,
                    d_file, vertices.size(), meshNum, mesh.numVerts);
      assertFailedMsg(text, "0", __FILE__, __LINE__);
    }
    BYTE* pDestVB = nullptr;
    const HRESULT err = dest->Lock(0, 0, &pDestVB, 0);
    ASSERT_TEXT(pDestVB, "pDestVB");
    ASSERT(err == D3D_OK);
    if (err != D3D_OK || !pDestVB) continue;
    // Only the vertices both have: a frame of another shape keeps zeros past its own.
    const std::size_t common = std::min<std::size_t>(vertices.size(), mesh.numVerts);
    if (common < mesh.numVerts) std::memset(pDestVB, 0, std::size_t{mesh.numVerts} * FRAME_VERTEX_SIZE);
    if (common) std::memcpy(pDestVB, vertices.data(), common * FRAME_VERTEX_SIZE);
    dest->Unlock();
  }
}

// ---------------------------------------------------------------------------
// Binding and lights

IDirect3DVertexBuffer8* CVShaderModelSet::getFrameBuffer(std::uint32_t frame, std::uint32_t mesh) const {
  // Null stands for a number out of range as well as for a buffer that was never made; setFrames
  // falls back to frame 0 on either.
  if (frame >= d_pFrameData.size() || mesh >= d_pFrameData[frame].ppVertexBuffer.size()) return nullptr;
  return d_pFrameData[frame].ppVertexBuffer[mesh];
}

VertexList* CVShaderModelSet::getMeshList(std::uint32_t mesh) const {
  return mesh < d_shaderMeshes.size() ? d_shaderMeshes[mesh].list : nullptr;
}

// Binds frame a to stream 0 and frame b to stream 1 of each mesh, then sets the blend weights.
// Frame a comes from setA if one is given, frame b always from this set. The buffers are stored
// without taking a reference, which is why the own streams must be restored before the lists are
// released.
void CVShaderModelSet::setFrames(CVShaderModelSet* setA, std::int32_t a, std::int32_t b, float alpha) {
  CVShaderModelSet* from = setA ? setA : this;
  if (setA && setA->d_meshesPerFrame != d_meshesPerFrame) {
    assertFailedMsg("Anims have different number of materials", "pModelSetA->d_meshesPerFrame == d_meshesPerFrame",
                    __FILE__, __LINE__);
  }
  // Frames past a set's last (a frame of one set named in another) bind its last frame.
  auto clampFrame = [](const CVShaderModelSet* set, std::int32_t f) {
    // In a set of 5 frames, -1 becomes 0 and 9 becomes 4.
    if (f < 0) return 0u;
    const auto n = static_cast<std::uint32_t>(f);
    return n < set->d_numModels ? n : (set->d_numModels ? set->d_numModels - 1 : 0u);
  };
  // A one-frame set binds frame 0 in both streams.
  auto frameOrFirst = [](const CVShaderModelSet* set, std::uint32_t f, std::uint32_t mesh) {
    IDirect3DVertexBuffer8* vb = set->getFrameBuffer(f, mesh);
    return vb ? vb : set->getFrameBuffer(0, mesh);
  };
  const std::uint32_t fa = clampFrame(from, a), fb = clampFrame(this, b);
  for (std::uint32_t mesh = 0; mesh < d_shaderMeshes.size(); ++mesh) {
    VertexList* list = d_shaderMeshes[mesh].list;
    if (!list) continue;
    IDirect3DVertexBuffer8* streamA = frameOrFirst(from, fa, mesh);
    IDirect3DVertexBuffer8* streamB = frameOrFirst(this, fb, mesh);
    // A frame of another set is bound only when it has this mesh with the same vertices.
    if (from != this && (!streamA || mesh >= from->d_shaderMeshes.size() || !from->d_shaderMeshes[mesh].list ||
                         from->d_shaderMeshes[mesh].numVerts < d_shaderMeshes[mesh].numVerts))
      streamA = streamB;
    // With no buffer at all, the stream keeps its earlier binding.
    if (streamA) list->VertexBuffer[0] = streamA;
    if (streamB) list->VertexBuffer[1] = streamB;
  }
  // The weights add up to 1: alpha 0.25 gives 0.75 of stream 0 and 0.25 of stream 1.
  D3DCore.SetVShaderConst(4, 1.0f - alpha, alpha, 0.0f, 0.0f);
}

// Works in two ways. Without another handler, position selects two neighbouring frames of this set
// through chooseMorphFrames. With one, position is itself the blend weight, from otherFrame of the
// other set (0) to frame 0 of this set (1).
void CVShaderModelSet::setPosition(float position, CModelSetHandler* other, std::int32_t otherFrame) {
  if (!other) {
    const TMorphFrames f = chooseMorphFrames(position, d_numModels);
    setFrames(nullptr, f.prev, f.next, f.alpha);
    return;
  }
  ASSERT_TEXT(position >= 0.0f && position <= 1.0f, "idx>=0.0f && idx<=1.0f");
  // A handler of another kind gives null here, and setFrames then takes otherFrame from this set.
  auto* handler = dynamic_cast<CVShaderModelHandler*>(other);
  setFrames(handler ? handler->d_pVShaderModelSet : nullptr, otherFrame, 0, position);
}

// Call it for each draw: it binds the frames and loads the light constants for up to two lights
// around the instance. Constants 5, 6 and 9 hold the first light's direction, colour and ambient;
// 7 and 8 hold the second's direction and colour.
CModelInst* CVShaderModelSet::prepareRender(float position, CModelSetHandler* other, std::int32_t otherFrame) {
  setPosition(position, other, otherFrame);
  if (!d_pModelInst || !d_pModel) return d_pModelInst;
  CLightManager* lights = CLightManager::GetInstance();
  const TCascadedNode& t = d_pModelInst->transform;
  const float centre[3] = {t.translation.x, t.translation.y, t.translation.z};
  CSceneLight* found[2] = {};
  // Goes in as the room in the array and comes back as the number of lights found.
  std::uint32_t count = 2;
  if (!lights->GetLightsForSphere(centre, d_pModel->radius, found, &count)) count = 0;
  if (count > 2) count = 2;
  lights->PreDraw(d_pModelInst);
  for (std::uint32_t k = 0; k < 2; ++k) {
    // These values remain for a light that is neither point nor directional: it adds no colour of
    // its own, though its ambient still counts.
    Vector3 d(1.0f, 0.0f, 0.0f);
    Vector3 c(0.0f, 0.0f, 0.0f);
    Vector3 second(0.0f, 0.0f, 0.0f);
    if (k < count && found[k]) {
      CLight desc;
      found[k]->GetDesc(&desc);
      if (desc.Type == D3DLIGHT_POINT) {
        // The vector runs from the light to the model, the same sense as a directional light's
        // direction.
        d = toModelSpace(t.rotation, t.translation - Vector3(desc.Position[0], desc.Position[1], desc.Position[2]));
        float squared = d.lengthSquared();
        // Closer than one unit the direction is replaced by a fixed one, so a light at the model's
        // very centre does not leave a zero vector to normalise.
        if (squared < 1.0f) {
          d = Vector3(1.0f, 0.0f, 0.0f);
          squared = 1.0f;
        }
        // The falloff is linear in the squared distance: with Range 100, a squared distance of 25
        // gives 0.75, and from 100 on the light is black. A Range of 0 also gives black and avoids
        // the division.
        float a = desc.Range != 0.0f ? 1.0f - squared / desc.Range : 0.0f;
        if (a < 0.0f) a = 0.0f;
        c = Vector3(desc.Colour[0], desc.Colour[1], desc.Colour[2]) * a;
        d.normalise();
      } else if (desc.Type == D3DLIGHT_DIRECTIONAL) {
        d = toModelSpace(t.rotation, Vector3(desc.Direction[0], desc.Direction[1], desc.Direction[2]));
        d.normalise();
        c = Vector3(desc.Colour[0], desc.Colour[1], desc.Colour[2]);
      }
      second = Vector3(desc.AmbientColour[0], desc.AmbientColour[1], desc.AmbientColour[2]);
      if (k == 0) {
        D3DCore.SetVShaderConst(5, d.x, d.y, d.z, 0.0f);
        D3DCore.SetVShaderConst(6, c.x, c.y, c.z, 0.0f);
        D3DCore.SetVShaderConst(9, second.x, second.y, second.z, 0.0f);
      } else {
        D3DCore.SetVShaderConst(7, d.x, d.y, d.z, 0.0f);
        D3DCore.SetVShaderConst(8, c.x, c.y, c.z, 0.0f);
      }
    } else if (k == 0) {
      // Constants keep their values between draws, so an absent light is written as zeros;
      // otherwise the lights of the model drawn before would remain.
      D3DCore.SetVShaderConst(5, 0.0f, 0.0f, 0.0f, 0.0f);
      D3DCore.SetVShaderConst(6, 0.0f, 0.0f, 0.0f, 0.0f);
      D3DCore.SetVShaderConst(9, 0.0f, 0.0f, 0.0f, 0.0f);
    } else {
      D3DCore.SetVShaderConst(7, 0.0f, 0.0f, 0.0f, 0.0f);
      D3DCore.SetVShaderConst(8, 0.0f, 0.0f, 0.0f, 0.0f);
    }
  }
  lights->PostDraw(d_pModelInst);
  return d_pModelInst;
}

// ---------------------------------------------------------------------------
// Destruction

void CVShaderModelSet::restoreOwnStreams() {
  for (TShaderMesh& mesh : d_shaderMeshes) {
    if (!mesh.list) continue;
    mesh.list->VertexBuffer[0] = mesh.ownStreams[0];
    mesh.list->VertexBuffer[1] = mesh.ownStreams[1];
  }
}

// The order matters: streams first, then the instance, then the model it was created from, and
// last the buffers this set created itself.
CVShaderModelSet::~CVShaderModelSet() {
  // The display mesh's lists release what they hold: their own two buffers, not a frame's.
  restoreOwnStreams();
  if (d_pModelInst) DestroyModelInst(d_pModelInst);
  if (d_pModel) DestroyModel(d_pModel, true);
  // Starts at 2 because the buffers of frames 0 and 1 belong to the display lists; releasing them
  // here would release them twice.
  for (std::uint32_t j = 2; j < d_pFrameData.size(); ++j)
    for (IDirect3DVertexBuffer8* vb : d_pFrameData[j].ppVertexBuffer)
      if (vb) vb->Release();
}
