#pragma once
// Tagged blocks of bytes from a model file, shared between models, elements and their
// clones and counted by reference: every holder takes one with AddRef and gives it back
// with Release; the last Release deletes the set.
#include <cstdint>

class CBaseFile;

struct TModelExtensionChunk {
  std::uint32_t id = 0;
  std::uint32_t size = 0;
  std::uint8_t* pData = nullptr;
};

class CModelExtensionChunks {
 public:
  CModelExtensionChunks() = default;
  virtual ~CModelExtensionChunks();
  CModelExtensionChunks(const CModelExtensionChunks&) = delete;
  CModelExtensionChunks& operator=(const CModelExtensionChunks&) = delete;

  // Reads a chunk block {count, count x {id, size, data}} at the file's position. A count
  // or size the rest of the file cannot hold is refused before anything is allocated.
  bool Load(CBaseFile* file);

  std::uint8_t* GetChunk(std::uint32_t index, std::uint32_t* pId) const;
  // The first chunk with this id; null when none.
  std::uint8_t* FindChunk(std::uint32_t id) const;
  std::uint32_t GetChunkSize(std::uint32_t index) const;
  std::uint32_t GetNumChunks() const { return numExtensionChunks; }
  std::uint32_t GetRefCount() const { return refCount; }

  void AddRef() { ++refCount; }
  void Release();

  TModelExtensionChunk* pExtensionChunks = nullptr;
  std::uint32_t numExtensionChunks = 0;
  std::uint32_t refCount = 0;
};
