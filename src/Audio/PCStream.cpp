/*
 * Holds what both kinds of stream share: the stored file name, the signal-then-wait stop, and a
 * starting volume that prefers a value set early over the gain.
 */
#include "Audio/PCStream.h"

#include "Audio/EventThread.h"
#include "Audio/GainToVolume.h"
#include "platform/win32/Win32Sync.h"
#include "utility/Assert.h"

#include <cstdio>

CPCStream::CPCStream(std::int32_t id, const char* fileName, bool loop) : m_id(id), m_loop(loop) {
  ASSERTMSG(fileName, "pFilename");
  // A longer name is cut to fit and still terminated.
  if (fileName) std::snprintf(m_pFilename, sizeof m_pFilename, "%s", fileName);
}

void CPCStream::stopThread(CEventThread* thread, HANDLE stopEvent) {
  if (thread && thread->isRunning()) {
    m_paused = false;
    SetEvent(stopEvent);
    thread->waitForFinish();
  }
}

std::int32_t PendingVolume::atStart(float gain) const { return limitVolume(m_set ? m_volume.load() : gainToVolume(gain)); }
