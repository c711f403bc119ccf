#pragma once
// The full-screen movies the game-state machine plays between menus (logo, intro, attract,
// outro): one movie at a time, a video texture drawn over the whole back buffer. The state
// machine starts one, sets its volume, runs a frame of it each pass and stops it when it
// leaves the movie state.
//
//   const std::int32_t cut = startFrontendVideo("data\\frontend\\intro1_ps.wmv", false, 2000, 0);
//   setFrontendVideoVolume(link.MusicVolume);
//   while (updateFrontendVideo() && getFrontendVideoPosition() < cut) ...
//   stopFrontendVideo();
#include <cstdint>

// Starts the movie (a running one is stopped and deleted first); its length in ms less
// leadTime, so the caller can start its own transition that long before the end.
std::int32_t startFrontendVideo(const char* file, bool loop, std::int32_t leadTime, std::int32_t startTime);
// volume 0..10 of the settings.
void setFrontendVideoVolume(std::int32_t volume);
std::int32_t getFrontendVideoPosition();
// Advances and draws the movie; false once it has ended, and always without a movie.
bool updateFrontendVideo();
void stopFrontendVideo();
bool frontendVideoRunning();
