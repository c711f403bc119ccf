/*
 * Reads a block of tagged chunks into memory, hands out pointers into it and frees it when the
 * last reference goes. Load fills an empty set once, checking the count and sizes against the
 * bytes left in the file. The chunk pointers returned by the lookups stay owned by the set, so
 * they are valid while a reference keeps it alive.
 */
#include "R3Adudez/ModelExtensionChunks.h"

#include "utility/Assert.h"
#include "winfile/BaseFile.h"

#include <new>

CModelExtensionChunks::~CModelExtensionChunks() {
  if (pExtensionChunks) {
    for (std::uint32_t i = 0; i < numExtensionChunks; ++i) delete[] pExtensionChunks[i].pData;
    delete[] pExtensionChunks;
  }
  pExtensionChunks = nullptr;
  numExtensionChunks = 0;
}

bool CModelExtensionChunks::Load(CBaseFile* file) {
  ASSERT(file);
  ASSERT(pExtensionChunks == nullptr);
  // A second Load over existing chunks is refused, as it would lose the blocks already held.
  if (!file || pExtensionChunks) return false;
  std::uint32_t count = 0;
  if (!file->ReadU32(&count)) return false;
  // Every chunk takes at least its id and size words: a count the rest cannot hold is a lie.
  const std::uint32_t rest = file->GetSize() - file->GetPosition();
  ASSERT(count <= rest / 8);
  // Dividing avoids the overflow that count * 8 could have: with 20 bytes left, 20 / 8 allows 2
  // chunks and a count of 3 fails.
  if (count > rest / 8) return false;
  if (count == 0) return true;
  pExtensionChunks = new (std::nothrow) TModelExtensionChunk[count];
  ASSERT(pExtensionChunks);
  if (!pExtensionChunks) return false;
  // Set before the loop so that the destructor also frees a partly read set; chunks not reached
  // still have a null pData.
  numExtensionChunks = count;
  for (std::uint32_t i = 0; i < count; ++i) {
    TModelExtensionChunk& chunk = pExtensionChunks[i];
    if (!file->ReadU32(&chunk.id) || !file->ReadU32(&chunk.size)) return false;
    const std::uint32_t left = file->GetSize() - file->GetPosition();
    ASSERT(chunk.size <= left);
    if (chunk.size > left) {
      // Cleared so that GetChunkSize does not report bytes that were never read.
      chunk.size = 0;
      return false;
    }
    // One byte more than the data, so an empty chunk still has a block to point at.
    chunk.pData = new (std::nothrow) std::uint8_t[chunk.size + 1];
    ASSERT(chunk.pData);
    if (!chunk.pData) return false;
    std::uint32_t got = 0;
    if (chunk.size != 0 && (!file->Read(chunk.pData, chunk.size, &got) || got != chunk.size)) return false;
  }
  return true;
}

std::uint8_t* CModelExtensionChunks::GetChunk(std::uint32_t index, std::uint32_t* pId) const {
  ASSERT(index < numExtensionChunks);
  if (index >= numExtensionChunks) return nullptr;
  ASSERT(pExtensionChunks[index].pData);
  if (pId) *pId = pExtensionChunks[index].id;
  return pExtensionChunks[index].pData;
}

std::uint32_t CModelExtensionChunks::GetChunkSize(std::uint32_t index) const {
  return index < numExtensionChunks ? pExtensionChunks[index].size : 0;
}

std::uint8_t* CModelExtensionChunks::FindChunk(std::uint32_t id) const {
  for (std::uint32_t i = 0; i < numExtensionChunks; ++i)
    if (pExtensionChunks[i].id == id) return pExtensionChunks[i].pData;
  return nullptr;
}

void CModelExtensionChunks::Release() {
  ASSERT(refCount != 0);
  // A new set starts at 0, so a holder must call AddRef before its Release has any effect.
  if (refCount == 0) return;
  if (--refCount == 0) delete this;
}
