// Dynamic meshes from arbitrary mesh data blocks over a few good materials: whatever the
// block says, every sub-mesh holds no more than its capacity and only indices below its
// vertex count; the committed object takes normals, prelighting and colour edits; and
// releasing it gives back every allocator block, display list and state-block reference.
#include "MatCore8/BufferAllocator.h"
#include "MatCore8/HWDynamicMeshObject.h"
#include "MatCoreFuzz.h"
#include "meshBlockFuzz.h"
#include "meshDrawFuzz.h"
#include "utility/LList.h"

#include <cstring>

namespace {

void checkSubMeshes(const HWDynamicMeshObject& o) {
  for (HWDynamicSubMesh* s = o.GetFirstSubMesh(); s; s = s->GetNext()) {
    if (s->numVertices > s->maxVertices || s->numIndices > s->maxIndices || s->numVertices > 65535)
      __builtin_trap();
    if (s->indexSize != 2) __builtin_trap();
    const auto* indices = static_cast<const std::uint8_t*>(s->pIndexBuffer);
    for (std::uint32_t i = 0; i < s->numIndices; ++i) {
      std::uint16_t index;
      std::memcpy(&index, indices + 2 * i, 2);
      if (index >= s->numVertices) __builtin_trap();
    }
  }
}

void edit(HWDynamicMeshObject& o) {
  TCascadedNode t;
  const float direction[3] = {0.3f, -1.0f, 0.2f}, ambient[3] = {0.2f, 0.2f, 0.2f}, diffuse[3] = {0.8f, 0.7f, 0.6f};
  o.BuildNormals(true);
  o.Prelight(t, direction, ambient, diffuse);
  for (HWDynamicSubMesh* s = o.GetFirstSubMesh(); s; s = s->GetNext()) {
    s->ScaleDiffuse(0.5f, 2.0f, -1.0f, 0, s->GetNumVertices());
    s->Transform(t, 0, s->GetNumVertices());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  if (!pElementMem) initListElementPool();
  matcore_fuzz::start(true);
  meshdraw_fuzz::writeMaterials();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536 || fuzz_support::namesSystemFiles(data, size)) return -1;
  CBaseFile file;
  std::uint32_t version;
  if (!meshblock_fuzz::open(data, size, &file, &version)) return 0;
  auto* mesh = new HWDynamicMeshObject(65535, 65535);
  bool fatal = true;
  try {
    mesh->Load(&file, version, meshblock_fuzz::MODEL);
    checkSubMeshes(*mesh);
    if (mesh->GetFirstSubMesh()) {
      mesh->Commit();
      edit(*mesh);
    }
    fatal = false;
  } catch (const matcore_fuzz::FatalStop&) {
    if (D3DCore.AddingTris) __builtin_trap();
  }
  file.Close();
  mesh->Release();
  if (CBufferAllocator::GetInstance()->BytesHandedOut() != 0) __builtin_trap();
  resetBufferAllocator();
  meshdraw_fuzz::checkAndReleaseDrawState(fatal);
  return 0;
}
