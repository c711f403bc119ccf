// Stand-in world-object buffer (see the header).
#include "global/WorldObjectBufferStandIn.h"

void CWorldObjectBuffer::addEntry(const TWorldObjectEntry& entry) {
  if (m_count >= MAX_ENTRIES) return;
  m_entries[m_count++] = entry;
}

bool CWorldObjectBuffer::getEntry(std::int32_t index, TWorldObjectEntry* out) const {
  // clear only resets the count, so slots from m_count on may hold old entries and must not be
  // returned.
  if (index < 0 || index >= m_count) return false;
  *out = m_entries[index];
  return true;
}
