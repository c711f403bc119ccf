// Where a level object's damaged data lies (see the header).
#include "ai/ScriptPlace.h"

#include "GameObjects/GameObjectBase.h"
#include "utility/Assert.h"

namespace {

// Level loading runs on one thread; a reading is open only while a script is read.
std::string& readingNow() {
  static std::string file;
  return file;
}

}  // namespace

CInstanceScriptReading::CInstanceScriptReading(const char* file) : d_previous(readingNow()) {
  readingNow() = file ? file : "";
}

CInstanceScriptReading::~CInstanceScriptReading() { readingNow() = d_previous; }

const std::string& CInstanceScriptReading::file() { return readingNow(); }

std::string scriptObjectPlace(const CGameObject* object) {
  std::string place;
  if (!readingNow().empty()) place = readingNow() + ": ";
  place += object ? object->getTypeName() : "object";
  place += " ";
  place += object && object->getInstanceName() ? object->getInstanceName() : "";
  return place;
}

void reportScriptObject(const CGameObject* object, const std::string& what) {
  const std::string message = scriptObjectPlace(object) + ": " + what;
  assertFailedMsg(message.c_str(), "0", __FILE__, __LINE__);
}
