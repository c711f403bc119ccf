// One frame: begin (loss check, border and target clears), the end of a scene with its
// callbacks and sorted objects, the overlay scenes, the safe-area bars and the present.
#include "D3DCore8/D3DCore.h"

#include "utility/Assert.h"
#include "utility/CpuInfo.h"

namespace {

constexpr D3DRENDERSTATETYPE RS_MULTISAMPLEANTIALIAS = static_cast<D3DRENDERSTATETYPE>(161);
constexpr D3DRENDERSTATETYPE RS_ALPHABLENDENABLE = static_cast<D3DRENDERSTATETYPE>(27);
constexpr DWORD SAFE_AREA_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr D3DCOLOR SAFE_AREA_COLOUR = 0xD0400000;

struct RectVertex {
  float x, y, z, rhw;
  D3DCOLOR colour;
};
// The size is passed as the stride in DrawRect, so it must match the format: four floats and one
// packed colour, 4 * 4 + 4 = 20 bytes.
static_assert(sizeof(RectVertex) == 20, "XYZRHW|DIFFUSE vertex");

IDirect3DDevice8* frameDevice() { return DXInterface.ID3DDevice; }

// Skips the device call when the shader is already current. Without a device it returns before
// noting anything, so the record never claims a shader that was not set.
void useVertexShader(class D3DCore& core, DWORD shader) {
  if (core.CurrentVertexShader == shader || frameDevice() == nullptr) return;
  core.NoteVertexShader(shader);
  const HRESULT Err = frameDevice()->SetVertexShader(shader);
  ASSERT(Err == D3D_OK);
}

void usePixelShader(class D3DCore& core, DWORD shader) {
  if (core.CurrentPixelShader == shader || frameDevice() == nullptr) return;
  core.NotePixelShader(shader);
  const HRESULT Err = frameDevice()->SetPixelShader(shader);
  ASSERT(Err == D3D_OK);
}

// The result is always opaque. Each channel is cut to its low 8 bits so that it cannot spill into
// its neighbour; 256 therefore becomes 0, not 255.
std::uint32_t packColour(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return 0xFF000000u | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

}  // namespace

void D3DCore::ClearDepthFlags(DWORD* flags) const {
  *flags |= D3DCLEAR_ZBUFFER;
  // Direct3D rejects a stencil clear when the depth surface has no stencil bits, which would make
  // the whole Clear call fail.
  if (ActualZFormat && ActualZFormat->StencilBits) *flags |= D3DCLEAR_STENCIL;
}

// With keepViewport, as the overlays use it, SavedViewPort stays as it was for the border clear in
// Present, and no borders are cleared here. If the device is inactive, missing or not ready, no
// scene is opened and BegunScene is not set, so EndScene then skips its drawing and the device
// call.
void D3DCore::BeginScene(bool clear, bool keepViewport) {
  if (!keepViewport) SavedViewPort = LastViewPort;
  // Done before the device checks, so objects queued for an earlier scene are dropped even when
  // this one cannot begin.
  Sorted->Clear();
  ProminentFallbackReported = 0;

  ASSERT(DeviceActive);
  if (!DeviceActive || frameDevice() == nullptr) return;
  if (!CheckDeviceState()) return;  // lost, not reset, or the desktop cannot be drawn to

  if (BorderClearEnabled && !keepViewport) ClearViewportBorders(LastViewPort);

  if (clear) {
    DWORD flags = 0;
    if (ClearZ) ClearDepthFlags(&flags);
    if (ClearEnabled) flags |= D3DCLEAR_TARGET;
    if (flags) {
      const HRESULT Err = frameDevice()->Clear(0, nullptr, flags, ClearColour, 1.0f, 0);
      ASSERT(Err == D3D_OK);
    }
  }

  const HRESULT Err = frameDevice()->BeginScene();
  if (Err == D3D_OK)
    BegunScene = 1;
  else
    ASSERT(Err == D3D_OK);

  // Counts restart with each scene that gets this far, so UpdateFrameStats has to add them up
  // before the next BeginScene; the statistics overlay does so from within EndScene.
  Counters = FrameCounters{};
  Counters.LastFVF = 0xFFFFFFFF;
  SetRenderState(RS_MULTISAMPLEANTIALIAS, RequestedMultiSample != D3DMULTISAMPLE_NONE ? 1 : 0);

  // The first lock of every buffer in this frame discards: nothing of the last frame
  // can be drawn again.
  for (DynamicVB& vb : DynamicVertexBuffer8) {
    vb.FreeVertices = 0;
    vb.LastVertices = 0;
  }
  DynamicIndexBuffer8.FreeIndices = 0;
  DynamicIndexBuffer8.LastIndices = 0;

  if (!FreezeAnimTime) UpdateAnimTime();
}

// With flush, the sorted objects are drawn between their two callbacks and the statistics go on
// top, all while the device scene is still open. The unbinding further down runs even if no scene
// was begun.
void D3DCore::EndScene(bool flush) {
  if (BegunScene) {
    if (flush) {
      if (!SuppressSceneCallbacks) {
        RunCallbacks(D3DCORE_BEFORESORTED);
        DrawSortedObjects();
        RunCallbacks(D3DCORE_AFTERSORTED);
      }
      if (StatsOverlay) DrawStatsOverlay();
    }
    if (LastStateBlock) {
      ApplyOutstandingEndStates();
    }
    if (frameDevice()) {
      const HRESULT Err = frameDevice()->EndScene();
      ASSERT(Err == D3D_OK);
    }
    BegunScene = 0;
  }

  // Nothing stays bound between scenes: buffers and textures may go away before the next.
  for (UINT Stream = 0; Stream < 16; ++Stream) {
    // Only streams recorded as bound are released and counted. DrawRect clears the record of
    // stream 0 itself, so that one is skipped here after a rectangle.
    if (CurrentStreams[Stream] == nullptr) continue;
    ASSERT(Stream <= 15);
    CurrentStreams[Stream] = nullptr;
    ++Counters.StreamChanges;
    if (frameDevice()) frameDevice()->SetStreamSource(Stream, nullptr, 0);
  }
  for (DWORD stage = 0; stage < 8; ++stage) SetTexture(stage, nullptr);
  if (CurrentPixelShader != 0) usePixelShader(*this, 0);
  // Textures and pixel shader have just been unbound, so the next scene must not take the last
  // pass as still applied.
  LastPassStates = nullptr;
}

// Each registered overlay gets a scene of its own. EndScene(false) keeps the sorted objects, their
// callbacks and the statistics out of it.
void D3DCore::RenderOverlays() {
  if (DeviceLost || SuppressSceneCallbacks) return;
  const std::uint32_t W = GetScreenWidth(), H = GetScreenHeight();
  // The overlays draw over the whole screen; the views' viewport and its area come back
  // afterwards, or the next view's border clear would measure against the whole screen.
  const D3DVIEWPORT8 viewport = LastViewPort;
  const std::uint32_t areaWidth = FullViewPortWidth, areaHeight = FullViewPortHeight;
  bool drawn = false;
  for (int i = 0; i < MAXD3DCOREFUNCS; ++i) {
    D3DCoreCallback overlay = D3DCoreFunc[D3DCORE_OVERLAY][i];
    if (overlay == nullptr) continue;
    // Set again for every overlay, because the callback before it may have left a different
    // viewport.
    SetLetterboxViewport(0, 0, W, H, H);
    BeginScene(false, true);
    overlay();
    EndScene(false);
    drawn = true;
  }
  if (!drawn) return;
  LastViewPort = viewport;
  FullViewPortWidth = areaWidth;
  FullViewPortHeight = areaHeight;
  if (frameDevice() != nullptr) frameDevice()->SetViewport(&viewport);
}

// The order matters: overlays first, then the safe-area bars over them, then the border clear if
// it was put off until now, and the flip last. A lost device skips all of it.
void D3DCore::Present(bool overlays) {
  if (DeviceLost) return;
  if (overlays) RenderOverlays();

  if (SafeAreaVisible) {
    const std::uint32_t W = GetScreenWidth(), H = GetScreenHeight();
    // A handle of none names no state block either.
    ASSERT_TEXT(LetterboxBlock != -1, "i != 0xffffffff");
    StateBlock* SB = GetSB(static_cast<std::uint32_t>(LetterboxBlock));
    ASSERT(SB != NULL);
    if (SB) ApplyStateBlock(SB, 0, 0);
    // Set after the state block so that the block's own blend setting cannot undo it; without
    // blending, the alpha 0xD0 in the bar colour would have no effect.
    SetRenderState(RS_ALPHABLENDENABLE, 1);
    useVertexShader(*this, SAFE_AREA_FVF);
    usePixelShader(*this, 0);
    SetViewport(0, 0, W, H, W, H);
    BeginScene(false, false);
    const float w = static_cast<float>(W), h = static_cast<float>(H);
    const float T = static_cast<float>(CurrentViewportInfo.SafeAreaY);
    const float S = static_cast<float>(CurrentViewportInfo.SafeAreaX);
    // Top and bottom bars span the full width and the side bars fill only the height between them,
    // so no corner is blended twice. At 640 x 480 with T = 24 and S = 32 the side bars run from y
    // = 24 to 456.
    DrawRect(0, 0, w, T, SAFE_AREA_COLOUR);
    DrawRect(0, h - T, w, h, SAFE_AREA_COLOUR);
    DrawRect(0, T, S, h - T, SAFE_AREA_COLOUR);
    DrawRect(w - S, T, w, h - T, SAFE_AREA_COLOUR);
    EndScene(true);
  }

  if (DeviceActive && !DeviceLost && frameDevice()) {
    ASSERT(!BegunScene);
    if (BorderClearEnabled && BorderClearAtPresent) ClearViewportBorders(SavedViewPort);
    frameDevice()->Present(nullptr, nullptr, nullptr, nullptr);
    // Lets the next UpdateFrameStats count one new frame, however many times it is called before
    // the following present.
    Selection.PresentDone = 0;
    ++FrameCount;
  }
}

void D3DCore::ClearScreen(D3DCOLOR colour) {
  if (frameDevice() == nullptr) return;
  const HRESULT Err = frameDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
  ASSERT(Err == D3D_OK);
}

void D3DCore::ClearTargetAndZ() {
  if (frameDevice() == nullptr) return;
  // Clears the target whether or not ClearEnabled is set, and paints it with BorderColour rather
  // than ClearColour.
  DWORD flags = D3DCLEAR_TARGET;
  ClearDepthFlags(&flags);
  const HRESULT Err = frameDevice()->Clear(0, nullptr, flags, BorderColour, 1.0f, 0);
  ASSERT(Err == D3D_OK);
}

void D3DCore::ClearDepth() {
  if (frameDevice() == nullptr) return;
  DWORD flags = 0;
  ClearDepthFlags(&flags);
  const HRESULT Err = frameDevice()->Clear(0, nullptr, flags, 0, 1.0f, 0);
  ASSERT(Err == D3D_OK);
}

// Coordinates are screen pixels, since XYZRHW vertices skip the transform. The caller must already
// have set the SAFE_AREA_FVF vertex format and the blend state, and a scene must be open.
void D3DCore::DrawRect(float x1, float y1, float x2, float y2, D3DCOLOR colour) {
  if (frameDevice() == nullptr) return;
  // Strip order: top left, top right, bottom left, bottom right. The two triangles share the
  // diagonal from top right to bottom left.
  const RectVertex v[4] = {{x1, y1, 0.01f, 100.0f, colour},
                           {x2, y1, 0.01f, 100.0f, colour},
                           {x1, y2, 0.01f, 100.0f, colour},
                           {x2, y2, 0.01f, 100.0f, colour}};
  const HRESULT Err = frameDevice()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RectVertex));
  // Drawing from user memory leaves stream 0 unbound on the device.
  CurrentStreams[0] = nullptr;
  if (Err != D3D_OK) ReportDXError(Err);
}

void D3DCore::SetClearColour(bool enable, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  ClearEnabled = enable ? 1 : 0;
  if (enable) ClearColour = packColour(r, g, b);
}

void D3DCore::SetBorderColour(bool enable, std::uint32_t r, std::uint32_t g, std::uint32_t b, bool atPresent) {
  BorderClearEnabled = enable ? 1 : 0;
  BorderClearAtPresent = atPresent ? 1 : 0;
  // Switching the border clear off keeps the last colour, which ClearTargetAndZ goes on using.
  if (enable) BorderColour = packColour(r, g, b);
}

void D3DCore::SetAlpha(std::int32_t Alpha) {
  ASSERT(Alpha >= 0);
  ASSERT(Alpha <= 255);
  GlobalAlpha = static_cast<std::uint32_t>(Alpha < 0 ? 0 : Alpha > 255 ? 255 : Alpha);
}

void D3DCore::UpdateAnimTime() {
  std::uint64_t now = 0, frequency = 0;
  readTimeStampCounter(now);
  getTimeStampFrequency(frequency);
  // Keeps the previous AnimTime and avoids a division by zero. Otherwise the result is in
  // milliseconds: 3,000,000 ticks at 2,000,000,000 per second give 1.5.
  if (frequency == 0) return;
  AnimTime = static_cast<double>(now - TimeStampStart) * 1000.0 / static_cast<double>(frequency);
}

void D3DCore::SetTextMode(std::uint32_t mode) {
  ASSERT(mode <= 2);
  TextMode = mode;
}
