// The watch over released objects (see the header).
#include "GameManagement/ReleaseWatcher.h"

namespace {
CReleaseWatcher* s_first = nullptr;
CReleaseWatcher* s_last = nullptr;
}  // namespace

CReleaseWatcher::CReleaseWatcher() { join(); }

// A copy joins as a watcher of its own; taking over the source's links would put two objects in
// one place of the list.
CReleaseWatcher::CReleaseWatcher(const CReleaseWatcher&) { join(); }

void CReleaseWatcher::join() {
  m_previous = s_last;
  m_next = nullptr;
  if (s_last)
    s_last->m_next = this;
  else
    s_first = this;
  s_last = this;
}

// Where a neighbour is missing, the watcher stood at that end of the list, so s_first or s_last
// moves instead.
CReleaseWatcher::~CReleaseWatcher() {
  if (m_previous)
    m_previous->m_next = m_next;
  else
    s_first = m_next;
  if (m_next)
    m_next->m_previous = m_previous;
  else
    s_last = m_previous;
}

void CReleaseWatcher::announceRelease(std::uint32_t handle) {
  for (CReleaseWatcher* w = s_first; w; w = w->m_next) w->onObjectReleased(handle);
}
