// Stand-in for the coms manager (see the header).
#include "global/ComsManagerStandIn.h"

#include "utility/Assert.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <map>
#include <strings.h>

namespace {

struct TComs {
  std::vector<ComsRequest> requests;
  // WAVID names compare without regard to letter case, as the game's files are named.
  struct TCaseless {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
  };
  std::map<std::string, std::int32_t, TCaseless> wavIds;
  // Growing a deque at its end leaves the existing strings where they are, so the c_str pointers
  // handed to earlier requests stay valid as more samples are recorded.
  std::deque<std::string> samplePaths;  // the recorded requests' sample texts
};

TComs& coms() {
  static TComs state;
  return state;
}

}  // namespace

void RequestMessage(const ComsRequest* request) {
  ASSERT(request);
  if (!request) return;
  coms().requests.push_back(*request);
  // The stored request is pointed at the copy, so it no longer depends on the caller's buffer. A
  // request without a sample keeps its null pointer.
  if (request->samplePath) {
    coms().samplePaths.emplace_back(request->samplePath);
    coms().requests.back().samplePath = coms().samplePaths.back().c_str();
  }
}

bool FindScriptWavId(const char* samplePath, std::int32_t* outId) {
  if (!samplePath || !outId) return false;
  // Moves past each separator in turn and so ends after the last one: "data\coms\samples\x\a.wav"
  // leaves "a.wav". A path that ends in a separator leaves an empty name to look up.
  const char* name = samplePath;
  for (const char* p = samplePath; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  auto it = coms().wavIds.find(name);
  if (it == coms().wavIds.end()) {
    char message[320];
    std::snprintf(message, sizeof message, "Failed to find script wav id for %s", samplePath);
    assertFailedMsg(message, "0", __FILE__, __LINE__);
    return false;
  }
  *outId = it->second;
  return true;
}

namespace coms_standin {

void addWavId(const char* fileName, std::int32_t id) { coms().wavIds[fileName] = id; }

const std::vector<ComsRequest>& requests() { return coms().requests; }

void finishMessage(std::size_t i) {
  if (i >= coms().requests.size()) return;
  // A copy, because the completion may request another message, and growing the vector would leave
  // a reference dangling.
  const ComsRequest request = coms().requests[i];
  if (request.completion) request.completion(request.source);
}

void reset() {
  coms().requests.clear();
  coms().wavIds.clear();
  coms().samplePaths.clear();
}

}  // namespace coms_standin
