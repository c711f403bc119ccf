#pragma once
// Texture tests on the headless device: a started wrapper with a device, the texture
// tables emptied before and after, and the device's format records at hand. The texture
// tests see no state-block lookup: the requesting material stands in for the other one.
#include "CoreFixture.h"
#include "D3DCore8/StateBlocks.h"
#include "D3DCore8/TextureFiles.h"
#include "D3DCore8/Textures.h"
#include "TextureTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

class TextureTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    D3DCore.Textures.Setup();
    Textures::SetOtherMaterialLookup(nullptr);
  }
  void TearDown() override {
    D3DCore.Textures.ReleaseAll();
    D3DCore.Textures.Setup();
    // Back to the state-block table's lookup, as the program installs it.
    Textures::SetOtherMaterialLookup(OtherMaterialOfTexture);
    CoreTest::TearDown();
  }

  // A windowed (or full-screen) 800 x 600 device.
  void startDevice(bool fullScreen = false) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(createDevice(800, 600, 32, fullScreen));
  }

  // A 32-bit TGA of the given pixels, rows bottom first.
  void writeTGA(const std::string& path, std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& pixels) {
    dir.writeFile(path, texture_test::tgaFile(w, h, 32, false, pixels));
  }
  // Added under the name given and loaded at once.
  std::uint32_t request(const char* name, D3DFORMAT format, std::int32_t minMip, bool cube = false) {
    std::uint32_t handle = NO_TEXTURE;
    EXPECT_TRUE(D3DCore.Textures.AddTexture(name, formatRecord(format), 0, minMip, cube, false, &handle, "mat"));
    D3DCore.Textures.LoadTexture(handle);
    return handle;
  }
  static HWTexture* entry(std::uint32_t handle) { return D3DCore.Textures.GetHWTexture(handle); }
  static const char* nameOf(std::uint32_t handle) {
    return D3DCore.Textures.GetDiskTexture(entry(handle)->DiskTexture)->Name;
  }

  static bool isDXT(D3DFORMAT f) { return f >= D3DFMT_DXT1 && f <= D3DFMT_DXT5; }
  // The bytes of one level of one face as the device holds them, rows without padding.
  static std::vector<std::uint8_t> levelBytes(IDirect3DBaseTexture8* texture, std::uint32_t level,
                                              std::uint32_t face = 0) {
    IDirect3DSurface8* surface = nullptr;
    if (texture->GetType() == D3DRTYPE_CUBETEXTURE)
      static_cast<IDirect3DCubeTexture8*>(texture)->GetCubeMapSurface(CubeFaceOrder[face], level, &surface);
    else
      static_cast<IDirect3DTexture8*>(texture)->GetSurfaceLevel(level, &surface);
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked{};
    surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    const std::uint32_t rows = isDXT(desc.Format) ? (desc.Height + 3) / 4 : desc.Height;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(locked.Pitch) * rows);
    std::memcpy(bytes.data(), locked.pBits, bytes.size());
    surface->UnlockRect();
    surface->Release();
    return bytes;
  }
  // Every level, each level's faces in turn: the order of a cache file's data.
  static std::vector<std::uint8_t> allLevels(IDirect3DBaseTexture8* texture, std::uint32_t faces) {
    std::vector<std::uint8_t> all;
    for (std::uint32_t level = 0; level < texture->GetLevelCount(); ++level)
      for (std::uint32_t face = 0; face < faces; ++face) {
        const std::vector<std::uint8_t> b = levelBytes(texture, level, face);
        all.insert(all.end(), b.begin(), b.end());
      }
    return all;
  }
  static std::vector<std::uint8_t> asBytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

  // The device's record of a texture format in the current mode (null when absent).
  static TextureFormat* formatRecord(D3DFORMAT format) {
    ListMngr<TextureFormat>& list = D3DCore.FullScreen ? D3DCore.CurrentModeType->TextureFormats
                                                       : D3DCore.CurrentDevice->DesktopMode.TextureFormats;
    for (TextureFormat* f = list.Head; f; f = f->Next)
      if (f->Format == format) return f;
    return nullptr;
  }
};
