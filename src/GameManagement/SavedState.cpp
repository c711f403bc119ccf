// Saved level states: what the player destroyed in one mission of a campaign map stays
// destroyed in the next. The file is a block file compressed with the compression wrapper.
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/WreckMgr.h"
#include "utility/Assert.h"
#include "utility/Compress.h"
#include "utility/SimpleList.h"
#include "utility/blockFile.h"
#include "winfile/BaseFile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* TEMP_STATE_FILE = "TempState.txt";
constexpr std::uint32_t SAVED_STATE_NEST_LIMIT = 16;

// The block's name as the text starts it (leading blanks skipped).
bool textNamed(const char* text, const char* name, std::size_t length) {
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  return std::strncmp(text, name, length) == 0;
}

// Instance names the block format cannot hold as item or block names (more than 32
// characters, blanks, or a first character a name may not start with) are written under
// a cut, blank-free form and carried whole in a value: the DeletionList entry's value, or
// this key in an object's state block.
constexpr const char* FULL_NAME_KEY = "instancename";

bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The name as the block format keeps it: at most 32 characters, no blanks or braces.
std::string blockSafeName(const char* name) {
  std::string safe(name, strnlen(name, MAX_PARAMETER_NAME_LENGTH));
  for (char& c : safe)
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '{' || c == '}') c = '_';
  if (safe.empty() || !isNameStart(safe[0])) safe[0] = '_';
  return safe;
}

// The value that carries a name whole. Braces and line breaks would unbalance the file's
// blocks: a name holding them is carried in its cut form (and is not found again).
std::string carriedValue(const char* name) {
  return std::strpbrk(name, "{}\r\n") ? blockSafeName(name) : std::string(name);
}

// The full name carried for an item or block name: taken only when the name is its cut
// form, so that values of earlier files ("0") or of other kinds are never read as names.
std::string carriedName(const char* ownName, const char* value) {
  if (*value && blockSafeName(value) == ownName) return value;
  return ownName;
}

// Restores the file layer's open mode however the load ends.
struct PackFileModeScope {
  PackFileModeScope() { CBaseFile::SetPackFileMode(true); }
  ~PackFileModeScope() { off(); }
  void off() {
    if (on) CBaseFile::SetPackFileMode(false);
    on = false;
  }
  bool on = true;
};

}  // namespace

std::string CGameObjectManager::savedStatePath(std::uint32_t campaign, std::uint32_t mission) {
  char path[64];
  std::snprintf(path, sizeof path, "data\\savedstates\\c%02um%u.pst", static_cast<unsigned>(campaign),
                static_cast<unsigned>(mission));
  return path;
}

bool CGameObjectManager::loadSavedState(std::uint32_t campaign, std::uint32_t mission, bool trackDeletions) {
  const std::string path = savedStatePath(campaign, mission);
  if (trackDeletions) {
    startDeletionTracking();
  } else {
    stopDeletionTracking();
  }

  PackFileModeScope mode;
  if (!inflateFile(path.c_str(), TEMP_STATE_FILE)) return false;
  char* rawText = nullptr;
  SimpleList<char*> blocks;
  if (!scanBlockFile(TEMP_STATE_FILE, &rawText, blocks)) {
    delete[] rawText;
    return true;
  }
  std::unique_ptr<char[]> text(rawText);
  mode.off();

  char* deletionText = nullptr;
  char* wrecksText = nullptr;
  std::vector<char*> others;
  blocks.rewind();
  for (char* t = nullptr; blocks.getCurrentListItem(&t); blocks.advanceListCursor()) {
    if (!deletionText && textNamed(t, "DeletionList", 12)) {
      deletionText = t;
    } else if (!wrecksText && textNamed(t, "Wrecks", 6)) {
      wrecksText = t;
    } else {
      others.push_back(t);
    }
  }

  if (deletionText) {
    CBlock* pBlock = nullptr;
    if (!parseBlock(&deletionText, &pBlock, 0, SAVED_STATE_NEST_LIMIT) || !pBlock) {
      ASSERTMSG(0, "Failed to parse DeletionList block");
    } else {
      std::unique_ptr<CBlock> owned(pBlock);
      for (std::uint32_t n = 0; n < pBlock->getNumParameters(); ++n) {
        CParameter* parameter = nullptr;
        if (!pBlock->getParameter(n, &parameter) || !parameter) {
          ASSERT(parameter);
          break;
        }
        char value[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
        if (parameter->getType() == PARAMETER_ACTUAL)
          static_cast<CActualParameter*>(parameter)->getString(value, sizeof value);
        const std::string name = carriedName(parameter->getName(), value);
        if (std::strncmp(name.c_str(), "sp-", 3) == 0) continue;
        std::uint32_t handle = 0;
        CResource* resource = nullptr;
        if (findHandleByName(name.c_str(), &handle) && acquireResource(handle, &resource) && resource)
          queueDelete(static_cast<CGameObject*>(resource));
      }
      // The deletions take effect before play.
      update();
    }
  }

  if (wrecksText) {
    CBlock* pBlock = nullptr;
    if (!parseBlock(&wrecksText, &pBlock, 0, SAVED_STATE_NEST_LIMIT) || !pBlock) {
      ASSERTMSG(0, "Failed to parse Wrecks block");
    } else {
      std::unique_ptr<CBlock> owned(pBlock);
      CWreckMgr::Instance()->loadWrecks(pBlock);
    }
  }

  for (char* t : others) {
    CBlock* pBlock = nullptr;
    if (!parseBlock(&t, &pBlock, 0, SAVED_STATE_NEST_LIMIT) || !pBlock) {
      ASSERTMSG(0, "Failed to parse saved object block");
      continue;
    }
    std::unique_ptr<CBlock> owned(pBlock);
    char fullName[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
    pBlock->parseString(FULL_NAME_KEY, fullName, sizeof fullName);
    const std::string name = carriedName(pBlock->getName(), fullName);
    std::uint32_t handle = 0;
    CResource* resource = nullptr;
    if (findHandleByName(name.c_str(), &handle) && acquireResource(handle, &resource) && resource)
      static_cast<CGameObject*>(resource)->loadState(pBlock);
  }
  return true;
}

bool CGameObjectManager::saveState(std::uint32_t campaign, std::uint32_t mission) {
  ASSERTMSG(deletionTrackingEnabled, "Can't reliably save state without deletion tracking");
  const std::string path = savedStatePath(campaign, mission);

  // Gathered in this order; the file holds them in reverse, DeletionList last.
  std::vector<CBlock*> gathered;
  auto* deletions = new CBlock("DeletionList");
  if (deletionTrackingEnabled) {
    char name[256];
    while (m_deletionRecord.getNumItems() > 0) {
      std::uint32_t size = 255;
      if (!m_deletionRecord.pop(name, &size)) {
        ASSERT_TEXT(false, "0");
        break;
      }
      name[size] = '\0';
      deletions->addString(blockSafeName(name).c_str(), carriedValue(name).c_str());
    }
  }
  gathered.push_back(deletions);
  if (CBlock* wrecks = CWreckMgr::Instance()->saveWrecks()) {
    wrecks->setName("Wrecks");
    gathered.push_back(wrecks);
  }
  for (LList* list : {activeObjects, scriptObjects, partialObjects, sleepingObjects}) {
    for (LListElement* e = list->pHead; e; e = e->next) {
      auto* object = static_cast<CGameObject*>(e->pData);
      const char* name = object ? object->getInstanceName() : nullptr;
      if (!name || !*name) continue;
      CBlock* state = object->saveState();
      if (!state) continue;
      const std::string safe = blockSafeName(name);
      state->setName(safe.c_str());
      if (safe != name && !state->parseStringGetSize(FULL_NAME_KEY))
        state->addString(FULL_NAME_KEY, carriedValue(name).c_str());
      gathered.push_back(state);
    }
  }

  SimpleList<CBlock*> blocks;
  for (auto it = gathered.rbegin(); it != gathered.rend(); ++it) blocks.append(*it);
  // The new state is written and compressed beside the old one, which it replaces only whole.
  const std::string temporary = path + ".new";
  bool written = writeBlockFile(temporary.c_str(), blocks, true);
  for (CBlock* block : gathered) delete block;
  written = written && deflateFile(temporary.c_str(), path.c_str());
  CBaseFile::RemoveFile(temporary.c_str());
  return written;
}
