#pragma once
// The player machine's radio lines to its pilot: the tutorial hints of the training levels
// (each given once per machine by its brain, which keeps the flags) and the announcement that
// auto-aim was switched on or off. Both go to the coms manager placed on the player's HUD.
//
//   if (!hintGiven && queueVadadHint(164, "UseManoeuvre.wav", player)) hintGiven = true;
#include <cstdint>

// Tutorial hints: text ids of the coms text table and their samples in the language folder.
constexpr std::int32_t HINT_RE_ENERGISER = 161, HINT_PICKUPS = 162, HINT_SECONDARIES = 163, HINT_MANOEUVRE = 164;
constexpr const char* HINT_RE_ENERGISER_SAMPLE = "UseReEnergiser.wav";
constexpr const char* HINT_PICKUPS_SAMPLE = "UsePickups.wav";
constexpr const char* HINT_SECONDARIES_SAMPLE = "UseSecondaries.wav";
constexpr const char* HINT_MANOEUVRE_SAMPLE = "UseManoeuvre.wav";
constexpr std::int32_t AUTO_AIM_ON_TEXT = 167, AUTO_AIM_OFF_TEXT = 168;

// The current level and mission are one of the training levels (case ignored).
bool isHintLevel();
// Queues the hint on the player's HUD; true when queued, which is only on a training level.
bool queueVadadHint(std::int32_t textId, const char* sampleName, std::uint32_t player);
// Queues "auto-aim on" or "off" on the player's HUD; without speech when textOnly. The
// argument goes with the request (the brain).
void queueAutoAimAnnouncement(bool enabled, bool textOnly, std::uint32_t player, std::uintptr_t argument);
