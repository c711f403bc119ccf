#include "Audio/EventThread.h"

#include "utility/Assert.h"

#include <initializer_list>

namespace {
constexpr DWORD STOP_INDEX = 0;
}

CEventThread::~CEventThread() {
  stop();
  if (m_hThread) {
    // The thread function may still be between setting the finished event and returning;
    // it must not touch this object after it is freed.
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
  }
  for (HANDLE* event : {&m_hRunning, &m_hProcessing, &m_hFinished, &m_waitHandles[STOP_INDEX]}) {
    if (*event) CloseHandle(*event);
    *event = nullptr;
  }
}

bool CEventThread::configure(StartCallback onStart, EventCallback onEvent, StopCallback onStop, void* context) {
  m_onStart = onStart;
  m_onEvent = onEvent;
  m_onStop = onStop;
  m_pContext = context;
  if (!m_configured) {
    m_hRunning = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_hProcessing = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_hFinished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_waitHandles[STOP_INDEX] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  m_configured = true;
  return true;
}

bool CEventThread::registerEvents(std::uint32_t numEvents, const HANDLE* pEventList) {
  if (m_configured && isProcessing()) {
    assertFailedMsg("Cannot register events once processing begins", "0", __FILE__, __LINE__);
    return false;
  }
  // The list has room for MAX_USER_EVENTS handles only.
  ASSERT(numEvents <= MAX_USER_EVENTS);
  if (numEvents > MAX_USER_EVENTS) return false;
  ASSERT_TEXT(numEvents == 0 || pEventList, "pEventList");
  if (numEvents > 0 && !pEventList) return false;
  for (std::uint32_t i = 0; i < numEvents; ++i) m_waitHandles[1 + i] = pEventList[i];
  m_numUserEvents = numEvents;
  return true;
}

bool CEventThread::start() {
  ASSERT(m_configured);
  if (!m_configured) return false;
  if (m_hThread) return false;  // the finished event is never reset: one run per object
  m_hThread = CreateThread(nullptr, 0, threadProc, this, 0, nullptr);
  if (!m_hThread) return false;
  SwitchToThread();
  // Waiting on the running event alone would hang when a failing start callback has
  // already set and reset it; the finished event stays set.
  const HANDLE begun[2] = {m_hRunning, m_hFinished};
  WaitForMultipleObjects(2, begun, FALSE, INFINITE);
  return true;
}

bool CEventThread::eventSet(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

bool CEventThread::isRunning() {
  ASSERT(m_configured);
  return m_configured && eventSet(m_hRunning);
}

bool CEventThread::isProcessing() {
  ASSERT(m_configured);
  return m_configured && eventSet(m_hProcessing);
}

bool CEventThread::waitForFinish() {
  ASSERT(m_configured);
  if (!m_configured || !eventSet(m_hRunning)) return false;
  WaitForSingleObject(m_hFinished, INFINITE);
  return true;
}

void CEventThread::stop() {
  if (!m_configured || !isRunning()) return;
  SetEvent(m_waitHandles[STOP_INDEX]);
  waitForFinish();
}

DWORD CEventThread::threadProc(LPVOID parameter) {
  auto* pThis = static_cast<CEventThread*>(parameter);
  ASSERT(pThis);
  if (!pThis) return 1;
  pThis->run();
  return 0;
}

void CEventThread::run() {
  SetEvent(m_hRunning);
  if (!m_onStart || m_onStart(m_pContext)) {
    SetEvent(m_hProcessing);
    for (;;) {
      const DWORD result = WaitForMultipleObjects(1 + m_numUserEvents, m_waitHandles, FALSE, INFINITE);
      if (result == WAIT_OBJECT_0 + STOP_INDEX) break;
      if (result == WAIT_FAILED) {
        // A bad handle fails every wait alike: waiting again would spin forever.
        assertFailedMsg("Event thread wait failed", "result != WAIT_FAILED", __FILE__, __LINE__);
        break;
      }
      if (result > WAIT_OBJECT_0 + STOP_INDEX && result <= WAIT_OBJECT_0 + m_numUserEvents) {
        const int index = static_cast<int>(result - WAIT_OBJECT_0 - 1);
        if (m_onEvent && m_onEvent(m_pContext, index)) break;
      }
    }
  }
  ResetEvent(m_hProcessing);
  if (m_onStop) m_onStop(m_pContext);
  ResetEvent(m_hRunning);
  SetEvent(m_hFinished);
}
