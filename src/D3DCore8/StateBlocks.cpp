// The state-block table: sharing on acquire, reference counts, the used and free bounds
// that keep the scans short, the look-ups by name and material ID, and recording.
#include "D3DCore8/StateBlocks.h"
#include "utility/ListMngr.h"

#include "D3DCore8/D3DCore.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Strings.h"

#include <cstdio>
#include <cstring>

namespace {

// Ignores case. A null name matches nothing, not even another null, so records without a name or
// material ID are passed over by the look-ups.
bool sameName(const char* a, const char* b) { return a != nullptr && b != nullptr && crt::stricmp(a, b) == 0; }

bool sameColour(const float material[3], const float wanted[3]) {
  return material[0] == wanted[0] && material[1] == wanted[1] && material[2] == wanted[2];
}

}  // namespace

// A plain function, so that the constructor can hand it to Textures as a callback; it forwards to
// the table in the global D3DCore.
const char* OtherMaterialOfTexture(const char* texture, const char* material) {
  return D3DCore.StateBlocks.OtherMaterialUsing(texture, material);
}

void StateList::Append(StateRecord* record) {
  linkAtTail(First, Last, Objects, record);
  D3DCore.NoteStateChange();
}

// The list owns its records, which Append receives from new. The link is read before the delete
// because it lives in the record being freed.
void StateList::Free() {
  D3DCore.NoteStateChange();
  for (StateRecord* r = First; r != nullptr;) {
    StateRecord* next = r->Next;
    delete r;
    r = next;
  }
  First = Last = nullptr;
  Objects = 0;
}

// Release gives back every slot that differs from NO_TEXTURE, so a fresh record must hold that
// value throughout, or it would release handles it never acquired.
StateBlock::StateBlock() {
  for (auto& d : DiskTextures) d = NO_TEXTURE;
  for (auto& pass : TextureHandle)
    for (auto& h : pass) h = NO_TEXTURE;
}

StateBlocks::StateBlocks() {
  Clear();
  Textures::SetOtherMaterialLookup(OtherMaterialOfTexture);
}

// Withdraws the callback so that Textures cannot call into a table that is gone.
StateBlocks::~StateBlocks() { Textures::SetOtherMaterialLookup(nullptr); }

void StateBlocks::Clear() {
  for (StateBlock& sb : Block) sb = StateBlock{};
  // FirstUsed above LastUsed is the empty range: every scan from one to the other then ends before
  // its first step.
  FirstUsed = MAXSTATEBLOCKS - 1;
  LastUsed = FirstFree = SlotsUsed = 0;
  RecordStarted = 0;
  GM = nullptr;
  Pass = 0;
  RecordingEndStates = 0;
  RecRenderStates = nullptr;
}

StateBlock* GetSB(std::uint32_t Handle) { return D3DCore.StateBlocks.Get(Handle); }

// Compares by position, so the same textures in another order do not match. The names come from
// the texture store, since the record itself keeps only handles.
bool StateBlocks::Matches(const StateBlock& sb, const TextureNames& TexNames) const {
  if (sb.NumDiskTextures != TexNames.TotalNames) return false;
  for (std::uint32_t i = 0; i < TexNames.TotalNames; ++i) {
    if (sb.DiskTextures[i] == NO_TEXTURE) {
      ASSERT(false);
      return false;
    }
    const ::DiskTexture* d = D3DCore.Textures.GetDiskTexture(sb.DiskTextures[i]);
    if (d == nullptr || !sameName(d->Name, TexNames.Name[i])) return false;
  }
  return true;
}

// Hands out a record for a material name, its textures and its colours, with one reference that
// the caller gives back through Release. A record that fits is shared; otherwise the lowest free
// slot is filled. False means too many textures or a full table.
bool StateBlocks::Acquire(const char* Name, const TextureNames& TexNames, const float Ambient[3],
                          const float Diffuse[3], std::uint32_t* Handle) {
  // The record holds eight names: a longer list cannot be kept, so it is refused.
  ASSERT(TexNames.TotalNames <= MAXMATERIALTEXTURES);
  if (TexNames.TotalNames > MAXMATERIALTEXTURES) return false;
  for (std::uint32_t i = 0; i < TexNames.TotalNames; ++i)
    ASSERT_TEXT(std::strstr(TexNames.Name[i], "\\\\") == NULL, "strstr(TexNames.Name[i], \"\\\\\\\\\") == NULL");

  class GMaterial* shared = nullptr;
  for (std::uint32_t h = FirstUsed; h <= LastUsed && h < MAXSTATEBLOCKS; ++h) {
    StateBlock& sb = Block[h];
    // A record whose load was abandoned before compiling has no material to share.
    if (sb.RefCount == 0 || sb.GMaterial == nullptr || !sameName(sb.GMaterial->Name, Name)) continue;
    // Remembered even when the textures differ: a new record then still uses the material already
    // loaded under this name, and only its textures and colours are its own.
    shared = sb.GMaterial;
    if (!Matches(sb, TexNames)) continue;
    const class GMaterial& gm = *sb.GMaterial;
    bool reuse = true;
    // The caller's colours count only for a lit material. A first component of -1 in the
    // material's colour switches that comparison off, so records are shared whatever colour was
    // passed.
    if (gm.Lighting) {
      if (gm.Ambient[0] != -1.0f && !sameColour(sb.Ambient, Ambient)) reuse = false;
      if (gm.Diffuse[0] != -1.0f && !sameColour(sb.Diffuse, Diffuse)) reuse = false;
    }
    if (!reuse) break;
    *Handle = h;
    ++sb.RefCount;
    return true;
  }

  ASSERT(FirstFree < MAXSTATEBLOCKS);
  ASSERT(SlotsUsed < MAXSTATEBLOCKS);
  if (SlotsUsed == 0) ASSERT(FirstFree == 0);
  if (FirstFree >= MAXSTATEBLOCKS || SlotsUsed >= MAXSTATEBLOCKS) return false;
  ASSERT_TEXT(Block[FirstFree].RefCount == 0, "StateBlock[FirstFree].RefCount == 0");
  const std::uint32_t h = FirstFree;
  *Handle = h;
  ++SlotsUsed;
  // The first record sets the bounds outright, because the empty range holds values that mark no
  // real slot.
  if (SlotsUsed == 1) {
    FirstFree = 1;
    FirstUsed = LastUsed = 0;
  } else {
    // Steps past the slot just taken, whose RefCount is still 0 here, to the next free one. It
    // ends at MAXSTATEBLOCKS when none is left, which the check above refuses on the next call.
    ++FirstFree;
    while (FirstFree < MAXSTATEBLOCKS && Block[FirstFree].RefCount != 0) ++FirstFree;
    // The range grows to take in the slot but may contain gaps: with 3..5 in use, taking 1 gives
    // 1..5 with 2 free. The scans must therefore test each record.
    if (h < FirstUsed) FirstUsed = h;
    if (h > LastUsed) LastUsed = h;
  }

  StateBlock& sb = Block[h];
  for (std::uint32_t i = 0; i < TexNames.TotalNames; ++i) {
    std::uint32_t disk = NO_TEXTURE;
    // A texture that cannot be added leaves its slot at NO_TEXTURE but is still counted, so
    // Matches never accepts this record for sharing.
    if (D3DCore.Textures.AddDiskTexture(TexNames.Name[i], &disk)) sb.DiskTextures[i] = disk;
  }
  sb.NumDiskTextures = TexNames.TotalNames;
  for (int i = 0; i < 3; ++i) {
    sb.Ambient[i] = Ambient[i];
    sb.Diffuse[i] = Diffuse[i];
  }
  sb.RefCount = 1;
  // Null for a name not seen before; the look-ups skip the record until a material is set. A
  // shared material gains one reference per record, which Release gives back with the record's
  // last one.
  sb.GMaterial = shared;
  if (shared) shared->AddRef();
  return true;
}

bool StateBlocks::AddRef(std::uint32_t Handle) {
  StateBlock* sb = Get(Handle);
  ASSERT(sb != NULL);
  if (sb == nullptr) return false;
  ++sb->RefCount;
  return true;
}

// Drops one reference. The last one gives back the material and the textures, resets the slot for
// its next user, and then tightens the bounds that Acquire and the scans rely on.
bool StateBlocks::Release(std::uint32_t Handle) {
  ASSERT_TEXT(D3DCore.DeviceActive, "D3DCore.DeviceActive");
  ASSERT(Handle != 0xffffffff);
  ASSERT(Handle < MAXSTATEBLOCKS);
  if (Handle >= MAXSTATEBLOCKS) return false;
  StateBlock& sb = Block[Handle];
  ASSERT_TEXT(sb.RefCount != 0, "StateBlock[Handle].RefCount != 0");
  if (sb.RefCount == 0) return false;
  ASSERT_TEXT(sb.GMaterial != nullptr && sb.GMaterial->Name != nullptr, "StateBlock[Handle].GMaterial->Name != NULL");

  if (--sb.RefCount == 0) {
    if (sb.GMaterial) sb.GMaterial->Release();
    sb.GMaterial = nullptr;
    for (std::uint32_t s = 0; s < MAXSTAGES; ++s) {
      for (std::uint32_t p = 0; p < MAXPASSES; ++p) {
        if (sb.TextureHandle[p][s] != NO_TEXTURE) {
          D3DCore.Textures.ReleaseTexture(sb.TextureHandle[p][s]);
          sb.TextureHandle[p][s] = NO_TEXTURE;
        }
        sb.Texture[p][s] = nullptr;
      }
      if (sb.DiskTextures[s] != NO_TEXTURE) {
        D3DCore.Textures.ReleaseDiskTexture(sb.DiskTextures[s]);
        sb.DiskTextures[s] = NO_TEXTURE;
      }
    }
    sb.NumDiskTextures = 0;
    // Cleared so that the slot's next user does not inherit what was noted for this one.
    for (auto& applied : sb.Applied) applied = StateBlock::AppliedPass{};
    D3DCore.NoteBindingChange();
  }
  if (sb.RefCount != 0) return true;

  // The last record gone restores the same empty range as Clear. The loops below may then count on
  // at least one used slot to stop at.
  if (--SlotsUsed == 0) {
    FirstUsed = MAXSTATEBLOCKS - 1;
    LastUsed = 0;
    FirstFree = 0;
    return true;
  }
  // Keeps FirstFree at the lowest free slot, which Acquire takes without searching: with FirstFree
  // at 7, releasing 3 makes it 3.
  if (Handle < FirstFree) FirstFree = Handle;
  // Releasing a slot at either end moves that bound inward over the gaps: with 2, 5 and 9 in use,
  // releasing 9 brings LastUsed to 5. A slot in the middle leaves both alone.
  if (Handle == FirstUsed) {
    while (FirstUsed < MAXSTATEBLOCKS && Block[FirstUsed].RefCount == 0) ++FirstUsed;
    ASSERT(FirstUsed < MAXSTATEBLOCKS);
  }
  if (Handle == LastUsed) {
    // Counting down past 0 wraps above the table, which the assertion reports.
    while (LastUsed < MAXSTATEBLOCKS && Block[LastUsed].RefCount == 0) --LastUsed;
    ASSERT(LastUsed < MAXSTATEBLOCKS);
  }
  return true;
}

// Finds a loaded material by name without adding a reference. A null out makes it a plain test for
// existence. RefCount need not be tested, since Release clears the material pointer of a freed
// record.
bool StateBlocks::FindGMaterial(const char* Name, class GMaterial** out) {
  for (std::uint32_t h = FirstUsed; h <= LastUsed && h < MAXSTATEBLOCKS; ++h) {
    const StateBlock& sb = Block[h];
    if (sb.GMaterial == nullptr || !sameName(sb.GMaterial->Name, Name)) continue;
    if (out) *out = sb.GMaterial;
    return true;
  }
  return false;
}

// Returns the lowest matching handle and adds no reference, so the caller needs its own AddRef to
// keep the record.
std::uint32_t StateBlocks::FindByMatID(const char* MatID) {
  for (std::uint32_t h = FirstUsed; h <= LastUsed && h < MAXSTATEBLOCKS; ++h) {
    const StateBlock& sb = Block[h];
    if (sb.RefCount != 0 && sb.GMaterial && sameName(sb.GMaterial->MatID, MatID)) return h;
  }
  return NO_STATEBLOCK_HANDLE;
}

// Collects the matching handles in table order. One match more than the array holds gives false,
// with the array full and NumFound equal to ArraySize. Finding nothing is a success with a count
// of 0.
bool StateBlocks::FindMaterialsByMatID(const char* MatID, std::uint32_t* Handles, std::uint32_t ArraySize,
                                       std::uint32_t* NumFound) {
  *NumFound = 0;
  for (std::uint32_t h = FirstUsed; h <= LastUsed && h < MAXSTATEBLOCKS; ++h) {
    const StateBlock& sb = Block[h];
    if (sb.RefCount == 0 || sb.GMaterial == nullptr || !sameName(sb.GMaterial->MatID, MatID)) continue;
    if (*NumFound == ArraySize) {
      char message[320];
      std::snprintf(message, sizeof message, "Multiple materials with MatID:%s found, but not enough slots", MatID);
      assertFailedMsg(message, "*NumFound != ArraySize", __FILE__, __LINE__);
      return false;
    }
    Handles[(*NumFound)++] = h;
  }
  return true;
}

// Names the first material other than the given one that uses the texture, or returns null. A null
// material excludes none. The string belongs to the material found, so it must not be freed or
// kept beyond it.
const char* StateBlocks::OtherMaterialUsing(const char* texture, const char* material) {
  if (texture == nullptr || SlotsUsed == 0) return nullptr;
  for (std::uint32_t h = FirstUsed; h <= LastUsed && h < MAXSTATEBLOCKS; ++h) {
    const StateBlock& sb = Block[h];
    if (sb.RefCount == 0 || sb.GMaterial == nullptr || sb.GMaterial->Name == nullptr) continue;
    if (material != nullptr && crt::stricmp(sb.GMaterial->Name, material) == 0) continue;
    for (std::uint32_t i = 0; i < sb.NumDiskTextures && i < MAXMATERIALTEXTURES; ++i) {
      const ::DiskTexture* d =
          sb.DiskTextures[i] == NO_TEXTURE ? nullptr : D3DCore.Textures.GetDiskTexture(sb.DiskTextures[i]);
      if (d && sameName(d->Name, texture)) return sb.GMaterial->Name;
    }
  }
  return nullptr;
}

// ---- recording ----

bool StateBlocks::BeginRecordEndStates(class GMaterial* gm) {
  ASSERT_TEXT(D3DCore.DeviceActive, "D3DCore.DeviceActive");
  ASSERT(!RecordStarted);
  ASSERT(gm != NULL);
  if (gm == nullptr) return true;  // no list to record into; the record calls keep the last target
  ASSERT_TEXT(gm->EndStates.Objects == 0, "RecRenderStates->Objects == 0");
  GM = gm;
  // Points into the material itself, so the material must outlive the recording.
  RecRenderStates = &gm->EndStates;
  RecordStarted = 1;
  RecordingEndStates = 1;
  return true;
}

// Opens the list of one pass; the record calls then append to it until EndRecord. A null material
// or a pass outside the table is refused before anything changes, so the previous target stays.
bool StateBlocks::BeginRecordPass(class GMaterial* gm, std::uint32_t pass) {
  ASSERT_TEXT(D3DCore.DeviceActive, "D3DCore.DeviceActive");
  ASSERT(!RecordStarted);
  ASSERT(gm != NULL);
  ASSERT(pass < MAXPASSES);
  if (gm == nullptr || pass >= MAXPASSES) return false;
  ASSERT_TEXT(gm->PassStates[pass].Objects == 0, "RecRenderStates->Objects == 0");
  GM = gm;
  Pass = pass;
  RecRenderStates = &gm->PassStates[pass];
  RecordStarted = 1;
  RecordingEndStates = 0;
  return true;
}

void StateBlocks::RecordRenderState(std::uint32_t State, std::uint32_t Value) {
  ASSERT(RecordStarted);
  // Never opened: there is no list to append to.
  if (RecRenderStates == nullptr) return;
  // The leading 0 marks a render state, for which the stage is unused; texture stage states carry
  // 1 and their stage. The list takes ownership and deletes the record in Free.
  RecRenderStates->Append(new StateRecord{0, 0, State, Value, nullptr, nullptr});
}

void StateBlocks::RecordTextureStageState(std::uint32_t Stage, std::uint32_t Type, std::uint32_t Value) {
  ASSERT(RecordStarted);
  if (RecRenderStates == nullptr) return;
  RecRenderStates->Append(new StateRecord{1, Stage, Type, Value, nullptr, nullptr});
}

// Only the flag is dropped. The target list stays set until the next begin call or Clear.
bool StateBlocks::EndRecord() {
  ASSERT(RecordStarted);
  ASSERT(SlotsUsed < MAXSTATEBLOCKS);
  RecordStarted = 0;
  return true;
}
