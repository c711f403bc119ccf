// The program-wide default and usage class of every state, read from
// data\renderdefault.txt, and forcing the device into those defaults.
#include "D3DCore8/D3DCore.h"
#include "MatCore8/MatCore.h"
#include "MatCore8/MatCoreInternal.h"
#include "utility/Assert.h"
#include "winfile/BaseFile.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The path is relative, so it resolves against the process's current directory.
constexpr const char* RENDER_DEFAULTS = "data\\renderdefault.txt";

// The index of the word in names is itself the returned class number, so the order of the words
// must match the values of the ST_ constants: "rare" gives 2. The comparison is case-sensitive,
// which is why the caller lower-cases the word first.
std::uint32_t usageClass(const char* word) {
  static const char* const names[] = {"always", "alwaysw", "rare", "neverw", "never"};
  for (std::uint32_t i = 0; i < 5; ++i)
    if (std::strcmp(word, names[i]) == 0) return i;
  return ST_UNDEFINED;
}

// Bits 0 and 2 exchanged: data files name them the other way round.
std::uint32_t swapRedBlue(std::uint32_t v) { return ((v >> 2) & 1) + (v & 1) * 4 + (v & 10); }

KeywordMapping* findValue(KeywordMap& map, std::uint32_t value) {
  for (std::int32_t i = 0; i < map.Mappings; ++i)
    if (map.Mapping[i].Value == value) return &map.Mapping[i];
  return nullptr;
}

}  // namespace

// Each line reads as a kind, a state name, a usage word and a value. The reads share the tokenizer
// that SetLine fills, so they must stay in that order. A line that fails at the kind, the name or
// the value, or has no usage word, is skipped whole and leaves its map entry as it was.
void MatCore::LoadRenderDefaults() {
  CBaseFile file;
  if (!file.Open(RENDER_DEFAULTS, FILE_READ | FILE_BUFFERED)) matCoreFatalLogged("failed to open data\\renderdefault.txt");
  char line[512];
  while (file.ReadLine(line, sizeof line)) {
    SetLine(line);
    char* first = Tokens.Next(" \t,\r\n");
    if (first == nullptr || std::strncmp(first, "//", 2) == 0) continue;
    lowerCase(first);
    const bool render = std::strcmp(first, "renderstate") == 0;
    const bool stage = std::strcmp(first, "texturestagestate") == 0;
    if (!render && !stage) {
      ASSERT_TEXT(false, "Processed");
      continue;
    }
    std::uint32_t state = 0, valueMap = 0;
    // Besides the state's number this yields valueMap, the keyword map that ReadFlags needs below
    // to read the value for this particular state.
    if (!ReadKeyword(render ? MapSRS : MapSTSS, &state, &valueMap)) continue;
    char* usageWord = Tokens.Next(" \t,\r\n");
    if (usageWord == nullptr) {
      ASSERT(false);
      continue;
    }
    lowerCase(usageWord);
    const std::uint32_t usage = usageClass(usageWord);
    ASSERT_TEXT(usage != ST_UNDEFINED, "Usage != ST_UNDEFINED");
    std::uint32_t value = 0;
    if (!ReadFlags(valueMap, &value)) {
      ASSERT(false);
      continue;
    }
    // An unknown usage word leaves the class unset; the default is still taken.
    const std::uint32_t stored = usage == ST_UNDEFINED ? ST_UNCHANGED : usage;
    // ST_UNDEFINED would trip the assertion in either setter, so an unknown word reaches them as
    // ST_UNCHANGED.
    if (render)
      SetRenderStateDefault(state, value, stored);
    else
      SetStageStateDefault(state, value, stored);
  }
  file.Close();
}

// Changes the map entry alone; the device sees the value when ApplyRenderDefaults runs. A state
// absent from the map is ignored without a report.
void MatCore::SetRenderStateDefault(std::uint32_t state, std::uint32_t value, std::uint32_t usage) {
  ASSERT_TEXT(usage != ST_UNDEFINED, "StateType != ST_UNDEFINED");
  KeywordMapping* m = findValue(Map[MapSRS], state);
  if (m == nullptr) return;
  // The exchange turns 1 into 4 and 9 into 12, and drops bits above the lowest four. Applying it
  // twice restores the low bits, so a Default read back from the map must not be passed in again
  // for this state.
  m->Default = state == D3DRS_COLORWRITEENABLE ? swapRedBlue(value) : value;
  if (usage != ST_UNCHANGED) m->Usage = usage;
}

void MatCore::SetStageStateDefault(std::uint32_t type, std::uint32_t value, std::uint32_t usage) {
  ASSERT_TEXT(usage != ST_UNDEFINED, "StateType != ST_UNDEFINED");
  KeywordMapping* m = findValue(Map[MapSTSS], type);
  if (m == nullptr) return;
  m->Default = value;
  if (usage != ST_UNCHANGED) m->Usage = usage;
}

// Unlike the setters, this asserts when the state is absent, yet still returns null, so callers
// must check the result.
KeywordMapping* MatCore::FindRenderState(std::uint32_t state) {
  KeywordMapping* m = findValue(Map[MapSRS], state);
  ASSERT_TEXT(m != nullptr, "false");
  return m;
}

KeywordMapping* MatCore::FindStageState(std::uint32_t type) {
  KeywordMapping* m = findValue(Map[MapSTSS], type);
  ASSERT_TEXT(m != nullptr, "false");
  return m;
}

void MatCore::ApplyRenderDefaults() {
  class D3DCore& core = D3DCore;
  core.InvalidateStateCaches();
  KeywordMap& rs = Map[MapSRS];
  for (std::int32_t i = 0; i < rs.Mappings; ++i) {
    KeywordMapping& m = rs.Mapping[i];
    if (m.Usage == ST_UNDEFINED) {
      char text[160];
      std::snprintf(text, sizeof text, "RenderState <%s> missing from renderdefault.txt", m.Name);
      assertFailedMsg(text, "Map[MapSRS].Mapping[i].Usage != ST_UNDEFINED", __FILE__, __LINE__);
    }
    // Depth buffering depends on the device as well as the file. A default of D3DZB_USEW becomes
    // D3DZB_TRUE unless the device has a W buffer and UseWBuffer is on; without ClearZ, or with a
    // default of 0, it is 0.
    if (m.Value == D3DRS_ZENABLE) {
      DWORD z = 0;
      if (core.ClearZ && m.Default != 0) {
        const bool wCapable = core.CurrentDevice && core.CurrentDevice->WBuffer;
        z = wCapable && core.UseWBuffer && m.Default == D3DZB_USEW ? D3DZB_USEW : D3DZB_TRUE;
      }
      core.ForceRenderState(D3DRS_ZENABLE, z);
      // Writing the resolved value back keeps later comparisons with Default, as in
      // BuildEndStates, in step with the device. Another call therefore starts from this value,
      // not from the one in the file.
      SetRenderStateDefault(D3DRS_ZENABLE, z, ST_UNCHANGED);
      core.WBufferInUse = z == D3DZB_USEW;
      continue;
    }
    core.ForceRenderState(static_cast<D3DRENDERSTATETYPE>(m.Value), m.Default);
  }
  KeywordMap& ts = Map[MapSTSS];
  const std::uint32_t stages = core.CurrentDevice ? core.CurrentDevice->Stages : 0;
  for (std::int32_t i = 0; i < ts.Mappings; ++i) {
    KeywordMapping& m = ts.Mapping[i];
    if (m.Usage == ST_UNDEFINED) {
      char text[160];
      std::snprintf(text, sizeof text, "TextureStageState <%s> missing from renderdefault.txt", m.Name);
      assertFailedMsg(text, "Map[MapSTSS].Mapping[i].Usage != ST_UNDEFINED", __FILE__, __LINE__);
    }
    // The map holds one default per state type, so every stage gets the same value. Without a
    // current device the stage count is 0 and nothing is forced here.
    for (std::uint32_t s = 0; s < stages; ++s)
      core.ForceTextureStageState(s, static_cast<D3DTEXTURESTAGESTATETYPE>(m.Value), m.Default);
  }
  core.ShaderTexCoordsSet = 0;
  core.NoteVertexProcessing(core.MixedVertexProcessing, 1);
  core.SaveRenderStates();
}
