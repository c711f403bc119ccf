#pragma once
// Reading the mesh data block of a model file (versions 100 to 106). The block comes
// from files made by tools and artists, so every count is checked against the bytes left
// in the file before anything is allocated or read, and a block that cannot be read
// whole is refused with the model and the material named:
//   "Can't Load <model> / <material>" with the failed condition.
#include "D3DCore8/FVFFormat.h"

#include <cstdint>
#include <string>
#include <vector>

class CBaseFile;

constexpr std::uint32_t MESHBLOCK_FIRST_VERSION = 100;
constexpr std::uint32_t MESHBLOCK_FORMAT_VERSION = 106;  // primitive blocks in a vertex format
constexpr std::uint32_t MESHBLOCK_MAX_TEXTURES = 8;
constexpr std::uint32_t MESHBLOCK_NAME_SIZE = 256;        // a name with its folder and terminator
constexpr std::uint32_t GENERIC_VERTEX_SIZE = 108;

// The header of one material block, as stored.
struct MeshMaterialHeader {
  std::string Name;
  std::uint32_t HeaderWord = 0;
  float Ambient[3] = {};
  float Diffuse[3] = {};
  std::uint32_t HeaderWords[3] = {};
  float ExtraValues[3] = {};  // version 106 only
  bool HasExtraValues = false;
  std::uint32_t LastHeaderWord = 0;
  std::uint32_t Textures = 0;
  std::string TexNames[MESHBLOCK_MAX_TEXTURES];
  std::uint32_t numPrimitives = 1;  // version 106; one before
  std::uint32_t UVSets = 0;         // before version 106
};

// One primitive block up to its vertex data, and where its parts lie in the file.
struct MeshPrimitive {
  std::uint32_t Type = 0;  // 0 triangle list, 1 strip, 2 fan, 3 line list
  std::uint32_t Vertices = 0;
  std::uint32_t Indices = 0;
  std::uint32_t numDegen = 0;
  std::uint32_t VertexSize = GENERIC_VERTEX_SIZE;
  std::uint32_t FVF = 0;  // 0: generic vertices
  std::uint32_t IndexSize = 4;
  std::uint32_t VertexDataPos = 0;
  std::uint32_t IndexDataPos = 0;
  std::uint32_t EndPos = 0;
  FVFFormat Format;  // analysed FVF when not 0

  std::uint32_t VertexBytes() const { return Vertices * VertexSize; }
  std::uint32_t IndexBytes() const { return Indices * IndexSize; }
};

class MeshBlockReader {
 public:
  // Drawing readers hold the drawing objects' limits: one primitive, 1 .. 65535 vertices.
  // Drawing objects put a folder of FolderLength characters before every name (by
  // default the model name up to its last backslash); names must fit in 256 with it.
  MeshBlockReader(CBaseFile* File, std::uint32_t FileVersion, const char* ModelName, bool Drawing);
  MeshBlockReader(CBaseFile* File, std::uint32_t FileVersion, const char* ModelName, bool Drawing,
                  std::uint32_t FolderLength);

  bool VersionKnown() const;  // 100 .. 106 (reported when not)
  bool ReadMaterialCount(std::uint32_t* Materials);
  bool ReadMaterialHeader(MeshMaterialHeader* Header);
  // Reads the primitive header and the index-size word and locates the vertex and index
  // data, checking that both lie in the file; the file is left at the vertex data.
  bool ReadPrimitive(MeshPrimitive* Primitive);
  // The index data as stored into Raw (IndexBytes(), aligned for its index size), every
  // index checked below Vertices; the file is left at the block's end.
  bool ReadIndices(const MeshPrimitive& Primitive, void* Raw);
  bool ReadBytes(void* Data, std::uint32_t Count);
  bool SeekTo(std::uint32_t Position);

  // Logs the refusal of the current block and returns false.
  bool Refuse(const char* Expression);
  bool Check(bool Ok, const char* Expression) { return Ok || Refuse(Expression); }

  std::uint32_t BytesLeft() const;
  std::uint32_t Version() const { return FileVersion; }
  const char* Model() const { return ModelName; }
  const char* MaterialName() const { return CurrentMaterial.c_str(); }

 private:
  bool ReadU32(std::uint32_t* Value);
  bool ReadF32(float* Value);
  bool ReadName(std::string* Name, std::uint32_t Room);

  CBaseFile* File;
  std::uint32_t FileVersion;
  const char* ModelName;
  bool Drawing;
  std::uint32_t FolderLength;
  std::string CurrentMaterial;
};

// Whether an FVF of model data is one the game stores: a plain, RHW or weighted
// position, a normal, diffuse and specular colours and up to 8 two-float texture sets.
bool MeshFVFSupported(std::uint32_t FVF);
// The part of a model name up to and including its last backslash.
std::string ModelFolder(const char* ModelName);
