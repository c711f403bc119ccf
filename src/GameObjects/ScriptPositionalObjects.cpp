// Sphere containers and sound emitters (see the header).
#include "GameObjects/ScriptPositionalObjects.h"

#include "Audio/AudioManager.h"
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "utility/blockFile.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// "Class_name" values: the selectable unit types (the raptor, 0x2000003, is not one).
constexpr std::uint32_t CLASS_NAME_TYPES[] = {0x2000000, 0x2000001, 0x2000002, 0x2000004, 0x2000005,
                                              0x2000006, 0x2000007, 0x2000008, 0x2000009, 0x200000a,
                                              0x200000b, 0x200000c, 0x200000d};
// Thirteen entries, so valid "Class_name" values run from 0 to 12. From 3 on the value and the
// type's low digits differ by one: 3 gives 0x2000004 and 12 gives 0x200000d.
constexpr std::int32_t NUM_CLASS_NAMES = sizeof CLASS_NAME_TYPES / sizeof CLASS_NAME_TYPES[0];

// The lists keep the handle itself in the data pointer, so entries are compared as numbers and
// must not be dereferenced.
bool listHolds(LList& list, std::uint32_t handle) {
  for (LListElement* e = list.pHead; e; e = e->next)
    if (reinterpret_cast<std::uintptr_t>(e->pData) == handle) return true;
  return false;
}

// Moving the cursor to the tail first makes the insertion land at the end; the list's previous
// current position is lost.
void append(LList& list, std::uint32_t handle) {
  list.pCurrent = list.pTail;
  list.insertAfterCurrent(reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle)));
}

}  // namespace

// --- sphere container ---

bool CScriptSphereContainer::readInstances(CBlock* block) {
  CBlock* instances = nullptr;
  std::int32_t count = 0;
  if (!readOutput(block, "Instances", &instances, &count)) return false;
  char key[MAX_PARAMETER_NAME_LENGTH + 16];
  char name[MAX_PARAMETER_VALUE_LENGTH + 1];
  for (std::int32_t i = 0; i < count; ++i) {
    CBlock* child = nullptr;
    std::snprintf(key, sizeof key, "Instances%i", i);
    if (!instances->findSubBlock(key, &child) || !child->parseString("name", name, sizeof name)) return false;
    // Blank and SYS_NONE entries use no room in the table, but their sub-blocks must still be
    // present or the whole read fails.
    if (!name[0] || std::strcmp(name, "SYS_NONE") == 0) continue;
    // The list holds ten names shorter than 64 characters: others are reported and left out.
    if (d_numInstances >= MAX_INSTANCES) {
      ASSERT_TEXT(false, "numInstances<MAX_INSTANCES");
      continue;
    }
    if (std::strlen(name) >= MAX_NAME_LENGTH) {
      ASSERT_TEXT(false, "strlen(scriptSphereTxt)<64");
      continue;
    }
    std::strcpy(d_instanceNames[d_numInstances++], name);
  }
  return true;
}

bool CScriptSphereContainer::readClassNames(CBlock* block) {
  CBlock* classes = nullptr;
  std::int32_t count = 0;
  if (!readOutput(block, "Class_names", &classes, &count)) return false;
  char key[MAX_PARAMETER_NAME_LENGTH + 16];
  for (std::int32_t i = 0; i < count; ++i) {
    CBlock* child = nullptr;
    std::int32_t className = 0;
    std::snprintf(key, sizeof key, "Class_names%i", i);
    if (!classes->findSubBlock(key, &child) || !child->parseInt("Class_name", &className)) return false;
    // Used as the type id unchanged when the value lies outside the table, which is also reported.
    std::uint32_t typeId = static_cast<std::uint32_t>(className);
    if (className >= 0 && className < NUM_CLASS_NAMES)
      typeId = CLASS_NAME_TYPES[className];
    else
      ASSERT_TEXT(false, "0");
    if (d_numResourceTypes >= MAX_INSTANCES) {
      ASSERT_TEXT(false, "numResourceTypes<MAX_INSTANCES");
      continue;
    }
    d_resourceTypes[d_numResourceTypes++] = typeId;
  }
  return true;
}

// Reads the settings, inputs and outputs before asking for an event entry, so a key missing among
// them refuses the object before takeEvents is called. The outputs are then wired to the polled
// tests, which look for matching objects through scan.
bool CScriptSphereContainer::readParameters(CBlock* block, std::uint32_t value) {
  if (!CGameObject::readParameters(block, value)) return false;
  Vector3 position;
  std::int32_t checkTeam = 0, team = 0, fireOnce = 0;
  if (!block->parseFloat("Radius", &d_radius) || !block->parseVector("Position", &position)) return false;
  // The z is replaced when a tree exists: a "Position" z of 2 over ground at 30 gives 32. Without
  // a tree the value is kept as read.
  d_centre = position;
  // "Position" z is a height above the ground.
  if (CTreeInterface* tree = getProjData()->getTree()) {
    Vector3 ground(position.x, position.y, 0.0f), normal;
    d_centre.z = position.z + tree->getGroundHeight(&ground, 0, &normal);
  }
  if (!readInt(block, "Check_team", &checkTeam) || !readInt(block, "Team", &team) ||
      !readInt(block, "Fire_once_only", &fireOnce))
    return false;
  // Only the value 1 turns this and fire-once on; any other number counts as off.
  d_checkTeam = checkTeam == 1;
  d_team = static_cast<std::uint32_t>(team);
  d_fireOnce = fireOnce == 1;
  // Containers spread their checks over the steps unless the level gives a period.
  d_checkPeriod = static_cast<std::uint32_t>(crt::rand() % 100 + 450);
  std::int32_t checkTime = 0;
  // Unlike the keys around it, "Check_time" may be absent. When it is absent or 0, the random
  // period of 450 to 549 stands.
  if (readInt(block, "Check_time", &checkTime) && checkTime != 0) d_checkPeriod = static_cast<std::uint32_t>(checkTime);
  if (!readInstances(block) || !readClassNames(block)) return false;

  std::int32_t onOn = 0, onOff = 0, numEmpty = 0, numContains = 0;
  CBlock* emptyBlock = nullptr;
  CBlock* containsBlock = nullptr;
  if (!readInt(block, "Input_OnOn", &onOn) || !readInt(block, "Input_OnOff", &onOff) ||
      !readOutput(block, "OnEmptyOf", &emptyBlock, &numEmpty) ||
      !readOutput(block, "OnContains", &containsBlock, &numContains))
    return false;
  // The mix is reported but not refused: both outputs are still wired below.
  if (numContains > 0 && numEmpty > 0) {
    const std::string message = std::string("container <") + (getInstanceName() ? getInstanceName() : "") +
                                "> is set trigger on the presence of some things and the absence of others";
    assertFailedMsg(message.c_str(), "numOnContainsRecipients==0 || numOnEmptyOfRecipients==0", __FILE__, __LINE__);
  }
  // Lets count() remember objects already reported when the container fires once.
  if (numContains > 0) d_emptyMode = 0;
  if (!d_pEvents && numEmpty <= 0 && numContains <= 0 && onOn <= 0 && onOff <= 0) return true;
  if (!takeEvents()) return false;
  using S = CScriptSphereContainer;
  if (onOn > 0) d_pEvents->addInProcess(CEvents::ON_ON, &inProcess<S, &S::handleOnOn>);
  if (onOff > 0) d_pEvents->addInProcess(CEvents::ON_OFF, &inProcess<S, &S::handleOnOff>);
  if (numEmpty > 0) {
    // The output has to be registered before its recipients, because addRecipients attaches them
    // to the first output with this event id.
    d_pEvents->addTimedOutProcess(CEvents::ON_EMPTY_OF, &polled<S, &S::handleEmptyTest>, d_checkPeriod, nullptr,
                                  false);
    if (!addRecipients(emptyBlock, "OnEmptyOf", CEvents::ON_EMPTY_OF, numEmpty, true)) return false;
  }
  if (numContains > 0) {
    d_pEvents->addTimedOutProcess(CEvents::ON_CONTAINS, &polled<S, &S::handleContainsTest>, d_checkPeriod,
                                  nullptr, false);
    if (!addRecipients(containsBlock, "OnContains", CEvents::ON_CONTAINS, numContains, true)) return false;
  }
  // Both tests answer false while this is 0, so nothing is reported until the container is
  // switched on.
  d_active = 0;
  return true;
}

void CScriptSphereContainer::handleOnOff(void*) {
  d_active = 0;
  // Objects may count again after the next on.
  if (d_fireOnce) d_counted.removeAllListElements();
}

// Adapter for the tree walk started in scan, which passes the container as context. It returns
// true whether or not the object matched.
bool CScriptSphereContainer::countObject(std::uint32_t handle, std::int32_t, Vector3, void* context) {
  static_cast<CScriptSphereContainer*>(context)->count(handle);
  return true;
}

// Team, type and name are alternatives, and one match is enough. With the team check on for team 2
// and the type list holding 0x2000004, a team 2 object of another type counts, and so does a team
// 1 object of type 0x2000004.
void CScriptSphereContainer::count(std::uint32_t handle) {
  CResource* resource = nullptr;
  if (!theObjectManager || !theObjectManager->acquireResource(handle, &resource)) return;
  if (resource->getResourceType() != CResource::RESOURCETYPE_GAMEOBJECT) return;
  auto* object = static_cast<CGameObject*>(resource);
  // Comes before the matching, so weapon elements and disabled objects are left out even when
  // their name, type or team is listed.
  if (object->GetType() == WEAPON_ELEMENT_TYPE || !object->d_enabled) return;
  bool matches = d_checkTeam && static_cast<std::uint32_t>(object->d_team) == d_team;
  for (std::uint32_t i = 0; !matches && i < d_numResourceTypes; ++i) matches = object->GetType() == d_resourceTypes[i];
  const char* name = object->getInstanceName();
  for (std::uint32_t i = 0; !matches && name && i < d_numInstances; ++i)
    matches = std::strcmp(name, d_instanceNames[i]) == 0;
  if (!matches) return;
  // In contains mode with fire-once, an object enters d_found only in the first scan that matches
  // it. If it alone stays inside for two scans, handleContainsTest answers true and then false,
  // until handleOnOff empties d_counted.
  if (!d_emptyMode && d_fireOnce) {
    if (listHolds(d_counted, handle)) return;
    append(d_counted, handle);
  }
  append(d_found, handle);
}

// Walks the tree at most once per world step, so both tests polled in one step share the same
// result. After a scan at step 200, another call at 200 returns at once and one at 201 searches
// again.
void CScriptSphereContainer::scan() {
  const std::uint32_t step = getWorldMgr()->getFrameCount();
  if (step <= d_lastScanStep) return;
  // Rebuilt by each scan, while d_counted lives on between scans. Without a tree the list stays
  // empty.
  d_found.removeAllListElements();
  ++d_numScans;
  if (CTreeInterface* tree = getProjData()->getTree())
    tree->forEachObjectNear(theObjectManager, this, d_radius, &countObject, this);
  d_lastScanStep = step;
}

// Leaves the container on after a hit; with fire-once it is d_counted that prevents repeats, so a
// newly arrived object can still trigger.
bool CScriptSphereContainer::handleContainsTest() {
  if (!d_active) return false;
  scan();
  return !d_found.Empty();
}

bool CScriptSphereContainer::handleEmptyTest() {
  // Tested before the scan so that a container switched off is not taken for an empty one.
  if (!d_active) return false;
  scan();
  if (!d_found.Empty()) return false;
  // An empty-of container that fires once reports the emptiness once and switches itself off.
  if (d_fireOnce) d_active = 0;
  return true;
}

// --- sound emitter ---

bool CScriptSoundEmitter::readParameters(CBlock* block, std::uint32_t value) {
  if (!CGameObject::readParameters(block, value)) return false;
  char fileName[MAX_PARAMETER_VALUE_LENGTH + 1] = "";
  std::int32_t loop = 0, onOn = 0, onOff = 0;
  if (!block->parseString("Wav_filename", fileName, sizeof fileName) || !readInt(block, "Loop", &loop) ||
      !block->parseFloat("Mindistance", &d_minDistance) || !block->parseFloat("Volume", &d_volume) ||
      !block->parseVector("Position", &d_position) || !readInt(block, "Input_OnOn", &onOn) ||
      !readInt(block, "Input_OnOff", &onOff))
    return false;
  // Any nonzero value loops here, unlike the container's flags, which need exactly 1.
  d_loop = loop != 0;
  // With no event entry and no input wanted, the read succeeds before the sample is loaded, so
  // such an emitter holds no audio.
  if (!d_pEvents && onOn <= 0 && onOff <= 0) return true;
  if (!takeEvents()) return false;
  using E = CScriptSoundEmitter;
  if (onOn > 0) d_pEvents->addInProcess(CEvents::ON_ON, &inProcess<E, &E::handlePlay>);
  if (onOff > 0) d_pEvents->addInProcess(CEvents::ON_OFF, &inProcess<E, &E::handleStop>);
  // A failed load is the audio manager's to report; the emitter then plays nothing.
  if (CAudioManager* audio = getProjData()->getAudioManager()) d_sample = audio->loadSample3D(fileName, 1);
  return true;
}

// Stops the sound before releasing the sample it plays from. Without an audio manager neither step
// is done.
CScriptSoundEmitter::~CScriptSoundEmitter() {
  CAudioManager* audio = getProjData()->getAudioManager();
  if (!audio) return;
  if (d_effect != -1) audio->Stop(d_effect);
  d_effect = -1;
  if (d_sample) audio->releaseSample(d_sample);
}

// d_effect keeps the id of a sound that has ended until the next play replaces it, so
// isEffectFinished has to decide whether a new one may start.
void CScriptSoundEmitter::handlePlay(void*) {
  CAudioManager* audio = getProjData()->getAudioManager();
  if (!audio) return;
  // On while the sound still plays starts nothing.
  if (d_effect != -1 && !audio->isEffectFinished(d_effect)) return;
  d_effect = audio->playEffect(d_sample, 0, d_loop != 0, d_volume, 1.0f, d_position.x, d_position.y, d_position.z,
                               d_minDistance, -1.0f, -1, 0, 1);
}

void CScriptSoundEmitter::handleStop(void*) {
  CAudioManager* audio = getProjData()->getAudioManager();
  if (audio && d_effect != -1) audio->Stop(d_effect);
  // Reset even when there is no audio manager, so the next handlePlay does not test an old id.
  d_effect = -1;
}
