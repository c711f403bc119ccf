#pragma once
// The objects by render key: a chain of chunks, each holding up to 28 records
// {key, list of objects} with the smallest and largest key it holds. A key is found
// by visiting the chunks whose key range holds it; a new key goes into the first
// chunk with room, or into a new chunk at the head of the chain when all are full.
// Lists stay until clear(), at the end of a level.
#include "utility/LList.h"

#include <cstdint>

class CRenderKeyLists {
 public:
  static constexpr std::uint32_t RECORDS_PER_CHUNK = 28;

  struct TRecord {
    std::uint32_t key = 0;
    LList objects;
  };
  struct TChunk {
    TRecord records[RECORDS_PER_CHUNK];
    std::uint32_t numRecords = 0;
    std::uint32_t smallest = 0;
    std::uint32_t largest = 0;
    TChunk* next = nullptr;
  };

  CRenderKeyLists() = default;
  ~CRenderKeyLists() { clear(); }
  CRenderKeyLists(const CRenderKeyLists&) = delete;
  CRenderKeyLists& operator=(const CRenderKeyLists&) = delete;

  // The list of key, or null.
  LList* find(std::uint32_t key);
  // The list of key, added when missing.
  LList* findOrAdd(std::uint32_t key);
  // Empties every list and frees the chunks.
  void clear();

  TChunk* head() const { return m_pHead; }
  std::uint32_t numChunks() const;

 private:
  TChunk* m_pHead = nullptr;
};
