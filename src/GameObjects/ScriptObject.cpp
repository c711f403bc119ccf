// What every script object shares (see the header).
#include "GameObjects/ScriptObject.h"

#include "GameManagement/GameMemoryManager.h"
#include "GameObjects/ScriptObjectResourceManager.h"
#include "ai/EventRecipients.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "utility/Log.h"
#include "utility/blockFile.h"

#include <cstdarg>
#include <cstdio>

// Supplies what the script object kinds share: returning a block to the pool, reading parameter
// keys, taking an event entry and printing trace lines. Deletion goes through the global
// scriptObjectMemoryManager, so an object must be deleted while its pool is still published there.
// A kind that sends events reads its output with readOutput, gets its entry from takeEvents,
// registers the output and then attaches recipients with addRecipients, in that order.
void CScriptObject::operator delete(void* block, std::size_t size) noexcept {
  ASSERT(scriptObjectMemoryManager);
  if (scriptObjectMemoryManager) scriptObjectMemoryManager->free(0, static_cast<std::uint32_t>(size), block);
}

void CScriptObject::update(std::uint32_t) { ASSERT_TEXT(false, "0"); }
void CScriptObject::onCollision(CGameObject*, const Vector3&, const Vector3&, LList*) { ASSERT_TEXT(false, "0"); }
void CScriptObject::onContact(CGameObject*) { ASSERT_TEXT(false, "0"); }

bool CScriptObject::animate(std::uint32_t) {
  ASSERT_TEXT(false, "0");
  return false;
}

bool CScriptObject::initialise(std::uint32_t, std::va_list*) {
  ASSERT_TEXT(false, "0");
  return false;
}

std::uint32_t CScriptObject::worldStep() { return getWorldMgr()->getFrameCount(); }

bool CScriptObject::readInt(CBlock* block, const char* key, std::int32_t* out) { return block->parseInt(key, out); }

// The count is read only after the sub-block is found, so *out is not dereferenced when the lookup
// fails.
bool CScriptObject::readOutput(CBlock* block, const char* name, CBlock** out, std::int32_t* count) {
  return block->findSubBlock(name, out) && (*out)->parseInt("num_array_items", count);
}

// An entry already taken through the common keys is reused, so one object does not take two.
CEvents* CScriptObject::takeEvents() {
  if (!d_pEvents) d_pEvents = CEvents::allocate(getResourceHandle());
  ASSERT_TEXT(d_pEvents, "pM");
  return d_pEvents;
}

bool CScriptObject::addRecipients(CBlock* output, const char* name, std::uint32_t eventId, std::int32_t count,
                                  bool polled) {
  return readRecipients(this, d_pEvents, output, name, eventId, count, polled);
}

void CScriptObject::trace(const char* format, ...) {
  // Timers trace every poll: skip the formatting when nobody listens.
  if (!(debugMask & DEBUG_SCRIPT_OBJECTS)) return;
  char line[512];
  std::va_list args;
  va_start(args, format);
  // Text beyond 511 characters is cut off, leaving room for the terminator.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  debugPrintf(DEBUG_SCRIPT_OBJECTS, "%s", line);
}
