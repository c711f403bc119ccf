// The wreck manager: placement, wrecks, effects and corpses (see the header). The precache
// script and the saved state are in WreckPersistence.cpp.
#include "ai/WreckMgr.h"

#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/CollisionObject.h"
#include "Effects/DynamicMeshParticles.h"
#include "Effects/ParticleSystem.h"
#include "GameObjects/GameEffect.h"
#include "GameObjects/ModelObjectResourceManager.h"
#include "GameObjects/Wreck.h"
#include "ai/AnimalTypes.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "utility/Assert.h"
#include "utility/iniManager.h"
#include "utility/Log.h"

#include <cstdio>
#include <memory>

namespace {

// Sole owner of the manager. Instance() fills it on demand and destroyInstance() empties it, which
// runs the destructor and so clears the wrecks, the effects and any open precache script.
std::unique_ptr<CWreckMgr> s_pInstance;
const Matrix3x3 s_identity;

// Marks a free slot in d_effects. startEffect() signals failure with 0 instead, so the two values
// must not be mixed up.
constexpr std::uint32_t NO_EFFECT = 0xffffffff;
constexpr std::uint32_t TREE_CLUMP_TYPE = 0x01000003;
constexpr std::uint32_t MELEE_WEAPON_TYPE = 0x01000005;
// Indexed by priority; 0 means no limit. Priority 0 is therefore unbounded, priority 1 (death
// wrecks) holds 64 and priority 2 (wreck corpses) holds 32.
constexpr std::uint32_t PRIORITY_CAPACITIES[CWreckMgr::MAX_WRECK_PRIORITIES] = {0, 64, 32};
constexpr float SETTLE_RADIUS_LIMIT = 1000.0f;
constexpr float SETTLE_RADIUS_SHARE = 0.25f;

// __LINE__ expands here, not at the caller, so the message text alone has to tell which failure it
// was.
void report(const char* message) { assertFailedMsg(message, "0", __FILE__, __LINE__); }

// Probes from GROUND_PROBE_HEIGHT and ignores position.z, so the answer depends on x and y only.
// Without a landscape tree the ground counts as 0.
float groundHeight(const Vector3& position) {
  CTreeInterface* tree = getWorldMgr()->getTree();
  if (!tree) return 0.0f;
  const Vector3 probe(position.x, position.y, CWreckMgr::GROUND_PROBE_HEIGHT);
  return tree->getGroundHeight(&probe, 0, nullptr);
}

}  // namespace

// Static, so the values outlive the singleton: destroying and recreating the manager keeps what
// the WRECKS section set. -1.0 stands for unset.
float CWreckMgr::s_defaultFadeDistance = -1.0f;
float CWreckMgr::s_defaultDrawDistance = -1.0f;

// --- the probe: every operation but its position is a fault ---

const char* CWreckMgr::CProbe::getTypeName() const {
  ASSERT_TEXT(false, "0");
  return "WreckProbe";
}
void CWreckMgr::CProbe::update(std::uint32_t) { ASSERT_TEXT(false, "0"); }
void CWreckMgr::CProbe::onCollision(CGameObject*, const Vector3&, const Vector3&, LList*) { ASSERT_TEXT(false, "0"); }
void CWreckMgr::CProbe::onContact(CGameObject*) { ASSERT_TEXT(false, "0"); }
// After the assertion the members with a result still return a neutral one, for the case that
// execution carries on.
bool CWreckMgr::CProbe::animate(std::uint32_t) {
  ASSERT_TEXT(false, "0");
  return false;
}
void CWreckMgr::CProbe::render() { ASSERT_TEXT(false, "0"); }
bool CWreckMgr::CProbe::initialise(std::uint32_t, std::va_list*) {
  ASSERT_TEXT(false, "0");
  return false;
}
bool CWreckMgr::CProbe::readParameters(CBlock*, std::uint32_t) {
  ASSERT_TEXT(false, "0");
  return false;
}
std::uint32_t CWreckMgr::CProbe::GetType() {
  ASSERT_TEXT(false, "0");
  return 0;
}
void CWreckMgr::CProbe::initialiseForNetwork() { ASSERT_TEXT(false, "0"); }

// --- singleton ---

CWreckMgr* CWreckMgr::Instance() {
  // Creation is lazy, so a call after destroyInstance() builds a fresh manager with empty lists
  // rather than returning null.
  if (!s_pInstance) s_pInstance.reset(new CWreckMgr);
  ASSERT_TEXT(s_pInstance, "d_pInstance");
  return s_pInstance.get();
}

bool CWreckMgr::create() {
  Instance();
  return true;
}

void CWreckMgr::destroyInstance() { s_pInstance.reset(); }

bool CWreckMgr::registerItems(CIniManager* pIniManager) {
  ASSERT_TEXT(pIniManager, "pIniManager");
  if (!pIniManager) return false;
  // The ini manager gets the addresses of the statics, so no instance has to exist when the items
  // are registered.
  pIniManager->registerItem("WRECKS", "defaultfadedistance", &s_defaultFadeDistance, INITYPE_FLOAT);
  pIniManager->registerItem("WRECKS", "defaultdrawdistance", &s_defaultDrawDistance, INITYPE_FLOAT);
  return true;
}

void CWreckMgr::resetDefaults() {
  s_defaultFadeDistance = -1.0f;
  s_defaultDrawDistance = -1.0f;
}

// The probe holds the address of d_queryPosition, not a copy: writing that member moves the probe.
// The address stays good because the manager cannot be copied and lives as long as its probe.
CWreckMgr::CWreckMgr() : d_pProbe(std::make_unique<CProbe>(&d_queryPosition)) {
  for (std::uint32_t p = 0; p < MAX_WRECK_PRIORITIES; ++p) d_lists[p].capacity = PRIORITY_CAPACITIES[p];
  // d_effects has no initialiser in the class, so it must be filled before releaseEffects() or
  // spawnWreckEffect() reads a slot.
  for (std::uint32_t& effect : d_effects) effect = NO_EFFECT;
  findFadingCorpseType();
}

// finishCacheFile() does nothing unless a script is still open; then it appends the closing brace
// and writes the text a last time.
CWreckMgr::~CWreckMgr() {
  removeWrecks();
  releaseEffects();
  d_numCorpseTypes = 0;
  finishCacheFile();
}

// Tries a lookup first and adds the definition only when the name is unknown. If both fail, the
// type stays 0xffffffff and spawnCorpse() refuses every corpse until a later reset() succeeds
// here.
void CWreckMgr::findFadingCorpseType() {
  d_fadingCorpseType = 0xffffffff;
  if (theObjectManager &&
      (theObjectManager->getTypeIdByNameInManager(EFFECT_MANAGER_ID, "fadingcorpse", &d_fadingCorpseType) ||
       theObjectManager->addDefinitionToManager(EFFECT_MANAGER_ID, "fadingcorpse", &d_fadingCorpseType)))
    return;
  d_fadingCorpseType = 0xffffffff;
  report("Failed to create/retrieve fadingcorpse effect");
}

std::uint32_t CWreckMgr::getNumWrecks(std::uint32_t priority) const {
  return priority < MAX_WRECK_PRIORITIES ? static_cast<std::uint32_t>(d_lists[priority].handles.size()) : 0;
}

// --- placement ---

bool CWreckMgr::nearObjectCallback(std::uint32_t handle, std::int32_t, Vector3, void* context) {
  // The context is the manager that canPlaceWreck() passed to the walk. An object whose handle no
  // longer resolves is reported but does not block the placement.
  auto* self = static_cast<CWreckMgr*>(context);
  ASSERT_TEXT(self == s_pInstance.get(), "(CWreckMgr *)pData == Instance()");
  CGameObject* object = gameObjectOfHandle(handle);
  if (!object) {
    report("Failed to acquire nearby object");
    return true;
  }
  // The range test takes in three type ids, 0x01000003 to 0x01000005. An object of type 0x01000009
  // (WRECK_TYPE_ID) falls outside it and blocks.
  const std::uint32_t type = object->GetType();
  // Tree clumps, weapon elements and melee weapons burn or pass; the player machine drives on.
  const bool harmless = (type >= TREE_CLUMP_TYPE && type <= MELEE_WEAPON_TYPE) || type == ANIMAL_VADAD;
  // The flag is only ever lowered here, so one blocking object decides the result whatever the
  // walk meets afterwards.
  if (!harmless) self->d_placeable = 0;
  return true;
}

// The answer travels through members: d_placeable is raised, nearObjectCallback() may lower it,
// and the path test runs only if it is still up. d_queryPosition must be set before the walk,
// since the probe reports it as its own position. The capacity of the priority is not tested here
// but in spawnWreck().
bool CWreckMgr::canPlaceWreck(const Vector3& position, std::uint32_t priority) {
  ASSERT_TEXT(priority < MAX_WRECK_PRIORITIES, "priority < MAX_WRECK_PRIORITIES");
  d_placeable = 1;
  d_queryPosition = position;
  if (CTreeInterface* tree = getWorldMgr()->getTree())
    tree->forEachObjectNear(theObjectManager, d_pProbe.get(), PLACEMENT_RADIUS, nearObjectCallback, this);
  if (d_placeable && getWorldMgr()->getPathMgr()->isNearUsedPath(position, PLACEMENT_RADIUS)) d_placeable = 0;
  return d_placeable != 0;
}

// Refusals come before creation, so a refused wreck leaves no object behind, and the handle is
// filed only once the wreck is set up. WRECK_FORCED skips the area test and the height limit, but
// not the capacity of the list.
bool CWreckMgr::spawnWreck(const Vector3& position, const Matrix3x3& orientation, std::uint32_t modelTypeId,
                           const char* effectName, std::uint32_t flags, float fade, float draw,
                           std::uint32_t priority) {
  ASSERT_TEXT(priority < MAX_WRECK_PRIORITIES, "priority < MAX_WRECK_PRIORITIES");
  if (priority >= MAX_WRECK_PRIORITIES) return false;
  const bool forced = (flags & WRECK_FORCED) != 0;
  if (!forced && !canPlaceWreck(position, priority)) return false;
  TWreckList& list = d_lists[priority];
  // Wrecks already placed are never displaced.
  if (!list.hasRoom()) return false;
  const float h = groundHeight(position);
  // With neither flag given, the wreck must start near the ground and is then made to settle. With
  // ground at 20, a height of 170 passes and 171 is refused unless forced. The flag is added
  // before creation so that the wreck object receives it too.
  if (!(flags & (WRECK_SETTLE | WRECK_KEEP_HEIGHT))) {
    if (!forced && position.z > h + HEIGHT_LIMIT) return false;
    flags |= WRECK_SETTLE;
  }
  if (!theObjectManager) return false;
  std::uint32_t handle = 0;
  Vector3 place = position;
  Matrix3x3 turn = orientation;
  if (!theObjectManager->createObjectOfTypeWithHandle(&handle, WRECK_TYPE_ID, 0, modelTypeId, &place, &turn, flags)) {
    report("Failed to spawn wreck");
    return false;
  }
  CGameObject* object = gameObjectOfHandle(handle);
  if (!object) {
    report("Failed to acquire wreck");
    return false;
  }
  auto* pWreck = dynamic_cast<CWreck*>(object);
  ASSERT_TEXT(pWreck, "pWreck");
  if (!pWreck) return false;
  // Without WRECK_OWN_DISTANCES the fade and draw arguments are ignored, so callers may pass -1.0
  // for them.
  if (flags & WRECK_OWN_DISTANCES)
    pWreck->setDistances(fade, draw);
  else
    pWreck->setDistances(s_defaultFadeDistance, s_defaultDrawDistance);

  if (flags & WRECK_SETTLE) {
    // Fallback when there is no collision object or it has no centre: the wreck's origin goes to
    // ground level.
    float settle = h;
    if (CCollisionObject* collision = pWreck->d_pCollisionObject) {
      float radius = 0.0f;
      Vector3 centre;
      const bool hasRadius = collision->getBoundingRadius(&radius);
      if (collision->getCentre(&centre)) {
        // Lowers the origin by the centre's height above ground, then lifts it by a quarter of the
        // radius. Position 100, centre 110, ground 20 and radius 40 give 100 - 90 = 10, plus 10 =
        // 20; the centre ends at 30, 10 above ground. A radius of 1000 or more adds nothing.
        settle = position.z - (centre.z - h);
        if (hasRadius && radius < SETTLE_RADIUS_LIMIT) settle += radius * SETTLE_RADIUS_SHARE;
      }
    }
    // Wrecks are only ever lowered; one already at or below its settle height stays where it is.
    if (position.z > settle) pWreck->setTargetHeight(settle);
  }
  // A failed effect does not undo the wreck: the result feeds only the trace line.
  const bool smoking = (flags & WRECK_WITH_EFFECT) && effectName && spawnWreckEffect(effectName, position, s_identity);
  // QUARNEL_TRACE follows a run's wrecks: where each was left and whether its smoke rose.
  if (traceEnabled())
    trace("wreck at %.0f %.0f %.0f%s", static_cast<double>(position.x), static_cast<double>(position.y),
          static_cast<double>(position.z), smoking ? " smoking" : "");

  // Appending keeps the list oldest first, as getWrecks() promises, and hasRoom() counts these
  // handles. The total in d_wreckCount must rise in step.
  list.handles.push_back(handle);
  ++d_wreckCount;
  return true;
}

// --- effects ---

std::uint32_t CWreckMgr::startEffect(std::uint32_t typeId, const Vector3& position, const Matrix3x3& orientation,
                                     const char* instantiateFailure, void* extra) {
  // On success the caller holds the handle and has to give it up; on failure it is released here
  // and 0 is returned.
  std::uint32_t handle = 0;
  if (!theObjectManager || !theObjectManager->instantiateByTypeId(EFFECT_MANAGER_ID, typeId, &handle)) {
    report(instantiateFailure);
    return 0;
  }
  CResource* resource = nullptr;
  if (!theObjectManager->acquireResource(handle, &resource) || !resource) {
    theObjectManager->releaseResource(handle);
    return 0;
  }
  ASSERT_TEXT(dynamic_cast<CGameEffect*>(resource) != nullptr, "pEffectResource");
  if (auto* effect = dynamic_cast<CGameEffect*>(resource)) effect->start(position, orientation, extra);
  return handle;
}

// A name the effect manager does not know is refused without a report. The new effect is
// instantiated before the oldest is released, so a failure at that point leaves the existing smoke
// alone.
bool CWreckMgr::spawnWreckEffect(const char* name, const Vector3& position, const Matrix3x3& orientation) {
  std::uint32_t typeId = 0;
  if (!name || !theObjectManager || !theObjectManager->getTypeIdByNameInManager(EFFECT_MANAGER_ID, name, &typeId))
    return false;
  const std::string failure = std::string("Failed to instantiate effect: ") + name;
  std::uint32_t handle = 0;
  if (!theObjectManager->instantiateByTypeId(EFFECT_MANAGER_ID, typeId, &handle)) {
    report(failure.c_str());
    return false;
  }
  // The oldest smoke gives way.
  std::uint32_t& slot = d_effects[d_effectIndex];
  // The slots form a ring of eight: after eight effects the index is back at 0, and the ninth
  // releases the first.
  if (slot != NO_EFFECT) {
    theObjectManager->releaseResource(slot);
    // Cleared at once, because the acquire below can still fail and the slot must not keep a
    // released handle.
    slot = NO_EFFECT;
  }
  CResource* pResource = nullptr;
  if (!theObjectManager->acquireResource(handle, &pResource) || !pResource) {
    report("Failed to acquire effect");
    theObjectManager->releaseResource(handle);
    return false;
  }
  if (auto* effect = dynamic_cast<CGameEffect*>(pResource)) effect->start(position, orientation, nullptr);
  slot = handle;
  // Advances only on success, so a failed attempt leaves the same slot next in line.
  d_effectIndex = (d_effectIndex + 1) % MAX_WRECK_EFFECTS;
  return true;
}

bool CWreckMgr::spawnDamageEffect(std::uint32_t effectTypeId, const Vector3& position, const Matrix3x3* orientation,
                                  float /*value*/) {
  ASSERT_TEXT(effectTypeId != 0xffffffff, "effectTypeId != 0xffffffff");
  if (effectTypeId == 0xffffffff || !theObjectManager) return false;
  char failure[64];
  // Needs 39 bytes at most: 30 of text, eight hex digits and the terminator. The cast matches %lx
  // on platforms where uint32_t is not unsigned long.
  std::snprintf(failure, sizeof failure, "Failed to instantiate effect: %lx", static_cast<unsigned long>(effectTypeId));
  std::uint32_t handle = 0;
  if (!theObjectManager->instantiateByTypeId(EFFECT_MANAGER_ID, effectTypeId, &handle)) {
    report(failure);
    return false;
  }
  CResource* resource = nullptr;
  if (!theObjectManager->acquireResource(handle, &resource) || !resource) {
    report("Instantiated but failed to acquire damage effect");
    theObjectManager->releaseResource(handle);
    return false;
  }
  if (auto* effect = dynamic_cast<CGameEffect*>(resource))
    effect->start(position, orientation ? *orientation : s_identity, nullptr);
  // Fire and forget: the live effect runs out by itself.
  theObjectManager->releaseResource(handle);
  return true;
}

// Without an object manager the handles are simply forgotten. Emptying every slot lets the ring
// restart at 0.
void CWreckMgr::releaseEffects() {
  for (std::uint32_t& effect : d_effects) {
    if (effect != NO_EFFECT && theObjectManager) theObjectManager->releaseResource(effect);
    effect = NO_EFFECT;
  }
  d_effectIndex = 0;
}

// --- corpses ---

void CWreckMgr::registerCorpseModel(const char* pModelName, std::uint32_t* outCorpseId) {
  ASSERT_TEXT(pModelName, "pModelName");
  *outCorpseId = NO_CORPSE;
  std::uint32_t typeId = 0;
  // precacheWreck() also adds the model to the precache script while one is being written, so this
  // happens even for a model that already has a corpse id.
  if (!pModelName || !precacheWreck(pModelName, &typeId)) {
    report("Failed to create resource type for corpse model");
    return;
  }
  // Registering a model again yields its existing id and uses no second place in the table.
  for (std::uint32_t i = 0; i < d_numCorpseTypes; ++i) {
    if (d_corpseTypes[i] == typeId) {
      *outCorpseId = i;
      return;
    }
  }
  // A full table leaves the definition without a corpse rather than writing past it.
  if (d_numCorpseTypes >= MAX_CORPSE_TYPES) {
    report("Too many corpse types");
    return;
  }
  // A corpse id is the index into this table. Entries are never removed while the manager lives,
  // so ids handed out stay valid across reset().
  d_corpseTypes[d_numCorpseTypes] = typeId;
  *outCorpseId = d_numCorpseTypes++;
}

bool CWreckMgr::spawnCorpse(std::uint32_t corpseId, const Vector3& position, const Matrix3x3& orientation,
                            float scale, float /*radius*/) {
  // NO_CORPSE is an ordinary answer of registerCorpseModel() and is refused quietly; any other id
  // outside the table is reported.
  if (corpseId == NO_CORPSE) return false;
  if (corpseId >= d_numCorpseTypes) {
    assertFailedMsg("Invalid corpse ID", "corpseId < d_numCorpseTypes", __FILE__, __LINE__);
    return false;
  }
  if (d_fadingCorpseType == 0xffffffff) return false;
  // The effect draws the body's corpse model, turned and sized as the body was; the
  // model-object manager keeps the model loaded while its corpse type stands.
  auto* models = theObjectManager ? dynamic_cast<CModelObjectResourceManager*>(theObjectManager->getResourceManager(
                                        CModelObjectResourceManager::MANAGER_ID))
                                  : nullptr;
  // The records are chained by pointer: extra points to corpse, which points to the caller's
  // orientation. All of them must stay alive through startEffect().
  DynamicMeshParticlesExtra corpse;
  // Without a model manager the model is null and the effect is started all the same.
  corpse.model = models ? models->getModel(d_corpseTypes[corpseId]) : nullptr;
  corpse.orientation = &orientation;
  corpse.scale = scale;
  ParticleSystemExtra extra;
  extra.particleExtra = &corpse;
  const std::uint32_t handle =
      startEffect(d_fadingCorpseType, position, orientation, "Failed to instantiate effect: fadingcorpse", &extra);
  if (!handle) return false;
  // The corpse fades by itself; the manager keeps nothing of it. The effect object is given
  // up, not deleted: deleting it would stop the live effect before it was ever drawn.
  CResource* resource = nullptr;
  std::uint32_t h = handle;
  auto* effect = theObjectManager->acquireResource(h, &resource) ? dynamic_cast<CParticleSystemEffect*>(resource)
                                                                  : nullptr;
  if (effect)
    effect->release();
  else
    theObjectManager->releaseResource(handle);
  return true;
}

bool CWreckMgr::spawnWreckCorpse(std::uint32_t corpseId, const Vector3& position, const Matrix3x3& orientation,
                                 float /*scale*/, float /*radius*/, std::uint32_t flags) {
  if (corpseId == NO_CORPSE) return false;
  if (corpseId >= d_numCorpseTypes) {
    assertFailedMsg("Invalid corpse ID", "corpseId < d_numCorpseTypes", __FILE__, __LINE__);
    return false;
  }
  // The null effect name means no smoke, even if the flags ask for it. These wrecks share the 32
  // places of priority 2 and so never use up room for death wrecks.
  return spawnWreck(position, orientation, d_corpseTypes[corpseId], nullptr, flags + WRECK_SAVED, -1.0f, -1.0f, 2);
}

void CWreckMgr::onDeathWreck(void* record) {
  const auto* death = static_cast<const TDeathWreckRecord*>(record);
  // A null record, or one that does not ask for a wreck, is passed over before Instance() could
  // create a manager.
  if (!death || !death->leaveWreck) return;
  // The record carries no distances, so WRECK_OWN_DISTANCES is masked out; otherwise the -1.0
  // placeholders would replace the WRECKS defaults. Smoke rises only if the flags hold
  // WRECK_WITH_EFFECT.
  Instance()->spawnWreck(death->position, death->orientation, death->modelTypeId, "wrecksmoke",
                         death->flags & ~WRECK_OWN_DISTANCES, -1.0f, -1.0f, 1);
}

// --- restart ---

void CWreckMgr::removeWrecks() {
  // Deletion is queued with the object manager, and handles that no longer resolve are skipped.
  // Lists and total are cleared together so that the counts agree.
  for (TWreckList& list : d_lists) {
    for (std::uint32_t handle : list.handles)
      if (CGameObject* wreck = gameObjectOfHandle(handle)) theObjectManager->queueDelete(wreck);
    list.handles.clear();
  }
  d_wreckCount = 0;
}

// Corpse types and an open precache script are left untouched, so corpse ids held elsewhere keep
// working. The fading corpse type is looked up afresh, which gives an earlier failure another
// chance.
void CWreckMgr::reset() {
  removeWrecks();
  releaseEffects();
  findFadingCorpseType();
  d_placeable = 1;
}
