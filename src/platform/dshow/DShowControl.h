#pragma once
// What tests may do beside the DirectShow calls.
namespace platform::dshow {

// Returns once every playing movie's streaming thread has handed over each frame that is
// due at the clock's present time (timeGetTime) and waits for a later one, its end, or a
// state change. With a VirtualClock installed a test advances the clock, then settles.
void settleStreams();

}  // namespace platform::dshow
