#include "D3DCore8/LaterParts.h"

namespace laterparts {

std::vector<std::string>& calls() {
  static std::vector<std::string> log;
  return log;
}

namespace {
void note(const char* name) {
  // Bounded: only the latest calls matter to anyone looking.
  if (calls().size() >= 1000) calls().erase(calls().begin(), calls().begin() + 500);
  calls().emplace_back(name);
}
}  // namespace

void deleteDisplayLists() { note("deleteDisplayLists"); }
void releaseVertexListBuffers() { note("releaseVertexListBuffers"); }
void restoreVertexListBuffers() { note("restoreVertexListBuffers"); }
void deleteVertexShaders() { note("deleteVertexShaders"); }
void deletePixelShaders() { note("deletePixelShaders"); }
void restorePixelShaders() { note("restorePixelShaders"); }
void restoreVertexShaders() { note("restoreVertexShaders"); }

void clearCurrentMaterial() { note("clearCurrentMaterial"); }
void addStateBlockRef(std::uint32_t) { note("addStateBlockRef"); }
void releaseStateBlock(std::uint32_t) { note("releaseStateBlock"); }
void applyStateBlock(std::int32_t, std::uint32_t, std::uint32_t) { note("applyStateBlock"); }
void applyEndStates(const void*) { note("applyEndStates"); }
void clearSceneStores() { note("clearSceneStores"); }
void drawSortedObjects() { note("drawSortedObjects"); }

}  // namespace laterparts
