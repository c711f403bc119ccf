// The player machine's particle effects over effect objects of the effect-object manager.
#include "Fenwold/vadad/VadadParticles.h"

#include "Effects/CEffect.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameEffect.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <cstdio>

namespace {
constexpr std::uint32_t EFFECT_MANAGER = 0x05000000;

struct SlotUse {
  std::int32_t slot;
  std::int32_t attachment;
};
// Only the first count entries of uses are meaningful. The rest are zero and would name slot 0,
// which holds no effect, so loops must stop at count.
struct IdSlots {
  SlotUse uses[3];
  std::int32_t count;
};
// The live slots of each identifier and the attachment record each follows. The damage smoke
// sizes have a slot each: the machine stops the sizes it does not want every frame, which must
// leave the one it wants burning.
constexpr IdSlots kSlots[CVadadParticles::MAX_VADAD_PARTICLES] = {
    {{{1, 1}, {2, 2}}, 2}, {{{3, 3}, {4, 4}}, 2}, {{{5, 5}}, 1},   {{{6, 5}}, 1},   {{{7, 6}}, 1},
    {{{8, 6}}, 1},         {{{9, 6}}, 1},         {{{10, 7}}, 1},  {{{11, 7}}, 1},  {{{12, 7}}, 1},
    {{{13, 6}}, 1},        {{{14, 6}}, 1},        {{{15, 6}}, 1},
};

// One key can serve several identifiers. MechSmallDamage defines 4 and 10, which own slots 7 and
// 13, so both can burn at once although they share attachment 6.
struct NamedDefinition {
  const char* key;
  std::int32_t ids[2];
  std::int32_t count;
  std::int32_t kind;
};
// Entries with one identifier leave ids[1] at 0, which is itself a valid identifier. Their count
// must stay 1, or the vapour trail's record would be overwritten.
constexpr NamedDefinition kNames[] = {
    {"JetVapourTrail", {0}, 1, CVadadParticles::KIND_TRAIL},  {"JetBoost", {2}, 1, CVadadParticles::KIND_TRAIL},
    {"JetDeathTrail", {3}, 1, CVadadParticles::KIND_TRAIL},    {"MechSmallDamage", {4, 10}, 2, CVadadParticles::KIND_POINT},
    {"MechMediumDamage", {5, 11}, 2, CVadadParticles::KIND_POINT}, {"MechLargeDamage", {6, 12}, 2, CVadadParticles::KIND_POINT},
    {"JetSmallDamage", {7}, 1, CVadadParticles::KIND_POINT},  {"JetMediumDamage", {8}, 1, CVadadParticles::KIND_POINT},
    {"JetLargeDamage", {9}, 1, CVadadParticles::KIND_POINT},
};

// Null stands for a zero handle, a missing manager, a failed acquire or an object of another type,
// so callers need to test only the pointer.
CParticleSystemEffect* acquireEffect(std::uint32_t handle) {
  CResource* r = nullptr;
  if (!handle || !theObjectManager || !theObjectManager->acquireResource(handle, &r) || !r) return nullptr;
  return dynamic_cast<CParticleSystemEffect*>(r);
}

// Trails and multi-effects follow the attachment points; particle systems only start there.
bool followsPoints(CEffect* live) {
  // An effect may have no live part. Answering false for null lets callers use the pointer without
  // a test of their own.
  if (!live) return false;
  const std::int32_t t = live->GetEffectType();
  return t == EffectType::MULTI_EFFECT || t == EffectType::TRAIL || t == EffectType::POINT_TRAIL;
}
}  // namespace

CVadadParticles::~CVadadParticles() {
  for (std::int32_t slot = 1; slot <= NUM_LIVE_SLOTS; ++slot) {
    if (!liveSlots[slot]) continue;
    if (CParticleSystemEffect* effect = acquireEffect(liveSlots[slot])) effect->release();
    liveSlots[slot] = 0;
  }
}

bool CVadadParticles::define(const char* name, std::int32_t kind, std::int32_t id) {
  if (id < 0 || id >= MAX_VADAD_PARTICLES) {
    // Refused outright: there is no record to store it in.
    assertFailedMsg("Attempt to define too many vadad particles", "id < MAX_VADAD_PARTICLES", __FILE__, __LINE__);
    return false;
  }
  std::uint32_t typeId = 0;
  // The name is looked up first and added only when the lookup fails. Without a manager or a name
  // neither call is made, and the failure is reported below.
  bool found = theObjectManager && name &&
               (theObjectManager->getTypeIdByNameInManager(EFFECT_MANAGER, name, &typeId) ||
                theObjectManager->addDefinitionToManager(EFFECT_MANAGER, name, &typeId));
  if (!found) {
    char text[160];
    std::snprintf(text, sizeof text, "Failed to create particle %s", name ? name : "");
    assertFailedMsg(text, "false", __FILE__, __LINE__);
  }
  Definition& d = definitions[id];
  // Giving a new type to an identifier that already has one does not count again.
  if (d.typeId < 0 && found) ++NumDefinitions;
  // A failure also overwrites an earlier good definition with -1, after which start ignores the
  // identifier.
  d.typeId = found ? static_cast<std::int32_t>(typeId) : -1;
  d.kind = kind;
  return found;
}

// The result counts identifiers, not keys: a complete block has nine keys and yields 12. A null
// block reports every key as missing and yields 0.
std::int32_t CVadadParticles::defineFromBlock(const CBlock* block, const char* fileName) {
  std::int32_t defined = 0;
  for (const NamedDefinition& n : kNames) {
    char name[128] = "";
    if (!block || !block->parseString(n.key, name, sizeof name)) {
      char text[256];
      std::snprintf(text, sizeof text, "Missing particle %s in VadadParticleEffects (%s)", n.key, fileName ? fileName : "");
      assertFailedMsg(text, "false", __FILE__, __LINE__);
      continue;
    }
    for (std::int32_t i = 0; i < n.count; ++i)
      if (define(name, n.kind, n.ids[i])) ++defined;
  }
  return defined;
}

void CVadadParticles::start(std::int32_t id) {
  if (id < 0 || id >= MAX_VADAD_PARTICLES || definitions[id].typeId < 0 || !theObjectManager) return;
  // Identifiers 0 to 3 follow both points of their attachment record, the others only the first.
  const std::int32_t followCount = id <= 3 ? 2 : 1;
  const IdSlots& s = kSlots[id];
  for (std::int32_t k = 0; k < s.count; ++k) {
    const SlotUse use = s.uses[k];
    if (liveSlots[use.slot]) continue;  // running: left alone
    std::uint32_t handle = 0;
    // Each slot is filled on its own. One that fails stays empty, so the next start tries it again
    // while its running partner is left alone.
    if (!theObjectManager->instantiateByTypeId(EFFECT_MANAGER, static_cast<std::uint32_t>(definitions[id].typeId), &handle))
      continue;
    CParticleSystemEffect* effect = acquireEffect(handle);
    if (!effect) continue;
    Attachment& a = attachments[use.attachment];
    // The effect begins at the record's first point, so the attachment must be up to date before
    // start is called.
    if (!effect->start(a.points[0], getProjData()->m3Ident, nullptr)) {
      effect->release();
      continue;
    }
    // The handle is recorded only once the effect has started, since a filled slot is what start,
    // stop and isRunning take for a running effect.
    liveSlots[use.slot] = handle;
    CEffect* live = effect->getLiveEffect();
    if (followsPoints(live)) live->SetFollowPoints(followCount, a.points);
  }
}

void CVadadParticles::stop(std::int32_t id) {
  if (id < 0 || id >= MAX_VADAD_PARTICLES) return;
  const IdSlots& s = kSlots[id];
  for (std::int32_t k = 0; k < s.count; ++k) {
    std::uint32_t& slot = liveSlots[s.uses[k].slot];
    if (!slot) continue;
    if (CParticleSystemEffect* effect = acquireEffect(slot)) {
      CEffect* live = effect->getLiveEffect();
      // Following has to end before the release, because the slot is cleared next and no handle
      // remains here to do it with.
      if (followsPoints(live)) live->SetFollowPoints(0, nullptr);
      effect->reset();
      effect->turnOn();
      effect->release();
    }
    // Cleared even when the effect could not be acquired, otherwise start would skip this slot
    // from then on.
    slot = 0;
  }
}

// Only the slots are read, not the effects. One that has played out by itself still counts as
// running until stop empties its slot.
bool CVadadParticles::isRunning(std::int32_t id) const {
  if (id < 0 || id >= MAX_VADAD_PARTICLES) return false;
  const IdSlots& s = kSlots[id];
  for (std::int32_t k = 0; k < s.count; ++k)
    if (liveSlots[s.uses[k].slot]) return true;
  return false;
}
