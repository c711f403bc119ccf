#pragma once
// A WAVE file streamed through a looping 24576-byte buffer of three 8192-byte blocks.
// Notifications at the end of each block wake the stream's thread, which refills the
// blocks the play cursor has left. A non-looping stream pads its last block with silence
// and is finished once the play cursor passes the end of the data.
#include "Audio/PCStream.h"
#include "platform/dsound/DSound.h"

#include <atomic>

class CEventThread;
class CWavFile;

constexpr DWORD STREAM_BLOCK_BYTES = 8192;
constexpr DWORD STREAM_BLOCKS = 3;

class CPCStreamDSound final : public CPCStream {
 public:
  CPCStreamDSound(std::int32_t id, const char* fileName, bool loop, IDirectSound8* device);
  ~CPCStreamDSound() override;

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
  bool fill();
  bool fillBlock();

  // Written by the stream's thread, read by the main thread.
  std::atomic<bool> m_endReached{false};
  std::atomic<DWORD> m_endPosition{0};
  DWORD m_nextBlock = 0;
  IDirectSound8* m_pDS;
  IDirectSoundBuffer* m_pDSB = nullptr;
  IDirectSoundNotify* m_pDSNotify = nullptr;
  CWavFile* m_pWav = nullptr;
  HANDLE m_notifyEvent = nullptr;
  HANDLE m_stopEvent = nullptr;
  CEventThread* m_pThread = nullptr;
  PendingVolume m_volume;  // set before the thread has made the buffer
};
