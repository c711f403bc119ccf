#pragma once
// SDL has one event queue for the whole process. This pump is its only reader: whichever
// seam asks first (the window message pump or a DirectInput device) drains the queue and
// every event goes to both the window back end and the input back end, so neither takes
// an event away from the other. Native events are gathered at most once per pass.
#include <SDL2/SDL_events.h>

#include <cstdint>

namespace platform::sdl {

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void handle(const SDL_Event& event) = 0;
};

class EventPump {
 public:
  static EventPump& instance();

  // Each side registers once; null takes it away.
  void setWindowSink(EventSink* sink) { windowSink_ = sink; }
  void setInputSink(EventSink* sink) { inputSink_ = sink; }

  // Gathers native events (unless that happened less than the gather interval ago), then
  // hands every queued event to the window sink and then to the input sink. Events pushed
  // with SDL_PushEvent are always handed on, whatever the interval.
  void pump();

  // Shortest time between two native gathers; a pass of the main loop is longer, so the
  // message pump and the input reads of one pass share one gather. Tests set 0.
  void setGatherInterval(std::uint32_t ms) { gatherIntervalMs_ = ms; }

 private:
  EventSink* windowSink_ = nullptr;
  EventSink* inputSink_ = nullptr;
  std::uint32_t gatherIntervalMs_ = 4;
  std::uint64_t lastGather_ = 0;
  bool gathered_ = false;
  bool pumping_ = false;
};

}  // namespace platform::sdl
