// Static meshes from arbitrary mesh data blocks over a few good materials: whatever the
// block says, every index that reaches an index buffer is below its list's vertex count,
// and releasing the object gives back every state-block reference.
#include "MatCore8/HWMeshObject.h"
#include "MatCoreFuzz.h"
#include "meshBlockFuzz.h"
#include "meshDrawFuzz.h"

namespace {

void checkLists(const HWMeshObject& mesh) {
  if (!mesh.DispHandle) return;
  for (DisplayListEntry* e = mesh.DispHandle->First; e; e = e->Next)
    for (VertexList* v = e->FirstList; v; v = v->Next) {
      if (v->VBLocked || v->IBLocked || v->Vertices == 0 || v->Vertices > 65535) __builtin_trap();
      void* data = nullptr;
      if (v->Indices == 0 || !v->LockIB(&data, D3DLOCK_READONLY, 0, 0)) continue;
      const auto* indices = static_cast<const std::uint16_t*>(data);
      for (std::uint32_t i = 0; i < v->Indices; ++i)
        if (indices[i] >= v->Vertices) __builtin_trap();
      v->UnlockIB();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  matcore_fuzz::start(true);
  meshdraw_fuzz::writeMaterials();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536 || fuzz_support::namesSystemFiles(data, size)) return -1;
  CBaseFile file;
  std::uint32_t version;
  if (!meshblock_fuzz::open(data, size, &file, &version)) return 0;
  auto* mesh = new HWMeshObject;
  bool fatal = true;
  try {
    mesh->Load(&file, version, meshblock_fuzz::MODEL);
    checkLists(*mesh);
    fatal = false;
  } catch (const matcore_fuzz::FatalStop&) {
    // A material that cannot be found ends the program; materials load before any list
    // is opened, so none is left open.
    if (D3DCore.AddingTris) __builtin_trap();
  }
  file.Close();
  if (!mesh->DispHandle) mesh->CreateDisplayList();  // the destructor expects one
  mesh->Release();
  meshdraw_fuzz::checkAndReleaseDrawState(fatal);
  return 0;
}
