/*
 * Keeps a stack per thread of the definitions under construction, so guards must be destroyed in
 * the reverse order of their creation.
 */
#include "Effects/EffectNesting.h"

#include "utility/Assert.h"

#include <algorithm>

std::vector<const void*>& EffectNesting::chain() {
  thread_local std::vector<const void*> definitions;
  return definitions;
}

EffectNesting::EffectNesting(const void* definition) {
  std::vector<const void*>& c = chain();
  refused = c.size() >= LIMIT || std::find(c.begin(), c.end(), definition) != c.end();
  if (refused) {
    assertFailedMsg("An effect definition creates itself", "depth<LIMIT", __FILE__, __LINE__);
    return;
  }
  c.push_back(definition);
}

EffectNesting::~EffectNesting() {
  // A refused guard pushed nothing; popping would remove an outer level's entry.
  if (!refused) chain().pop_back();
}
