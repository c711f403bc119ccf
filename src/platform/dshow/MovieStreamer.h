#pragma once
// The streaming thread of a movie graph and the graph clock it keeps. Stream time runs
// on timeGetTime while the graph runs and stands still while it is paused or stopped.
// The thread decodes the video ahead and pushes each frame to the renderer's input pin
// when stream time reaches the frame's start; a frame that has ended by the time it is
// ready is dropped, as a late renderer would drop it. When stream time reaches the
// movie's duration the completion callback runs once (again after each seek).
#include "platform/dshow/DShow.h"
#include "platform/dshow/VideoDecoder.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace platform::dshow {

class MovieStreamer {
 public:
  MovieStreamer(std::int64_t duration, std::function<void()> onComplete);
  ~MovieStreamer();  // stops the thread and releases the pin
  MovieStreamer(const MovieStreamer&) = delete;
  MovieStreamer& operator=(const MovieStreamer&) = delete;

  // Where the video goes; takes a reference on the pin. Before the first run only.
  void setVideo(std::unique_ptr<VideoDecoder> decoder, IMemInputPin* pin);
  bool hasVideo() const { return pin_ != nullptr; }

  void run();
  void pause();
  void stop();
  // Stream time jumps to position (clamped to 0 .. duration); the video restarts there.
  void seek(std::int64_t position);
  std::int64_t position();
  std::int64_t duration() const { return duration_; }

 private:
  friend void settleStreams();
  enum class State { Stopped, Paused, Running };
  void loop();
  std::int64_t streamTimeLocked() const;
  void holdStreamTimeLocked();
  // Waits until woken (a state change, a seek, a settle) or, while running, until about
  // when stream time reaches `due` (-1: no time to wait for).
  void idleLocked(std::unique_lock<std::mutex>& lock, std::int64_t due);

  const std::int64_t duration_;
  const std::function<void()> onComplete_;
  std::unique_ptr<VideoDecoder> decoder_;
  IMemInputPin* pin_ = nullptr;
  std::thread thread_;
  std::condition_variable wake_;

  // Under the schedule's one mutex.
  State state_ = State::Stopped;
  std::int64_t base_ = 0;      // stream time when the clock last started or stopped
  std::uint32_t runStart_ = 0;  // timeGetTime then
  std::uint64_t seeks_ = 0;
  bool quit_ = false;
  bool kicked_ = false;  // a settle waits for this thread to look at the clock again
  bool idle_ = false;
};

}  // namespace platform::dshow
