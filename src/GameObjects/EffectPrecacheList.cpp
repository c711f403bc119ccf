// Reading an effect precache list.
#include "GameObjects/EffectPrecacheList.h"

#include "utility/Assert.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <unordered_map>

namespace {

constexpr char NAME_KEY_PREFIX[] = "ps_def";

std::string lowerCaseCopy(const char* text) {
  std::string out(text);
  lowerCase(out.data());
  return out;
}

void readSubBlock(CBlock* subBlock, CEffectPrecacheTarget& target) {
  char fileName[EFFECT_PRECACHE_NAME_SIZE];
  if (!subBlock->parseString("filename", fileName, sizeof fileName)) return;
  if (!target.openDefinitions(fileName)) return;
  // The first item of each numbered key, as a lookup by name finds it; one pass, so a long
  // list costs no more than its length.
  std::unordered_map<std::string, CParameter*> firstOfName;
  for (auto* node = subBlock->getChildren().head; node; node = node->next) {
    const std::string name = lowerCaseCopy(node->value->getName());
    if (name.rfind(NAME_KEY_PREFIX, 0) == 0) firstOfName.emplace(name, node->value);
  }
  // Every item (filename included) may stand for one numbered name.
  const std::uint32_t items = subBlock->getNumParameters();
  for (std::uint32_t i = 0; i < items && !firstOfName.empty(); ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "%s%u", NAME_KEY_PREFIX, i);
    auto found = firstOfName.find(key);
    if (found == firstOfName.end() || found->second->getType() != PARAMETER_ACTUAL) continue;
    char name[EFFECT_PRECACHE_NAME_SIZE];
    static_cast<CActualParameter*>(found->second)->getString(name, sizeof name);
    target.precache(name, fileName);
  }
  target.closeDefinitions();
}

}  // namespace

void readEffectPrecacheList(SimpleList<CBlock*>& blocks, CEffectPrecacheTarget& target) {
  for (auto* node = blocks.head; node; node = node->next) {
    for (auto* item = node->value->getChildren().head; item; item = item->next) {
      if (item->value->getType() != PARAMETER_BLOCK) continue;
      auto* subBlock = static_cast<CBlock*>(item->value);
      ASSERT(subBlock);
      readSubBlock(subBlock, target);
    }
  }
}
