#pragma once
// One run of vertices and indices of a dynamic mesh: one material block, one primitive
// type. Before its commit the data sits in two blocks of the buffer allocator and is
// appended to and edited freely; the commit moves it into a vertex list with dynamic,
// restorable device buffers. After that every edit goes through a lock and unlock pair on
// the list's system copies, and the unlock records the range that the next draw copies
// into the device buffers (Flush).
#include "D3DCore8/DisplayList.h"
#include "D3DCore8/MultiBlock.h"
#include "MatCore8/HWDynamicTransform.h"

#include <cstdint>

class HWDynamicMeshObject;

// Lock modes. Read, write and read-write behave alike; discard locks the whole device
// buffer straight (after the commit).
constexpr std::uint32_t DSM_LOCK_READ = 1;
constexpr std::uint32_t DSM_LOCK_WRITE = 2;
constexpr std::uint32_t DSM_LOCK_READWRITE = 3;
constexpr std::uint32_t DSM_LOCK_DISCARD = 4;

// Vertex parts that CopyFrom writes, in the order it writes them: position, normal,
// texture coordinates, diffuse colour.
constexpr std::uint32_t DSM_COPY_POSITION = 1;
constexpr std::uint32_t DSM_COPY_NORMAL = 2;
constexpr std::uint32_t DSM_COPY_DIFFUSE = 4;
constexpr std::uint32_t DSM_COPY_TEXCOORDS = 16;

// Indices that a strip join may add: the repeat for an odd count, the last index again,
// the source's first index.
constexpr std::uint32_t DSM_MAX_JOIN_INDICES = 3;

class HWDynamicSubMesh {
 public:
  HWDynamicSubMesh();
  ~HWDynamicSubMesh();
  HWDynamicSubMesh(const HWDynamicSubMesh&) = delete;
  HWDynamicSubMesh& operator=(const HWDynamicSubMesh&) = delete;

  // Takes the two blocks (vertex size of the block's format) and references on the block.
  bool Init(HWDynamicMeshObject* owner, std::uint32_t maxVertices, std::uint32_t maxIndices,
            std::uint32_t indexSize, const ::MultiBlock& block, std::uint32_t listType, std::uint32_t numDegen);
  // Gives back the blocks (before the commit), the references and the normals.
  void Release();
  // Copies source's geometry behind this one's, joining strips; false, with nothing copied,
  // when it does not fit. The offsets are where the copy starts.
  bool Append(HWDynamicSubMesh* source, std::uint32_t* vertexOffset, std::uint32_t* indexOffset);
  // Moves the data into a new vertex list of displayList; the blocks go back.
  bool Commit(DisplayList* displayList);

  // Null, holding no lock, when the lock is taken already or cannot be had.
  void* LockVertices(std::uint32_t mode);
  // Marks all vertices pending (after the commit).
  bool UnlockVertices();
  // Widens the pending range by [first, first + count) (after the commit).
  bool UnlockVertices(std::uint32_t first, std::uint32_t count);
  void* LockIndices(std::uint32_t mode);
  bool UnlockIndices();
  // Copies the pending ranges into the device buffers; false when nothing was pending.
  bool Flush();

  bool SetNumVertices(std::uint32_t numVtx);
  bool SetNumIndices(std::uint32_t numIdx);

  // Writes count vertices of source from sourceOffset, transformed, over this one's from
  // destOffset; mask picks the DSM_COPY_ parts. False, with nothing written, when a range
  // or the vertex sizes do not match.
  bool CopyFrom(const TCascadedNode& transform, HWDynamicSubMesh* source, std::uint32_t sourceOffset,
                std::uint32_t destOffset, std::uint32_t vertexCount, std::uint32_t mask);
  // Positions as points and normals as normals, in place.
  bool Transform(const TCascadedNode& transform, std::uint32_t vertexOffset, std::uint32_t vertexCount);
  // Each colour channel of the diffuse colour times its factor, rounded, within 0 .. 255.
  bool ScaleDiffuse(float red, float green, float blue, std::uint32_t vertexOffset, std::uint32_t vertexCount);
  // Smooth vertex normals of a triangle list, kept beside the vertices.
  bool BuildNormals(bool force);
  // Bakes one directional light (direction in this sub-mesh's space) into the diffuse colours.
  bool Prelight(const float direction[3], const float ambient[3], const float diffuse[3]);
  void FreeNormals();

  HWDynamicSubMesh* GetNext() const { return next; }
  std::uint32_t GetNumVertices() const { return numVertices; }
  std::uint32_t GetNumIndices() const { return numIndices; }
  std::uint32_t GetVertexSize() const { return vertexSize; }
  const ::MultiBlock* GetMultiBlock() const { return &MultiBlock; }

  std::uint8_t vbLocked = 0;  // a vertex edit since the commit waits for the flush
  std::uint32_t vbDirtyStart = 0, vbDirtyEnd = 0;  // empty: start = numVertices, end = 0
  std::uint8_t ibLocked = 0;
  std::uint32_t ibDirtyStart = 0, ibDirtyEnd = 0;
  VertexList* pVertexList = nullptr;
  std::uint32_t maxIndices = 0, maxVertices = 0;
  std::uint32_t numIndices = 0, numVertices = 0;
  void* pIndexBuffer = nullptr;     // own block before the commit; the last lock's pointer after
  std::uint32_t indexSize = 0;      // 2, or 4 for sub-meshes that are only appended to
  void* pNativeVertices = nullptr;  // own block before the commit; the last lock's pointer after
  std::uint8_t vertexLock = 0, indexLock = 0;
  ::MultiBlock MultiBlock;
  std::uint32_t vertexSize = 0;
  std::uint32_t listType = D3DPT_TRIANGLELIST;
  HWDynamicSubMesh* next = nullptr;
  std::uint8_t initialised = 0, committed = 0, discardContents = 0;  // discard: the vertex lock
  std::uint32_t numDegen = 0;
  HWDynamicMeshObject* owner = nullptr;
  float* pNormals = nullptr;  // numNormals x 3 floats

 private:
  void MarkVerticesClean() {
    vbDirtyStart = numVertices;
    vbDirtyEnd = 0;
  }
  void MarkIndicesClean() {
    ibDirtyStart = numIndices;
    ibDirtyEnd = 0;
  }
  void MarkOwnerDirty();
  // Releases the two own blocks.
  void FreeBlocks();
  std::uint32_t numNormals = 0;
  std::uint8_t ibDiscard = 0;  // the index lock is a discard lock (discardContents is the vertices')
};

// Same material choices, transparency choice and vertex format; the name is not compared.
bool SameMaterialBlock(const ::MultiBlock& a, const ::MultiBlock& b);
