// Loading a tool object: the mesh data block into TMB and TMD records, every field kept.
#include "MatCore8/HWToolObject.h"

#include "MatCore8/HWMeshBlock.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Before version 106 a block holds no extra header values; they read as this.
constexpr float NO_EXTRA_VALUE = 0.0f;

char* heapString(const std::string& text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// One primitive block into a new TMD; null when refused.
TMD* ReadPrimitiveRecord(MeshBlockReader& reader) {
  MeshPrimitive P;
  if (!reader.ReadPrimitive(&P)) return nullptr;
  auto record = std::make_unique<TMD>();
  record->Type = P.Type;
  record->Vertices = P.Vertices;
  record->VertexSize = P.VertexSize;
  record->Indices = P.Indices;
  record->FVF = P.FVF;
  record->IndexSize = P.IndexSize;
  record->numDegen = P.numDegen;
  record->VertexData = std::malloc(P.VertexBytes());
  record->IndexData = std::malloc(P.IndexBytes());
  // The file is at the vertex data; the index data follows (and is checked) after it.
  const bool read = record->VertexData && record->IndexData && reader.ReadIndices(P, record->IndexData) &&
                    reader.SeekTo(P.VertexDataPos) && reader.ReadBytes(record->VertexData, P.VertexBytes()) &&
                    reader.SeekTo(P.EndPos);
  if (!read) {
    record->FreeData();
    return nullptr;
  }
  return record.release();
}

}  // namespace

bool HWToolObject::Load(CBaseFile* File, std::uint32_t FileVersion, const char* ModelName) {
  MeshBlockReader reader(File, FileVersion, ModelName, false);
  std::uint32_t count;
  if (!reader.VersionKnown() || !reader.ReadMaterialCount(&count)) return false;
  for (std::uint32_t m = 0; m < count; ++m) {
    MeshMaterialHeader header;
    if (!reader.ReadMaterialHeader(&header)) return false;
    auto record = std::make_unique<TMB>();
    record->Name = heapString(header.Name);
    record->HeaderWord = header.HeaderWord;
    std::memcpy(record->Ambient, header.Ambient, sizeof record->Ambient);
    std::memcpy(record->Diffuse, header.Diffuse, sizeof record->Diffuse);
    std::memcpy(record->HeaderWords, header.HeaderWords, sizeof record->HeaderWords);
    for (std::uint32_t i = 0; i < 3; ++i)
      record->ExtraValues[i] = header.HasExtraValues ? header.ExtraValues[i] : NO_EXTRA_VALUE;
    record->LastHeaderWord = header.LastHeaderWord;
    record->TexNames = new char*[MESHBLOCK_MAX_TEXTURES]();
    record->Textures = header.Textures;
    for (std::uint32_t i = 0; i < header.Textures; ++i) record->TexNames[i] = heapString(header.TexNames[i]);
    record->TexSets = header.UVSets;
    for (std::uint32_t p = 0; p < header.numPrimitives; ++p) {
      TMD* primitive = ReadPrimitiveRecord(reader);
      if (!primitive) {
        Materials.Append(record.release());  // kept so that the object frees it
        return false;
      }
      record->Primitives.Append(primitive);
      if (FileVersion >= MESHBLOCK_FORMAT_VERSION) record->TexSets = (primitive->FVF >> 8) & 15;
    }
    Materials.Append(record.release());
  }
  return true;
}
