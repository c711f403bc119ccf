// Loading a dynamic mesh from its mesh data block: each material block's primitive goes
// through a loose sub-mesh of exactly its size into the object's chain.
#include "MatCore8/HWDynamicMeshObject.h"

#include "D3DCore8/D3DCore.h"
#include "MatCore8/BufferAllocator.h"
#include "MatCore8/HWMeshBlock.h"
#include "MatCore8/HWVertexConvert.h"
#include "MatCore8/MatCore.h"
#include "utility/Assert.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const D3DPRIMITIVETYPE LIST_TYPES[4] = {D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN, D3DPT_LINELIST};

// The model name up to and including its last backslash or slash, whichever comes later.
std::string DynamicModelFolder(const char* ModelName) {
  if (ModelName == nullptr) return {};
  const char* back = std::strrchr(ModelName, '\\');
  const char* slash = std::strrchr(ModelName, '/');
  const char* cut = back > slash ? back : slash;
  return cut ? std::string(ModelName, cut + 1) : std::string();
}

// How the model's vertex format differs from the material's; missing parts stay as the
// block had them, and the copy goes on.
void ReportFormatDifferences(const MeshBlockReader& reader, const FVFFormat& model, const FVFFormat& material) {
  char message[700];
  auto missing = [&](bool wanted, bool present, const char* part, const char* expression) {
    if (!wanted || present) return;
    std::snprintf(message, sizeof message, "Can't Load %s / %s\n%s requested in material, not present in model",
                  reader.Model(), reader.MaterialName(), part);
    assertFailedMsg(message, expression, __FILE__, __LINE__);
  };
  missing(material.Normal, model.Normal, "Normal", "fileFVF & D3DFVF_NORMAL");
  missing(material.Diffuse, model.Diffuse, "Diffuse", "fileFVF & D3DFVF_DIFFUSE");
  missing(material.Specular, model.Specular, "Specular", "fileFVF & D3DFVF_SPECULAR");
  if (model.TexSets < material.TexSets) {
    std::snprintf(message, sizeof message, "Can't Load %s / %s\n%d textures in model, %d textures in material",
                  reader.Model(), reader.MaterialName(), static_cast<int>(model.TexSets),
                  static_cast<int>(material.TexSets));
    assertFailedMsg(message, "numTextures == pFVFFormat->TexSets", __FILE__, __LINE__);
  }
  auto redundant = [&](bool present, bool wanted, const char* part) {
    if (!present || wanted) return;
    std::snprintf(message, sizeof message, "Model %s / %s : Redundant %s in model", reader.Model(),
                  reader.MaterialName(), part);
    MatCore::Warning(message);
  };
  redundant(model.Normal, material.Normal, "normal");
  redundant(model.Diffuse, material.Diffuse, "diffuse");
  redundant(model.Specular, material.Specular, "specular");
  if (model.TexSets != material.TexSets) {
    std::snprintf(message, sizeof message, "Model %s / %s : %d textures in model, %d textures in material",
                  reader.Model(), reader.MaterialName(), static_cast<int>(model.TexSets),
                  static_cast<int>(material.TexSets));
    MatCore::Warning(message);
  }
}

// The primitive's vertex data (the file at its vertex data) into the sub-mesh's block.
bool ReadVertices(MeshBlockReader& reader, const MeshPrimitive& P, std::uint32_t uvSets, const MultiBlock& block,
                  void* pFVFVertices) {
  const FVFFormat& material = block.MainFVF;
  // Same format: straight into the block, one copy.
  if (P.FVF != 0 && P.FVF == material.D3DFlags) return reader.ReadBytes(pFVFVertices, P.VertexBytes());

  CBufferAllocator* allocator = CBufferAllocator::GetInstance();
  void* pVertex = allocator ? allocator->Allocate(P.VertexBytes()) : nullptr;
  ASSERT(pVertex);
  if (pVertex == nullptr) return false;
  bool ok = reader.ReadBytes(pVertex, P.VertexBytes());
  if (ok && P.FVF == 0) {
    ok = ConvertGenericVertices(static_cast<const GenericVertex*>(pVertex), pFVFVertices, P.Vertices, uvSets, block);
  } else if (ok) {
    ReportFormatDifferences(reader, P.Format, material);
    const auto* from = static_cast<const std::uint8_t*>(pVertex);
    auto* to = static_cast<std::uint8_t*>(pFVFVertices);
    for (std::uint32_t v = 0; v < P.Vertices; ++v)
      CopyVertexParts(from + std::size_t{v} * P.VertexSize, P.Format, to + std::size_t{v} * material.Size, material);
  }
  allocator->Free(pVertex);
  return ok;
}

// Indices as read (each below Vertices), as 16-bit values.
void WriteIndices(const MeshPrimitive& P, const std::vector<std::uint32_t>& raw, void* pFVFIndices) {
  auto* out = static_cast<std::uint8_t*>(pFVFIndices);
  if (P.IndexSize == 2) {
    std::memcpy(out, raw.data(), P.IndexBytes());
    return;
  }
  for (std::uint32_t i = 0; i < P.Indices; ++i) {
    const auto narrow = static_cast<std::uint16_t>(raw[i]);  // below Vertices, so below 65536
    std::memcpy(out + 2 * std::size_t{i}, &narrow, 2);
  }
}

}  // namespace

bool HWDynamicMeshObject::Load(CBaseFile* File, std::uint32_t FileVersion, const char* ModelName) {
  ASSERT_TEXT(FileVersion >= 100, "fileVersion >= 100");
  ASSERT_TEXT(FileVersion <= 106, "fileVersion <= 106");
  // There is no layout to read a block of another version by.
  if (FileVersion < MESHBLOCK_FIRST_VERSION || FileVersion > MESHBLOCK_FORMAT_VERSION || File == nullptr)
    return false;
  const std::string folder = DynamicModelFolder(ModelName);
  MeshBlockReader reader(File, FileVersion, ModelName, true, static_cast<std::uint32_t>(folder.size()));
  D3DCore.SetDebugRSMName(ModelName);

  bool loaded = false;
  std::uint32_t Materials = 0;
  if (reader.ReadMaterialCount(&Materials)) {
    if (DispHandle == nullptr) DispHandle = D3DCore.CreateDisplayList();
    ASSERT(DispHandle);
    HWObjectProperties found;
    found.TransparencyAvailable = 1;
    loaded = DispHandle != nullptr;
    for (std::uint32_t m = 0; loaded && m < Materials; ++m) loaded = LoadMaterialBlock(reader, folder, &found);
    if (loaded) Properties = found;
  }
  D3DCore.SetDebugRSMName("");
  return loaded;
}

bool HWDynamicMeshObject::LoadMaterialBlock(MeshBlockReader& reader, const std::string& folder,
                                            HWObjectProperties* found) {
  MeshMaterialHeader header;
  MeshPrimitive P;
  if (!reader.ReadMaterialHeader(&header) || !reader.ReadPrimitive(&P)) return false;
  // Whole words, so that the stored indices are aligned for either index size.
  std::vector<std::uint32_t> rawIndices((std::size_t{P.IndexBytes()} + 3) / 4);
  if (!reader.ReadIndices(P, rawIndices.data())) return false;

  // The reader checked every name against the room the folder leaves.
  TextureNames names;
  names.TotalNames = header.Textures;
  for (std::uint32_t i = 0; i < header.Textures; ++i)
    std::snprintf(names.Name[i], MAXTEXTURENAME, "%s%s", folder.c_str(), header.TexNames[i].c_str());
  const std::string path = folder + header.Name;
  MultiBlock block;
  RetMatInfo info;
  const bool status = ::MatCore.LoadMultiMaterialEx(path.c_str(), names, header.Ambient, header.Diffuse, &block, &info);
  ASSERT(status);
  if (!status) {
    if (block.StateBlock[0] != NO_STATEBLOCK) block.Release();
    return reader.Refuse("status");
  }
  if (info.Lit) found->Lit = 1;
  if (info.VSLit) found->VSLit = 1;
  if (!info.Transparent) found->TransparencyAvailable = 0;

  bool ok = false;
  {
    HWDynamicSubMesh temp;
    if (temp.Init(nullptr, P.Vertices, P.Indices, 2, block, LIST_TYPES[P.Type], P.numDegen)) {
      void* pFVFVertices = temp.LockVertices(DSM_LOCK_WRITE);
      void* pFVFIndices = temp.LockIndices(DSM_LOCK_WRITE);
      ASSERT(pFVFVertices);
      ASSERT(pFVFIndices);
      // Before version 106 the block says how many UV sets its generic vertices fill;
      // a version 106 block stores no such count.
      const std::uint32_t uvSets = reader.Version() < MESHBLOCK_FORMAT_VERSION ? header.UVSets : GENERIC_UV_SETS;
      ok = pFVFVertices && pFVFIndices && reader.SeekTo(P.VertexDataPos) &&
           ReadVertices(reader, P, uvSets, block, pFVFVertices);
      if (ok) {
        WriteIndices(P, rawIndices, pFVFIndices);
        ok = temp.SetNumVertices(P.Vertices) && temp.SetNumIndices(P.Indices);
      }
      if (pFVFIndices) temp.UnlockIndices();
      if (pFVFVertices) temp.UnlockVertices();
    }
    if (ok) {
      maxVertices = P.Vertices;
      maxIndices = P.Indices;
      ok = AddSubMesh(&temp, nullptr, nullptr) != nullptr;
    }
  }
  // The sub-meshes hold references of their own.
  block.Release();
  return ok && reader.SeekTo(P.EndPos);
}
