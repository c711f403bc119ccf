/*
 * Holds one editable vertex and index list, first in blocks from the buffer allocator and, after
 * Commit, in a vertex list of the display list. Init takes the blocks and the material references,
 * Append or the SetNum calls fill them, and Commit copies the data over and frees the blocks. From
 * then on a lock hands out the vertex list's system copy, or the device buffer itself for a
 * discard. Unlocking the system copy records a dirty range and marks the owner, and Flush sends
 * those ranges to the device. Edits, normals and prelighting go through the same locks, one per
 * buffer at a time.
 */
#include "MatCore8/HWDynamicSubMesh.h"

#include "D3DCore8/D3DCore.h"
#include "MatCore8/BufferAllocator.h"
#include "MatCore8/HWDynamicMeshObject.h"
#include "utility/Assert.h"
#include "utility/vectormath.h"

#include <cstring>
#include <new>

namespace {

bool SameFormat(const FVFFormat& a, const FVFFormat& b) {
  if (a.D3DFlags != b.D3DFlags || a.Size != b.Size || a.SortVB != b.SortVB || a.FormatValid != b.FormatValid ||
      a.XYZ != b.XYZ || a.RHW != b.RHW || a.Weights != b.Weights || a.Normal != b.Normal ||
      a.Diffuse != b.Diffuse || a.Specular != b.Specular || a.TexSets != b.TexSets ||
      a.XYZOffset != b.XYZOffset || a.RHWOffset != b.RHWOffset || a.WeightsOffset != b.WeightsOffset ||
      a.NormalOffset != b.NormalOffset || a.DiffuseOffset != b.DiffuseOffset || a.SpecularOffset != b.SpecularOffset)
    return false;
  // Offsets of texture sets beyond TexSets are compared too, so two formats that differ only there
  // count as different.
  for (std::uint32_t i = 0; i < FVF_MAX_TEXSETS; ++i)
    if (a.TexOffset[i] != b.TexOffset[i]) return false;
  return true;
}

// A range [offset, offset + count) inside [0, limit), without wrapping.
bool InRange(std::uint32_t offset, std::uint32_t count, std::uint32_t limit) {
  // Offset 0xFFFFFFF0 plus count 0x20 would wrap to 0x10 in 32 bits and seem to fit; the 64-bit
  // sum does not wrap.
  return std::uint64_t{offset} + count <= limit;
}

std::uint32_t ReadIndex(const void* data, std::uint32_t size, std::uint32_t i) {
  if (size == 4) {
    std::uint32_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(data) + 4 * std::size_t{i}, 4);
    return v;
  }
  std::uint16_t v;
  std::memcpy(&v, static_cast<const std::uint8_t*>(data) + 2 * std::size_t{i}, 2);
  return v;
}

void WriteIndex(void* data, std::uint32_t size, std::uint32_t i, std::uint32_t value) {
  if (size == 4) {
    std::memcpy(static_cast<std::uint8_t*>(data) + 4 * std::size_t{i}, &value, 4);
  } else {
    // Only the low 16 bits are kept: 65537 would be stored as 1, so values must stay below 65536
    // in a 2-byte list.
    const auto v = static_cast<std::uint16_t>(value);
    std::memcpy(static_cast<std::uint8_t*>(data) + 2 * std::size_t{i}, &v, 2);
  }
}

void ReadFloats(const std::uint8_t* at, float out[3]) { std::memcpy(out, at, 12); }
void WriteFloats(std::uint8_t* at, const float in[3]) { std::memcpy(at, in, 12); }

// The colour channel times a factor, to the nearest integer, held within 0 .. 255 (not a
// number counts as 0).
std::uint32_t ScaledChannel(float value) {
  // The negated test also catches not-a-number, which fails the comparison; converting one to an
  // integer would be undefined.
  if (!(value > 0.0f)) return 0;
  if (value >= 255.0f) return 255;
  return static_cast<std::uint32_t>(value + 0.5f);
}

}  // namespace

bool SameMaterialBlock(const ::MultiBlock& a, const ::MultiBlock& b) {
  if (a.Blocks != b.Blocks || a.TransparentBlock != b.TransparentBlock) return false;
  // The entries are compared place by place, including those past Blocks, so the same choices in
  // another order make a different block.
  for (std::uint32_t i = 0; i < MAXSTATEBLOCKCHOICES; ++i)
    if (a.StateBlock[i] != b.StateBlock[i]) return false;
  return SameFormat(a.MainFVF, b.MainFVF);
}

HWDynamicSubMesh::HWDynamicSubMesh() = default;

HWDynamicSubMesh::~HWDynamicSubMesh() { Release(); }

bool HWDynamicSubMesh::Init(HWDynamicMeshObject* ownerIn, std::uint32_t maxVerticesIn, std::uint32_t maxIndicesIn,
                            std::uint32_t indexSizeIn, const ::MultiBlock& block, std::uint32_t listTypeIn,
                            std::uint32_t numDegenIn) {
  ASSERT(!initialised);
  // A second Init gives back the earlier blocks and references before the fields that hold them
  // are overwritten below.
  if (initialised) Release();
  maxVertices = maxVerticesIn;
  maxIndices = maxIndicesIn;
  indexSize = indexSizeIn;
  numVertices = numIndices = 0;
  pNativeVertices = pIndexBuffer = nullptr;
  next = nullptr;
  vertexLock = indexLock = 0;
  committed = discardContents = 0;
  vertexSize = 0;
  owner = ownerIn;
  ASSERT(numDegenIn == 0 || listTypeIn == D3DPT_TRIANGLESTRIP);
  numDegen = numDegenIn;
  if (indexSize != 2 && indexSize != 4) {
    ASSERT(indexSize == 2 || indexSize == 4);
    return false;
  }

  // The blocks are taken before the references, so that a failure leaves none behind.
  CBufferAllocator* allocator = CBufferAllocator::GetInstance();
  // At 32 bytes a vertex, 134217728 vertices need 4294967296 bytes, which would wrap to 0 in 32
  // bits; the 64-bit product lets the test below refuse it.
  const std::uint64_t vertexBytes = std::uint64_t{block.MainFVF.Size} * maxVertices;
  const std::uint64_t indexBytes = std::uint64_t{indexSize} * maxIndices;
  if (allocator != nullptr && vertexBytes <= 0xFFFFFFFFu)
    pNativeVertices = allocator->Allocate(static_cast<std::uint32_t>(vertexBytes));
  ASSERT(pNativeVertices);
  if (pNativeVertices == nullptr) return false;
  if (indexBytes <= 0xFFFFFFFFu) pIndexBuffer = allocator->Allocate(static_cast<std::uint32_t>(indexBytes));
  ASSERT(pIndexBuffer);
  if (pIndexBuffer == nullptr) {
    // initialised is still 0, so Release would not free the vertex block; it has to go back here.
    allocator->Free(pNativeVertices);
    pNativeVertices = nullptr;
    return false;
  }

  listType = listTypeIn;
  MultiBlock = block;
  MultiBlock.AddRef();  // the same choices as the caller's block: references of our own
  next = nullptr;
  initialised = 1;
  MarkVerticesClean();
  MarkIndicesClean();
  return true;
}

void HWDynamicSubMesh::FreeBlocks() {
  CBufferAllocator* allocator = CBufferAllocator::GetInstance();
  if (allocator != nullptr) {
    if (pNativeVertices) allocator->Free(pNativeVertices);
    if (pIndexBuffer) allocator->Free(pIndexBuffer);
  }
  pNativeVertices = pIndexBuffer = nullptr;
}

void HWDynamicSubMesh::Release() {
  if (!initialised) return;
  // After a commit the pointers aim into buffers of the vertex list, which the allocator did not
  // hand out and must not be given.
  if (!committed) FreeBlocks();
  MultiBlock.Release();
  FreeNormals();
  initialised = 0;
}

void HWDynamicSubMesh::FreeNormals() {
  delete[] pNormals;
  pNormals = nullptr;
  numNormals = 0;
}

// Copies the source's vertices and indices behind those already held and raises each copied index
// by the old vertex count: with 100 vertices held, source index 3 becomes 103. The source keeps
// its data. A refused call leaves the counts and the caller's offsets unchanged.
bool HWDynamicSubMesh::Append(HWDynamicSubMesh* source, std::uint32_t* vertexOffsetOut,
                              std::uint32_t* indexOffsetOut) {
  ASSERT(!committed);
  if (committed || source == nullptr || !initialised) return false;
  const std::uint32_t vertexOffset = numVertices;
  const std::uint32_t indexOffset = numIndices;
  const bool join = source->listType == D3DPT_TRIANGLESTRIP && numIndices > 0 && source->numIndices > 0;
  // A joined strip must start at an even index to keep its winding: with 5 indices held, 3 join
  // indices start it at 8; with 4 held, 2 start it at 6.
  const std::uint32_t joinIndices = join ? ((numIndices & 1) ? 3 : 2) : 0;
  const bool indicesFit = std::uint64_t{indexOffset} + source->numIndices + joinIndices <= maxIndices;
  const bool verticesFit = InRange(vertexOffset, source->numVertices, maxVertices);
  ASSERT_TEXT(indicesFit, "(indexOffset + pSubMesh->numIndices) <= maxIndices");
  ASSERT_TEXT(verticesFit, "(vertexOffset + pSubMesh->numVertices) <= maxVertices");
  ASSERT_TEXT(indexSize == source->indexSize, "indexSize == pSubMesh->indexSize");
  ASSERT_TEXT(SameMaterialBlock(MultiBlock, source->MultiBlock), "MultiBlock == *pSubMesh->GetMultiBlock()");
  // Nothing is copied when the copy would not fit, or when the source's vertices are of
  // another size (the copy would read past its block).
  if (!indicesFit || !verticesFit || source->MultiBlock.MainFVF.Size != MultiBlock.MainFVF.Size) return false;

  // A committed source is read through its own locks; before its commit its blocks are its data.
  const std::uint8_t* sourceVertices = static_cast<const std::uint8_t*>(source->pNativeVertices);
  const void* sourceIndices = source->pIndexBuffer;
  if (source->committed) {
    sourceVertices = static_cast<const std::uint8_t*>(source->LockVertices(DSM_LOCK_READ));
    sourceIndices = source->LockIndices(DSM_LOCK_READ);
  }
  auto* vertices = static_cast<std::uint8_t*>(LockVertices(DSM_LOCK_WRITE));
  void* indices = LockIndices(DSM_LOCK_WRITE);
  bool done = false;
  if (vertices && indices && (sourceVertices || source->numVertices == 0) &&
      (sourceIndices || source->numIndices == 0)) {
    vertexSize = MultiBlock.MainFVF.Size;
    if (source->numVertices > 0)
      std::memcpy(vertices + std::size_t{vertexOffset} * vertexSize, sourceVertices,
                  std::size_t{source->numVertices} * vertexSize);
    std::uint32_t at = indexOffset;
    if (join) {
      numDegen += source->numDegen;
      const std::uint32_t last = ReadIndex(indices, indexSize, numIndices - 1);
      if (numIndices & 1) {
        WriteIndex(indices, indexSize, at++, last);
        numDegen += 1;
      }
      WriteIndex(indices, indexSize, at++, last);
      WriteIndex(indices, indexSize, at++, ReadIndex(sourceIndices, source->indexSize, 0) + vertexOffset);
      // Held y z and source a b become y z z a a b: the triangles yzz, zza, zaa and aab have no
      // area, hence 4.
      numDegen += 4;
    }
    for (std::uint32_t i = 0; i < source->numIndices; ++i)
      WriteIndex(indices, indexSize, at++, ReadIndex(sourceIndices, source->indexSize, i) + vertexOffset);
    numIndices = at;
    numVertices += source->numVertices;
    if (vertexOffsetOut) *vertexOffsetOut = vertexOffset;
    if (indexOffsetOut) *indexOffsetOut = indexOffset;
    done = true;
  }
  if (indices) UnlockIndices();
  if (vertices) UnlockVertices();
  if (source->committed) {
    if (sourceIndices) source->UnlockIndices();
    // The count of 0 says that nothing was written, so the end of the source's dirty range does
    // not grow.
    if (sourceVertices) source->UnlockVertices(0, 0);
  }
  return done;
}

bool HWDynamicSubMesh::Commit(DisplayList* displayList) {
  ASSERT(!vertexLock);
  ASSERT(!indexLock);
  if (vertexLock || indexLock || committed || !initialised) return false;
  // 4-byte indices go into the 16-bit list narrowed; one that does not fit refuses the commit.
  if (indexSize == 4)
    for (std::uint32_t i = 0; i < numIndices; ++i)
      if (ReadIndex(pIndexBuffer, 4, i) > 0xFFFF) {
        // Refusing before AddTris means that the display list has gained nothing and the sub-mesh
        // keeps its blocks.
        ASSERT_TEXT(false, "pIndexBuffer[i] < 65536");
        return false;
      }

  AddTrisConfig config;
  config.Vertices = numVertices;
  config.Indices = numIndices;
  config.VBDynamic = config.VBWriteOnly = config.VBClip = 1;
  config.IBDynamic = config.IBWriteOnly = config.IBClip = 1;
  config.Use32BitIndices = 0;
  config.VBRestore = config.IBRestore = 1;
  config.ListType = listType;
  void* vertices = nullptr;
  std::uint16_t* indices = nullptr;
  VertexStreams streams;
  pVertexList = D3DCore.AddTris(displayList, MultiBlock, config, &vertices, &indices, &streams);
  ASSERT(pVertexList);
  if (pVertexList == nullptr) return false;
  pVertexList->Strips = numDegen;
  // A material drawn from streams of its own has no place for this format's vertices.
  ASSERT(streams.Streams == 0);
  if (vertices != nullptr && streams.Streams == 0 && numVertices > 0)
    std::memcpy(vertices, pNativeVertices, std::size_t{numVertices} * pVertexList->FVFSize);
  if (indices != nullptr)
    for (std::uint32_t i = 0; i < numIndices; ++i)
      indices[i] = static_cast<std::uint16_t>(ReadIndex(pIndexBuffer, indexSize, i));
  D3DCore.EndAddTris();

  // The data now lives in the vertex list; both pointers stay null until a lock sets them again.
  FreeBlocks();
  committed = 1;
  MarkVerticesClean();
  MarkIndicesClean();
  return true;
}

// Before the commit this returns the allocator block and mode has no effect. After it, only
// discard is treated apart; the other modes share the system copy. vbLocked outlives the unlock of
// a system copy and falls at Flush, so several edits can gather in one dirty range. Null means
// that a lock is already held or no buffer could be had.
void* HWDynamicSubMesh::LockVertices(std::uint32_t mode) {
  ASSERT(!vertexLock);
  if (vertexLock) return nullptr;
  if (committed) {
    if (pVertexList == nullptr) return nullptr;
    // A discard asked for while system copy edits await the flush takes neither branch and gets
    // the system copy, so those edits are not dropped.
    if (mode == DSM_LOCK_DISCARD && !vbLocked) {
      void* data = nullptr;
      if (!pVertexList->LockVB(&data, D3DLOCK_DISCARD, 0, 0)) return nullptr;
      pNativeVertices = data;
      vbLocked = 1;
      discardContents = 1;
      MarkVerticesClean();
    } else if (!vbLocked) {
      if (pVertexList->SysVertexBuffer == nullptr) return nullptr;
      pNativeVertices = pVertexList->SysVertexBuffer;
      vbLocked = 1;
      // Cleared only when a fresh series of edits begins; doing so on each lock would lose ranges
      // recorded earlier.
      MarkVerticesClean();
      discardContents = 0;
    }
  }
  vertexLock = 1;
  return pNativeVertices;
}

// Works as LockVertices does but with flags of its own, so both buffers can be held at once.
void* HWDynamicSubMesh::LockIndices(std::uint32_t mode) {
  ASSERT(!indexLock);
  if (indexLock) return nullptr;
  if (committed) {
    if (pVertexList == nullptr) return nullptr;
    // An index discard has a flag of its own, so that it never ends or hides a vertex discard.
    if (mode == DSM_LOCK_DISCARD && !ibLocked) {
      void* data = nullptr;
      if (!pVertexList->LockIB(&data, D3DLOCK_DISCARD, 0, 0)) return nullptr;
      pIndexBuffer = data;
      ibLocked = 1;
      ibDiscard = 1;
      MarkIndicesClean();
    } else if (!ibLocked) {
      if (pVertexList->SysIndexBuffer == nullptr) return nullptr;
      pIndexBuffer = pVertexList->SysIndexBuffer;
      ibLocked = 1;
      MarkIndicesClean();
      ibDiscard = 0;
    }
  }
  indexLock = 1;
  return pIndexBuffer;
}

// Ends a lock on the assumption that any vertex may have changed. After a discard the device
// buffer is unlocked at once and nothing is left for Flush; otherwise the whole vertex range is
// marked dirty. If unlocking the device buffer fails, the lock stays held. Before a commit only
// the flag is cleared.
bool HWDynamicSubMesh::UnlockVertices() {
  ASSERT(vertexLock);
  if (!vertexLock) return true;
  if (committed && vbLocked) {
    if (discardContents) {
      // The system copy refills the buffer after a device reset: it takes what was written.
      if (pVertexList->SysVertexBuffer != nullptr && pNativeVertices != nullptr)
        std::memcpy(pVertexList->SysVertexBuffer, pNativeVertices,
                    std::size_t{pVertexList->Vertices} * pVertexList->FVFSize);
      if (!pVertexList->UnlockVB()) return false;
      discardContents = 0;
      vbLocked = 0;
    } else {
      vbDirtyStart = 0;
      vbDirtyEnd = numVertices;
      MarkOwnerDirty();
    }
  }
  vertexLock = 0;
  return true;
}

// Lets a caller name the vertices it changed, so that the next flush can send less. Ranges from
// several unlocks merge into one span: 10 to 20 followed by 50 to 60 gives 10 to 60, gap included.
// A discard lock ignores the range and ends as a whole.
bool HWDynamicSubMesh::UnlockVertices(std::uint32_t first, std::uint32_t count) {
  ASSERT(vertexLock);
  if (!vertexLock) return true;
  if (committed) {
    ASSERT(vbLocked);
    if (vbLocked && discardContents) return UnlockVertices();
    if (vbLocked) {
      // Held within the vertices, so that the flush never reaches past the list.
      const std::uint32_t end = InRange(first, count, numVertices) ? first + count : numVertices;
      // With 100 vertices, 20 from 90 on are cut to end at 100; a range that starts past the end
      // adds no vertices.
      if (first < vbDirtyStart) vbDirtyStart = first < end ? first : end;
      if (end > vbDirtyEnd) vbDirtyEnd = end;
      MarkOwnerDirty();
    }
  }
  vertexLock = 0;
  return true;
}

// Unless the lock was a discard, the whole index list is marked for the next flush, not a part of
// it.
bool HWDynamicSubMesh::UnlockIndices() {
  ASSERT(indexLock);
  if (!indexLock) return true;
  if (committed && ibLocked) {
    if (ibDiscard) {
      if (pVertexList->SysIndexBuffer != nullptr && pIndexBuffer != nullptr)
        std::memcpy(pVertexList->SysIndexBuffer, pIndexBuffer,
                    std::size_t{pVertexList->Indices} * pVertexList->IndexSize);
      if (!pVertexList->UnlockIB()) return false;
      ibDiscard = 0;
      ibLocked = 0;
    } else {
      ibDirtyStart = 0;
      ibDirtyEnd = numIndices;
      MarkOwnerDirty();
    }
  }
  indexLock = 0;
  return true;
}

// Sends the dirty ranges from the system copies to the device buffers and ends the series of
// edits. A false result may simply mean that nothing was pending. No lock may be held at this
// point, so callers must unlock before the object is rendered.
bool HWDynamicSubMesh::Flush() {
  ASSERT(!vertexLock);
  // Index edits are flushed on their own as well: a draw must never show old indices.
  if (!vbLocked && !ibLocked) return false;
  if (discardContents || ibDiscard) {
    ASSERT_TEXT(!(discardContents || ibDiscard), "!discardContents");
    return false;
  }
  if (pVertexList == nullptr) return false;
  // Ranges count vertices while RestoreVB is given bytes: with 32-byte vertices, a dirty range of
  // 10 to 14 becomes offset 320 and length 128.
  if (vbDirtyEnd > vbDirtyStart)
    pVertexList->RestoreVB(pVertexList->FVFSize * vbDirtyStart, pVertexList->FVFSize * (vbDirtyEnd - vbDirtyStart));
  if (ibDirtyEnd > ibDirtyStart)
    pVertexList->RestoreIB(pVertexList->IndexSize * ibDirtyStart,
                           pVertexList->IndexSize * (ibDirtyEnd - ibDirtyStart));
  vbLocked = ibLocked = 0;
  MarkVerticesClean();
  MarkIndicesClean();
  return true;
}

// Serves callers that write into the locked block directly, as loading does. A count above the
// capacity is refused and the old one kept.
bool HWDynamicSubMesh::SetNumVertices(std::uint32_t numVtx) {
  ASSERT(!committed);
  ASSERT(vertexLock);
  ASSERT(numVtx <= maxVertices);
  if (committed || !vertexLock || numVtx > maxVertices) return false;
  numVertices = numVtx;
  return true;
}

bool HWDynamicSubMesh::SetNumIndices(std::uint32_t numIdx) {
  ASSERT(!committed);
  ASSERT(indexLock);
  ASSERT(numIdx <= maxIndices);
  if (committed || !indexLock || numIdx > maxIndices) return false;
  numIndices = numIdx;
  return true;
}

// Overwrites vertices that already exist here with transformed ones from another sub-mesh; the
// vertex count does not grow. mask picks the parts, and a part this format lacks is skipped. The
// offsets of this sub-mesh's format serve both sides while only the vertex sizes are compared, so
// the caller must pass matching layouts.
bool HWDynamicSubMesh::CopyFrom(const TCascadedNode& transform, HWDynamicSubMesh* pSourceDSM,
                                std::uint32_t sourceOffset, std::uint32_t destOffset, std::uint32_t vertexCount,
                                std::uint32_t mask) {
  ASSERT(pSourceDSM);
  if (pSourceDSM == nullptr) return false;
  const bool destFits = InRange(destOffset, vertexCount, numVertices);
  const bool sourceFits = InRange(sourceOffset, vertexCount, pSourceDSM->GetNumVertices());
  ASSERT_TEXT(destFits, "(destOffset + vertexCount) <= numVertices");
  ASSERT_TEXT(sourceFits, "(sourceOffset + vertexCount) <= pSourceDSM->GetNumVertices()");
  ASSERT_TEXT(pSourceDSM->GetVertexSize() == vertexSize, "pSourceDSM->GetVertexSize() == vertexSize");
  // A sub-mesh cannot be its own source, since the second vertex lock would be refused.
  if (!destFits || !sourceFits || pSourceDSM->GetVertexSize() != vertexSize || pSourceDSM == this) return false;

  const auto* pSrcStart = static_cast<const std::uint8_t*>(pSourceDSM->LockVertices(DSM_LOCK_READ));
  ASSERT(pSrcStart);
  if (pSrcStart == nullptr) return false;
  auto* pDstStart = static_cast<std::uint8_t*>(LockVertices(DSM_LOCK_READWRITE));
  ASSERT(pDstStart);
  if (pDstStart == nullptr) {
    pSourceDSM->UnlockVertices(0, 0);
    return false;
  }

  const FVFFormat& f = MultiBlock.MainFVF;
  const std::size_t stride = vertexSize;
  const std::uint8_t* src = pSrcStart + stride * sourceOffset;
  std::uint8_t* dst = pDstStart + stride * destOffset;
  for (std::uint32_t v = 0; v < vertexCount; ++v, src += stride, dst += stride) {
    float in[3], out[3];
    if ((mask & DSM_COPY_POSITION) && f.XYZ) {
      ReadFloats(src + f.XYZOffset, in);
      TransformPoint(transform, in, out);
      WriteFloats(dst + f.XYZOffset, out);
    }
    if ((mask & DSM_COPY_NORMAL) && f.Normal) {
      ReadFloats(src + f.NormalOffset, in);
      TransformNormal(transform, in, out);
      WriteFloats(dst + f.NormalOffset, out);
    }
    // Texture coordinates take 8 bytes a set and lie one after another: two sets are copied as 16
    // bytes from the first offset.
    if ((mask & DSM_COPY_TEXCOORDS) && f.TexSets)
      std::memcpy(dst + f.TexOffset[0], src + f.TexOffset[0], std::size_t{f.TexSets} * 8);
    if ((mask & DSM_COPY_DIFFUSE) && f.Diffuse) std::memcpy(dst + f.DiffuseOffset, src + f.DiffuseOffset, 4);
  }

  UnlockVertices(destOffset, vertexCount);
  pSourceDSM->UnlockVertices(0, 0);
  return true;
}

// Changes positions and normals in place, so repeated calls add up. An empty range is refused,
// unlike in CopyFrom. The array made by BuildNormals is not touched; it needs a forced rebuild to
// follow the new positions.
bool HWDynamicSubMesh::Transform(const TCascadedNode& transform, std::uint32_t vertexOffset,
                                 std::uint32_t vertexCount) {
  const bool ok = vertexOffset < numVertices && InRange(vertexOffset, vertexCount, numVertices) && vertexCount > 0;
  ASSERT(vertexOffset < numVertices);
  ASSERT_TEXT(InRange(vertexOffset, vertexCount, numVertices), "(vertexOffset + vertexCount) <= numVertices");
  ASSERT(vertexCount > 0);
  if (!ok) return false;
  auto* pVBStart = static_cast<std::uint8_t*>(LockVertices(DSM_LOCK_READWRITE));
  ASSERT(pVBStart);
  if (pVBStart == nullptr) return false;
  const FVFFormat& f = MultiBlock.MainFVF;
  const std::size_t stride = f.Size;
  std::uint8_t* at = pVBStart + stride * vertexOffset;
  for (std::uint32_t v = 0; v < vertexCount; ++v, at += stride) {
    float p[3];
    if (f.XYZ) {
      ReadFloats(at + f.XYZOffset, p);
      TransformPoint(transform, p, p);
      WriteFloats(at + f.XYZOffset, p);
    }
    if (f.Normal) {
      ReadFloats(at + f.NormalOffset, p);
      TransformNormal(transform, p, p);
      WriteFloats(at + f.NormalOffset, p);
    }
  }
  UnlockVertices(vertexOffset, vertexCount);
  return true;
}

// Multiplies the stored colour, so calls build on one another, and a channel once clipped to 255
// cannot be scaled back to its exact earlier value. Alpha is left alone.
bool HWDynamicSubMesh::ScaleDiffuse(float red, float green, float blue, std::uint32_t vertexOffset,
                                    std::uint32_t vertexCount) {
  const FVFFormat& f = MultiBlock.MainFVF;
  const bool ok = vertexOffset < numVertices && InRange(vertexOffset, vertexCount, numVertices) && vertexCount > 0;
  ASSERT(vertexOffset < numVertices);
  ASSERT_TEXT(InRange(vertexOffset, vertexCount, numVertices), "(vertexOffset + vertexCount) <= numVertices");
  ASSERT(vertexCount > 0);
  ASSERT_TEXT(f.Diffuse, "MultiBlock.MainFVF.Diffuse");
  if (!ok || !f.Diffuse) return false;
  auto* pVB = static_cast<std::uint8_t*>(LockVertices(DSM_LOCK_READWRITE));
  ASSERT(pVB);
  if (pVB == nullptr) return false;
  const std::size_t stride = f.Size;
  std::uint8_t* at = pVB + stride * vertexOffset + f.DiffuseOffset;
  for (std::uint32_t v = 0; v < vertexCount; ++v, at += stride) {
    std::uint32_t c;
    std::memcpy(&c, at, 4);
    // Factors 0.5, 2 and 1 turn 0xFF804020 into 0xFF408020: red 128 becomes 64, green 64 becomes
    // 128, blue stays 32.
    const std::uint32_t r = ScaledChannel(static_cast<float>((c >> 16) & 0xFF) * red);
    const std::uint32_t g = ScaledChannel(static_cast<float>((c >> 8) & 0xFF) * green);
    const std::uint32_t b = ScaledChannel(static_cast<float>(c & 0xFF) * blue);
    c = (c & 0xFF000000u) | (r << 16) | (g << 8) | b;
    std::memcpy(at, &c, 4);
  }
  UnlockVertices(vertexOffset, vertexCount);
  return true;
}

// Gives a vertex the normalised sum of the unit normals of the triangles that use it. The result
// goes into pNormals, not into the vertices, and Prelight reads it from there. Without force, an
// array of the right size is kept even when positions have changed since.
bool HWDynamicSubMesh::BuildNormals(bool force) {
  ASSERTMSG(committed, "Tried to build DSM normals before committing");
  // An array made for another vertex count (before the commit) is made again.
  if (pNormals != nullptr && numNormals != numVertices) FreeNormals();
  if (pNormals == nullptr) {
    pNormals = new (std::nothrow) float[std::size_t{numVertices} * 3 + 1];
    ASSERT(pNormals);
    if (pNormals == nullptr) return false;
    numNormals = numVertices;
  } else if (!force) {
    return true;
  }

  const void* pIdx = LockIndices(DSM_LOCK_READ);
  ASSERTMSG(pIdx, "LockIndices failed, probably called DSM BuildNormals during a lock");
  if (pIdx == nullptr) return false;
  const auto* pVtx = static_cast<const std::uint8_t*>(LockVertices(DSM_LOCK_READ));
  ASSERTMSG(pVtx, "LockVertices failed, probably called DSM BuildNormals during a lock");
  if (pVtx == nullptr) {
    UnlockIndices();
    return false;
  }

  std::memset(pNormals, 0, sizeof(float) * 3 * std::size_t{numNormals});
  ASSERT(listType == D3DPT_TRIANGLELIST);
  const FVFFormat& f = MultiBlock.MainFVF;
  const std::size_t stride = f.Size;
  for (std::uint32_t t = 0; t + 3 <= numIndices; t += 3) {
    const std::uint32_t i[3] = {ReadIndex(pIdx, indexSize, t), ReadIndex(pIdx, indexSize, t + 1),
                                ReadIndex(pIdx, indexSize, t + 2)};
    // A triangle that names a vertex past the end has no place to add to.
    if (i[0] >= numVertices || i[1] >= numVertices || i[2] >= numVertices) continue;
    float p[3][3];
    for (int k = 0; k < 3; ++k) ReadFloats(pVtx + stride * i[k] + f.XYZOffset, p[k]);
    const float a[3] = {p[0][0] - p[1][0], p[0][1] - p[1][1], p[0][2] - p[1][2]};
    const float b[3] = {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
    // The cross product of the two edges from the second corner: for corners (1, 0, 0), (0, 0, 0)
    // and (0, 1, 0) it is (0, 0, 1).
    float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const float inv = fastInvSqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Unit length before the sum gives large and small triangles the same weight.
    for (float& c : n) c *= inv;
    for (int k = 0; k < 3; ++k)
      for (int c = 0; c < 3; ++c) pNormals[3 * std::size_t{i[k]} + c] += n[c];
  }
  UnlockVertices();
  UnlockIndices();
  for (std::uint32_t v = 0; v < numNormals; ++v) {
    float* n = pNormals + 3 * std::size_t{v};
    const float inv = fastInvSqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int c = 0; c < 3; ++c) n[c] *= inv;
  }
  return true;
}

// Replaces the colour of each vertex with ambient plus diffuse light and keeps its alpha.
// direction must be a unit vector in object space pointing towards the light, as
// HWDynamicMeshObject::Prelight prepares it. The old colour plays no part, so repeating the call
// does not darken the result.
bool HWDynamicSubMesh::Prelight(const float direction[3], const float ambient[3], const float diffuse[3]) {
  const FVFFormat& f = MultiBlock.MainFVF;
  ASSERTMSG(pNormals, "Tried to Prelight DSM without first building normals");
  ASSERTMSG(MultiBlock.MainFVF.Diffuse, "Tried to Prelight DSM with no DIFFUSE component");
  // Without normals there is nothing to light by, and without a diffuse part the colour
  // would land on another part of the vertex.
  if (pNormals == nullptr || !f.Diffuse || numNormals != numVertices) return false;
  auto* pVtx = static_cast<std::uint8_t*>(LockVertices(DSM_LOCK_WRITE));
  ASSERTMSG(pVtx, "LockVertices failed, probably called DSM Prelight during a lock");
  if (pVtx == nullptr) return false;
  const std::size_t stride = f.Size;
  std::uint8_t* at = pVtx + f.DiffuseOffset;
  for (std::uint32_t v = 0; v < numVertices; ++v, at += stride) {
    const float* n = pNormals + 3 * std::size_t{v};
    float d = n[0] * direction[0] + n[1] * direction[1] + n[2] * direction[2];
    // A vertex facing away gets ambient light only; a product that is not a number also ends as 0.
    if (!(d > 0.0f)) d = 0.0f;
    std::uint32_t channel[3];
    // With d 0.5, diffuse 0.8 and ambient 0.2 the channel is (0.4 + 0.2) * 255 = 153.
    for (int c = 0; c < 3; ++c) channel[c] = ScaledChannel((d * diffuse[c] + ambient[c]) * 255.0f);
    std::uint32_t colour;
    std::memcpy(&colour, at, 4);
    colour = (colour & 0xFF000000u) | (channel[0] << 16) | (channel[1] << 8) | channel[2];
    std::memcpy(at, &colour, 4);
  }
  UnlockVertices(0, numVertices);
  return true;
}

void HWDynamicSubMesh::MarkOwnerDirty() {
  // A loose sub-mesh, such as the temporary one used while loading, has no owner to tell.
  if (owner != nullptr) owner->dirty = 1;
}
