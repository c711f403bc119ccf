/*
 * Shared helpers for elements that have numbered states: reading the state keys of a script,
 * stepping and checking states, and exchanging values with a settings block. LoadStateRange takes
 * the clamp limits as written, ClampRange confines them to existing states, and StepState relies
 * on the ordered bounds that result. Settings places are texts naming a block and a key;
 * ReadSettingsKey stores one at load, and the import and export functions split it again at each
 * use. Faults are reported and a usable value is kept, or the return value tells the caller that
 * nothing was found.
 */
#include "FrontEnd/FEStateElement.h"

#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StateBlocks.h"
#include "FrontEnd/FEReport.h"
#include "platform/crt/Crt.h"
#include "utility/blockFile.h"

#include <algorithm>
#include <cstring>

namespace {

// Gives an empty text for an element without a front end, so reports can still be made for it.
std::string where(frontendelement* element) {
  CFrontEnd* fe = element->GetFrontEnd();
  return fe ? fe->WhereText(false) : std::string();
}

}  // namespace

void LoadStateRange(frontendelement* element, CBlock* block, const char* defaultKey, bool clampRange,
                    FEStateRange* out) {
  std::int32_t states = 0;
  // A count that is missing, below 1 or above FE_MAX_STATES becomes 1, so the element has at least
  // one state.
  if (!block->parseInt("states", &states) || states < 1 || states > FE_MAX_STATES) {
    feReport("FrontEnd Script: Error reading states number" + where(element));
    states = 1;
  }
  out->NumStates = states;
  out->DefaultState = 0;
  char value[MAX_PARAMETER_VALUE_LENGTH + 1];
  if (!block->parseString(defaultKey, value, sizeof value)) {
    feReport("FrontEnd Script: Error reading defaultstate" + where(element));
  } else if (crt::stricmp(value, "disabled") == 0) {
    out->DefaultState = STATE_DISABLED;
  } else {
    const std::int32_t s = static_cast<std::int32_t>(crt::atoi(value));
    // An invalid number is reported and the default stays at the 0 set above.
    if (s < 0 || s >= states)
      feReport("FrontEnd Script: Invalid default state" + where(element));
    else
      out->DefaultState = s;
  }
  // The full range is set first, and the optional keys then replace either end. They are not
  // checked here; ClampRange does that.
  out->MinClamp = 0;
  out->MaxClamp = states - 1;
  if (!clampRange) return;
  block->parseInt("minclamp", &out->MinClamp);
  block->parseInt("maxclamp", &out->MaxClamp);
}

// Returns whether the key was present, not the flag's value. An illegal word is reported, leaves
// out unchanged and still returns true.
bool ReadTrueFalse(frontendelement* element, CBlock* block, const char* key, const char* fault, bool* out) {
  char value[MAX_PARAMETER_VALUE_LENGTH + 1];
  if (!block->parseString(key, value, sizeof value)) return false;
  if (crt::stricmp(value, "true") == 0)
    *out = true;
  else if (crt::stricmp(value, "false") == 0)
    *out = false;
  else
    feReport(fault + where(element));
  return true;
}

void ClampRange(std::int32_t numStates, std::int32_t minClamp, std::int32_t maxClamp, std::int32_t* lo,
                std::int32_t* hi) {
  // Never below 0, so the bounds are valid even for no states. The low end is settled first
  // because the high end is clamped against it: with 4 states, limits 2 and 9 give 2 to 3, and
  // limits 2 and 1 give 2 to 2.
  const std::int32_t last = std::max(0, numStates - 1);
  *lo = std::clamp(minClamp, 0, last);
  *hi = std::clamp(maxClamp, *lo, last);
}

// With bounds 0 to 3, a step of 1 from 3 gives 4, which stays at 3 when clamped and wraps to 0
// otherwise. A step of -1 from 0 gives 0 or 3 in the same way.
std::int32_t StepState(std::int32_t current, std::int32_t direction, std::int32_t lo, std::int32_t hi, bool clamp) {
  const std::int32_t next = current + direction;
  if (next > hi) return clamp ? hi : lo;
  if (next < lo) return clamp ? lo : hi;
  return next;
}

std::int32_t StepStateByMessage(frontendelement* element, std::int32_t code, std::int32_t current, std::int32_t lo,
                                std::int32_t hi, bool clamp, const char* check) {
  // A disabled element is reported, but the step is still taken from the STATE_DISABLED value.
  if (current == STATE_DISABLED) {
    const char* name = element->GetName() ? element->GetName() : "";
    const std::string text =
        std::string(code == FE_INCREMENT ? "Increment" : "Decrement") + " message sent to " + name + " while disabled";
    if (check)
      feReportCheck(text, check);
    else
      feReport(text);
  }
  // Any code other than FE_INCREMENT steps down, so callers must pass only the two step messages.
  return StepState(current, code == FE_INCREMENT ? 1 : -1, lo, hi, clamp);
}

// Only judges the state and reports a refusal; storing it or keeping the old one is up to the
// caller. STATE_LEAVE passes only when allowLeave is set.
bool AcceptState(std::int32_t s, std::int32_t numStates, bool allowLeave, const char* check) {
  if (s == STATE_DISABLED || (allowLeave && s == STATE_LEAVE) || (s >= 0 && s < numStates)) return true;
  feReportCheck("FrontEnd: state " + std::to_string(s) + " out of range; the element keeps its state", check);
  return false;
}

frontendelement* CloneSource(frontendelement* element, std::int32_t fromScreen, std::int32_t fromElement) {
  CFrontEnd* fe = element->GetFrontEnd();
  const CFEScreen* screen = element->GetScreen();
  // A screen of -1 means the element's own. Any other number must name an existing screen, or the
  // source becomes null and is reported below.
  if (fromScreen != -1) screen = fe && fromScreen >= 0 && fromScreen < fe->GetNumScreens() ? fe->GetScreen(fromScreen) : nullptr;
  frontendelement* source = screen ? screen->GetElement(fromElement) : nullptr;
  if (!source) feReportCheck("FrontEnd: Clone from an element that does not exist", "Source != NULL");
  return source;
}

// The element must belong to a front end, as that pointer is not tested. Without a screen the
// message carries -1 as its ScreenID.
void PostStateMessage(frontendelement* element, std::int32_t code, std::int32_t oldState, std::int32_t newState) {
  FEGameMessage m;
  m.Code = code;
  m.ElementID = element->GetIndex();
  m.ScreenID = element->GetScreen() ? element->GetScreen()->Index : -1;
  m.OldState = oldState;
  m.NewState = newState;
  element->GetFrontEnd()->WriteGameMessage(m);
}

void RestartMaterial(std::int32_t material) {
  if (material < 0) {
    feReportCheck("FrontEnd: animation restart of a record without a material", "i != 0xffffffff");
    return;
  }
  StateBlock* sb = GetSB(static_cast<std::uint32_t>(material));
  // The start time is kept in the material, so whatever else draws with the same GMaterial
  // restarts as well.
  if (sb && sb->GMaterial) sb->GMaterial->StartTime = static_cast<float>(frontEndNow());
}

// Takes the first two words between separators and ignores the rest: "Video(Width)" gives block
// "Video" and key "Width". A single word fails, and both outputs are written only on success.
bool SplitSettingsKey(const std::string& text, std::string* blockName, std::string* key) {
  static const char* const SEPARATORS = " ()\n\t\r;,";
  const std::size_t b0 = text.find_first_not_of(SEPARATORS);
  if (b0 == std::string::npos) return false;
  const std::size_t b1 = text.find_first_of(SEPARATORS, b0);
  if (b1 == std::string::npos) return false;
  const std::size_t k0 = text.find_first_not_of(SEPARATORS, b1);
  if (k0 == std::string::npos) return false;
  const std::size_t k1 = text.find_first_of(SEPARATORS, k0);
  *blockName = text.substr(b0, b1 - b0);
  *key = text.substr(k0, k1 == std::string::npos ? std::string::npos : k1 - k0);
  return true;
}

void ReadSettingsKey(frontendelement* element, CBlock* block, const char* key, std::string* out) {
  char value[MAX_PARAMETER_VALUE_LENGTH + 1];
  if (!block->parseString(key, value, sizeof value)) return;
  // The first place read is kept, and a second one is reported and dropped.
  if (!out->empty()) {
    feReport(std::string("FrontEnd Script: multiple ") + key + " not allowed" + where(element));
    return;
  }
  *out = value;
  std::string b, k;
  // A malformed place is reported but stays in out; later uses fail to split it and find nothing.
  if (!SplitSettingsKey(*out, &b, &k))
    feReport(std::string("FrontEnd Script: ") + key + " needs a block and a key" + where(element));
}

namespace {

// The value of place in settings, reported when the block or key is missing.
const CActualParameter* findSetting(const std::string& place, CBlock* settings) {
  std::string name, key;
  // Returns null without a report, since ReadSettingsKey has already reported a place that cannot
  // be split.
  if (!settings || !SplitSettingsKey(place, &name, &key)) return nullptr;
  CBlock* sub = nullptr;
  if (!settings->findSubBlock(name.c_str(), &sub) || !sub) {
    feReport("Failed to find block <" + name + "> in fe load config file");
    return nullptr;
  }
  CParameter* found = nullptr;
  // The type is tested before the cast, so a sub-block that bears the key's name counts as a
  // missing key.
  const CActualParameter* value = sub->findParameter(key.c_str(), &found) && found &&
                                          found->getType() == PARAMETER_ACTUAL
                                      ? static_cast<const CActualParameter*>(found)
                                      : nullptr;
  if (!value) feReport("Failed to find key <" + key + "> in block <" + name + "> in fe load config file");
  return value;
}

}  // namespace

// False means the setting is missing or does not read as an integer. The number is not compared
// with the element's states here.
bool ImportStateIndex(const std::string& place, CBlock* settings, std::int32_t* out) {
  const CActualParameter* value = findSetting(place, settings);
  return value && value->getInt(out);
}

bool ImportSettingText(const std::string& place, CBlock* settings, std::string* out) {
  const CActualParameter* value = findSetting(place, settings);
  if (!value) return false;
  *out = value->getValue();
  return true;
}

// Finds the block to write to and creates it in settings when it is missing, so a first export
// needs no prepared block. The key is filled in as soon as the place splits, even if null is
// returned afterwards.
CBlock* ExportBlock(const std::string& place, CBlock* settings, std::string* key) {
  std::string name;
  if (!settings || !SplitSettingsKey(place, &name, key)) return nullptr;
  CBlock* sub = nullptr;
  if (settings->findSubBlock(name.c_str(), &sub) && sub) return sub;
  // The name of a new block is cut to the longest name a parameter may have.
  if (name.size() > MAX_PARAMETER_NAME_LENGTH) name.resize(MAX_PARAMETER_NAME_LENGTH);
  sub = new CBlock(name.c_str());
  if (!settings->addParameter(sub)) return nullptr;
  return sub;
}
