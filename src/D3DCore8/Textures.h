#pragma once
// The texture manager of the device wrapper: a table of texture file names and a table
// of Direct3D textures built from them, both reference counted and shared, and the 64
// palettes of the palettised textures. LoadTexture fills a texture from its cached .xim,
// its mipmap files or by generating the levels (TextureLoad.cpp).
//
//   std::uint32_t handle;
//   if (D3DCore.Textures.AddTexture(name, format, stage, minMip, false, false, &handle, material)) {
//     D3DCore.Textures.LoadTexture(handle);
//     IDirect3DBaseTexture8* t = D3DCore.Textures.GetHWTexture(handle)->ITexture;
//   }
#include "D3DCore8/SlotTable.h"
#include "DXSetup8/DXSetup.h"
#include "platform/d3d8/D3D8.h"

#include <cstdint>

constexpr std::uint32_t MAXDISKTEXTURES = 512;
constexpr std::uint32_t MAXHWTEXTURES = 512;
constexpr std::uint32_t MAXTEXTUREPALETTES = 64;
constexpr std::uint32_t NO_TEXTURE = 0xFFFFFFFFu;

// Kinds of mipmap files of a texture.
constexpr std::uint32_t MGT_NONE = 0;       // levels generated from the base image
constexpr std::uint32_t MGT_MANUAL = 1;     // "%s\mipmaps\%s_m%02d.tga", made by hand
constexpr std::uint32_t MGT_GENERATED = 2;  // "%s\mipmaps\%s_g%02d.tga", written by an earlier generation
constexpr std::uint32_t MGT_XIM = 3;        // names the cached texture (level 0 only)

// One texture file name with the size of its image.
struct DiskTexture {
  std::uint32_t SizeX = 0;
  std::uint32_t SizeY = 0;
  std::uint32_t BitDepth = 0;  // 8, 24 or 32 for a TGA; 32 after a load from a .xim
  char* Name = nullptr;        // heap copy; null while the entry is free
  std::uint32_t RefCount = 0;
};

// One Direct3D texture: a file in one form (format, smallest mip, alpha treatment).
struct HWTexture {
  std::uint32_t DiskTexture = NO_TEXTURE;  // handle of the file name entry
  std::uint32_t Stage = 0;                 // stage of the first request; stored only
  TextureFormat* Format = nullptr;
  IDirect3DBaseTexture8* ITexture = nullptr;
  std::uint32_t GenType = MGT_NONE;
  std::uint8_t Loaded = 0;
  std::uint32_t RefCount = 0;
  std::int32_t MinMipSize = 0;  // 0: one level only
  std::uint8_t EverUsed = 0;
  std::uint8_t CubeMap = 0;
  std::uint8_t IgnoreAlpha = 0;  // TGA alpha replaced by 255
  std::int32_t Palette = -1;     // palette slot, -1 for none

  // Creates the (cube) texture once the file name entry knows the image size; false
  // (reported) when the device refuses it, and ITexture stays null.
  bool CreateBaseTexture();
};

// How CreateBaseTexture shapes a texture: the square edge and the number of levels, for
// an image SizeX wide on a device whose textures may be maxEdge wide. MinMipSize is
// clamped to SizeX as the texture entry's own value is.
struct TextureShape {
  std::uint32_t Edge = 0;
  std::uint32_t MipLevels = 1;
};
TextureShape PlanTextureShape(std::uint32_t SizeX, std::int32_t* MinMipSize, std::uint32_t maxEdge);

class Textures {
 public:
  Textures();
  ~Textures();
  Textures(const Textures&) = delete;
  Textures& operator=(const Textures&) = delete;

  // Every entry free, every palette slot free; names still held are freed (textures
  // still held are not released: that is ReleaseAll's job).
  void Setup();

  // ---- texture names ----
  bool AddDiskTexture(const char* Name, std::uint32_t* Handle);
  bool ReleaseDiskTexture(std::uint32_t Handle);
  ::DiskTexture* GetDiskTexture(std::uint32_t i);

  // ---- hardware textures ----
  bool AddTexture(const char* Name, TextureFormat* Format, std::uint32_t Stage, std::int32_t MinMipSize,
                  bool CubeMap, bool IgnoreAlpha, std::uint32_t* Handle, const char* MaterialName);
  bool ReleaseTexture(std::uint32_t Handle);
  HWTexture* GetHWTexture(std::uint32_t i);
  void ReleaseAll();
  void Shutdown(std::uint32_t, std::uint32_t, bool release);
  // Fills the texture once (cached .xim, mipmap files or generated levels). True.
  bool LoadTexture(std::uint32_t Handle);

  // ---- palettes ----
  void AllocatePalette(std::uint32_t Handle, const PALETTEENTRY* entries);
  // Sends every palette in use to the device again (after a reset); false when none is
  // in use, else the last one sent is in lastLoaded.
  bool ReloadPalettes(std::int32_t* lastLoaded);

  // Who else uses a texture, for the mismatch reports of AddTexture: the material of
  // the first state block in slot order that is not `material` and names `texture`;
  // null when there is none. The state-block table installs it.
  using OtherMaterialLookup = const char* (*)(const char* texture, const char* material);
  static void SetOtherMaterialLookup(OtherMaterialLookup lookup);

  ::DiskTexture DiskTextures[MAXDISKTEXTURES];
  SlotBook DiskSlots;
  HWTexture HWTextures[MAXHWTEXTURES];
  SlotBook HWSlots;
  std::uint8_t PaletteUsed[MAXTEXTUREPALETTES] = {};
  PALETTEENTRY Palettes[MAXTEXTUREPALETTES][256] = {};

 private:
  std::uint32_t FindGenType(const char* Name, D3DFORMAT format) const;
  void ReportMismatches(const char* Name, const char* MaterialName, bool alpha, bool mip, bool format) const;
};
