/*
 * Plays a file through a DirectShow filter graph that callbacks on the stream's thread build,
 * watch and release. init makes the finish event and the thread; start then builds the graph and
 * registers two events, whose order gives onEvent its index. The completion of a non-looping file
 * and close both set the finish event, so the two endings share one path. Calls from the main
 * thread touch the interfaces only while the thread reports that it is processing.
 */
#include "Audio/PCStreamDShow.h"

#include "Audio/EventThread.h"
#include "Audio/GainToVolume.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Strings.h"
#include "utility/Assert.h"

namespace {

void pcStreamDShowRaise(const char* message, const char* expression = "0") { assertFailedMsg(message, expression, __FILE__, __LINE__); }

template <typename T>
void pcStreamDShowRelease(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

}  // namespace

CPCStreamDShow::CPCStreamDShow(std::int32_t id, const char* path, bool loop) : CPCStream(id, path, loop) {}

CPCStreamDShow::~CPCStreamDShow() {
  // The thread has to end first: it uses the event closed below and the object deleted next.
  close();
  delete m_pThread;
  if (m_finishedEvent) CloseHandle(m_finishedEvent);
}

bool CPCStreamDShow::init(float gain) {
  m_finishedEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_gain = gain;
  m_pThread = new CEventThread;
  if (!m_pThread->configure(onStart, onEvent, onStop, this)) {
    pcStreamDShowRaise("Failed to initialise DSound stream thread");
    return false;
  }
  if (!m_pThread->start()) {
    pcStreamDShowRaise("Failed to start DSound stream thread");
    return false;
  }
  return true;
}

bool CPCStreamDShow::onStart(void* context) { return static_cast<CPCStreamDShow*>(context)->start(); }

bool CPCStreamDShow::start() {
  // S_FALSE, COM already initialised on this thread, counts as success too and also needs its
  // CoUninitialize; the flag records that one is owed.
  m_comInitialised = SUCCEEDED(CoInitialize(nullptr));
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&m_pGraphBuilder)))) {
    m_pGraphBuilder = nullptr;
    pcStreamDShowRaise("Failed to create GraphBuilder");
    return false;
  }
  struct Query {
    const IID& iid;
    void** target;
    const char* failure;
  };
  const Query queries[] = {
      {IID_IMediaControl, reinterpret_cast<void**>(&m_pMediaControl), "Failed to query MediaControl"},
      {IID_IBasicAudio, reinterpret_cast<void**>(&m_pBasicAudio), "Failed to query BasicAudio"},
      {IID_IMediaEventEx, reinterpret_cast<void**>(&m_pMediaEvent), "Failed to query MediaEvent"},
      {IID_IMediaSeeking, reinterpret_cast<void**>(&m_pMediaSeeking), "Failed to query MediaSeeking"},
  };
  for (const Query& q : queries) {
    if (FAILED(m_pGraphBuilder->QueryInterface(q.iid, q.target))) {
      *q.target = nullptr;
      pcStreamDShowRaise(q.failure);
      return false;
    }
  }
  OAEVENT mediaEvent = 0;
  m_pMediaEvent->GetEventHandle(&mediaEvent);
  m_mediaEventHandle = reinterpret_cast<HANDLE>(mediaEvent);
  const HANDLE events[] = {m_mediaEventHandle, m_finishedEvent};
  // Registered here and not in init, because the media event handle exists only once the graph
  // does.
  if (!m_pThread->registerEvents(2, events)) {
    pcStreamDShowRaise("Failed to register events for DShow thread");
    return false;
  }
  WCHAR widePath[MAX_PATH + 1] = {};
  // The length -1 converts the terminator as well; a result of 0 means the conversion failed.
  if (MultiByteToWideChar(CP_ACP, 0, m_pFilename, -1, widePath, MAX_PATH + 1) == 0) return false;
  // RenderFile has success codes for a partly rendered file, which FAILED would let through; only
  // S_OK is accepted.
  if (m_pGraphBuilder->RenderFile(widePath, nullptr) != S_OK) return false;
  m_pBasicAudio->put_Volume(m_volume.atStart(m_gain));
  m_pMediaControl->Run();
  return true;
}

bool CPCStreamDShow::onEvent(void* context, int index) {
  auto* self = static_cast<CPCStreamDShow*>(context);
  if (index == 0) {
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // One signal can stand for several queued events, so the queue is drained without waiting. The
    // parameters of each event taken must be freed.
    while (self->m_pMediaEvent->GetEvent(&code, &p1, &p2, 0) == S_OK) {
      if (code == EC_COMPLETE) {
        // Completion leaves the graph in its running state, so seeking to 0 with the stop position
        // untouched is enough to play again.
        if (self->m_loop) {
          LONGLONG start = 0;
          self->m_pMediaSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                              AM_SEEKING_NoPositioning);
        } else {
          SetEvent(self->m_finishedEvent);
        }
      }
      self->m_pMediaEvent->FreeEventParams(code, p1, p2);
    }
    ResetEvent(self->m_mediaEventHandle);
    return false;
  }
  self->m_pMediaControl->Stop();
  self->m_paused = false;
  ResetEvent(self->m_finishedEvent);
  return true;
}

bool CPCStreamDShow::onStop(void* context) {
  static_cast<CPCStreamDShow*>(context)->releaseInterfaces();
  return true;
}

void CPCStreamDShow::releaseInterfaces() {
  // The interfaces go before CoUninitialize, which must not run while COM objects are still held.
  // Null pointers are skipped, so this also cleans up after a start that failed halfway.
  pcStreamDShowRelease(m_pMediaSeeking);
  pcStreamDShowRelease(m_pMediaEvent);
  pcStreamDShowRelease(m_pBasicAudio);
  pcStreamDShowRelease(m_pMediaControl);
  pcStreamDShowRelease(m_pGraphBuilder);
  if (m_comInitialised) CoUninitialize();
  m_comInitialised = false;
}

void CPCStreamDShow::pause() {
  if (m_paused) return;
  if (!(m_pThread && m_pThread->isProcessing() && m_pMediaControl)) {
    pcStreamDShowRaise("m_pMediaControl", "m_pMediaControl");
    return;
  }
  m_pMediaControl->Pause();
  m_paused = true;
}

void CPCStreamDShow::resume() {
  if (!m_paused) return;
  if (m_pThread && m_pThread->isProcessing() && m_pMediaControl) m_pMediaControl->Run();
  m_paused = false;
}

void CPCStreamDShow::close() { stopThread(m_pThread, m_finishedEvent); }

void CPCStreamDShow::setVolume(std::int32_t volume) {
  // Stored as well as applied: start reads the stored value if the graph is not built yet.
  m_volume.set(volume);
  if (m_pThread && m_pThread->isProcessing() && m_pBasicAudio) m_pBasicAudio->put_Volume(limitVolume(volume));
}

// Also true before init, when there is no thread.
bool CPCStreamDShow::isFinished() { return !(m_pThread && m_pThread->isRunning()); }
