#include "D3DCore8/LaterParts.h"

#include <chrono>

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

bool reloadPalettes(std::int32_t* lastLoaded) {
  note("reloadPalettes");
  *lastLoaded = -1;
  return false;
}

void clearCurrentMaterial() { note("clearCurrentMaterial"); }
void printText(const char*, int, int, bool) {}

void readTimeStamp(std::uint64_t* now, std::uint64_t* frequency) {
  using clock = std::chrono::steady_clock;
  *now = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now().time_since_epoch()).count());
  *frequency = 1000000000ull;
}

}  // namespace laterparts
