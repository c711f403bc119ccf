// Stand-in for the AI and world-management subsystem (see the header).
#include "ai/WorldServicesStandIn.h"

#include "utility/Assert.h"
#include "utility/Strings.h"

#include <cstring>
#include <memory>

namespace {

std::unique_ptr<CEvents> g_handlers[CEvents::s_maxHandlers];
std::uint32_t s_numHandlers = 0;
std::vector<CEvents::TSentEvent> g_sent;

std::unique_ptr<CWorldMgr> g_worldMgr;

}  // namespace

CEvents* CEvents::allocate(std::uint32_t ownerHandle) {
  if (!((s_numHandlers + 1) < s_maxHandlers)) {
    ASSERT_TEXT(false, "(s_numHandlers+1)<s_maxHandlers");
    return nullptr;
  }
  for (auto& entry : g_handlers) {
    if (!entry) {
      entry.reset(new CEvents(ownerHandle));
      ++s_numHandlers;
      return entry.get();
    }
  }
  return nullptr;
}

void CEvents::resetAll() {
  for (auto& entry : g_handlers) entry.reset();
  s_numHandlers = 0;
  g_sent.clear();
}

std::uint32_t CEvents::getNumHandlers() { return s_numHandlers; }

const std::vector<CEvents::TSentEvent>& CEvents::sentEvents() { return g_sent; }

bool CEvents::addInProcess(std::uint32_t eventId, EventInHandler handler) {
  if (m_in.size() >= MAX_IN_PROCESSES) {
    ASSERT(m_in.size() < MAX_IN_PROCESSES);
    return false;
  }
  m_in.push_back({eventId, handler});
  return true;
}

bool CEvents::addProcess(const TOutProcess& process) {
  if (m_out.size() >= MAX_OUT_PROCESSES) {
    ASSERT(m_out.size() < MAX_OUT_PROCESSES);
    return false;
  }
  m_out.push_back(process);
  return true;
}

bool CEvents::addOutProcess(std::uint32_t eventId, void* data, bool flag) {
  TOutProcess process;
  process.eventId = eventId;
  process.data = data;
  process.flag = flag;
  return addProcess(process);
}

bool CEvents::addTimedOutProcess(std::uint32_t eventId, EventShouldTrigger shouldTrigger, std::uint32_t periodMs,
                                 void* data, bool flag) {
  TOutProcess process;
  process.eventId = eventId;
  process.data = data;
  process.flag = flag;
  process.timed = true;
  process.shouldTrigger = shouldTrigger;
  process.periodMs = periodMs;
  return addProcess(process);
}

bool CEvents::addRecipient(std::uint32_t eventId, bool timed, const char* name) {
  for (auto it = m_out.rbegin(); it != m_out.rend(); ++it) {
    if (it->eventId != eventId || it->timed != timed) continue;
    if (!name || std::strlen(name) >= RECIPIENT_NAME_SIZE) {
      ASSERTMSG(false, "Recipient name is too long");
      return false;
    }
    if (it->numRecipients >= MAX_RECIPIENTS) {
      ASSERTMSG(false, "Too many recipients for one event");
      return false;
    }
    boundedCopy(it->recipients[it->numRecipients++], RECIPIENT_NAME_SIZE, name);
    return true;
  }
  ASSERTMSG(false, "No out-process for this event");
  return false;
}

bool CEvents::addOutRecipient(std::uint32_t eventId, const char* name) { return addRecipient(eventId, false, name); }

bool CEvents::addTimedOutRecipient(std::uint32_t eventId, const char* name) {
  return addRecipient(eventId, true, name);
}

void CEvents::checkTimedOutProcesses(CGameObject* owner, std::uint32_t nowMs) {
  for (TOutProcess& process : m_out) {
    if (!process.timed || nowMs - process.lastCheckMs <= process.periodMs) continue;
    process.lastCheckMs = nowMs;
    if (!process.shouldTrigger || !process.shouldTrigger(owner)) continue;
    for (std::uint32_t i = 0; i < process.numRecipients; ++i)
      g_sent.push_back({m_ownerHandle, process.eventId, process.recipients[i]});
  }
}

void CWorldMgr::reportKill(CGameObject* victim, CGameObject* killer) { m_kills.push_back({victim, killer}); }

CWorldMgr* getWorldMgr() {
  if (!g_worldMgr) g_worldMgr = std::make_unique<CWorldMgr>();
  return g_worldMgr.get();
}

void resetWorldMgr() { g_worldMgr.reset(); }

CPath* CPathMgr::getPath(std::int32_t idx) {
  const bool inRange = idx >= 0 && static_cast<std::size_t>(idx) < m_paths.size();
  ASSERT_TEXT(inRange, "d_numPaths>idx && d_pPaths");
  return inRange ? &m_paths[static_cast<std::size_t>(idx)] : nullptr;
}

std::int32_t CPathMgr::addPath(const CPath& path) {
  m_paths.push_back(path);
  return static_cast<std::int32_t>(m_paths.size() - 1);
}

std::uint32_t CComponent::rootHandle() const {
  const CComponent* current = this;
  for (int steps = 0; steps < 100 && current->d_pParent; ++steps) current = current->d_pParent;
  return current->d_componentHandle;
}
