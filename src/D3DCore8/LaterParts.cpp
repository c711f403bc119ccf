/*
 * Stands in for drawing code by logging each call's name in one shared list, which calls() returns
 * by reference so a caller can read or empty it.
 */
#include "D3DCore8/LaterParts.h"

namespace laterparts {

std::vector<std::string>& calls() {
  static std::vector<std::string> log;
  return log;
}

namespace {
// At 1000 entries the oldest 500 go first, leaving 501 after the append.
void note(const char* name) {
  // Bounded: only the latest calls matter to anyone looking.
  if (calls().size() >= 1000) calls().erase(calls().begin(), calls().begin() + 500);
  calls().emplace_back(name);
}
}  // namespace

void deleteDisplayLists() { note("deleteDisplayLists"); }
void releaseVertexListBuffers() { note("releaseVertexListBuffers"); }
void restoreVertexListBuffers() { note("restoreVertexListBuffers"); }
void clearSceneStores() { note("clearSceneStores"); }
void drawSortedObjects() { note("drawSortedObjects"); }

}  // namespace laterparts
