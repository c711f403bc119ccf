#pragma once
// Texture tests on the headless device: a started wrapper with a device, the texture
// tables emptied before and after, and the device's format records at hand. The texture
// tests see no state-block lookup: the requesting material stands in for the other one.
#include "CoreFixture.h"
#include "D3DCore8/StateBlocks.h"
#include "D3DCore8/TextureFiles.h"
#include "D3DCore8/Textures.h"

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

  // The device's record of a texture format in the current mode (null when absent).
  static TextureFormat* formatRecord(D3DFORMAT format) {
    ListMngr<TextureFormat>& list = D3DCore.FullScreen ? D3DCore.CurrentModeType->TextureFormats
                                                       : D3DCore.CurrentDevice->DesktopMode.TextureFormats;
    for (TextureFormat* f = list.Head; f; f = f->Next)
      if (f->Format == format) return f;
    return nullptr;
  }
};
