// Objects from a level's instantiation script: one object per top-level block, named
// by the block's definition name, then postLoad once every object exists so that
// objects can find each other by instance name whatever their order in the script.
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/blockFile.h"

#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t INSTANCE_SCRIPT_NEST_LIMIT = 64;

// Paths are read by the world manager itself.
bool isSkipped(const char* text) { return text[0] == '{' || std::strncmp(text, "class_super_path", 16) == 0; }

void callPostLoad(LList* list) {
  for (LListElement* e = list->pHead; e; e = e->next) static_cast<CGameObject*>(e->pData)->postLoad();
}

}  // namespace

bool CGameObjectManager::createObjectsFromInstanceScript(SimpleList<char*>& blockTexts) {
  // The scanner lists the last block first; objects are made in file order, which sets
  // their update, collision and postLoad order and which of two equal names is found.
  std::vector<char*> inFileOrder;
  for (auto* node = blockTexts.head; node; node = node->next) inFileOrder.push_back(node->value);
  for (auto it = inFileOrder.rbegin(); it != inFileOrder.rend(); ++it) {
    char* text = *it;
    if (!text || isSkipped(text)) continue;
    CBlock* pCurrent = nullptr;
    if (!parseBlock(&text, &pCurrent, 0, INSTANCE_SCRIPT_NEST_LIMIT))
      ASSERTMSG(0, "Failed to parse general block from instance script");
    ASSERT(pCurrent);
    if (!pCurrent) continue;
    if (!createObjectByName(pCurrent->getName(), pCurrent, 0))
      debugPrintf(0xFFFFFFFF, "Unable to create object of class %s\n", pCurrent->getName());
    delete pCurrent;
  }
  activatePendingObjects();
  callPostLoad(activeObjects);
  callPostLoad(partialObjects);
  callPostLoad(scriptObjects);
  return true;
}
