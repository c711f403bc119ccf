// A compiled material against the usage classes: its first pass completed and cleaned,
// its end states, and one stage state replaced throughout.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StateBlocks.h"
#include "MatCore8/MatCore.h"
#include "utility/Assert.h"

#include <cstdio>

namespace {

// These are the values of StateRecord::Type, used both to match existing records and to create new
// ones, so they must agree with what the recorder stores.
constexpr std::uint32_t RENDER = 0, STAGE = 1;

// Relinks the neighbours, or moves First or Last when the record is at an end, then frees it. A
// caller walking the list must fetch the following record before calling.
void unlink(StateList& list, StateRecord* r) {
  (r->Prev ? r->Prev->Next : list.First) = r->Next;
  (r->Next ? r->Next->Prev : list.Last) = r->Prev;
  --list.Objects;
  delete r;
}

// Keeps the record set last of one state and drops the earlier ones; returns whether any.
bool keepLast(StateList& list, std::uint32_t type, std::uint32_t stage, std::uint32_t state, const char* duplicate) {
  // Walking from the tail makes the first match the one in force, since later records override
  // earlier ones. Values 1, 2, 3 for one state leave only 3 and give two warnings.
  bool found = false;
  for (StateRecord* r = list.Last; r != nullptr;) {
    StateRecord* prev = r->Prev;
    if (r->Type == type && r->State == state && (type == RENDER || r->Stage == stage)) {
      if (found) {
        unlink(list, r);
        MatCore::Warning(duplicate);
      }
      found = true;
    }
    r = prev;
  }
  return found;
}

// The value of the last record of a state over the given passes; false when none.
bool lastValue(const GMaterial* GM, std::uint32_t type, std::uint32_t stage, std::uint32_t state,
               std::uint32_t* value) {
  bool found = false;
  const std::uint32_t passes = GM->Passes < MAXPASSES ? GM->Passes : MAXPASSES;
  for (std::uint32_t p = 0; p < passes; ++p) {
    // A pass with Stages[p] of 2 uses stages 0 and 1, so records for stage 2 and up do not count
    // there.
    if (type == STAGE && GM->Stages[p] <= stage) continue;
    for (const StateRecord* r = GM->PassStates[p].First; r; r = r->Next)
      if (r->Type == type && r->State == state && (type == RENDER || r->Stage == stage)) {
        *value = r->Value;
        found = true;
      }
  }
  return found;
}

}  // namespace

// Puts back rare states, which ValidateStates does not require a material to set, so a leftover
// value could leak into the next one. With a default of 1, a material ending on 5 gets an end
// state of 1; one that sets 5 in pass 0 and 1 in its last pass gets none.
void MatCore::BuildEndStates(GMaterial* GM) {
  class StateBlocks& sb = D3DCore.StateBlocks;
  sb.BeginRecordEndStates(GM);
  const KeywordMap& rs = Map[MapSRS];
  for (std::int32_t i = 0; i < rs.Mappings; ++i) {
    const KeywordMapping& m = rs.Mapping[i];
    std::uint32_t v = 0;
    if (m.Usage == ST_RARE && lastValue(GM, RENDER, 0, m.Value, &v) && v != m.Default)
      sb.RecordRenderState(m.Value, m.Default);
  }
  const KeywordMap& ts = Map[MapSTSS];
  for (std::int32_t i = 0; i < ts.Mappings; ++i) {
    const KeywordMapping& m = ts.Mapping[i];
    if (m.Usage != ST_RARE) continue;
    for (std::uint32_t s = 0; s < MAXSTAGES; ++s) {
      std::uint32_t v = 0;
      if (lastValue(GM, STAGE, s, m.Value, &v) && v != m.Default) sb.RecordTextureStageState(s, m.Value, m.Default);
    }
  }
  sb.EndRecord();
}

// Only pass 0 is checked; calls for other passes return at once. Missing states are added through
// StateBlocks without naming the material, so its recording of this pass must still be open.
void MatCore::ValidateStates(GMaterial* GM, std::uint32_t Pass) {
  if (Pass != 0 || GM == nullptr) return;
  class StateBlocks& sb = D3DCore.StateBlocks;
  StateList& list = GM->PassStates[0];
  const char* name = GM->Name ? GM->Name : "";
  char text[512];
  const KeywordMap& rs = Map[MapSRS];
  for (std::int32_t i = 0; i < rs.Mappings; ++i) {
    const KeywordMapping& m = rs.Mapping[i];
    if (m.Usage != ST_ALWAYS && m.Usage != ST_ALWAYSW) continue;
    std::snprintf(text, sizeof text, "Warning: Duplicate state <%s> removed from material %s", m.Name, name);
    // The duplicate message is built beforehand because keepLast issues it once for each record it
    // drops. A true result means the state is present, so nothing needs adding.
    if (keepLast(list, RENDER, 0, m.Value, text)) continue;
    // ST_ALWAYSW fills the gap with the default and warns; ST_ALWAYS only reports an error and
    // adds nothing.
    if (m.Usage == ST_ALWAYSW) {
      sb.RecordRenderState(m.Value, m.Default);
      std::snprintf(text, sizeof text, "Warning: Missing state <%s> added to material %s", m.Name, name);
      Warning(text);
    } else {
      std::snprintf(text, sizeof text, "Error: Missing state <%s> in material %s", m.Name, name);
      Error(text);
    }
  }
  const KeywordMap& ts = Map[MapSTSS];
  const std::uint32_t stages = GM->Stages[0] < MAXSTAGES ? GM->Stages[0] : MAXSTAGES;
  for (std::uint32_t s = 0; s < stages; ++s)
    for (std::int32_t i = 0; i < ts.Mappings; ++i) {
      const KeywordMapping& m = ts.Mapping[i];
      if (m.Usage != ST_ALWAYS && m.Usage != ST_ALWAYSW) continue;
      const int stage = static_cast<int>(s);
      std::snprintf(text, sizeof text, "Warning: Duplicate stagestate %d <%s> removed from material %s", stage,
                    m.Name, name);
      // Passing the stage keeps the same state in two different stages from counting as a
      // duplicate.
      if (keepLast(list, STAGE, s, m.Value, text)) continue;
      if (m.Usage == ST_ALWAYSW) {
        sb.RecordTextureStageState(s, m.Value, m.Default);
        std::snprintf(text, sizeof text, "Warning: Missing stagestate %d <%s> added to material %s", stage, m.Name,
                      name);
        Warning(text);
      } else {
        std::snprintf(text, sizeof text, "Error: Missing stagestate %d <%s> in material %s", stage, m.Name, name);
        Error(text);
      }
    }
}

// Strips the state from all MAXPASSES lists first, then appends the new value for each used stage
// of each used pass. BuildEndStates reads these same lists, so end states reflect the replacement
// only when built after it.
void MatCore::ReplaceStageState(GMaterial* GM, std::uint32_t type, std::uint32_t value) {
  for (std::uint32_t p = 0; p < MAXPASSES; ++p) {
    StateList& list = GM->PassStates[p];
    for (StateRecord* r = list.First; r != nullptr;) {
      StateRecord* next = r->Next;
      if (r->Type == STAGE && r->State == type) unlink(list, r);
      r = next;
    }
  }
  const KeywordMapping* m = FindStageState(type);
  // A rare state at its default needs no record, so removing the old ones is enough. A state
  // unknown to the map gets records regardless.
  if (m && m->Usage == ST_RARE && value == m->Default) return;
  const std::uint32_t passes = GM->Passes < MAXPASSES ? GM->Passes : MAXPASSES;
  for (std::uint32_t p = 0; p < passes; ++p) {
    const std::uint32_t stages = GM->Stages[p] < MAXSTAGES ? GM->Stages[p] : MAXSTAGES;
    // Two passes of two stages each receive four records. They are allocated with new because the
    // list owns them and unlink deletes them.
    for (std::uint32_t s = 0; s < stages; ++s) GM->PassStates[p].Append(new StateRecord{STAGE, s, type, value, nullptr, nullptr});
  }
}
