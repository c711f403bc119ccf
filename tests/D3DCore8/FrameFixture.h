#pragma once
// A full-screen 640 x 480 device with the debug font marked as loaded, hand-made font
// and letterbox materials (each sets a texture factor of its own, so that its
// application shows), and a recording device put between the wrapper and the headless
// device.
#include "CoreFixture.h"
#include "MaterialFixture.h"
#include "RecordingDevice.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class FrameTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_TRUE(start());
    ASSERT_TRUE(createDevice(640, 480, 32, true));
    D3DCore.FontLoaded = 1;
    const std::uint32_t font = materials::acquire("font");
    materials::material(font)->FVFFormat.D3DFlags = D3DFVF_XYZRHW | D3DFVF_TEX1;
    materials::material(font)->TextureFactorUsed = 1;
    materials::material(font)->TextureFactor = FONT_FACTOR;
    const std::uint32_t letterbox = materials::acquire("letterbox");
    materials::material(letterbox)->TextureFactorUsed = 1;
    materials::material(letterbox)->TextureFactor = LETTERBOX_FACTOR;
    D3DCore.FontBlock = static_cast<std::int32_t>(font);
    D3DCore.LetterboxBlock = static_cast<std::int32_t>(letterbox);
    D3DCore.StatsOverlay = 0;
    real = DXInterface.ID3DDevice;
    recorder = std::make_unique<RecordingDevice>(real);
    DXInterface.ID3DDevice = recorder.get();
  }

  void TearDown() override {
    if (real) DXInterface.ID3DDevice = real;
    if (D3DCore.BegunScene) D3DCore.EndScene(false);
    D3DCore.Loading = LoadingScreenState{};
    D3DCore.SafeAreaVisible = 0;
    D3DCore.SuppressSceneCallbacks = 0;
    D3DCore.TextMode = 0;
    D3DCore.StatsOverlay = 1;
    D3DCore.ClearEnabled = 0;
    D3DCore.ClearColour = 0xFF000000;
    D3DCore.BorderClearEnabled = D3DCore.BorderClearAtPresent = 0;
    D3DCore.BorderColour = 0;
    D3DCore.FontBlock = -1;
    D3DCore.LetterboxBlock = -1;
    materials::releaseAll();
    CoreTest::TearDown();
  }

  std::vector<std::string>& calls() { return recorder->calls; }

  // Caches unknown and nothing bound, as before a frame's first pass: a run starting from
  // here sends every state and binding it needs.
  static void startWithNothingBound() {
    D3DCore.InvalidateStateCaches();
    for (DWORD s = 0; s < MAXSTAGES; ++s) D3DCore.SetTexture(s, nullptr);
    D3DCore.LastPassStates = nullptr;
    D3DCore.LastStateBlock = nullptr;
    D3DCore.ActiveStages = 0;
    D3DCore.NoteVertexShader(0);
    D3DCore.NotePixelShader(0);
    D3DCore.CurrentPalette = -1;
  }

  // The recorded calls that begin with one of the prefixes, in order.
  std::vector<std::string> only(std::initializer_list<const char*> prefixes) {
    std::vector<std::string> out;
    for (const std::string& call : calls())
      for (const char* prefix : prefixes)
        if (call.rfind(prefix, 0) == 0) {
          out.push_back(call);
          break;
        }
    return out;
  }

  int count(const std::string& call) {
    return static_cast<int>(std::count(calls().begin(), calls().end(), call));
  }

  static constexpr DWORD FONT_FACTOR = 0x01020304, LETTERBOX_FACTOR = 0x05060708;
  IDirect3DDevice8* real = nullptr;
  std::unique_ptr<RecordingDevice> recorder;
};
