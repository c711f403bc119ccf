// The wreck manager's files: the precache script a level writes in one run and reads in the
// next, and the Wrecks block of a saved level state.
#include "GameManagement/GameObjectManager.h"
#include "ai/WreckMgr.h"
#include "GameObjects/Wreck.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"
#include "winfile/TemporaryWrite.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char CACHE_HEADER[] = "// Auto-generated file, do not edit.\r\nwrecklist\r\n{\r\n";
constexpr std::uint32_t CACHE_NEST_LIMIT = 8;
constexpr std::uint32_t DEFAULT_PRIORITY = 1;

void wreckPersistenceReport(const std::string& message) { assertFailedMsg(message.c_str(), "0", __FILE__, __LINE__); }

// The script so far, written whole through a temporary: a reader never meets a cut line,
// and a pipe in the file's place is refused rather than waited on.
bool writeScript(const std::string& gamePath, const std::string& text) {
  return writeWholeFile(gamePath.c_str(), FILE_NOPACK, text.data(), text.size());
}

// The number of a "Wreck%03d" name; -1 for any other name.
std::int64_t wreckNumber(const char* name) {
  if (!name || std::strncmp(name, "Wreck", 5) != 0 || name[5] == '\0') return -1;
  std::int64_t number = 0;
  for (const char* p = name + 5; *p; ++p) {
    if (*p < '0' || *p > '9' || number > 0x7fffffff) return -1;
    number = number * 10 + (*p - '0');
  }
  return number;
}

}  // namespace

// --- precache script ---

void CWreckMgr::writeCacheFile(const char* name) {
  d_cacheScript.clear();
  d_cacheText.clear();
  d_hasCacheScript = false;
  if (!name) {
    d_cacheWriting = 0;
    return;
  }
  d_cacheScript = name;
  d_hasCacheScript = true;
  d_cacheText = CACHE_HEADER;
  if (!writeScript(d_cacheScript, d_cacheText)) wreckPersistenceReport(std::string("Failed to write wreck cache file: ") + name);
  d_cacheWriting = 1;
}

void CWreckMgr::finishCacheFile() {
  if (!d_hasCacheScript) return;
  d_cacheText += "}\r\n";
  if (!writeScript(d_cacheScript, d_cacheText)) wreckPersistenceReport("Failed to write wreck cache file: " + d_cacheScript);
  d_cacheScript.clear();
  d_cacheText.clear();
  d_hasCacheScript = false;
}

bool CWreckMgr::appendToCacheScript(const char* pModelFile) {
  if (!d_hasCacheScript) {
    assertFailedMsg("Tried to load wreck model after precache done", "d_pCacheScript", __FILE__, __LINE__);
    return false;
  }
  d_cacheText += std::string("\tmodel\t") + pModelFile + "\r\n";
  if (!writeScript(d_cacheScript, d_cacheText)) {
    wreckPersistenceReport("Failed to open cache script for write: " + d_cacheScript);
    return false;
  }
  return true;
}

bool CWreckMgr::precacheWreck(const char* pModelFile, std::uint32_t* outTypeId) {
  ASSERT_TEXT(pModelFile, "pModelFile");
  if (!pModelFile) return false;
  std::uint32_t typeId = 0;
  if (!theObjectManager ||
      (!theObjectManager->getTypeIdByNameInManager(MODEL_MANAGER_ID, pModelFile, &typeId) &&
       !theObjectManager->addDefinitionToManager(MODEL_MANAGER_ID, pModelFile, &typeId))) {
    wreckPersistenceReport(std::string("Failed to precache wreck ") + pModelFile);
    return false;
  }
  if (outTypeId) *outTypeId = typeId;
  if (d_cacheWriting) appendToCacheScript(pModelFile);
  return true;
}

bool CWreckMgr::readCacheFile(const char* name) {
  ASSERT_TEXT(name, "pWreckCacheScript");
  if (!name) return false;
  CBlock* pBlock = nullptr;
  if (!loadFirstBlock(name, &pBlock, CACHE_NEST_LIMIT) || !pBlock) return false;
  bool good = true;
  for (auto* node = pBlock->getChildren().head; node; node = node->next) {
    CParameter* parameter = node->value;
    if (!parameter) {
      wreckPersistenceReport(std::string("Error in wreck precache file ") + name);
      good = false;
      break;
    }
    if (parameter->getType() != PARAMETER_ACTUAL) continue;
    char model[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
    static_cast<CActualParameter*>(parameter)->getString(model, sizeof model);
    precacheWreck(model, nullptr);
  }
  delete pBlock;
  return good;
}

// --- saved level states ---

CBlock* CWreckMgr::saveWrecks() {
  auto* pBlock = new CBlock("Wrecks");
  ASSERT_TEXT(pBlock, "pBlock");
  std::int32_t number = 0;
  for (std::uint32_t priority = 0; priority < MAX_WRECK_PRIORITIES; ++priority) {
    const TWreckList& list = d_lists[priority];
    std::uint32_t saved = 0;
    for (std::uint32_t handle : list.handles) {
      if (list.capacity != 0 && saved >= list.capacity / 2) break;
      CResource* resource = nullptr;
      std::uint32_t h = handle;
      if (!theObjectManager || !theObjectManager->acquireResource(h, &resource) || !resource) continue;
      auto* wreck = dynamic_cast<CWreck*>(static_cast<CGameObject*>(resource));
      if (!wreck || !(wreck->d_flags & WRECK_SAVED)) continue;
      const char* pClassName = nullptr;
      std::uint32_t typeId = wreck->d_modelTypeId;
      theObjectManager->getNameByTypeId(typeId, &pClassName);
      ASSERT_TEXT(pClassName, "pClassName");
      if (!pClassName) continue;
      std::uint32_t flags = wreck->d_flags;
      if (flags & WRECK_SAVE_UNFORCED) flags &= ~WRECK_FORCED;
      Vector3 position;
      wreck->GetCurrentPosition(position);
      const Matrix3x3* orientation = nullptr;
      wreck->getOrientation(&orientation);
      char name[32];
      std::snprintf(name, sizeof name, "Wreck%03d", number);
      auto* entry = new CBlock(name);
      entry->addVector("Position", position);
      entry->addMatrix("Orientation", orientation ? *orientation : Matrix3x3());
      entry->addInt("Flags", static_cast<std::int32_t>(flags));
      entry->addFloat("FadeDist", wreck->getFadeDistance());
      entry->addFloat("DrawDist", wreck->getDrawDistance());
      entry->addString("Model", pClassName);
      entry->addInt("Priority", static_cast<std::int32_t>(priority));
      pBlock->addParameter(entry);
      ++number;
      ++saved;
    }
  }
  pBlock->addInt("NumWrecks", number);
  return pBlock;
}

bool CWreckMgr::loadWrecks(CBlock* pBlock) {
  ASSERT_TEXT(pBlock, "pBlock");
  if (!pBlock) return false;
  std::int32_t numWrecks = 0;
  pBlock->parseInt("NumWrecks", &numWrecks);
  // Only the sub-blocks present are visited, so a corrupt count costs nothing.
  for (auto* node = pBlock->getChildren().head; node; node = node->next) {
    if (!node->value || node->value->getType() != PARAMETER_BLOCK) continue;
    auto* entry = static_cast<CBlock*>(node->value);
    const std::int64_t number = wreckNumber(entry->getName());
    if (number < 0 || number >= numWrecks) continue;
    Vector3 position;
    Matrix3x3 orientation;
    char model[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
    std::int32_t flags = 0;
    float fade = 0.0f;
    float draw = 0.0f;
    if (!entry->parseVector("Position", &position) || !entry->parseMatrix("Orientation", &orientation) ||
        !entry->parseString("Model", model, sizeof model) || !entry->parseInt("Flags", &flags) ||
        !entry->parseFloat("FadeDist", &fade) || !entry->parseFloat("DrawDist", &draw)) {
      ASSERT_TEXT(false, "0");
      continue;
    }
    std::int32_t priority = DEFAULT_PRIORITY;
    entry->parseInt("Priority", &priority);
    if (priority < 0 || priority >= static_cast<std::int32_t>(MAX_WRECK_PRIORITIES)) priority = DEFAULT_PRIORITY;
    std::uint32_t typeId = 0;
    if (!theObjectManager || !theObjectManager->getTypeIdByNameInManager(MODEL_MANAGER_ID, model, &typeId)) continue;
    spawnWreck(position, orientation, typeId, "wrecksmoke", static_cast<std::uint32_t>(flags), fade, draw,
               static_cast<std::uint32_t>(priority));
  }
  return true;
}
