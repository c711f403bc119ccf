/*
 * Keeps a linked chain of sub-meshes and the display list they are drawn from, and passes
 * whole-object calls down the chain. Geometry is gathered first: AddSubMesh merges a source into a
 * matching sub-mesh or links a new one at the end. Commit then moves the chain into the display
 * list and closes it to additions. Later edits raise the dirty flag, which Render answers by
 * flushing the sub-meshes before it draws. Prelight needs BuildNormals to have run first.
 */
#include "MatCore8/HWDynamicMeshObject.h"

#include "D3DCore8/D3DCore.h"
#include "utility/Assert.h"
#include "utility/vectormath.h"

#include <new>

namespace {

// Room kept in a sub-mesh for the indices that join a strip to what it holds.
constexpr std::uint32_t kJoinRoom = 10;

}  // namespace

HWDynamicMeshObject::HWDynamicMeshObject(std::uint32_t maxVerticesIn, std::uint32_t maxIndicesIn)
    : maxVertices(maxVerticesIn), maxIndices(maxIndicesIn) {}

HWDynamicMeshObject::~HWDynamicMeshObject() {
  while (pFirstSubMesh != nullptr) {
    HWDynamicSubMesh* gone = pFirstSubMesh;
    // The link is read before the delete, since it lives in the object being deleted.
    pFirstSubMesh = gone->GetNext();
    delete gone;
  }
  if (DispHandle != nullptr) D3DCore.DeleteDisplayList(DispHandle);
  DispHandle = nullptr;
}

void HWDynamicMeshObject::SelectMaterial(std::int32_t Num) {
  ASSERT(Num >= 0);
  if (Num >= 0 && DispHandle != nullptr) DispHandle->SelectMaterial(Num);
}

void HWDynamicMeshObject::SetStartTime(float time) {
  if (DispHandle != nullptr) DispHandle->SetStartTime(time);
}

bool HWDynamicMeshObject::Render(std::uint32_t flags) {
  ASSERT(committed);
  if (DispHandle == nullptr) return false;
  if (dirty) {
    // Flush also returns false for a sub-mesh with nothing pending, so its result is not tested.
    for (HWDynamicSubMesh* s = pFirstSubMesh; s != nullptr; s = s->GetNext()) s->Flush();
    dirty = 0;
  }
  D3DCore.DrawDisplayList(DispHandle, flags);
  return true;
}

HWDynamicSubMesh* HWDynamicMeshObject::AddSubMesh(HWDynamicSubMesh* pSubMesh, std::uint32_t* indexOffset,
                                                  std::uint32_t* vertexOffset) {
  ASSERT(pSubMesh);
  ASSERT(!committed);
  if (pSubMesh == nullptr || committed) return nullptr;
  if (DispHandle == nullptr) DispHandle = D3DCore.CreateDisplayList();
  ASSERT(DispHandle);
  if (DispHandle == nullptr) return nullptr;

  HWDynamicSubMesh* last = nullptr;
  for (HWDynamicSubMesh* s = pFirstSubMesh; s != nullptr; s = s->GetNext()) {
    last = s;
    // With 100 index places and 60 used, 40 are free: a source of 30 indices fits because 30 + 10
    // is 40, one of 31 does not.
    if (SameMaterialBlock(s->MultiBlock, pSubMesh->MultiBlock) && s->listType == pSubMesh->listType &&
        s->maxVertices - s->numVertices >= pSubMesh->numVertices &&
        std::uint64_t{s->maxIndices} - s->numIndices >= std::uint64_t{pSubMesh->numIndices} + kJoinRoom)
      return s->Append(pSubMesh, vertexOffset, indexOffset) ? s : nullptr;
  }

  auto* pDSM = new (std::nothrow) HWDynamicSubMesh;
  ASSERT(pDSM);
  if (pDSM == nullptr) return nullptr;
  // Sized for the source when it is larger than the object's capacity, so that it fits.
  const std::uint32_t vertices = pSubMesh->numVertices > maxVertices ? pSubMesh->numVertices : maxVertices;
  const std::uint32_t indices = pSubMesh->numIndices > maxIndices ? pSubMesh->numIndices : maxIndices;
  // An empty sub-mesh needs no join indices, so a capacity equal to the source's counts is enough
  // for its first append.
  if (!pDSM->Init(this, vertices, indices, pSubMesh->indexSize, pSubMesh->MultiBlock, pSubMesh->listType,
                  pSubMesh->numDegen) ||
      !pDSM->Append(pSubMesh, vertexOffset, indexOffset)) {
    // Linking waits until the copy has succeeded, so a failed sub-mesh never enters the chain; its
    // destructor gives back what Init took.
    delete pDSM;
    return nullptr;
  }
  if (last != nullptr)
    last->next = pDSM;
  else
    pFirstSubMesh = pDSM;
  return pDSM;
}

bool HWDynamicMeshObject::Commit() {
  if (committed) {
    ASSERT(!committed);
    return false;
  }
  for (HWDynamicSubMesh* s = pFirstSubMesh; s != nullptr; s = s->GetNext()) {
    const bool status = s->Commit(DispHandle);
    ASSERT(status);
  }
  committed = 1;
  return true;
}

bool HWDynamicMeshObject::BuildNormals(bool force) {
  for (HWDynamicSubMesh* s = pFirstSubMesh; s != nullptr; s = s->GetNext()) {
    if (!s->BuildNormals(force)) {
      ASSERTMSG(false, "Build normals failed on DSM");
      return false;
    }
  }
  return true;
}

bool HWDynamicMeshObject::Prelight(const TCascadedNode& transform, const float direction[3],
                                   const float ambient[3], const float diffuse[3]) {
  // Into the object's space: the transposed rotation applied to the direction towards the light.
  float local[3];
  // With an identity rotation, light travelling along (0, -1, 0) becomes (0, 1, 0), so normals
  // facing up are lit fully.
  for (int i = 0; i < 3; ++i)
    local[i] = -(transform.rotation(i, 0) * direction[0] + transform.rotation(i, 1) * direction[1] +
                 transform.rotation(i, 2) * direction[2]);
  const float inv = fastInvSqrt(local[0] * local[0] + local[1] * local[1] + local[2] * local[2]);
  for (float& c : local) c *= inv;
  for (HWDynamicSubMesh* s = pFirstSubMesh; s != nullptr; s = s->GetNext()) s->Prelight(local, ambient, diffuse);
  return true;
}
