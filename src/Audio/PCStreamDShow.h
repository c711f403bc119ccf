#pragma once
// Any non-WAVE file, played through a filter graph on the stream's own thread. A looping
// stream seeks back to the start at each completion; a non-looping one ends there.
#include "Audio/PCStream.h"
#include "platform/dshow/DShow.h"

class CEventThread;

class CPCStreamDShow final : public CPCStream {
 public:
  CPCStreamDShow(std::int32_t id, const char* path, bool loop);
  ~CPCStreamDShow() override;

  bool init(float gain) override;
  void pause() override;
  void resume() override;
  void close() override;
  void setVolume(std::int32_t volume) override;
  bool isFinished() override;

 private:
  static bool onStart(void* context);
  static bool onEvent(void* context, int index);
  static bool onStop(void* context);
  bool start();
  void releaseInterfaces();

  IGraphBuilder* m_pGraphBuilder = nullptr;
  IMediaControl* m_pMediaControl = nullptr;
  IBasicAudio* m_pBasicAudio = nullptr;
  IMediaEventEx* m_pMediaEvent = nullptr;
  IMediaSeeking* m_pMediaSeeking = nullptr;
  CEventThread* m_pThread = nullptr;
  HANDLE m_mediaEventHandle = nullptr;
  HANDLE m_finishedEvent = nullptr;
  bool m_comInitialised = false;
  PendingVolume m_volume;  // set before the graph exists
};
