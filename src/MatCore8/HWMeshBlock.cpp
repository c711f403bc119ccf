/*
 * Walks the mesh data block of a model file front to back and refuses it at the first value that
 * does not hold. A caller checks VersionKnown first, reads the material count, then for each
 * material its header, its primitive header and its indices, since each step starts where the
 * previous one left the file. Counts are compared with the bytes left before they size a buffer or
 * a read. Failed checks end in Refuse, which names the model and the material held in
 * CurrentMaterial.
 */
#include "MatCore8/HWMeshBlock.h"

#include "utility/Assert.h"
#include "winfile/BaseFile.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t FVF_POSITION_MASK = 0x00E;
// Normal, diffuse, specular and the texture count. The bits from 16 up, which give a set's
// coordinate size, are left out: zero there means two floats, so any other size is refused.
constexpr std::uint32_t FVF_STORED_BITS = FVF_POSITION_MASK | 0x010 | 0x040 | 0x080 | 0xF00;
// The file counts primitive types from 1, so a strip is 2 here but 1 in MeshPrimitive::Type.
constexpr std::uint32_t TYPE_STRIP_WORD = 2;

// The position of the first index not below limit; count when all are. The common case,
// all of them below, is one pass without branches on the data.
template <class T>
std::uint32_t FirstIndexAtOrAbove(const T* indices, std::uint32_t count, std::uint32_t limit) {
  T highest = 0;
  for (std::uint32_t i = 0; i < count; ++i) highest = indices[i] > highest ? indices[i] : highest;
  // The highest index alone decides the good case; the second pass runs only to find which index
  // to report.
  if (highest < limit) return count;
  for (std::uint32_t i = 0; i < count; ++i)
    if (indices[i] >= limit) return i;
  return count;
}

}  // namespace

bool MeshFVFSupported(std::uint32_t FVF) {
  if (FVF & ~FVF_STORED_BITS) return false;
  if ((FVF & FVF_POSITION_MASK) == 0) return false;
  // The texture count sits in bits 8 to 11: 0x112 gives 1. Four bits can hold up to 15, hence the
  // limit.
  return ((FVF >> 8) & 15) <= FVF_MAX_TEXSETS;
}

std::string ModelFolder(const char* ModelName) {
  if (!ModelName) return {};
  const char* slash = std::strrchr(ModelName, '\\');
  return slash ? std::string(ModelName, slash + 1) : std::string();
}

MeshBlockReader::MeshBlockReader(CBaseFile* FileIn, std::uint32_t Version, const char* Model, bool DrawingIn)
    : MeshBlockReader(FileIn, Version, Model, DrawingIn, static_cast<std::uint32_t>(ModelFolder(Model).size())) {}

// The clamp keeps MESHBLOCK_NAME_SIZE - FolderLength from wrapping below zero; at the limit the
// room is 0 and no name fits.
MeshBlockReader::MeshBlockReader(CBaseFile* FileIn, std::uint32_t Version, const char* Model, bool DrawingIn,
                                 std::uint32_t Folder)
    : File(FileIn), FileVersion(Version), ModelName(Model ? Model : ""), Drawing(DrawingIn),
      FolderLength(Folder < MESHBLOCK_NAME_SIZE ? Folder : MESHBLOCK_NAME_SIZE) {}

bool MeshBlockReader::VersionKnown() const {
  const bool known = FileVersion >= MESHBLOCK_FIRST_VERSION && FileVersion <= MESHBLOCK_FORMAT_VERSION;
  ASSERT_TEXT(known,
              "FileVersion == 100 || FileVersion == 101 || FileVersion == 102 || FileVersion == 103 || "
              "FileVersion == 104 || FileVersion == 105 || FileVersion == 106");
  // A null file fails too, but without a report; the other methods use File unchecked.
  return known && File != nullptr;
}

bool MeshBlockReader::Refuse(const char* Expression) {
  char message[700];
  std::snprintf(message, sizeof message, "Can't Load %s / %s", ModelName, CurrentMaterial.c_str());
  assertFailedMsg(message, Expression, __FILE__, __LINE__);
  return false;
}

std::uint32_t MeshBlockReader::BytesLeft() const {
  const std::uint32_t size = File->GetSize(), pos = File->GetPosition();
  // A position beyond the end counts as nothing left instead of wrapping to a huge number.
  return pos < size ? size - pos : 0;
}

bool MeshBlockReader::ReadU32(std::uint32_t* Value) {
  return Check(BytesLeft() >= 4 && File->ReadU32(Value), "Block fits in file");
}

bool MeshBlockReader::ReadF32(float* Value) {
  std::uint32_t bits;
  if (!ReadU32(&bits)) return false;
  std::memcpy(Value, &bits, 4);
  return true;
}

bool MeshBlockReader::ReadBytes(void* Data, std::uint32_t Count) {
  if (Count == 0) return true;
  std::uint32_t got = 0;
  // A short read fails as well, so Data is complete whenever this returns true.
  return Check(Count <= BytesLeft() && File->Read(Data, Count, &got) && got == Count, "Block fits in file");
}

bool MeshBlockReader::SeekTo(std::uint32_t Position) {
  // The end of the file itself is a valid target, because the last block may stop exactly there.
  return Check(Position <= File->GetSize() && File->Seek(0, static_cast<std::int32_t>(Position)),
               "Block fits in file");
}

bool MeshBlockReader::ReadName(std::string* Name, std::uint32_t Room) {
  std::uint32_t length;
  if (!ReadU32(&length)) return false;
  // Must precede the string below, which allocates as many bytes as the file claims.
  if (!Check(length <= BytesLeft(), "Name fits in file")) return false;
  std::string stored(length, '\0');
  if (!ReadBytes(stored.data(), length)) return false;
  // The stored length counts the terminator; the text ends at the first 0 either way.
  stored.resize(std::strlen(stored.c_str()));
  // Strictly less leaves a place for the terminator: with a folder of 20 characters Room is 236
  // and the name may have 235.
  if (!Check(stored.size() < Room, "Name with folder fits in 256 characters")) return false;
  *Name = std::move(stored);
  return true;
}

bool MeshBlockReader::ReadMaterialCount(std::uint32_t* Materials) {
  // Keeps a refusal from naming the material of an earlier block.
  CurrentMaterial.clear();
  if (!ReadU32(Materials)) return false;
  if (*Materials == 0) return Refuse("Materials != 0");
  return true;
}

bool MeshBlockReader::ReadMaterialHeader(MeshMaterialHeader* H) {
  CurrentMaterial.clear();
  // Drawing objects put the model's folder before every name.
  const std::uint32_t room = Drawing ? MESHBLOCK_NAME_SIZE - FolderLength : MESHBLOCK_NAME_SIZE;
  if (!ReadName(&H->Name, room)) return false;
  // From here on refusals carry this name; one for the name itself shows an empty material.
  CurrentMaterial = H->Name;
  if (!ReadU32(&H->HeaderWord)) return false;
  for (float& f : H->Ambient)
    if (!ReadF32(&f)) return false;
  for (float& f : H->Diffuse)
    if (!ReadF32(&f)) return false;
  for (std::uint32_t& w : H->HeaderWords)
    if (!ReadU32(&w)) return false;
  H->HasExtraValues = FileVersion >= MESHBLOCK_FORMAT_VERSION;
  if (H->HasExtraValues)
    for (float& f : H->ExtraValues)
      if (!ReadF32(&f)) return false;
  if (!ReadU32(&H->LastHeaderWord)) return false;
  if (!ReadU32(&H->Textures)) return false;
  // TexNames has 8 entries, so this has to come before the loop that fills it.
  if (!Check(H->Textures <= MESHBLOCK_MAX_TEXTURES, "TMB->Textures <= 8")) return false;
  for (std::uint32_t i = 0; i < H->Textures; ++i)
    if (!ReadName(&H->TexNames[i], room)) return false;
  if (FileVersion >= MESHBLOCK_FORMAT_VERSION) {
    if (!ReadU32(&H->numPrimitives)) return false;
    if (Drawing && !Check(H->numPrimitives == 1, "numPrimitives == 1")) return false;
  } else {
    H->numPrimitives = 1;
    // Older files store the number of UV sets where version 106 stores the number of primitives.
    if (!ReadU32(&H->UVSets)) return false;
  }
  return true;
}

bool MeshBlockReader::ReadPrimitive(MeshPrimitive* P) {
  std::uint32_t typeWord;
  if (!ReadU32(&typeWord)) return false;
  // Keeps Type within 0 to 3, which the loader uses as a table index.
  if (typeWord < 1 || typeWord > 4) return Refuse("0");
  P->Type = typeWord - 1;
  if (!ReadU32(&P->Vertices) || !ReadU32(&P->Indices)) return false;
  P->numDegen = 0;
  // Only strips store this word; reading it for another type would shift every later field.
  if (typeWord == TYPE_STRIP_WORD && !ReadU32(&P->numDegen)) return false;
  if (!Check(P->Vertices > 0, Drawing ? "Vertices > 0" : "TMD->Vertices > 0")) return false;
  if (Drawing && !Check(P->Vertices < 65536, "Vertices < 65536")) return false;
  if (!Check(P->Indices > 0, Drawing ? "Indices > 0" : "TMD->Indices > 0")) return false;

  if (FileVersion >= MESHBLOCK_FORMAT_VERSION) {
    if (!ReadU32(&P->VertexSize) || !ReadU32(&P->FVF)) return false;
    if (P->FVF == 0) {
      if (!Check(P->VertexSize == GENERIC_VERTEX_SIZE, "VertexSize == sizeof(GenericVertex)")) return false;
    } else {
      if (!Check(MeshFVFSupported(P->FVF), "FVF is a stored vertex format")) return false;
      // Starts from a fresh format, so nothing from an earlier primitive in the same P reaches
      // Analyse.
      P->Format = FVFFormat{};
      P->Format.D3DFlags = P->FVF;
      P->Format.Analyse();
      if (!Check(P->VertexSize == P->Format.Size, "VertexSize == FVF size")) return false;
    }
  } else {
    P->VertexSize = GENERIC_VERTEX_SIZE;
    P->FVF = 0;
  }
  // Generic data goes into 16-bit index buffers of the drawing objects.
  if (Drawing && P->FVF == 0 && !Check(P->Indices < 65536, "Indices < 65536")) return false;
  // Both factors are bounded here, so the products below cannot wrap.
  if (!Check(P->Vertices <= BytesLeft() / P->VertexSize, "Vertex data fits in file")) return false;
  P->VertexDataPos = File->GetPosition();
  const std::uint32_t afterVertices = P->VertexDataPos + P->VertexBytes();

  if (FileVersion >= MESHBLOCK_FORMAT_VERSION) {
    // Skips the vertex data to reach the index-size word behind it; the last line of the method
    // goes back.
    if (!SeekTo(afterVertices) || !ReadU32(&P->IndexSize)) return false;
    if (!Check(P->IndexSize == 2 || P->IndexSize == 4, "IndexSize == 2 || IndexSize == 4")) return false;
  } else {
    P->IndexSize = 4;
  }
  // Version 106 has the 4-byte index-size word in between. With vertex data at 1000, 10 vertices
  // of 32 bytes and 30 two-byte indices, the indices start at 1324 and EndPos is 1384.
  P->IndexDataPos = afterVertices + (FileVersion >= MESHBLOCK_FORMAT_VERSION ? 4 : 0);
  const std::uint32_t size = File->GetSize();
  const std::uint32_t room = P->IndexDataPos <= size ? size - P->IndexDataPos : 0;
  // Dividing the room instead of multiplying the count keeps a huge count from wrapping past the
  // check.
  if (!Check(P->Indices <= room / P->IndexSize, "Index data fits in file")) return false;
  P->EndPos = P->IndexDataPos + P->IndexBytes();
  return SeekTo(P->VertexDataPos);
}

// On success the file stands behind the indices, so a caller that still wants the vertices seeks
// back to VertexDataPos.
bool MeshBlockReader::ReadIndices(const MeshPrimitive& P, void* Raw) {
  if (!SeekTo(P.IndexDataPos) || !ReadBytes(Raw, P.IndexBytes())) return false;
  const std::uint32_t bad = P.IndexSize == 2 ? FirstIndexAtOrAbove(static_cast<const std::uint16_t*>(Raw), P.Indices,
                                                                   P.Vertices)
                                             : FirstIndexAtOrAbove(static_cast<const std::uint32_t*>(Raw), P.Indices,
                                                                   P.Vertices);
  // FirstIndexAtOrAbove returns the count itself when every index is below Vertices.
  if (bad == P.Indices) return true;
  std::uint32_t index;
  if (P.IndexSize == 2)
    index = static_cast<const std::uint16_t*>(Raw)[bad];
  else
    index = static_cast<const std::uint32_t*>(Raw)[bad];
  // Drawing objects keep 16-bit indices: a value past them is the first thing wrong.
  if (Drawing && index >= 65536) return Refuse("TempIndexBuffer[i] < 65536");
  return Refuse("Index < Vertices");
}
