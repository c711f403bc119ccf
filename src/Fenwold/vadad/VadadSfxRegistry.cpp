// The player machine's sound registry over the audio manager.
#include "Fenwold/vadad/VadadSfxRegistry.h"

#include "Audio/AudioManager.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"

#include <cstdio>
#include <cstring>

namespace {
// Loads a fixed table of sounds from a block file into slots indexed by id, then plays, moves and
// stops them. readSettings walks kBlocks and hands each block it finds to registerSfx, which fills
// one slot. play and update ask playable first, so an unregistered slot is reported instead of
// used. play returns a handle that stop, isFinished and update take back, and update needs the id
// as well. The audio manager is fetched from the project data at each use and may be null.
CAudioManager* vadadSfxRegistryAudio() { return getProjData()->getAudioManager(); }

// Ties a block name to its slot. The id is stored because table order and slot order differ:
// FootStepAlternate is read second but fills slot 16.
struct SoundBlock {
  const char* name;
  std::int32_t id;
  bool fromNewerFile;  // the hint names the newer configuration file
};
// The reading order of the sound blocks.
constexpr SoundBlock kBlocks[] = {
    {"FootStep", 0, false},       {"FootStepAlternate", 16, false},   {"TransToPlane", 1, false},
    {"TransToWalk", 2, false},    {"JumpStart", 3, false},            {"JumpLand", 4, false},
    {"JetBurn", 5, false},        {"MechEngine", 6, false},           {"JetBoost", 7, true},
    {"ImpactSmall", 8, true},     {"ImpactMedium", 9, true},          {"ImpactLarge", 10, true},
    {"EmptyGunTriggerClick", 11, true}, {"ChangeWeapon", 12, true},   {"ChangeWeaponFailed", 13, true},
    {"MissileLockedOnWarning", 14, true}, {"LowHealthAlarm", 15, true}, {"ShieldHit", 17, false},
    {"MainBodyHit", 18, false},
};

void report(const char* message, const char* fileName, const char* block) {
  char text[512];
  std::snprintf(text, sizeof text, "%s (%s, block %s)", message, fileName, block);
  assertFailedMsg(text, "false", __FILE__, __LINE__);
}
}  // namespace

bool CVadadSfxRegistry::readSettings(const char* fileName) {
  SimpleList<CBlock*> blocks;
  CBlock* sfx = nullptr;
  if (fileName && loadBlockFile(fileName, blocks, 8)) {
    blocks.rewind();
    // The first match wins, either a listed block itself or one found inside it. Null entries are
    // skipped.
    for (CBlock* b = nullptr; !sfx && blocks.getCurrentListItem(&b); blocks.advanceListCursor()) {
      if (!b) continue;
      if (b->hasName("VadadSFX")) sfx = b;
      else if (!b->findSubBlock("VadadSFX", &sfx)) sfx = nullptr;
    }
  }
  bool ok = sfx != nullptr;
  if (!sfx) {
    report("Cant find Vadad SFX block.", fileName ? fileName : "", "VadadSFX");
  } else {
    for (const SoundBlock& s : kBlocks) {
      CBlock* block = nullptr;
      if (!sfx->findSubBlock(s.name, &block) || !block) {
        report(s.fromNewerFile ? "Cant find Vadad SFX block. Try getting data\\mechconfig.ini" : "Cant find Vadad SFX block.",
               fileName, s.name);
        // One missing sound does not change the result: readSettings still returns true once
        // VadadSFX itself was found.
        continue;  // nothing left to register from
      }
      registerSfx(block, s.id);
    }
  }
  // sfx points at or into an item of this list, so the items may go only after the last
  // registerSfx call.
  blocks.deleteAllItems();
  return ok;
}

bool CVadadSfxRegistry::registerSfx(const CBlock* block, std::int32_t id) {
  if (id < 0 || id >= MAX_REGISTERED_SFX) {
    assertFailedMsg("Attempt to register too many sfx for vadad", "id < MAX_REGISTERED_SFX", __FILE__, __LINE__);
    return false;
  }
  if (!block) return false;
  WeaponSoundRecord r;
  r.volume = 1.0f;
  r.minDistance = -1.0f;
  r.loop = 0;
  r.playFlag = 1;
  // Returns before the slot is touched, so a sound registered there earlier stays as it was.
  if (!block->parseString("SFXFilename", r.fileName, sizeof r.fileName)) return false;
  char text[64] = "";
  // The comparison is exact: "YES" loops, while "yes" or "1" does not.
  if (block->parseString("Loop", text, sizeof text)) r.loop = std::strcmp(text, "YES") == 0 ? 1 : 0;
  float volume = 1.0f;
  if (block->parseFloat("Volume", &volume)) r.volume = volume;
  text[0] = '\0';
  if (block->parseString("ApplyDoppler", text, sizeof text) && std::strcmp(text, "NO") == 0) r.playFlag = 0;
  Record& rec = records[id];
  rec.sound.release();
  rec.sound.load(r);
  rec.doppler = r.playFlag != 0;
  // Counts a slot only on its first registration; reading the settings again replaces sounds
  // without raising the total.
  if (!rec.registered) ++TotalRegistered;
  rec.registered = true;
  return true;
}

bool CVadadSfxRegistry::playable(std::int32_t id, const char* message) const {
  // The record itself decides: a failed block leaves a gap that the count cannot show.
  if (id < 0 || id >= MAX_REGISTERED_SFX || !records[id].registered) {
    assertFailedMsg(message, "id < this->TotalRegistered", __FILE__, __LINE__);
    return false;
  }
  return true;
}

std::int32_t CVadadSfxRegistry::play(std::int32_t id, const Vector3& position) {
  if (!playable(id, "Attempt to play an unregisterd sfx")) return 0;
  return records[id].sound.play(position);
}

void CVadadSfxRegistry::stop(std::int32_t handle) {
  if (CAudioManager* manager = vadadSfxRegistryAudio()) manager->Stop(handle);
}

bool CVadadSfxRegistry::isFinished(std::int32_t handle) {
  CAudioManager* manager = vadadSfxRegistryAudio();
  // Without a manager the effect counts as finished, so a caller polling for the end is not kept
  // waiting.
  return manager ? manager->isEffectFinished(handle) : true;
}

void CVadadSfxRegistry::update(std::int32_t id, std::int32_t handle, const Vector3& position, const Vector3& velocity,
                               float level) {
  if (!playable(id, "Attempt to update an unregisterd sfx")) return;
  Record& rec = records[id];
  rec.sound.move(handle, position, rec.doppler ? velocity : Vector3{0.0f, 0.0f, 0.0f});
  // The caller's level scales the sound's own volume: level 0.5 on a volume of 0.8 sets 0.4.
  if (CAudioManager* manager = vadadSfxRegistryAudio()) manager->setEffectVolume(handle, level * rec.sound.volume);
}

void CVadadSfxRegistry::release() {
  for (Record& rec : records) {
    rec.sound.release();
    rec.registered = false;
  }
  // Reset together with the flags, so that later registrations count from zero again.
  TotalRegistered = 0;
}
