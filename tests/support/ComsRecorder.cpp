// The coms recorder (see the header). Its RequestMessage and FindScriptWavId take the place of
// the coms manager's in the programs that link it.
#include "support/ComsRecorder.h"

#include "utility/Assert.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <strings.h>

namespace {

struct Recorder {
  std::vector<ComsRequest> requests;
  struct Caseless {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
  };
  // Keys compare without regard to case, so "Hello.wav" and "HELLO.WAV" are one entry.
  std::map<std::string, std::int32_t, Caseless> wavIds;
  // Owns the path text that the recorded requests point to. A deque leaves its elements in place
  // when it grows at the end, so those pointers hold until reset(); a vector could move its
  // strings and break them.
  std::deque<std::string> samplePaths;
};

Recorder& recorder() {
  static Recorder r;
  return r;
}

}  // namespace

void RequestMessage(const ComsRequest* request) {
  ASSERT(request);
  if (!request) return;
  recorder().requests.push_back(*request);
  if (request->samplePath) {
    recorder().samplePaths.emplace_back(request->samplePath);
    recorder().requests.back().samplePath = recorder().samplePaths.back().c_str();
  }
}

bool FindScriptWavId(const char* samplePath, std::int32_t* outId) {
  if (!samplePath || !outId) return false;
  // Ends up just past the last separator: "coms\\a/hello.wav" gives "hello.wav", and a path
  // without separators is looked up whole.
  const char* name = samplePath;
  for (const char* p = samplePath; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  auto it = recorder().wavIds.find(name);
  if (it == recorder().wavIds.end()) {
    char message[320];
    std::snprintf(message, sizeof message, "Failed to find script wav id for %s", samplePath);
    assertFailedMsg(message, "0", __FILE__, __LINE__);
    return false;
  }
  *outId = it->second;
  return true;
}

namespace coms_recorder {

void addWavId(const char* fileName, std::int32_t id) { recorder().wavIds[fileName] = id; }
const std::vector<ComsRequest>& requests() { return recorder().requests; }

void finishMessage(std::size_t i) {
  if (i >= recorder().requests.size()) return;
  // Works on a copy, because the callback may call RequestMessage, whose push_back can reallocate
  // the vector and invalidate a reference into it.
  const ComsRequest request = recorder().requests[i];
  if (request.callback) request.callback(request.callbackArgument);
}

// Also ends the life of each samplePath text, so a request copied out earlier must not have its
// path read afterwards.
void reset() {
  recorder().requests.clear();
  recorder().wavIds.clear();
  recorder().samplePaths.clear();
}

}  // namespace coms_recorder
