// What a script shares among its screens: the positions file of named rectangles (read only
// while the script loads), navigation sample sets, the samples themselves, the tables of
// models and animations that model elements load once, and the light the front end shows
// its models under.
#include "Audio/AudioManager.h"
#include "FrontEnd/FEReport.h"
#include "FrontEnd/FrontEnd.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/ModelUtil.h"
#include "animation/ModelAnim.h"
#include "platform/crt/Crt.h"
#include "utility/blockFile.h"
#include "utility/vectormath.h"
#include "winfile/BaseFile.h"

#include <cstring>

// Null while no light exists. createFrontEndLight and destroyFrontEndLight both test it, so
// repeated calls do nothing.
CSceneLight* FrontEndLight = nullptr;

// These are defined here, where CModelAnim is a complete type, because destroying the owned
// animation needs its full definition.
FEAnimEntry::FEAnimEntry() = default;
FEAnimEntry::~FEAnimEntry() = default;
FEAnimEntry::FEAnimEntry(FEAnimEntry&&) noexcept = default;
FEAnimEntry& FEAnimEntry::operator=(FEAnimEntry&&) noexcept = default;

namespace {

// A comma counts as a blank and runs of separators collapse, so "10, 20" and "10 20" read the same
// and an empty field cannot be expressed.
const char* const POS_SEPARATORS = " \t\r\n,";

// The next token of a line, or null.
const char* nextToken(char** cursor) {
  // Cuts the line in place by writing a terminator after each token. For "logo 1,2" the first call
  // returns "logo" and leaves the cursor at "1,2". Tokens point into the line, so they last only
  // until the next line is read.
  char* p = *cursor;
  while (*p && std::strchr(POS_SEPARATORS, *p)) ++p;
  if (!*p) {
    *cursor = p;
    return nullptr;
  }
  char* start = p;
  while (*p && !std::strchr(POS_SEPARATORS, *p)) ++p;
  // The cursor moves past the terminator only if a separator was replaced. At the end of the line
  // it must stay put, or the next call would read beyond the text.
  if (*p) *p++ = 0;
  *cursor = p;
  return start;
}

}  // namespace

// Clears the table first, so a file that fails to open leaves no positions rather than the old
// ones.
void CFrontEnd::LoadPositions() {
  PosElement.clear();
  CBaseFile file;
  if (!file.Open(PosFile, FILE_READ)) {
    feReport(std::string("Failed to open Pos file <") + PosFile + ">");
    return;
  }
  char line[FE_POS_LINE_SIZE];
  std::int32_t lineNumber = 0;
  bool fullReported = false;
  while (file.ReadLine(line, sizeof line)) {
    ++lineNumber;
    char* cursor = line;
    const char* name = nextToken(&cursor);
    // Blank lines and lines starting with ; or // are skipped, but they have already been counted,
    // so reported line numbers match the file.
    if (!name || name[0] == ';' || (name[0] == '/' && name[1] == '/')) continue;
    if (PosElement.size() >= static_cast<std::size_t>(FE_MAX_POSITIONS)) {
      // The rest of the file is still read once the table is full, but the overflow is reported a
      // single time.
      if (!fullReported)
        feReportCheck(std::string("Too many positions in <") + PosFile + "> at line " + std::to_string(lineNumber),
                      "PosElements < MAXPOSELEMENTS");
      fullReported = true;
      continue;
    }
    FEPosEntry entry;
    entry.Name = name;
    for (float& value : entry.Value) {
      const char* token = nextToken(&cursor);
      if (!token) {
        // A short line: the missing values read 0.
        feReportCheck(std::string("Missing value in <") + PosFile + "> at line " + std::to_string(lineNumber),
                      "Token != NULL");
        break;
      }
      value = crt::strtof(token, nullptr);
    }
    PosElement.push_back(std::move(entry));
  }
}

// Names match without regard to case and the first match wins, so a later duplicate in the file
// has no effect. On a miss out is left untouched.
bool CFrontEnd::FindPosition(const char* name, float out[4]) const {
  for (const FEPosEntry& e : PosElement) {
    if (crt::stricmp(e.Name.c_str(), name) != 0) continue;
    for (int i = 0; i < 4; ++i) out[i] = e.Value[i];
    return true;
  }
  return false;
}

// An absent key leaves its entry as the caller set it. "NONE" stores -1 silently, while an unknown
// sample also stores -1 but is reported.
void CFrontEnd::ReadSampleSet(CBlock* block, FESampleSet* set) {
  struct Key {
    const char* name;
    std::int32_t* entry;
  };
  const Key keys[] = {{"leftsample", &set->LeftSample},   {"rightsample", &set->RightSample},
                      {"upsample", &set->UpSample},       {"downsample", &set->DownSample},
                      {"presssample", &set->PressSample}, {"errorsample", &set->ErrorSample},
                      {"backsample", &set->BackSample}};
  for (const Key& k : keys) {
    char value[MAX_PARAMETER_VALUE_LENGTH + 1];
    if (!block->parseString(k.name, value, sizeof value)) continue;
    if (crt::stricmp(value, "NONE") == 0) {
      *k.entry = -1;
      continue;
    }
    *k.entry = FindSample(value);
    if (*k.entry < 0) feReport(std::string("Sample id") + value + "not found");
  }
}

std::int32_t CFrontEnd::FindSample(const char* id) const {
  for (std::int32_t i = 0; i < NumSamples; ++i)
    if (crt::stricmp(SampleName[i].c_str(), id) == 0) return i;
  return -1;
}

// An index of -1, as ReadSampleSet stores for no sample, simply plays nothing and returns -1. So
// do streams and a missing audio manager.
std::int32_t CFrontEnd::PlaySampleIndex(std::int32_t index) {
  if (index < 0 || index >= NumSamples || SampleIsStream[index] || !AudioManager) return -1;
  return AudioManager->playEffect(SampleHandle[index], 0, false, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f, -1.0f, -1, 0, 1);
}

// Unlike PlaySampleIndex, this reports an unknown name.
std::int32_t CFrontEnd::PlaySample(const char* id) {
  const std::int32_t index = FindSample(id);
  if (index < 0) {
    feReport(std::string("Sample ") + id + " Not found");
    return -1;
  }
  return PlaySampleIndex(index);
}

// Returns the index to pass to GetAnim, or -1 when the table is full. An animation that fails to
// load still takes an entry, so asking for the same file again neither loads nor reports it a
// second time.
std::int32_t CFrontEnd::AddAnim(const char* fileName) {
  for (std::size_t i = 0; i < Anim.size(); ++i)
    if (crt::stricmp(Anim[i].Name.c_str(), fileName) == 0) return static_cast<std::int32_t>(i);
  if (Anim.size() >= static_cast<std::size_t>(MAXANIMS)) {
    feReport("Too many frontend anims. Increase MAXANIMS");
    return -1;
  }
  FEAnimEntry entry;
  entry.Name = fileName;
  entry.Anim = std::make_unique<CModelAnim>(fileName);
  if (!entry.Anim || entry.Anim->loadResult != ANIM_LOAD_OK) feReport(std::string("Failed to load\n") + fileName);
  Anim.push_back(std::move(entry));
  return static_cast<std::int32_t>(Anim.size()) - 1;
}

// Shares models by file name as AddAnim does animations. A failed load keeps an entry with a null
// model, so a valid index can still give null from GetRSM.
std::int32_t CFrontEnd::AddRSM(const char* fileName) {
  for (std::size_t i = 0; i < RSMList.size(); ++i)
    if (crt::stricmp(RSMList[i].Name.c_str(), fileName) == 0) return static_cast<std::int32_t>(i);
  if (RSMList.size() >= static_cast<std::size_t>(MAXRSMS)) {
    feReport("Too many frontend RSMS. Increase MAXRSMS and recompile");
    return -1;
  }
  FERSMEntry entry;
  entry.Name = fileName;
  entry.RSM = CModelUtil::LoadModel(fileName, 0, 0, nullptr, 0);
  if (!entry.RSM) feReportCheck(std::string("Failed to load\n") + fileName, "RSMList[RSMsUsed]->RSM");
  RSMList.push_back(std::move(entry));
  return static_cast<std::int32_t>(RSMList.size()) - 1;
}

// Accepts any index, including the -1 that AddAnim returns, and answers null for those outside the
// table.
CModelAnim* CFrontEnd::GetAnim(std::int32_t i) const {
  return i >= 0 && i < static_cast<std::int32_t>(Anim.size()) ? Anim[static_cast<std::size_t>(i)].Anim.get() : nullptr;
}

CModel* CFrontEnd::GetRSM(std::int32_t i) const {
  return i >= 0 && i < static_cast<std::int32_t>(RSMList.size()) ? RSMList[static_cast<std::size_t>(i)].RSM : nullptr;
}

void createFrontEndLight() {
  if (FrontEndLight) return;
  CLightManager* lights = CLightManager::GetInstance();
  CSceneLight* light = lights->CreateLight();
  // The global stays null on this failure, so a later call tries again.
  if (!light) return;
  CLight desc;
  desc.Type = 3;  // directional
  for (int i = 0; i < 3; ++i) {
    desc.Colour[i] = 1.0f;
    desc.AmbientColour[i] = 0.2f;
  }
  // About 0.577, one over the square root of 3. Three components of that size have squares adding
  // up to 1, which gives the direction unit length.
  const float norm = fastInvSqrt(3.0f);
  desc.Direction[0] = norm;
  desc.Direction[1] = norm;
  desc.Direction[2] = -norm;
  light->SetDesc(desc);
  light->enabled = true;
  lights->SetLightActive(light, true);
  FrontEndLight = light;
}

void destroyFrontEndLight() {
  if (!FrontEndLight) return;
  CLightManager::GetInstance()->DestroyLight(FrontEndLight);
  // Clearing the pointer lets createFrontEndLight make a new light later.
  FrontEndLight = nullptr;
}
