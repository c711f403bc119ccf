#pragma once
// A recorder in place of the coms manager for tests of its callers (level scripts, AI
// warnings): a program that uses it gets its own RequestMessage, which records each request
// instead of queuing it, and a FindScriptWavId over a WAVID table the test fills. A test ends
// a recorded message's speech with finishMessage, which calls the request's callback as the
// coms manager does when the speech stops.
#include "Fenwold/hud/ComsManager.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace coms_recorder {
// Adds a file name (no directory) to the WAVID table.
void addWavId(const char* fileName, std::int32_t id);
// The requests since the last reset, in order (sample paths kept alive by the recorder).
const std::vector<ComsRequest>& requests();
void finishMessage(std::size_t i);
void reset();
}  // namespace coms_recorder
