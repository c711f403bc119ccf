// The two texture tables and the palette store: sharing by name and by form, reference
// counts, and the palettes sent to the device.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/TextureFiles.h"
#include "D3DCore8/Textures.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Shared by every Textures object, and null until a lookup is installed; ReportMismatches then
// names the caller's own material twice.
Textures::OtherMaterialLookup g_otherMaterial = nullptr;

// Debug fill patterns of freed and fresh memory must never arrive as arguments.
void checkName(const char* Name) {
  ASSERT_TEXT(Name != reinterpret_cast<const char*>(static_cast<std::uintptr_t>(0xcdcdcdcd)),
              "Name != (char *) 0xcdcdcdcd");
  // A null name passes this check. The cast matters where char is signed: the byte 0xcd would read
  // as -51 and never equal 0xcd, so the test could not fire.
  if (Name) ASSERT_TEXT(static_cast<unsigned char>(*Name) != 0xcd, "(*(unsigned char *) Name) != 0xcd");
}

}  // namespace

Textures::Textures() { Setup(); }

// Frees the name copies only. Direct3D textures still held are not released here, so ReleaseAll
// has to run earlier.
Textures::~Textures() {
  for (::DiskTexture& d : DiskTextures) {
    delete[] d.Name;
    d.Name = nullptr;
  }
}

void Textures::Setup() {
  for (::DiskTexture& d : DiskTextures) {
    delete[] d.Name;
    // The whole entry is reset after the delete, which also nulls Name, so a second Setup cannot
    // free the same copy twice.
    d = ::DiskTexture{};
  }
  for (HWTexture& h : HWTextures) h = HWTexture{};
  DiskSlots.Clear(MAXDISKTEXTURES);
  HWSlots.Clear(MAXHWTEXTURES);
  // Only the in-use flags are cleared. Old colours may stay in Palettes, because AllocatePalette
  // overwrites a slot when it hands it out.
  std::memset(PaletteUsed, 0, sizeof PaletteUsed);
}

void Textures::SetOtherMaterialLookup(OtherMaterialLookup lookup) { g_otherMaterial = lookup; }

// ---- texture names ----

bool Textures::AddDiskTexture(const char* Name, std::uint32_t* Handle) {
  checkName(Name);
  for (std::uint32_t i = DiskSlots.FirstUsed; i <= DiskSlots.LastUsed && i < MAXDISKTEXTURES; ++i) {
    ::DiskTexture& d = DiskTextures[i];
    // Free entries can lie between the first and last used slot, so each one is tested before its
    // name is compared.
    if (d.RefCount == 0 || d.Name == nullptr) continue;
    if (SameTextureName(d.Name, Name)) {
      // Sharing adds a reference, so every successful call must be matched by one
      // ReleaseDiskTexture.
      ++d.RefCount;
      *Handle = i;
      return true;
    }
  }
  std::uint32_t slot = 0;
  if (!DiskSlots.Take(DiskTextures, MAXDISKTEXTURES, &slot)) return false;
  ::DiskTexture& d = DiskTextures[slot];
  // Clears the image size and bit depth left by the slot's previous file.
  d = ::DiskTexture{};
  d.Name = heapCopy(Name);
  d.RefCount = 1;
  *Handle = slot;
  return true;
}

bool Textures::ReleaseDiskTexture(std::uint32_t Handle) {
  // The zero test also keeps the unsigned count from wrapping to 0xFFFFFFFF on one release too
  // many.
  if (Handle >= MAXDISKTEXTURES || DiskTextures[Handle].RefCount == 0) return false;
  ::DiskTexture& d = DiskTextures[Handle];
  if (--d.RefCount == 0) {
    delete[] d.Name;
    d.Name = nullptr;
    DiskSlots.Free(DiskTextures, MAXDISKTEXTURES, Handle);
  }
  return true;
}

::DiskTexture* Textures::GetDiskTexture(std::uint32_t i) {
  // NO_TEXTURE fails the range test, so an entry without a file name yields null here.
  if (i >= MAXDISKTEXTURES || DiskTextures[i].RefCount == 0) return nullptr;
  return &DiskTextures[i];
}

// ---- hardware textures ----

void Textures::ReportMismatches(const char* Name, const char* MaterialName, bool alpha, bool mip,
                                bool format) const {
  // One other user is looked up for all the reports, and up to three may follow from a single
  // call.
  const char* other = g_otherMaterial ? g_otherMaterial(Name, MaterialName) : nullptr;
  if (other == nullptr) other = MaterialName;
  char message[1024];
  if (alpha) {
    std::snprintf(message, sizeof message, "Error: %s\nused with and without alpha!\n1: %s\n2: %s", Name, other,
                  MaterialName);
    assertFailedMsg(message, "!AlphaMisMatch", __FILE__, __LINE__);
  }
  if (mip) {
    std::snprintf(message, sizeof message, "Error: %s used with differing mip-map levels\n1: %s\n2: %s", Name, other,
                  MaterialName);
    assertFailedMsg(message, "!MipMapMisMatch", __FILE__, __LINE__);
  }
  if (format) {
    std::snprintf(message, sizeof message, "Error: %s used with differing texture formats\n1: %s\n2: %s", Name,
                  other, MaterialName);
    assertFailedMsg(message, "!FormatMisMatch", __FILE__, __LINE__);
  }
}

// Judges by the level 1 file alone, and a handmade file wins over a generated one.
std::uint32_t Textures::FindGenType(const char* Name, D3DFORMAT format) const {
  char level1[MIPNAME_SIZE];
  GetMipMapFileName(Name, 1, MGT_MANUAL, level1, format);
  if (CBaseFile::FileExists(level1, FILE_READ)) return MGT_MANUAL;
  GetMipMapFileName(Name, 1, MGT_GENERATED, level1, format);
  if (!CBaseFile::FileExists(level1, FILE_READ)) return MGT_NONE;
  // Generated levels carry their source's time; another time means the source changed.
  FILETIME source{}, generated{};
  // The generated levels are turned down only when both times were read and differ; if either
  // cannot be read, they are accepted.
  if (GetTextureFileTime(Name, &source) && GetTextureFileTime(level1, &generated) &&
      !SameFileTime(source, generated))
    return MGT_NONE;
  return MGT_GENERATED;
}

// Shares an entry only when name, smallest mip, format and alpha treatment all agree; otherwise
// the file gets a further entry. If an entry for the file has MinMipSize 0 and 8 is asked for with
// the rest equal, only mipMismatch is set and a new slot is taken.
bool Textures::AddTexture(const char* Name, TextureFormat* Format, std::uint32_t Stage, std::int32_t MinMipSize,
                          bool CubeMap, bool IgnoreAlpha, std::uint32_t* Handle, const char* MaterialName) {
  checkName(Name);
  ASSERT_TEXT(MinMipSize != static_cast<std::int32_t>(0xcccccccc), "MinMipSize != 0xcccccccc");
  ASSERT_TEXT(MinMipSize != static_cast<std::int32_t>(0xdddddddd), "MinMipSize != 0xdddddddd");
  ASSERT(MinMipSize >= 0);
  if (MinMipSize < 0) MinMipSize = 0;

  bool alphaMismatch = false, mipMismatch = false, formatMismatch = false;
  for (std::uint32_t i = HWSlots.FirstUsed; i <= HWSlots.LastUsed && i < MAXHWTEXTURES; ++i) {
    HWTexture& Candidate = HWTextures[i];
    if (Candidate.RefCount == 0) continue;
    ASSERT_TEXT(Candidate.MinMipSize != static_cast<std::int32_t>(0xdddddddd),
                "Candidate->MinMipSize != 0xdddddddd");
    const ::DiskTexture* disk = GetDiskTexture(Candidate.DiskTexture);
    ASSERT_TEXT(disk != nullptr, "DiskTexture != NULL");
    if (disk == nullptr || !SameTextureName(disk->Name, Name)) continue;
    const bool sameMip = Candidate.MinMipSize == MinMipSize;
    // Formats are compared by pointer, so two equal descriptions at different addresses count as
    // different.
    const bool sameFormat = Candidate.Format == Format;
    const bool sameAlpha = (Candidate.IgnoreAlpha != 0) == IgnoreAlpha;
    if (sameMip && sameFormat && sameAlpha) {
      ++Candidate.RefCount;
      *Handle = i;
      return true;
    }
    // The flags add up over all entries of this file, so differences found in separate entries are
    // all reported.
    mipMismatch |= !sameMip;
    formatMismatch |= !sameFormat;
    alphaMismatch |= !sameAlpha;
  }

  std::uint32_t slot = 0;
  if (!HWSlots.Take(HWTextures, MAXHWTEXTURES, &slot)) return false;
  HWTexture& entry = HWTextures[slot];
  // Must come before EverUsed is set below: a slot already marked as used takes its new texture
  // without reports.
  if (!entry.EverUsed) ReportMismatches(Name, MaterialName, alphaMismatch, mipMismatch, formatMismatch);

  // A slot whose name cannot be registered is given back: an entry without a name
  // could never be loaded.
  std::uint32_t disk = NO_TEXTURE;
  // Each hardware entry holds one name reference, however often it is shared. Two requests in the
  // same form give it a RefCount of 2 and the name 1; a third in another format raises the name to
  // 2.
  if (!AddDiskTexture(Name, &disk)) {
    HWSlots.Free(HWTextures, MAXHWTEXTURES, slot);
    return false;
  }
  entry.EverUsed = 1;
  entry.MinMipSize = MinMipSize;
  entry.IgnoreAlpha = IgnoreAlpha ? 1 : 0;
  entry.DiskTexture = disk;
  entry.CubeMap = CubeMap ? 1 : 0;
  // No Direct3D texture exists yet; LoadTexture fills the entry later.
  entry.ITexture = nullptr;
  entry.Palette = -1;
  entry.GenType = FindGenType(Name, Format ? Format->Format : D3DFMT_UNKNOWN);
  entry.Stage = Stage;
  entry.Format = Format;
  entry.RefCount = 1;
  entry.Loaded = 0;
  *Handle = slot;
  return true;
}

bool Textures::ReleaseTexture(std::uint32_t Handle) {
  if (Handle >= MAXHWTEXTURES || HWTextures[Handle].RefCount == 0) return false;
  HWTexture& entry = HWTextures[Handle];
  // Only the last release goes on to give back the palette, the name reference, the Direct3D
  // texture and the slot.
  if (--entry.RefCount != 0) return true;
  if (entry.Palette != -1) {
    const bool inRange = entry.Palette >= 0 && entry.Palette < static_cast<std::int32_t>(MAXTEXTUREPALETTES);
    ASSERT_TEXT(inRange && PaletteUsed[entry.Palette], "Palette[HWTexture[Handle].Palette]");
    // The range is tested again in case execution continues after the assertion, so a bad index
    // cannot write outside PaletteUsed.
    if (inRange) PaletteUsed[entry.Palette] = 0;
    entry.Palette = -1;
    D3DCore.NoteStateChange();  // a pass drawn with it no longer chooses its palette
  }
  if (entry.DiskTexture != NO_TEXTURE) ReleaseDiskTexture(entry.DiskTexture);
  entry.DiskTexture = NO_TEXTURE;
  SafeRelease(&entry.ITexture);
  HWSlots.Free(HWTextures, MAXHWTEXTURES, Handle);
  return true;
}

HWTexture* Textures::GetHWTexture(std::uint32_t i) {
  if (i >= MAXHWTEXTURES || HWTextures[i].RefCount == 0) return nullptr;
  return &HWTextures[i];
}

void Textures::ReleaseAll() {
  // Each call drops one reference, so an entry with RefCount 3 takes three. Names registered
  // directly through AddDiskTexture keep those references.
  for (std::uint32_t i = 0; i < MAXHWTEXTURES; ++i)
    while (HWTextures[i].RefCount != 0) ReleaseTexture(i);
}

void Textures::Shutdown(std::uint32_t, std::uint32_t, bool release) {
  // Without release, every texture and name stays held.
  if (release) ReleaseAll();
}

// ---- palettes ----

void Textures::AllocatePalette(std::uint32_t Handle, const PALETTEENTRY* entries) {
  HWTexture* entry = GetHWTexture(Handle);
  // A texture keeps the first palette it was given; later calls change nothing.
  if (entry == nullptr || entry->Palette != -1) return;
  for (std::uint32_t slot = 0; slot < MAXTEXTUREPALETTES; ++slot) {
    if (PaletteUsed[slot]) continue;
    PaletteUsed[slot] = 1;
    entry->Palette = static_cast<std::int32_t>(slot);
    D3DCore.NoteStateChange();  // a pass drawn with it now chooses this palette
    // All 256 colours are read from entries. The copy lets ReloadPalettes send them again, and
    // also serves when there is no device yet.
    std::memcpy(Palettes[slot], entries, sizeof Palettes[slot]);
    if (DXInterface.ID3DDevice) {
      const HRESULT Err = DXInterface.ID3DDevice->SetPaletteEntries(slot, Palettes[slot]);
      ASSERT(Err == D3D_OK);
    }
    return;
  }
  // Reached when all 64 slots are taken; the texture's Palette stays -1.
  assertFailedMsg("Out of palette entries", "HWTexture[Handle].Palette != -1", __FILE__, __LINE__);
}

// Needs an existing device, as the pointer is not tested here. With slots 0 and 5 in use, both are
// sent, lastLoaded ends as 5 and the result is true; with none it stays -1.
bool Textures::ReloadPalettes(std::int32_t* lastLoaded) {
  *lastLoaded = -1;
  for (std::uint32_t slot = 0; slot < MAXTEXTUREPALETTES; ++slot) {
    if (!PaletteUsed[slot]) continue;
    const HRESULT Err = DXInterface.ID3DDevice->SetPaletteEntries(slot, Palettes[slot]);
    ASSERT(Err == D3D_OK);
    *lastLoaded = static_cast<std::int32_t>(slot);
  }
  return *lastLoaded >= 0;
}
