// The cloud description: a line-by-line state machine that fills the model records.
#include "Fenwold/lights/Volume.h"

#include "MatCore8/MatCore.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/ModelUtil.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "utility/VisualRandom.h"
#include "utility/iniManager.h"
#include "winfile/BaseFile.h"

#include <cstring>
#include <new>

CVolume Volume;

namespace {

// Just enough for the longest line, "random" with a count and six bounds; further words are
// ignored.
constexpr std::int32_t kMaxTokens = 8;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits the line in place into at most kMaxTokens words; returns how many.
std::int32_t volumeLoadTokenise(char* line, char* tokens[kMaxTokens]) {
  std::int32_t count = 0;
  char* p = line;
  while (*p != 0 && count < kMaxTokens) {
    while (isSpace(*p)) ++p;
    if (*p == 0) break;
    tokens[count++] = p;
    while (*p != 0 && !isSpace(*p)) ++p;
    if (*p != 0) *p++ = 0;
  }
  return count;
}

bool is(const char* token, const char* word) { return crt::stricmp(token, word) == 0; }

// Argument i as a number; a missing one reads as 0.
std::int32_t intArg(char* tokens[], std::int32_t count, std::int32_t i) { return i < count ? crt::atoi(tokens[i]) : 0; }
float floatArg(char* tokens[], std::int32_t count, std::int32_t i) {
  return i < count ? static_cast<float>(crt::atof(tokens[i])) : 0.0f;
}

// A count from the file, checked before it sizes an array.
bool countAllowed(std::int32_t value, std::int32_t limit) {
  ASSERT_TEXT(value <= limit, "Value <= MAX_VOLUME_POSITIONS");
  return value <= limit;
}

// Squared distance with x and y taken the short way round the wrapping square.
float wrappedDistanceSquared(const Vector3& a, const Vector3& b) {
  // Points at x = 1000 and x = 76000 differ by 75000, more than half the square, so dx becomes
  // -1800 and they count as 1800 apart. The sign vanishes in the square. This holds for
  // coordinates no more than one square side apart; z does not wrap.
  float dx = a.x - b.x, dy = a.y - b.y;
  if (dx < 0.0f) dx = -dx;
  if (dy < 0.0f) dy = -dy;
  if (dx > VOLUME_WORLD_SIZE / 2.0f) dx -= VOLUME_WORLD_SIZE;
  if (dy > VOLUME_WORLD_SIZE / 2.0f) dy -= VOLUME_WORLD_SIZE;
  const float dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The record's instance, then its model with the model's elements.
void destroyRecordModel(TVolumeModel& record) {
  // The instance was created from the model, so it goes first. Both pointers are cleared
  // afterwards, which lets a repeated name line and Release use this on a record in any state.
  if (record.BaseModelInst != nullptr) DestroyModelInst(record.BaseModelInst);
  if (record.BaseModel != nullptr) DestroyModel(record.BaseModel, true);
  record.BaseModelInst = nullptr;
  record.BaseModel = nullptr;
}

}  // namespace

void CVolume::ReadSettings(CIniManager* iniManager) {
  const bool bound = iniManager->registerItem("VOLUMEMODELS", "VolumeData", FileName, INITYPE_STRING);
  ASSERT(bound);
}

void CVolume::Load() {
  if (FileName[0] == 0) return;
  // A second load would lose the records of the first.
  if (Model != nullptr) Release();
  CBaseFile file;
  if (!file.Open(FileName, FILE_READ | FILE_BUFFERED)) return;
  // -1 means no count has been read yet, which the nummodels line checks for. Loops up to Models
  // simply do not run with it.
  Models = -1;
  CurrentModel = -1;
  State = LVSGlobal;
  StopParsing = false;
  char line[VOLUME_LINE_SIZE];
  while (!StopParsing && file.ReadLine(line, static_cast<std::int32_t>(sizeof line)) != nullptr) ParseLine(line);
  ASSERT(State == LVSGlobal);
  // Each closed block moves CurrentModel on by one: with two models it goes 0, 1, 2 and ends equal
  // to Models. A file with neither a count nor a block leaves both at -1 and also passes.
  ASSERT(CurrentModel == Models);
  file.Close();
}

// State selects which words are understood. "[model]" opens a record, "[data]" and "[instances]"
// open sections inside it, and "[end]" closes whichever is open: a section returns to LVSModel, a
// model block to LVSGlobal. Unknown words are reported and skipped without changing the state. The
// line is cut up in place.
void CVolume::ParseLine(char* line) {
  char* tokens[kMaxTokens] = {};
  const std::int32_t count = volumeLoadTokenise(line, tokens);
  if (count == 0) return;
  const char* word = tokens[0];
  // After the last block CurrentModel equals Models, one past the array, so the pointer is formed
  // only for an index within range.
  TVolumeModel* record = (Model != nullptr && CurrentModel >= 0 && CurrentModel < Models) ? &Model[CurrentModel] : nullptr;

  switch (State) {
    case LVSGlobal:
      if (is(word, "nummodels")) {
        const std::int32_t Value = intArg(tokens, count, 1);
        ASSERT(Value > 0);
        ASSERT(Model == NULL);
        ASSERT(Models == -1);
        ASSERT_TEXT(Value <= MAX_VOLUME_MODELS, "Value <= MAX_VOLUME_MODELS");
        // A refused count leaves Model null, and the next "[model]" line then ends the parse.
        if (Value > 0 && Value <= MAX_VOLUME_MODELS && Model == nullptr) {
          Model = new TVolumeModel[static_cast<std::size_t>(Value)];
          Models = Value;
        }
      } else if (is(word, "[model]")) {
        ASSERT(Model != NULL);
        ASSERT(Models > 0);
        // Needed for the first block only; later ones find the index already advanced by the
        // previous block's "[end]".
        if (CurrentModel < 0) CurrentModel = 0;
        // A block beyond the declared count has no record to fill: the rest of the file is ignored.
        ASSERT(CurrentModel < Models);
        if (Model == nullptr || CurrentModel >= Models) {
          StopParsing = true;
          return;
        }
        // The fill positions and section flags belong to one record, so every block starts them
        // afresh.
        CurrentVertex = 0;
        CurrentInstance = 0;
        DataProcessed = false;
        InstanceProcessed = false;
        State = LVSModel;
      } else {
        ASSERT_TEXT(false, "Processed");
      }
      return;

    case LVSModel:
      if (record == nullptr) return;  // cannot happen: LVSModel is entered with a record
      if (is(word, "name")) {
        // A second name in one block replaces the first model.
        destroyRecordModel(*record);
        record->BaseModel = count > 1 ? CModelUtil::LoadModel(tokens[1], 0, 0.0f, nullptr, 0) : nullptr;
        ASSERT_TEXT(record->BaseModel, "Model[CurrentModel].BaseModel");
        // The parts are placed by the instance alone, wherever the file left the root. Reset
        // before the instance exists: an instance copies the transform of every element its
        // model class names, and a root so named is drawn from that copy.
        if (record->BaseModel != nullptr) {
          if (CModelElement* root = record->BaseModel->GetRootLodModel(0)) root->local = TCascadedNode{};
          record->BaseModelInst = CreateModelInst(record->BaseModel);
        }
        ASSERT_TEXT(record->BaseModelInst, "Model[CurrentModel].BaseModelInst");
        // One handle serves all records and is looked up again at each name line.
        CloudPartBlock = MatCore::FindStateBlock("CloudPart");
      } else if (is(word, "vertices")) {
        const std::int32_t Value = intArg(tokens, count, 1);
        ASSERT(Value >= 1);
        ASSERT_TEXT(record->Vertices == 0, "Model[CurrentModel].Vertices == 0");
        ASSERT_TEXT(record->Vertex == NULL, "Model[CurrentModel].Vertex == NULL");
        // A repeated line is reported but keeps the first array, which may already be filled. The
        // count must come before "[data]": until then Vertices is 0 and every pos line is dropped.
        if (Value >= 1 && countAllowed(Value, MAX_VOLUME_POSITIONS) && record->Vertex == nullptr) {
          record->Vertex = new Vector3[static_cast<std::size_t>(Value)];
          record->Vertices = Value;
        }
      } else if (is(word, "instances")) {
        const std::int32_t Value = intArg(tokens, count, 1);
        ASSERT(Value >= 1);
        ASSERT_TEXT(record->Instances == 0, "Model[CurrentModel].Instances == 0");
        ASSERT_TEXT(record->Instance == NULL, "Model[CurrentModel].Instance == NULL");
        if (Value >= 1 && countAllowed(Value, MAX_VOLUME_POSITIONS) && record->Instance == nullptr) {
          record->Instance = new Vector3[static_cast<std::size_t>(Value)];
          record->Instances = Value;
        }
      } else if (is(word, "[data]")) {
        ASSERT(!DataProcessed);
        ASSERT_TEXT(record->Vertices > 0, "Model[CurrentModel].Vertices > 0");
        State = LVSData;
      } else if (is(word, "[instances]")) {
        ASSERT(!InstanceProcessed);
        ASSERT_TEXT(record->Instances > 0, "Model[CurrentModel].Instances > 0");
        State = LVSInstances;
      } else if (is(word, "[end]")) {
        ASSERT(DataProcessed);
        ASSERT(InstanceProcessed);
        // The next block fills the next record. A missing section is reported just above but does
        // not hold the parse back.
        ++CurrentModel;
        State = LVSGlobal;
      } else {
        ASSERT_TEXT(false, "Processed");
      }
      return;

    case LVSData:
      if (record == nullptr) return;
      if (is(word, "pos")) {
        ASSERT_TEXT(CurrentVertex < record->Vertices, "CurrentVertex < Model[CurrentModel].Vertices");
        // Surplus positions are reported and dropped, so the array is not overrun. Coordinates
        // left out read as 0: "pos 100 200" gives z = 0.
        if (CurrentVertex < record->Vertices)
          record->Vertex[CurrentVertex++] =
              Vector3(floatArg(tokens, count, 1), floatArg(tokens, count, 2), floatArg(tokens, count, 3));
      } else if (is(word, "[end]")) {
        ASSERT_TEXT(CurrentVertex == record->Vertices, "CurrentVertex == Model[CurrentModel].Vertices");
        DataProcessed = true;
        State = LVSModel;
      } else {
        ASSERT_TEXT(false, "Processed");
      }
      return;

    case LVSInstances:
      if (record == nullptr) return;
      if (is(word, "pos")) {
        ASSERT_TEXT(CurrentInstance < record->Instances, "CurrentInstance < Model[CurrentModel].Instances");
        // pos and random lines advance the same index, so they can be mixed: with 10 instances,
        // three pos lines leave room for "random 7".
        if (CurrentInstance < record->Instances)
          record->Instance[CurrentInstance++] =
              Vector3(floatArg(tokens, count, 1), floatArg(tokens, count, 2), floatArg(tokens, count, 3));
      } else if (is(word, "random")) {
        const std::int32_t Value = intArg(tokens, count, 1);
        float bounds[6];
        for (std::int32_t i = 0; i < 6; ++i) bounds[i] = floatArg(tokens, count, 2 + i);
        ASSERT(Value >= 1);
        // Compared without overflow: a huge count must not wrap round to look small.
        const bool fits = Value >= 1 && Value <= record->Instances - CurrentInstance;
        ASSERT_TEXT(fits || Value < 1, "CurrentInstance + Value <= Model[CurrentModel].Instances");
        // A group that does not fit is dropped whole rather than shortened: with 10 instances and
        // 4 placed, "random 6" fills the rest and "random 7" places nothing.
        if (fits) PlaceRandom(*record, Value, bounds);
      } else if (is(word, "[end]")) {
        ASSERT_TEXT(CurrentInstance == record->Instances, "CurrentInstance == Model[CurrentModel].Instances");
        InstanceProcessed = true;
        State = LVSModel;
      } else {
        ASSERT_TEXT(false, "Processed");
      }
      return;
  }
  ASSERT(false);
}

// Draws random points in the box until one lies far enough from every instance already in the
// record, or the time runs out. The caller has checked that count more instances fit, as the array
// is written without a further check.
void CVolume::PlaceRandom(TVolumeModel& record, std::int32_t count, const float bounds[6]) {
  const float minX = bounds[0], maxX = bounds[1], minY = bounds[2], maxY = bounds[3], minZ = bounds[4],
              maxZ = bounds[5];
  // Maps a random value of 0 to the lower bound and 32767 to the upper one.
  const float scale = 1.0f / 32767.0f;
  const float spacingSquared = VOLUME_MIN_SPACING * VOLUME_MIN_SPACING;
  for (std::int32_t n = 0; n < count; ++n) {
    // The clock restarts for each instance, so a box too small for the spacing costs about 10 ms
    // apiece: 200 instances take about two seconds.
    const DWORD t0 = timeGetTime();
    Vector3 p;
    for (;;) {
      p.x = static_cast<float>(visualRand()) * (maxX - minX) * scale + minX;
      p.y = static_cast<float>(visualRand()) * (maxY - minY) * scale + minY;
      p.z = static_cast<float>(visualRand()) * (maxZ - minZ) * scale + minZ;
      bool apart = true;
      // Covers instances from pos lines and earlier random groups too, and stops at the first one
      // that is too near.
      for (std::int32_t i = 0; i < CurrentInstance && apart; ++i)
        apart = wrappedDistanceSquared(p, record.Instance[i]) >= spacingSquared;
      // When the time is up the last point is taken even if it is too near, so the group always
      // reaches its full count. The unsigned difference stays right when the millisecond timer
      // wraps.
      if (apart || timeGetTime() - t0 >= VOLUME_PLACEMENT_BUDGET_MS) break;
    }
    record.Instance[CurrentInstance++] = p;
  }
}

void CVolume::Release() {
  if (Model != nullptr) {
    for (std::int32_t i = 0; i < Models; ++i) {
      // Records the file never filled hold null pointers, which this call checks for and delete[]
      // accepts, so a partly parsed file is released the same way.
      destroyRecordModel(Model[i]);
      delete[] Model[i].Vertex;
      delete[] Model[i].Instance;
    }
    // The records hold the only pointers to their arrays and models, so they go last.
    delete[] Model;
  }
  Model = nullptr;
  // Together with the null Model this makes a second call harmless and lets Load start again.
  Models = 0;
  LastUpdateTime = 0;
}

void resetVolume() {
  // The parser's own fields need no clearing here, because Load and each "[model]" line set them
  // before they are used.
  Volume.Release();
  std::memset(Volume.FileName, 0, sizeof Volume.FileName);
  std::memset(Volume.CloudLayer, 0, sizeof Volume.CloudLayer);
}
