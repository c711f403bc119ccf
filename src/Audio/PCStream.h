#pragma once
// A streamed sound: music, speech and other long files. Each stream builds, feeds and
// releases its playback on a CEventThread of its own; the main thread only pauses,
// resumes, sets the volume, asks whether it has finished and closes it.
#include "platform/win32/Win32Types.h"

#include <atomic>
#include <cstdint>

class CEventThread;

constexpr std::uint32_t STREAM_FILE_NAME_SIZE = 261;  // 260 characters and the terminator

class CPCStream {
 public:
  // fileName must fit STREAM_FILE_NAME_SIZE (the back end checks before it builds a stream).
  CPCStream(std::int32_t id, const char* fileName, bool loop);
  virtual ~CPCStream() = default;
  CPCStream(const CPCStream&) = delete;
  CPCStream& operator=(const CPCStream&) = delete;

  virtual bool init(float gain) = 0;  // starts the thread
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual void close() = 0;                       // hands the final stop to the thread and waits
  virtual void setVolume(std::int32_t volume) = 0;  // hundredths of a decibel
  virtual bool isFinished() = 0;

  std::int32_t id() const { return m_id; }

 protected:
  // close for both streams: when the thread runs, clear paused, signal the event that ends
  // its loop and wait until the thread has finished.
  void stopThread(CEventThread* thread, HANDLE stopEvent);

  std::int32_t m_id;
  bool m_loop;
  bool m_paused = false;
  char m_pFilename[STREAM_FILE_NAME_SIZE] = {};
  float m_gain = 1.0f;
};

// A volume set before a stream's thread has built its playback; applied when playback starts.
class PendingVolume {
 public:
  void set(std::int32_t volume) {
    m_volume = volume;
    m_set = true;
  }
  // The volume set, else the gain's, limited to -10000..0.
  std::int32_t atStart(float gain) const;

 private:
  std::atomic<std::int32_t> m_volume{0};
  std::atomic<bool> m_set{false};
};
