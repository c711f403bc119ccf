#pragma once
// ===========================================================================================
// STAND-IN for the coms manager (the radio of the game flow), built later. It holds what the
// level-logic script objects use of it: the radio request record, RequestMessage, which the
// stand-in records instead of playing, and FindScriptWavId over a WAVID table that tests
// fill. A test ends a recorded message's sound with finishMessage, which calls the request's
// completion function as the coms manager does when the sound stops.
// Replaced as a whole by the coms manager.
// ===========================================================================================
#include <cstdint>
#include <string>
#include <vector>

class CGameObject;

// Called with the request's source object when the message's sound stops.
using ComsCompletion = void (*)(CGameObject* source);

// The radio request, fields in record order (48 bytes where pointers take 4).
struct ComsRequest {
  static constexpr std::int32_t TYPE_SCRIPTED = 0;
  static constexpr std::int32_t TYPE_VITAL = 1;
  static constexpr std::int32_t TYPE_GENERAL = 2;

  std::int32_t type = TYPE_SCRIPTED;
  std::int32_t id = -1;  // scripted: the WAVID id, which also keys the WAVTEXTID text
  std::uint32_t word0 = 0;
  ComsCompletion completion = nullptr;
  CGameObject* source = nullptr;
  std::uint8_t interrupt = 0;
  std::int32_t word1 = 0;
  float floatA = 0.5f;
  float floatB = 0.5f;
  std::uint8_t byteA = 1;
  std::int32_t word2 = -1;
  std::uint8_t byteB = 0;
  // Added for the kill warnings: a vital message's sample, "data\coms\samples\<language>\<file>"
  // (the stand-in keeps its own copy of the text).
  const char* samplePath = nullptr;
};

// Queues a radio message (the stand-in records it).
void RequestMessage(const ComsRequest* request);
// The WAVID id of a sample: the directory part is dropped and the file name looked up;
// a name not in the table reports "Failed to find script wav id for %s" and answers false.
bool FindScriptWavId(const char* samplePath, std::int32_t* outId);

namespace coms_standin {
// Adds a file name (no directory) to the WAVID table.
void addWavId(const char* fileName, std::int32_t id);
// The requests since the last reset, in order.
const std::vector<ComsRequest>& requests();
// Ends the sound of request i: its completion function runs with its source object.
void finishMessage(std::size_t i);
// Empty table and no requests (fixtures).
void reset();
}  // namespace coms_standin
