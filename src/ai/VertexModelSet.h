#pragma once
// A morph model set blended on the processor, for devices without vertex shaders. Every
// frame's positions and normals are packed at load into 16-bit integers (positions in
// hundredths of a unit, normals in 1/32767), and what all frames share (texture
// coordinates, diffuse colour) is kept once from frame 0. Setting a position writes the
// blend of two frames into the display model's own dynamic mesh. Sets are shared per file
// through the level's table, as the vertex-shader sets are.
#include "ai/ModelSetTable.h"
#include "ai/MorphFrames.h"

#include <cstdint>

class CModel;
class CModelInst;
class CModelSetHandler;

// A frame's vertex, packed.
struct TPackedVertex {
  std::int16_t position[3];
  std::int16_t normal[3];
};
static_assert(sizeof(TPackedVertex) == 12);

// One frame: a packed copy of each of its meshes.
struct TVBuffer {
  static constexpr std::uint32_t MAX_SUB_BUFFERS = 5;
  struct TSubBuffer {
    TPackedVertex* pVData = nullptr;
    std::uint32_t numVerts = 0;
    std::uint32_t stride = 0;
    std::int32_t positionOffset = 0;
    std::int32_t normalOffset = -1;
  };
  std::uint32_t numBuffers = 0;
  TSubBuffer subBuffers[MAX_SUB_BUFFERS];
};

// Hundredths of a unit, truncated; coordinates beyond +-327.67 are reported and clamped.
std::int16_t packMorphPosition(float coordinate);
// 1/32767 steps, truncated and kept within -32767..32767.
std::int16_t packMorphNormal(float component);

class CVertexModelSet {
 public:
  static void createMasterSets(std::uint32_t numModelSets);
  static void destroyMasterSets();
  static CVertexModelSet* getModelSet(const char* file, std::uint32_t numModels);
  static std::uint32_t getNumSets() { return s_table.size(); }

  CVertexModelSet(const char* file, std::uint32_t numModels);
  ~CVertexModelSet();
  CVertexModelSet(const CVertexModelSet&) = delete;
  CVertexModelSet& operator=(const CVertexModelSet&) = delete;

  // Writes the blend of position's frames (or of other's frame otherFrame and this set's
  // first frame, weighted by position) into the display mesh.
  void setPosition(float position, CModelSetHandler* other, std::int32_t otherFrame);
  CModelInst* prepareRender(float position, CModelSetHandler* other, std::int32_t otherFrame);
  // The blend of frame a of setA (this set when null) and this set's frame b.
  void blendFrames(const CVertexModelSet* setA, std::int32_t a, std::int32_t b, float alpha);

  const TVBuffer& getFrame(std::uint32_t frame) const { return d_pVDSets[frame]; }
  // The frame whose model draws the set.
  std::uint32_t getDisplayFrame() const { return d_displayFrame; }

  char d_file[MODEL_SET_NAME_SIZE] = {};
  std::uint32_t d_numModels = 0;
  CModel* d_pModel = nullptr;
  CModelInst* d_pModelInst = nullptr;
  TVBuffer* d_pVDSets = nullptr;

 private:
  // What frame 0 gives every frame of one mesh: 20 bytes a vertex.
  struct TSharedVertex {
    float uv0[2];
    float uv1[2];
    std::uint32_t diffuse;
  };
  static_assert(sizeof(TSharedVertex) == 20);
  struct TShared {
    TSharedVertex* pData = nullptr;
    std::uint32_t numVerts = 0;
    std::uint32_t stride = 0;
    std::int32_t uv0Offset = -1, uv1Offset = -1, diffuseOffset = -1;
  };

  void load();

  std::uint32_t d_numShared = 0;
  TShared d_shared[TVBuffer::MAX_SUB_BUFFERS];
  std::uint32_t d_displayFrame = 0;

  static ModelSetTable<CVertexModelSet> s_table;
};
