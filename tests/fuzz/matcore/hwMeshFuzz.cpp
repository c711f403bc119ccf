// Static meshes from arbitrary mesh data blocks over a few good materials: whatever the
// block says, every index that reaches an index buffer is below its list's vertex count,
// and releasing the object gives back every state-block reference.
#include "MatCore8/HWMeshObject.h"
#include "MatCoreFuzz.h"
#include "meshBlockFuzz.h"

namespace {

std::string material(const char* fvf) {
  return std::string("shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf ") + fvf +
         "\n[pass]\nstages 1\nsetrenderstate alphablendenable false\n[end]\n[end]\n";
}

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
  std::system("mkdir -p data/models data/fallbackmaterials");
  matcore_fuzz::writeText("data/materials/plain.mtl", material("xyz|diffuse"));
  matcore_fuzz::writeText("data/materials/tex1.mtl", material("xyz|diffuse|tex1"));
  matcore_fuzz::writeText("data/materials/lit2.mtl", material("xyz|normal|diffuse|tex2"));
  matcore_fuzz::writeText("data/materials/full2.mtl", material("xyz|normal|diffuse|tex2"));
  for (const char* f : {"data/fallbackmaterials/vc.mtl", "data/fallbackmaterials/t1_vc.mtl",
                        "data/fallbackmaterials/t1.mtl"})
    matcore_fuzz::writeText(f, material("xyz|diffuse"));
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
  if (D3DCore.DisplayLists.Objects != 0) __builtin_trap();
  class StateBlocks& blocks = D3DCore.StateBlocks;
  if (blocks.RecordStarted) blocks.EndRecord();
  if (!fatal && blocks.SlotsUsed != 0) __builtin_trap();
  // A load cut short by a fatal stop may hold blocks it never handed out.
  for (std::uint32_t h = 0; h < MAXSTATEBLOCKS; ++h)
    while (GetSB(h)) blocks.Release(h);
  D3DCore.ClearMBlocks();
  D3DCore.NumBlocks = 0;
  D3DCore.SetDebugRSMName("");
  return 0;
}
