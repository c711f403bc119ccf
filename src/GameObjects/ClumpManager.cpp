// Reading a clump file and freeing what it made.
#include "GameObjects/ClumpManager.h"

#include "Audio/AudioManager.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/Clump.h"
#include "MatCore8/BufferAllocator.h"
#include "MatCore8/HWDynamicMeshObject.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/ModelUtil.h"
#include "utility/Assert.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsCreator.h"
#include "winfile/BaseFile.h"

#include <cstring>
#include <new>

namespace {

constexpr std::uint32_t EFFECT_OBJECT_MANAGER = 0x05000000;

// All messages carry this one source location, so the text alone tells a maintainer which check
// spoke.
void report(const char* message) { assertFailedMsg(message, "", __FILE__, __LINE__); }

// A read that succeeds but delivers fewer bytes than asked, say 3 of 4 at the end of the file,
// counts as a failure, so no caller goes on with a half-filled value.
bool readExact(CBaseFile& file, void* out, std::uint32_t count) {
  std::uint32_t got = 0;
  return file.Read(out, count, &got) && got == count;
}
bool readU32(CBaseFile& file, std::uint32_t* v) { return readExact(file, v, 4); }
bool readU16(CBaseFile& file, std::uint16_t* v) { return readExact(file, v, 2); }
bool readF32(CBaseFile& file, float* v) { return readExact(file, v, 4); }

// Counts read from the file are believed only as far as the rest of the file can hold
// records of at least minRecord bytes each.
bool fitsInFile(const CBaseFile& file, std::uint32_t count, std::uint32_t minRecord) {
  // A position at or past the end gives 0 rather than a wrapped unsigned difference.
  const std::uint64_t remaining = file.GetSize() > file.GetPosition() ? file.GetSize() - file.GetPosition() : 0;
  // The product is taken in 64 bits: 0x80000000 records of 26 bytes would wrap to exactly 0 in 32
  // bits and pass for any file.
  return std::uint64_t{count} * minRecord <= remaining;
}

// A NUL-terminated name of 2 to 511 bytes (length given, NUL included); false for a length
// out of range or a short read.
bool readName(CBaseFile& file, std::uint32_t length, char (&out)[CClumpManager::MAX_NAME_LENGTH + 1]) {
  if (length < 2 || length > CClumpManager::MAX_NAME_LENGTH) return false;
  if (!readExact(file, out, length)) return false;
  // Ends the string even when the stored bytes lack their own NUL. The longest length, 511, puts
  // it in the last element of the 512-byte buffer.
  out[length] = '\0';
  return true;
}

// The root of the level just loaded placed at the origin, unturned and unscaled.
void resetRoot(CModel* pModel, std::uint32_t lod) {
  CModelElement* root = pModel->GetRootLodModel(lod);
  if (!root) return;
  root->local.rotation = Matrix3x3();
  root->local.translation = Vector3(0.0f, 0.0f, 0.0f);
  root->local.scale = Vector3(1.0f, 1.0f, 1.0f);
  // The sphere is computed from the model as it now stands, so this has to follow the changes to
  // the root.
  pModel->CalcBoundingSphere();
}

}  // namespace

CClumpManager::~CClumpManager() { free(); }

// Each record can name two models. The first is loaded at level 1 and handed to the load of the
// second at level 0; whatever the second load returns takes the slot, and if it returns null the
// first model stays there.
bool CClumpManager::readModels(CBaseFile& file) {
  std::uint32_t numModels = 0;
  // Models are named by 16-bit indices; each record holds at least its two length words.
  if (!readU32(file, &numModels) || numModels == 0 || numModels > 0x10000 || !fitsInFile(file, numModels, 8))
    return false;
  // The entries start as null, so when a later record breaks off, free can walk the whole list and
  // skip the slots never filled.
  d_ppModelList = new (std::nothrow) CModel*[numModels]();
  if (!d_ppModelList) return false;
  d_numModels = numModels;
  char name[MAX_NAME_LENGTH + 1];
  for (std::uint32_t i = 0; i < numModels; ++i) {
    std::uint32_t length1 = 0, length2 = 0;
    if (!readU32(file, &length1)) return false;
    CModel* pModel = nullptr;
    if (length1 != 0) {
      if (!readName(file, length1, name)) return false;
      pModel = CModelUtil::LoadModel(name, 1, 0.0f, nullptr, CModelUtil::LOAD_DYNAMIC);
      if (pModel) resetRoot(pModel, 1);
      d_ppModelList[i] = pModel;  // owned from here, even when the record breaks off
    }
    if (!readU32(file, &length2)) return false;
    // A record naming no model at all leaves nothing to draw: a broken file.
    if (length1 == 0 && length2 == 0) return false;
    if (length2 != 0) {
      if (!readName(file, length2, name)) return false;
      CModel* pNear = CModelUtil::LoadModel(name, 0, 0.0f, pModel, 0);
      if (pNear) {
        pModel = pNear;
        resetRoot(pModel, 0);
      }
      d_ppModelList[i] = pModel;
    }
    d_ppModelList[i] = pModel;
    // When no load gave a model the slot stays null and reading goes on. The file is refused only
    // if a clump type's state uses that index, in readClumpType.
    ASSERT(d_ppModelList[i]);
    if (pModel) pModel->visibilityType = CModel::VISIBLE_CUSTOM;
  }
  return true;
}

bool CClumpManager::readSounds(CBaseFile& file) {
  std::uint32_t numSounds = 0;
  if (!readU32(file, &numSounds)) return false;
  // A file without sounds is valid: the list stays null and the count 0, so playSound turns every
  // index away.
  if (numSounds == 0) return true;
  // Sounds are named by 16-bit indices; each entry holds at least its length word.
  if (numSounds > 0x10000 || !fitsInFile(file, numSounds, 4)) return false;
  d_pSoundResourceList = new (std::nothrow) AudioFileHandle[numSounds]();
  if (!d_pSoundResourceList) return false;
  d_numSoundResources = numSounds;
  char name[MAX_NAME_LENGTH + 1];
  for (std::uint32_t i = 0; i < numSounds; ++i) {
    std::uint32_t length = 0;
    if (!readU32(file, &length)) return false;
    // The slot keeps its 0 handle instead of being dropped, because the types name sounds by
    // position and later entries must not shift.
    if (length == 0) {
      report("Clump specified an empty sound");
      continue;
    }
    if (!readName(file, length, name)) return false;
    // Without an audio manager the name has still been read, which keeps the file position right
    // for the next entry; only the handle stays 0.
    if (d_pAudio) d_pSoundResourceList[i] = d_pAudio->loadSample3D(name, 1);
  }
  return true;
}

// Reads in file order: magic, version, models, sounds from version 7 on, then types. The models
// must come before the types, whose states are resolved against the model list at once. A failure
// does not undo what was loaded; that remains owned by the manager until free.
bool CClumpManager::load(const char* pFilename) {
  ASSERT(pFilename);
  ASSERT(d_pClumpTypeList == NULL);
  // A list left from an earlier load would be overwritten and leaked, so the call is refused until
  // free has reset the pointers.
  if (!pFilename || d_pClumpTypeList || d_ppModelList) return false;
  CBaseFile file;
  if (!file.Open(pFilename, 9)) {
    report("Clump file not found");
    return false;
  }
  auto fail = [&](const char* message) {
    report(message);
    file.Close();
    CBufferAllocator::GetInstance()->DisableRecycling();
    return false;
  };
  // A wrong header or an old version would be read with the wrong layout: refused.
  std::uint32_t header = 0;
  if (!readU32(file, &header) || header != CLUMP_FILE_MAGIC)
    return fail("CGEN header not found, probably an out of date clump file");
  if (!readU32(file, &d_version) || d_version < 3)
    return fail("FATAL: Wrong version clump file, please rebuild it with the latest clumpgen");
  if (!readModels(file)) return fail("Some sort of error in the clump file");
  if (d_version >= 7 && !readSounds(file)) return fail("Some sort of error in the clump file");
  std::uint32_t numTypes = 0;
  if (!readU32(file, &numTypes)) return fail("Some sort of error in the clump file");
  if (numTypes == 0) report("No clump types defined");
  // A type record with one state and no clumps takes 26 bytes.
  if (!fitsInFile(file, numTypes, 26)) return fail("Some sort of error in the clump file");
  // Set before the records are read so that free covers a type that broke off halfway. Types not
  // reached yet hold null pointers from their initialisers and are skipped there.
  d_numClumpTypes = numTypes;
  // With no types one element is still allocated, so the pointer is not null and the manager
  // counts as loaded.
  d_pClumpTypeList = new (std::nothrow) CClumpType[numTypes == 0 ? 1 : numTypes];
  if (!d_pClumpTypeList) {
    d_numClumpTypes = 0;
    return fail("Some sort of error in the clump file");
  }
  for (std::uint32_t i = 0; i < numTypes; ++i)
    if (!readClumpType(file, i, &d_pClumpTypeList[i])) return fail("Some sort of error in the clump file");
  file.Close();
  return true;
}

// Fields are present by version, and those an older file lacks keep the defaults of CClumpType,
// such as team 2 or hit points -1. The smallest record is version 3 with one state: four words
// (16), a model index (2), an effect name length (4) and a clump count (4), 26 bytes in all.
bool CClumpManager::readClumpType(CBaseFile& file, std::uint32_t position, CClumpType* t) {
  std::uint32_t reserved = 0, typeIndex = 0, numStates = 0, nearModels = 0, objectType = 0;
  // The value is not used, but its four bytes must be consumed or every later field would be read
  // from the wrong place.
  if (d_version >= 8 && !readU32(file, &reserved)) return false;
  if (!readU32(file, &typeIndex) || !readU32(file, &numStates) || !readU32(file, &nearModels) ||
      !readU32(file, &objectType))
    return false;
  ASSERT(numStates > 0);
  ASSERT(objectType < 256);
  // The clumps find their type by index, and the reader has room for six states.
  if (typeIndex != position || numStates == 0 || numStates > MAX_CLUMP_ELEMENT_STATES || objectType >= 256)
    return false;
  if (d_version >= 5 && !readU32(file, &t->flags)) return false;
  if (d_version >= 11 && !readU32(file, &t->team)) return false;

  t->pFireWeapon = nullptr;
  t->fireWeaponName[0] = '\0';
  if (d_version >= 6 && (t->flags & CLUMP_FIRE_WEAPON)) {
    std::uint32_t length = 0;
    // Remembered so that, when the string read fails, the length word can be read again to tell an
    // empty name from a broken one.
    const std::uint32_t before = file.GetPosition();
    if (!file.ReadString(t->fireWeaponName, CClumpType::MAX_FIRE_WEAPON_NAME, &length)) {
      report("Failed to read clump fire weapon name");
      t->fireWeaponName[0] = '\0';
      // An empty name (a length of 0) leaves the file at the next field: the type reads on
      // without a weapon. A name that broke off leaves nothing to read on from.
      std::uint32_t stored = 0;
      if (!file.Seek(0, static_cast<std::int32_t>(before)) || !readU32(file, &stored) || stored != 0) return false;
    }
    t->fireWeaponName[length] = '\0';
    if (t->fireWeaponName[0] != '\0') {
      t->pFireWeapon = createAIWeapon(t->fireWeaponName, 1, 0);
      // A weapon that could not be created does not fail the load; update and free both test the
      // pointer.
      ASSERT(t->pFireWeapon);
      if (t->pFireWeapon) t->pFireWeapon->infiniteAmmo = 1;
    }
  }

  // -1 marks a distance as not given. Files before version 4, and types without near models, keep
  // it and so fall to the defaults below.
  t->fadeNear = t->fadeFar = t->nearModelNear = t->nearModelFar = -1.0f;
  if (d_version >= 4) {
    if (!readF32(file, &t->fadeNear) || !readF32(file, &t->fadeFar)) return false;
    if (nearModels != 0 && (!readF32(file, &t->nearModelNear) || !readF32(file, &t->nearModelFar))) return false;
    if (!readF32(file, &t->hitPoints)) return false;
  }
  // Written as a negated condition so that a NaN, for which each comparison is false, also takes
  // the defaults. A near of 100 with a far of 50 is replaced as a pair by 5000 and 6000.
  if (!(t->fadeNear >= 0.0f && t->fadeFar >= 0.0f && t->fadeFar >= t->fadeNear)) {
    t->fadeNear = defaultFadeNear;
    t->fadeFar = defaultFadeFar;
  }
  if (!(t->nearModelNear >= 0.0f && t->nearModelFar >= 0.0f && t->nearModelFar >= t->nearModelNear)) {
    t->nearModelNear = defaultNearModelNear;
    t->nearModelFar = defaultNearModelFar;
  }
  if (d_version >= 7 && !readU16(file, &t->fallSound)) return false;
  if (d_version >= 9 && (!readF32(file, &t->soundRange) || !readF32(file, &t->soundVolume))) return false;

  t->hasMergedModels = false;
  CModel* ppModels[MAX_CLUMP_ELEMENT_STATES] = {};
  for (std::uint32_t s = 0; s < numStates; ++s) {
    std::uint16_t modelIndex = 0;
    if (!readU16(file, &modelIndex) || modelIndex >= d_numModels) return false;
    ppModels[s] = getModel(modelIndex);
    // Stored without a check against the sound count; playSound checks the index when it is used.
    if (d_version >= 7 && !readU16(file, &t->stateSounds[s])) return false;
    ASSERT(ppModels[s]);
    if (!ppModels[s]) return false;
    // One state with a level 1 root is enough to set the flag for the whole type.
    if (CModelElement* root = ppModels[s]->GetRootLodModel(1)) {
      t->hasMergedModels = true;
      if (t->flags & CLUMP_SUN_LIT)
        if (auto* dmo = dynamic_cast<HWDynamicMeshObject*>(root->meshObject)) dmo->BuildNormals(false);
    }
    std::uint32_t effectNameLength = 0;
    if (!readU32(file, &effectNameLength)) return false;
    // -1 means no effect for this state, and getStateEffectId answers false for it. An effect name
    // the object manager does not know leaves it at -1 too, with a report but no failed load.
    t->stateEffectIds[s] = -1;
    if (effectNameLength != 0) {
      char effectName[MAX_EFFECT_NAME + 1];
      if (effectNameLength > MAX_EFFECT_NAME || !readExact(file, effectName, effectNameLength)) return false;
      effectName[effectNameLength] = '\0';
      std::uint32_t id = 0;
      if (theObjectManager && theObjectManager->getTypeIdByNameInManager(EFFECT_OBJECT_MANAGER, effectName, &id))
        t->stateEffectIds[s] = static_cast<std::int32_t>(id);
      else
        report("Failed to get resource ID for clump particle effect");
    }
  }

  std::uint32_t numClumps = 0;
  if (!readU32(file, &numClumps)) return false;
  t->objectType = static_cast<std::uint8_t>(objectType);
  // Each clump takes at least 52 bytes.
  if (!fitsInFile(file, numClumps, 52)) return false;
  t->pClumpList = new (std::nothrow) CClump[numClumps == 0 ? 1 : numClumps];
  ASSERT(t->pClumpList);
  if (!t->pClumpList) return false;
  t->numClumps = numClumps;
  for (std::uint32_t c = 0; c < numClumps; ++c) {
    if (!readClump(file, &t->pClumpList[c], ppModels, numStates, typeIndex)) return false;
    // Reached only after readClump has succeeded, as it goes through the clump's own model
    // pointer.
    t->pClumpList[c].d_pClump->ownerFlag = nearModels != 0;
  }
  return true;
}

// Clumps go before the models, so their destructors run while the models they were built from
// still exist. Pointers and counts are reset, which makes a second call, or the destructor after
// an explicit free, find nothing to do.
void CClumpManager::free() {
  for (std::uint32_t i = 0; d_pClumpTypeList && i < d_numClumpTypes; ++i) {
    CClumpType& t = d_pClumpTypeList[i];
    if (t.pFireWeapon) {
      // The destructor is called by hand because the storage is given back separately through
      // freeWeapon, not by delete.
      t.pFireWeapon->~Weapon();
      freeWeapon(t.pFireWeapon);
      t.pFireWeapon = nullptr;
    }
    // CClumpType has no destructor of its own, so deleting the type array alone would leak each
    // type's clumps.
    delete[] t.pClumpList;
    t.pClumpList = nullptr;
  }
  delete[] d_pClumpTypeList;
  d_pClumpTypeList = nullptr;
  d_numClumpTypes = 0;
  for (std::uint32_t i = 0; d_ppModelList && i < d_numModels; ++i)
    if (d_ppModelList[i]) DestroyModel(d_ppModelList[i], true);
  delete[] d_ppModelList;
  d_ppModelList = nullptr;
  d_numModels = 0;
  for (std::uint32_t i = 0; d_pSoundResourceList && i < d_numSoundResources; ++i)
    if (d_pSoundResourceList[i] && d_pAudio) d_pAudio->releaseSample(d_pSoundResourceList[i]);
  delete[] d_pSoundResourceList;
  d_pSoundResourceList = nullptr;
  d_numSoundResources = 0;
}
