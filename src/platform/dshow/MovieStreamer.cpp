/*
 * Plays a movie's video against a clock, with one thread per streamer. The control methods change
 * the state under g_schedule and wake the thread, which works out in loop() what to do next:
 * follow a seek, decode a frame, deliver it, report completion or wait. The mutex is released
 * around decoding, delivery and the completion callback. settleStreams() uses the same mutex to
 * wait until the running threads have caught up with the clock.
 */
#include "platform/dshow/MovieStreamer.h"
#include "platform/dshow/DShowControl.h"
#include "platform/dshow/MediaSample.h"
#include "platform/win32/Win32Kernel.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::dshow {

namespace {

constexpr std::int64_t UNITS_PER_MS = 10000;
// A wait for a time on the clock looks again at least this often, so a replaced clock
// that jumps ahead is noticed without a settle.
constexpr std::int64_t LONGEST_WAIT_MS = 10;

// One mutex for every movie's schedule: few movies play at once, and a settle looks at
// all of them together.
std::mutex g_schedule;
// Signalled when a thread goes idle or leaves the list, the two changes settleStreams() waits for.
std::condition_variable g_settled;
std::vector<MovieStreamer*> g_streamers;  // those whose thread runs

}  // namespace

MovieStreamer::MovieStreamer(std::int64_t duration, std::function<void()> onComplete)
    : duration_(std::max<std::int64_t>(duration, 0)), onComplete_(std::move(onComplete)) {}

MovieStreamer::~MovieStreamer() {
  {
    std::lock_guard<std::mutex> guard(g_schedule);
    // Set under the mutex so the loop cannot miss it between testing quit_ and starting to wait.
    quit_ = true;
  }
  wake_.notify_all();
  // Joined without the mutex, which the loop needs in order to finish. The destructor must
  // therefore not run on the streaming thread, for instance from onComplete_.
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard<std::mutex> guard(g_schedule);
    g_streamers.erase(std::remove(g_streamers.begin(), g_streamers.end(), this), g_streamers.end());
  }
  g_settled.notify_all();
  if (pin_) pin_->Release();
}

void MovieStreamer::setVideo(std::unique_ptr<VideoDecoder> decoder, IMemInputPin* pin) {
  // Once the thread exists it reads decoder_ and pin_ without the mutex, so later calls are
  // ignored.
  if (thread_.joinable() || !pin) return;
  decoder_ = std::move(decoder);
  pin_ = pin;
  pin_->AddRef();
}

std::int64_t MovieStreamer::streamTimeLocked() const {
  if (state_ != State::Running) return base_;
  // With runStart_ 0xFFFFFFF0 and a clock now at 0x10, elapsed is 0x20, so 32 ms or 320000 units
  // are added to base_.
  const std::uint32_t elapsed = timeGetTime() - runStart_;  // unsigned: across the clock's wrap
  return base_ + static_cast<std::int64_t>(elapsed) * UNITS_PER_MS;
}

// Folds the time run so far into base_. It must be called before state_ changes, since the old
// state decides whether time has passed: pausing 500 ms after a start at 0 leaves base_ at
// 5000000.
void MovieStreamer::holdStreamTimeLocked() {
  base_ = streamTimeLocked();
  runStart_ = timeGetTime();
}

void MovieStreamer::run() {
  {
    std::lock_guard<std::mutex> guard(g_schedule);
    if (state_ == State::Running) return;
    holdStreamTimeLocked();
    state_ = State::Running;
    if (!thread_.joinable()) {
      g_streamers.push_back(this);
      // The new thread blocks on the mutex until run() lets go of it.
      thread_ = std::thread([this] { loop(); });
    }
  }
  wake_.notify_all();
}

void MovieStreamer::pause() {
  {
    std::lock_guard<std::mutex> guard(g_schedule);
    holdStreamTimeLocked();
    state_ = State::Paused;
  }
  wake_.notify_all();
}

void MovieStreamer::stop() {
  {
    std::lock_guard<std::mutex> guard(g_schedule);
    holdStreamTimeLocked();
    state_ = State::Stopped;
  }
  wake_.notify_all();
}

void MovieStreamer::seek(std::int64_t position) {
  {
    std::lock_guard<std::mutex> guard(g_schedule);
    base_ = std::clamp<std::int64_t>(position, 0, duration_);
    runStart_ = timeGetTime();
    // A counter rather than a flag, so the loop can also tell that a seek came while it was
    // decoding unlocked.
    ++seeks_;
  }
  wake_.notify_all();
}

std::int64_t MovieStreamer::position() {
  std::lock_guard<std::mutex> guard(g_schedule);
  // The clock runs on past the end of the movie, so the result is capped.
  return std::min(streamTimeLocked(), duration_);
}

void MovieStreamer::idleLocked(std::unique_lock<std::mutex>& lock, std::int64_t due) {
  // The mutex is held from here until the wait releases it, so others see idle_ set only when the
  // loop has nothing left to do at the moment.
  idle_ = true;
  g_settled.notify_all();
  if (due >= 0 && state_ == State::Running) {
    // Rounded up to whole milliseconds: 25000 units ahead waits 3 ms. The minimum of 1 avoids
    // spinning, and waking early is harmless because the loop checks the time again.
    const std::int64_t ms = (due - streamTimeLocked() + UNITS_PER_MS - 1) / UNITS_PER_MS;
    wake_.wait_for(lock, std::chrono::milliseconds(std::clamp<std::int64_t>(ms, 1, LONGEST_WAIT_MS)));
  } else {
    wake_.wait(lock);
  }
  idle_ = false;
}

void MovieStreamer::loop() {
  std::unique_lock<std::mutex> lock(g_schedule);
  std::uint64_t seeksSeen = 0;
  std::optional<VideoFrame> pending;
  bool videoEnded = !pin_;
  bool completed = false;
  while (!quit_) {
    // Cleared at the start of a pass, so a thread that is idle and no longer kicked has looked at
    // the clock since the settle began.
    kicked_ = false;
    if (seeks_ != seeksSeen) {
      seeksSeen = seeks_;
      const std::int64_t target = base_;
      pending.reset();
      videoEnded = !pin_;
      completed = false;
      if (pin_) decoder_->seek(target);  // cheap: the work happens at the next frame
      continue;
    }
    if (state_ == State::Stopped) {
      idleLocked(lock, -1);
      continue;
    }
    // Reached while paused as well, so the next frame is ready when the movie runs again.
    if (!pending && !videoEnded) {
      const std::uint64_t seeksBefore = seeks_;
      VideoFrame frame;
      lock.unlock();
      const bool decoded = decoder_->next(&frame);
      lock.lock();
      if (seeks_ != seeksBefore) continue;  // decoded from before the seek
      if (decoded) {
        pending = std::move(frame);
      } else {
        videoEnded = true;
      }
      continue;
    }
    const std::int64_t now = streamTimeLocked();
    if (pending) {
      if (state_ == State::Running && now >= pending->start) {
        VideoFrame frame = std::move(*pending);
        pending.reset();
        // A frame from 400000 to 800000 waits at 300000, is delivered at 500000 and is dropped at
        // 800000.
        if (now >= frame.end) continue;  // too late to be seen
        auto* sample = new MediaSample(std::move(frame.rows), frame.start, frame.end);
        // Unlocked so the renderer may call back into this streamer; a renderer that keeps the
        // sample needs its own reference.
        lock.unlock();
        pin_->Receive(sample);
        sample->Release();
        lock.lock();
        continue;
      }
      idleLocked(lock, pending->start);
      continue;
    }
    if (!completed) {
      if (state_ == State::Running && now >= duration_) {
        // Reached only after the last frame was delivered or dropped. Set before unlocking, so a
        // seek made by the callback is seen on the next pass and clears it again.
        completed = true;
        lock.unlock();
        if (onComplete_) onComplete_();
        lock.lock();
        continue;
      }
      idleLocked(lock, duration_);
      continue;
    }
    idleLocked(lock, -1);
  }
}

// Returns once the listed threads have handled what is due at the current clock, or at once if
// there are none. It must not be called on a streaming thread, which would wait for itself.
void settleStreams() {
  std::unique_lock<std::mutex> lock(g_schedule);
  for (MovieStreamer* s : g_streamers) {
    s->kicked_ = true;
    s->wake_.notify_all();
  }
  g_settled.wait(lock, [] {
    // A streamer being destroyed counts as settled, since its loop may exit without going idle
    // again.
    return std::all_of(g_streamers.begin(), g_streamers.end(),
                       [](const MovieStreamer* s) { return s->quit_ || (!s->kicked_ && s->idle_); });
  });
}

}  // namespace platform::dshow
