#pragma once
// What the state-holding element kinds (indirector, multitext, value image, rsm and
// multi-image) share: their common keys, the step of Inc and Dec, the range checks of a new
// state, the element a Clone copies from, the game message they post, and the "block key"
// texts that name a place in the user's settings block.
//
// A state is 0 .. NumStates - 1 or STATE_DISABLED. A new state outside that range (from a
// message, the front-end link's SetState or the settings file) is reported and refused:
// the kinds index their per-state arrays with it when they draw or route.
#include "FrontEnd/FrontEnd.h"

#include <cstdint>
#include <string>
#include <vector>

class CBlock;

// A saved state index is one byte, and each state costs its element memory and, for most
// kinds, a block of its own: a count above this is a damaged file, refused like a missing one.
constexpr std::int32_t FE_MAX_STATES = 256;

// The keys "states", the default-state key, and optionally "minclamp" and "maxclamp".
struct FEStateRange {
  std::int32_t NumStates = 1;
  std::int32_t DefaultState = 0;
  std::int32_t MinClamp = 0;
  std::int32_t MaxClamp = 0;
};
// Reads them; faults are reported and leave a usable range (1 .. FE_MAX_STATES states, a
// default within it, clamps within it).
void LoadStateRange(frontendelement* element, CBlock* block, const char* defaultKey, bool clampRange,
                    FEStateRange* out);

// "true" or "false" (any case) into *out; other text reports fault and leaves *out. False
// when the key is absent.
bool ReadTrueFalse(frontendelement* element, CBlock* block, const char* key, const char* fault, bool* out);

// Inc (+1) or Dec (-1) between lo and hi: past an end it stops there with clamp, else it
// wraps to the other end. A disabled state steps from -1 (the caller reports it).
std::int32_t StepState(std::int32_t current, std::int32_t direction, std::int32_t lo, std::int32_t hi, bool clamp);
// The state after an Inc or Dec message (code): StepState between lo and hi, after reporting
// a step taken from the disabled state (as a failed check of check when one is given).
std::int32_t StepStateByMessage(frontendelement* element, std::int32_t code, std::int32_t current, std::int32_t lo,
                                std::int32_t hi, bool clamp, const char* check = nullptr);
// The ends Inc and Dec use, kept inside 0 .. states - 1 whatever a screen wrote into them.
void ClampRange(std::int32_t numStates, std::int32_t minClamp, std::int32_t maxClamp, std::int32_t* lo,
                std::int32_t* hi);

// Whether s may become the state: -1 or a valid state (and -2 when allowLeave). Otherwise
// reports check and returns false.
bool AcceptState(std::int32_t s, std::int32_t numStates, bool allowLeave, const char* check);

// The element a Clone copies: fromElement of fromScreen, the element's own screen for -1.
frontendelement* CloneSource(frontendelement* element, std::int32_t fromScreen, std::int32_t fromElement);

// Posts the message a state-holding element sends when its Message flag is set.
void PostStateMessage(frontendelement* element, std::int32_t code, std::int32_t oldState, std::int32_t newState);

// Restarts the time-based animation of a material (its start time becomes the frame clock).
void RestartMaterial(std::int32_t material);

// A "block key" text ("video (quality)") cut at " ()\n\t\r;,": false when it has no two parts.
bool SplitSettingsKey(const std::string& text, std::string* blockName, std::string* key);
// A once-only text key ("savestateindex" ...) into *out; a second one is reported.
void ReadSettingsKey(frontendelement* element, CBlock* block, const char* key, std::string* out);
// The state number named by place in settings: false (reported) when the block or key is
// missing.
bool ImportStateIndex(const std::string& place, CBlock* settings, std::int32_t* out);
// The same for a text value.
bool ImportSettingText(const std::string& place, CBlock* settings, std::string* out);
// The sub-block named by place, created (name cut to 32 characters) when absent; the key's name in *key.
CBlock* ExportBlock(const std::string& place, CBlock* settings, std::string* key);
