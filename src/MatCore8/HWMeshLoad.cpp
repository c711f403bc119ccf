// Loading a static mesh: each material block becomes one vertex list of the display
// list, in the merged vertex format of the material's choices.
#include "MatCore8/HWMeshObject.h"

#include "D3DCore8/D3DCore.h"
#include "MatCore8/HWMeshBlock.h"
#include "MatCore8/HWVertexConvert.h"
#include "MatCore8/MatCore.h"
#include "utility/Assert.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The assertion texts this loader reports missing parts under.
const FormatDifferenceExpressions HW_MESH_LOAD_FORMAT_EXPRESSIONS = {
    "fVertexF & D3DFVF_NORMAL", "fVertexF & D3DFVF_DIFFUSE",
    "fVertexF & D3DFVF_SPECULAR", "Textures == FVFFormat->TexSets"};

// The vertex data of the block at the file's position into the list's buffer.
bool WriteVertices(MeshBlockReader& reader, const MeshPrimitive& P, const MultiBlock& block, void* out) {
  const FVFFormat& material = block.MainFVF;
  if (P.FVF != 0 && P.FVF == material.D3DFlags) return reader.ReadBytes(out, P.VertexBytes());
  if (P.FVF == 0) {
    std::vector<GenericVertex> generic(P.Vertices);
    if (!reader.ReadBytes(generic.data(), P.VertexBytes())) return false;
    // The UV-set count of the block is not trusted here: the material picks its sets.
    return ConvertGenericVertices(generic.data(), out, P.Vertices, GENERIC_UV_SETS, block);
  }
  std::vector<std::uint8_t> data(P.VertexBytes());
  if (!reader.ReadBytes(data.data(), P.VertexBytes())) return false;
  ReportFormatDifferences(reader, P.Format, material, HW_MESH_LOAD_FORMAT_EXPRESSIONS);
  auto* dest = static_cast<std::uint8_t*>(out);
  for (std::uint32_t v = 0; v < P.Vertices; ++v)
    CopyVertexParts(data.data() + v * P.VertexSize, P.Format, dest + v * material.Size, material);
  return true;
}

void hwMeshLoadWriteIndices(const MeshPrimitive& P, const std::uint32_t* raw, std::uint16_t* out) {
  if (P.IndexSize == 2) {
    std::memcpy(out, raw, P.IndexBytes());
    return;
  }
  // Checked below Vertices (< 65536) on reading.
  for (std::uint32_t i = 0; i < P.Indices; ++i) out[i] = static_cast<std::uint16_t>(raw[i]);
}

StateBlock* FirstChoice(const MultiBlock& block) {
  return block.StateBlock[0] == NO_STATEBLOCK ? nullptr : GetSB(block.StateBlock[0]);
}

}  // namespace

bool HWMeshObject::Load(CBaseFile* File, std::uint32_t FileVersion, const char* ModelName) {
  MeshBlockReader reader(File, FileVersion, ModelName, true);
  D3DCore.SetDebugRSMName(ModelName);
  const bool loaded = reader.VersionKnown() && LoadBlock(reader);
  D3DCore.SetDebugRSMName("");
  return loaded;
}

bool HWMeshObject::LoadBlock(MeshBlockReader& reader) {
  std::uint32_t Materials;
  if (!reader.ReadMaterialCount(&Materials)) return false;
  if (!DispHandle) DispHandle = D3DCore.CreateDisplayList();
  HWObjectProperties found;
  found.TransparencyAvailable = 1;
  const std::string folder = ModelFolder(reader.Model());

  for (std::uint32_t m = 0; m < Materials; ++m) {
    MeshMaterialHeader header;
    MeshPrimitive P;
    if (!reader.ReadMaterialHeader(&header) || !reader.ReadPrimitive(&P)) return false;
    // Whole words, not initialised: the file fills them before anything reads them.
    std::unique_ptr<std::uint32_t[]> indices(new std::uint32_t[(P.IndexBytes() + 3) / 4]);
    if (!reader.ReadIndices(P, indices.get())) return false;

    // Names fit with their folder: the reader checked them against the room left.
    TextureNames names;
    names.TotalNames = header.Textures;
    for (std::uint32_t i = 0; i < header.Textures; ++i)
      std::snprintf(names.Name[i], MAXTEXTURENAME, "%s%s", folder.c_str(), header.TexNames[i].c_str());
    const std::string path = folder + header.Name;

    MultiBlock block;
    RetMatInfo info;
    const bool Worked =
        ::MatCore.LoadMultiMaterialEx(path.c_str(), names, header.Ambient, header.Diffuse, &block, &info);
    ASSERT(Worked);
    if (!Worked) {
      if (block.StateBlock[0] != NO_STATEBLOCK) block.Release();
      return reader.Refuse("Worked");
    }
    if (info.Lit) found.Lit = 1;
    if (info.VSLit) found.VSLit = 1;
    if (!info.Transparent) found.TransparencyAvailable = 0;

    AddTrisConfig config;
    config.Vertices = P.Vertices;
    config.Indices = P.Indices;
    config.VBWriteOnly = config.VBClip = 1;
    config.IBWriteOnly = config.IBClip = 1;
    config.ListType = MESH_LIST_TYPES[P.Type];
    void* vertices = nullptr;
    std::uint16_t* indexData = nullptr;
    VertexList* VL = D3DCore.AddTris(DispHandle, block, config, &vertices, &indexData, nullptr);
    if (!VL) {
      block.Release();
      return reader.Refuse("VL != NULL");
    }
    VL->Strips = P.numDegen;
    bool written = vertices && reader.SeekTo(P.VertexDataPos) && WriteVertices(reader, P, block, vertices);
    if (written && indexData) hwMeshLoadWriteIndices(P, indices.get(), indexData);
    D3DCore.EndAddTris();
    StateBlock* sb = FirstChoice(block);
    if (!(sb && sb->GMaterial && sb->GMaterial->DelayedSort == SORT_POLY)) VL->Optimise();
    // The vertex list holds its own references.
    block.Release();
    if (!written || !reader.SeekTo(P.EndPos)) return false;
  }
  Properties = found;
  return true;
}
