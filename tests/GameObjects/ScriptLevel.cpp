/*
 * Builds and drives a small game world for the script-object tests. Constructing a Level resets
 * the shared project data, world manager and event table, then registers the unit, animal and
 * script managers and connects audio and the tree. Loading turns script text into objects, and a
 * unit's own keys decide whether it records incoming events and whom it sends to. A step sets the
 * time and updates the world, lets the caller act, then ticks the events and audio. Because that
 * state is shared by the process, two Levels must not be alive at once.
 */
#include "ScriptLevel.h"

#include "Audio/AudioManager.h"
#include "support/TestResourceManager.h"
#include "GameObjects/ScriptObjectResourceManager.h"
#include "ai/Events.h"
#include "platform/dsound/AudioOutput.h"
#include "platform/dsound/ManualSoundOutput.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "support/ComsRecorder.h"
#include "global/ProjectData.h"
#include "utility/LList.h"
#include "utility/Log.h"
#include "utility/blockFile.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace script_level {

namespace {

void recordEvent(std::uint32_t eventId, void* data, CGameObject* recipient) {
  const char* name = recipient->getInstanceName() ? recipient->getInstanceName() : "-";
  char text[64] = "-";
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // The null test above matters, because an event may arrive without data and is then logged as
  // "-".
  if (data && eventId == CEvents::ON_DEFAULT) {
    // A type filter's message switches the radar flashing, as a game object's default input does.
    recipient->onDefault(data);
    // Read after onDefault, so the line shows the state the message left behind.
    std::snprintf(text, sizeof text, "flash=%d", recipient->d_flashRadar ? 1 : 0);
  } else if (data && eventId == CEvents::ON_STOP) {
    // Reads two bytes, so a stop event's data must hold at least two; the bytes 1 and 0 print
    // "stop=10".
    std::snprintf(text, sizeof text, "stop=%d%d", bytes[0], bytes[1]);
  } else if (data && eventId == CEvents::ON_INVULNERABLE) {
    std::snprintf(text, sizeof text, "invulnerable=%d", bytes[0]);
  }
  debugPrintf(0x800, "recv %s %u %s\n", name, eventId, text);
}

// The handler signature carries no event id, so the id is fixed at compile time, with one function
// per event.
template <std::uint32_t Id>
void recorder(void* data, CGameObject* recipient) {
  recordEvent(Id, data, recipient);
}

template <std::uint32_t... Ids>
constexpr std::array<EventInHandler, sizeof...(Ids)> recorders(std::integer_sequence<std::uint32_t, Ids...>) {
  // Expands in sequence order, so the array index equals the event id that the handler reports.
  return {&recorder<Ids>...};
}

CResource* makeUnit(std::uint32_t typeId) { return new Unit(typeId); }

}  // namespace

bool Unit::readParameters(CBlock* block, std::uint32_t owner) {
  if (!CGameObject::readParameters(block, owner)) return false;
  block->parseVector("Position", &position);
  block->parseInt("Team", &d_team);
  std::int32_t all = 0;
  CBlock* sends = nullptr;
  std::int32_t numSends = 0;
  const bool hasSends = block->findSubBlock("Sends", &sends) && sends->parseInt("num_array_items", &numSends);
  // Input_All is parsed first, so its value is set even when the unit also has a Sends block.
  if ((block->parseInt("Input_All", &all) && all > 0) || (hasSends && numSends > 0)) {
    if (!d_pEvents) d_pEvents = CEvents::allocate(getResourceHandle());
    if (!d_pEvents) return false;
  }
  if (all > 0) {
    static constexpr auto handlers = recorders(std::make_integer_sequence<std::uint32_t, CEvents::MAX_EVENTS>{});
    for (std::uint32_t id = 0; id < CEvents::MAX_EVENTS; ++id) d_pEvents->addInProcess(id, handlers[id]);
  }
  for (std::int32_t i = 0; hasSends && i < numSends; ++i) {
    char key[32], text[MAX_PARAMETER_VALUE_LENGTH + 1], name[MAX_PARAMETER_VALUE_LENGTH + 1];
    std::snprintf(key, sizeof key, "Sends%i", i);
    unsigned eventId = 0;
    // "8 f" gives event 8 and recipient f. An entry that is absent or lacks either part refuses
    // the whole unit.
    if (!sends->parseString(key, text, sizeof text) || std::sscanf(text, "%u %256s", &eventId, name) != 2) return false;
    bool known = false;
    // Looks for an existing output first, so two entries for the same event share one output with
    // two recipients.
    for (std::uint32_t p = 0; p < d_pEvents->getNumOutProcesses(); ++p)
      known = known || d_pEvents->getOutProcess(p)->eventId == eventId;
    if (!known) d_pEvents->addOutProcess(eventId, nullptr, false);
    d_pEvents->addOutRecipient(eventId, name);
  }
  return true;
}

void UnitTree::forEachObjectNear(CGameObjectManager* manager, CGameObject* object, float radius,
                                 ObjectNearCallback callback, void* context) {
  // Counted before the position check, so a query from an object without a position counts too.
  ++queries;
  Vector3 centre;
  if (!object->GetCurrentPosition(centre)) return;
  for (LList* list : {manager->activeObjects, &manager->getPendingActivations(), manager->partialObjects}) {
    for (LListElement* e = list->pHead; e; e = e->next) {
      auto* other = static_cast<CGameObject*>(e->pData);
      Vector3 p;
      if (other == object || !other->GetCurrentPosition(p)) continue;
      const float dx = p.x - centre.x, dy = p.y - centre.y, dz = p.z - centre.z;
      const float squared = dx * dx + dy * dy + dz * dz;
      // Compares squares to avoid a root. The edge is inside: with radius 10, a squared distance
      // of 100 is still reported.
      if (squared > radius * radius) continue;
      // The callback receives the squared distance cut to an integer, so 2.5 units away arrives as
      // 6. A false answer ends the whole query, including the lists not yet walked.
      if (!callback(other->getResourceHandle(), static_cast<std::int32_t>(squared), Vector3(), context)) return;
    }
  }
}

Level::Level() {
  // The pool outlives a Level, so a later one finds it ready and skips this.
  if (!pElementMem) initListElementPool();
  resetProjData();
  resetWorldMgr();
  coms_recorder::reset();
  CEvents::clearAll();
  CEvents::initialise(CEvents::DEFAULT_MAX_HANDLERS);
  manager = new CGameObjectManager;
  scripts = new CScriptObjectResourceManager;
  auto* units = new CTestResourceManager(0x01000000, 64, false);
  units->addKind("Unit", 1, &makeUnit);
  units->addKind("WeaponElement", 4, &makeUnit);
  auto* animals = new CTestResourceManager(0x02000000, 64, false);
  animals->addKind("Steg", 0, &makeUnit);
  animals->addKind("Vadad", 2, &makeUnit);
  manager->registerResourceManager(units);
  manager->registerResourceManager(animals);
  manager->registerResourceManager(scripts);
  manager->initialiseResourceManagers();
  m_sound = std::make_unique<dsound_test::ManualSoundOutput>();
  audio = new CAudioManager;
  audio->init();
  getProjData()->setAudioManager(audio);
  getProjData()->setTree(&tree);
}

Level::~Level() {
  manager->releaseAllObjects();
  delete manager;
  // Cleared before the delete, so the project data does not hold a dangling pointer.
  getProjData()->setAudioManager(nullptr);
  delete audio;
  // The output was made before the audio manager and goes after it.
  m_sound.reset();
  CEvents::clearAll();
  resetProjData();
  resetWorldMgr();
  coms_recorder::reset();
}

// True means the text was scanned, not that its objects were accepted; a refused object shows up
// as a failed find.
bool Level::load(const std::string& scriptText) {
  char name[] = "/tmp/script_level_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return false;
  const bool written = write(fd, scriptText.data(), scriptText.size()) == static_cast<ssize_t>(scriptText.size());
  close(fd);
  char* text = nullptr;
  SimpleList<char*> blocks;
  const bool scanned = written && scanBlockFile(name, &text, blocks);
  // Removed before the result is checked, so a failed scan leaves no file behind.
  unlink(name);
  if (!scanned) return false;
  manager->createObjectsFromInstanceScript(blocks);
  delete[] text;
  return true;
}

void Level::beginStep(std::uint32_t stepMs) {
  m_stepMs = stepMs;
  m_time += stepMs;
  // Set before the world update, so that update already sees the new time.
  getProjData()->setTime(m_time);
  getWorldMgr()->update();
}

// Relies on the step length stored by beginStep, so the two must be called in that order.
void Level::endStep() {
  CEvents::updateTimed();
  // The sounds play for the step's length; finished ones are reaped by the update.
  m_sound->output().advance(static_cast<std::size_t>(platform::dsound::OUTPUT_RATE) * m_stepMs / 1000);
  audio->update();
}

CGameObject* Level::find(const char* name) {
  std::uint32_t handle = 0;
  CResource* resource = nullptr;
  // An unknown name and a handle that cannot be acquired both give null.
  if (!manager->findHandleByName(name, &handle) || !manager->acquireResource(handle, &resource)) return nullptr;
  return static_cast<CGameObject*>(resource);
}

bool Level::send(const char* unitName, std::uint32_t eventId) {
  CGameObject* unit = find(unitName);
  return unit && unit->getMssgHandler() && unit->getMssgHandler()->triggerEvent(eventId);
}

}  // namespace script_level
