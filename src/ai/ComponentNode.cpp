// The component tree node (see the header).
#include "ai/ComponentNode.h"

#include "ai/Component.h"

#include <algorithm>

void CComponentNode::wakeUp(bool) { d_isAwake = true; }

void CComponentNode::goToSleep(bool) {
  if (d_pMyComponent && d_pMyComponent->d_keepAwake) return;
  d_isAwake = false;
}

void CComponentNode::wakeChildren(bool force) {
  d_childrenAwake = true;
  // By index: a child's wake-up events may link or unlink nodes.
  for (std::size_t i = 0; i < d_children.size(); ++i) d_children[i]->wakeUp(force);
}

void CComponentNode::sleepChildren(bool force) {
  d_childrenAwake = false;
  for (std::size_t i = 0; i < d_children.size(); ++i) d_children[i]->goToSleep(force);
}

bool CComponentNode::removeChild(CComponentNode* child) {
  auto at = std::find(d_children.begin(), d_children.end(), child);
  if (at == d_children.end()) return false;
  d_children.erase(at);
  return true;
}
