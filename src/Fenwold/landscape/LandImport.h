#pragma once
// A landscape mesh imported from a model file for one rebuild: its land materials with
// their texture names, its vertices snapped to the tile grid and its triangles. The
// material and vertex records are stored verbatim in the landscape file.
#include <cstdint>
#include <vector>

constexpr std::uint32_t TEMP_TEXT_LENGTH = 256;
constexpr std::uint32_t LAND_MODEL_MIN_VERSION = 104;

class CLandImport {
 public:
  static constexpr std::uint32_t MAX_TEXTURES = 8;
  static constexpr std::uint32_t MAX_LAND_MATERIALS = 10;

  struct LandMaterial {
    char fileName[TEMP_TEXT_LENGTH];
    std::uint32_t totalNames;
    char textures[MAX_TEXTURES][TEMP_TEXT_LENGTH];
  };

  struct Vert {
    std::int32_t x, y;  // world units, multiples of the tile length
    float z;
    float alpha, red, green, blue;
    float uv[2][2];  // two (u, v) pairs
    float normal[3];
    std::uint32_t chunkIndex;  // index of the vertex within its model-file chunk
  };

  struct Face {
    std::uint32_t local[3];
    std::uint32_t global[3];
    std::uint32_t material;
  };

  CLandImport();

  // Imports the mesh; false after a fatal stop that returned (fuzzing), else true.
  bool load(const char* fileName);
  // Appends a material of that path (exact comparison); false when present or when all
  // MAX_LAND_MATERIALS are in use (the latter reported).
  bool addMaterial(const char* fileName);
  // Appends a texture name to a material; false when it already has that name or has
  // MAX_TEXTURES names (the latter reported).
  bool addTexture(std::uint32_t material, const char* path);
  // The index of the material of that path, or numMaterials when none.
  std::uint32_t findMaterial(const char* fileName) const;

  std::uint32_t numVertices = 0;
  std::vector<Vert> pVertices;
  std::uint32_t numFaces = 0;
  std::vector<Face> pFaces;
  std::uint32_t numMaterials = 0;
  LandMaterial materials[MAX_LAND_MATERIALS];
};

static_assert(sizeof(CLandImport::LandMaterial) == 2308, "land material record is stored verbatim");
static_assert(sizeof(CLandImport::Vert) == 60, "land vertex record is stored verbatim");
