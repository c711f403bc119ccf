// Tool objects from arbitrary mesh data blocks: every record kept is whole (at most 8
// names, data blocks of the stored sizes, indices below the vertex count), and the
// object frees it all (the sanitizers watch).
#include "MatCore8/HWToolObject.h"
#include "meshBlockFuzz.h"

#include <cstring>

namespace {

void checkRecords(const HWToolObject& tool) {
  std::uint32_t count = 0;
  for (const TMB* m = tool.Materials.First; m; m = m->Next, ++count) {
    if (!m->Name || m->Textures > 8 || std::strlen(m->Name) > 255) __builtin_trap();
    for (std::uint32_t i = 0; i < m->Textures; ++i)
      if (!m->TexNames[i] || std::strlen(m->TexNames[i]) > 255) __builtin_trap();
    for (const TMD* p = m->Primitives.First; p; p = p->Next) {
      if (p->Type > 3 || p->Vertices == 0 || p->Indices == 0 || !p->VertexData || !p->IndexData) __builtin_trap();
      if (p->IndexSize != 2 && p->IndexSize != 4) __builtin_trap();
      // Touching the last byte of each block lets the sanitizer check its size.
      volatile std::uint8_t last = static_cast<const std::uint8_t*>(p->VertexData)[p->Vertices * p->VertexSize - 1];
      (void)last;
      for (std::uint32_t i = 0; i < p->Indices; ++i) {
        std::uint32_t index = 0;
        std::memcpy(&index, static_cast<const std::uint8_t*>(p->IndexData) + i * p->IndexSize, p->IndexSize);
        if (index >= p->Vertices) __builtin_trap();
      }
    }
  }
  if (count != tool.Materials.Count) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  fuzz_support::enterScratchFolder();
  std::system("mkdir -p data/models");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536 || fuzz_support::namesSystemFiles(data, size)) return -1;
  CBaseFile file;
  std::uint32_t version;
  if (!meshblock_fuzz::open(data, size, &file, &version)) return 0;
  auto* tool = new HWToolObject;
  tool->Load(&file, version, meshblock_fuzz::MODEL);
  checkRecords(*tool);
  tool->Release();
  return 0;
}
