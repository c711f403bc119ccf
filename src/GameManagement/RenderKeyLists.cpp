/*
 * Maps render keys to object lists held in a chain of fixed-size chunks. Records are only appended
 * and chunks are freed only by clear(), so a list pointer handed out stays valid until then.
 */
#include "GameManagement/RenderKeyLists.h"

#include <new>

LList* CRenderKeyLists::find(std::uint32_t key) {
  for (TChunk* chunk = m_pHead; chunk; chunk = chunk->next) {
    if (chunk->numRecords == 0 || key < chunk->smallest || key > chunk->largest) continue;
    for (std::uint32_t i = 0; i < chunk->numRecords; ++i)
      if (chunk->records[i].key == key) return &chunk->records[i].objects;
  }
  return nullptr;
}

LList* CRenderKeyLists::findOrAdd(std::uint32_t key) {
  if (LList* found = find(key)) return found;
  TChunk* chunk = m_pHead;
  while (chunk && chunk->numRecords >= RECORDS_PER_CHUNK) chunk = chunk->next;
  if (!chunk) {
    chunk = new (std::nothrow) TChunk;
    if (!chunk) return nullptr;
    chunk->next = m_pHead;
    m_pHead = chunk;
  }
  TRecord& record = chunk->records[chunk->numRecords];
  record.key = key;
  // The first record sets both bounds: with key 500 in a fresh chunk, comparing with the initial 0
  // alone would leave smallest at 0 and widen the range that find has to search.
  if (chunk->numRecords == 0 || key < chunk->smallest) chunk->smallest = key;
  if (chunk->numRecords == 0 || key > chunk->largest) chunk->largest = key;
  ++chunk->numRecords;
  return &record.objects;
}

void CRenderKeyLists::clear() {
  while (m_pHead) {
    TChunk* next = m_pHead->next;
    delete m_pHead;  // each record's list gives its elements back
    m_pHead = next;
  }
}

std::uint32_t CRenderKeyLists::numChunks() const {
  std::uint32_t n = 0;
  for (TChunk* chunk = m_pHead; chunk; chunk = chunk->next) ++n;
  return n;
}
