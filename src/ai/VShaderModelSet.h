#pragma once
// A morph model set blended on the graphics card. The set's file holds one element per
// frame ("frame0", "frame1", ...), all with the same meshes. Every frame's positions and
// normals live in vertex buffers of their own; the two frames being blended are bound as
// streams 0 and 1 of one display mesh whose "_vs.mtl" material mixes them with the weights
// in vertex-shader register 4 (and lights them with registers 5 to 9). Changing frames
// binds buffers and sets one register; nothing is copied.
//
// Sets are shared through a table made for the level: every user of one file gets the same
// set, display model and instance, posed by whoever draws it last.
#include "ai/ModelSetTable.h"
#include "ai/MorphFrames.h"

#include <cstdint>
#include <vector>

class CModel;
class CModelInst;
class CModelSetHandler;
class HWDynamicMeshObject;
class HWDynamicSubMesh;
class HWMeshObject;
struct MultiBlock;
struct IDirect3DVertexBuffer8;
struct VertexList;

class CVShaderModelSet {
 public:
  // Bytes of a frame vertex: position and normal, three floats each.
  static constexpr std::uint32_t FRAME_VERTEX_SIZE = 24;

  // The level's table of sets, with room for numModelSets.
  static void createMasterSets(std::uint32_t numModelSets);
  static void destroyMasterSets();
  // The set of file, loaded on first request; the first request's frame count holds.
  // Null when the table is full or absent.
  static CVShaderModelSet* getModelSet(const char* file, std::uint32_t numModels);
  static std::uint32_t getNumSets() { return s_table.size(); }

  CVShaderModelSet(const char* file, std::uint32_t numModels);
  ~CVShaderModelSet();
  CVShaderModelSet(const CVShaderModelSet&) = delete;
  CVShaderModelSet& operator=(const CVShaderModelSet&) = delete;

  // Binds the frames of position (or the blend from other's frame otherFrame to this set's
  // first frame, position being the weight).
  void setPosition(float position, CModelSetHandler* other, std::int32_t otherFrame);
  // setPosition, then the lights of the instance's sphere into registers 5 to 9.
  CModelInst* prepareRender(float position, CModelSetHandler* other, std::int32_t otherFrame);
  // Frame a of setA (this set when null) to stream 0, this set's frame b to stream 1,
  // register 4 = (1 - alpha, alpha, 0, 0).
  void setFrames(CVShaderModelSet* setA, std::int32_t a, std::int32_t b, float alpha);

  // The buffer holding frame's vertices of mesh, null when there is none.
  IDirect3DVertexBuffer8* getFrameBuffer(std::uint32_t frame, std::uint32_t mesh) const;
  // The display mesh's vertex list of mesh, null when it could not be built.
  VertexList* getMeshList(std::uint32_t mesh) const;

  char d_file[MODEL_SET_NAME_SIZE] = {};
  std::uint32_t d_numModels = 0;
  CModel* d_pModel = nullptr;
  CModelInst* d_pModelInst = nullptr;
  std::uint32_t d_meshesPerFrame = 0;

 private:
  struct TFrameData {
    std::vector<IDirect3DVertexBuffer8*> ppVertexBuffer;  // one per mesh
  };
  struct TShaderMesh {
    VertexList* list = nullptr;  // null: the mesh could not be built and is not bound
    std::uint32_t numVerts = 0;
    IDirect3DVertexBuffer8* ownStreams[2] = {};  // what the list was built with
  };

  void load();
  void buildShaderMeshes(HWMeshObject* shaderMesh, HWDynamicMeshObject* source);
  // The "_vs.mtl" beside the set's file for one source mesh; false (reported) when it fails.
  bool loadShaderMaterial(const HWDynamicSubMesh* pOriginalDSM, MultiBlock* block);
  void copyFrame(std::uint32_t frame, HWDynamicMeshObject* source);
  // Gives each display-mesh list back the stream buffers it was built with.
  void restoreOwnStreams();

  std::vector<TFrameData> d_pFrameData;
  std::vector<TShaderMesh> d_shaderMeshes;
  HWMeshObject* d_pShaderMesh = nullptr;  // held by the display model's root element

  static ModelSetTable<CVShaderModelSet> s_table;
};
