// Start and end of the material system, the device's default material, the release and
// restore callbacks, the highlight material, per-material settings and the forwards
// through which the layers above reach the device wrapper.
#include "D3DCore8/D3DCore.h"
#include "MatCore8/MatCore.h"
#include "utility/Assert.h"

namespace {

// Read anew on each call; it can be null, so callers test it before use.
IDirect3DDevice8* materialSystemDevice() { return DXInterface.ID3DDevice; }

constexpr const char* LETTERBOX_MATERIAL = "data\\letterbox.mtl";

// Overlay pages and the debug font take their materials through the material system.
bool loadPageMaterial(const char* material, const TextureNames& names, std::uint32_t* handle) {
  ::MatCore.LoadMaterial(material, names, handle);
  // Success is judged by the handle, not by what LoadMaterial returns.
  return *handle != NO_STATEBLOCK_HANDLE;
}

}  // namespace

// Must run before InitDevice: LoadFont and LoadOverlayPage load their materials through
// PageMaterialLoader, and fail while it is null.
bool MatCore::Init() {
  ASSERT(!Initialised);
  Initialised = true;
  BuildKeywordMaps();
  D3DCore.GamePath[0] = 0;
  FreeOverlayPages();
  PageMaterialLoader = loadPageMaterial;
  return D3DCore.Init();
}

void MatCore::Shutdown() {
  ASSERT(Initialised);
  D3DCore.Shutdown();
  FreeKeywordMaps();
}

// If the device cannot be created, this returns before a material is loaded or a callback
// registered. LoadFont needs the loader set by Init.
bool MatCore::InitDevice(bool multithreaded, bool vsync, std::uint32_t interval) {
  if (!D3DCore.CreateDevice(multithreaded, vsync, interval)) return false;
  ApplyRenderDefaults();
  LoadFont();
  TextureNames none;
  std::uint32_t letterbox = NO_STATEBLOCK_HANDLE;
  LoadMaterial(LETTERBOX_MATERIAL, none, &letterbox);
  // Kept as a signed number so that a negative value can mean "none", which is what ShutdownDevice
  // tests for.
  D3DCore.LetterboxBlock = static_cast<std::int32_t>(letterbox);
  const StateBlock* sb = GetSB(letterbox);
  // The letterbox vertices carry a screen position and a colour but no texture coordinates, so the
  // material has to declare exactly that format.
  ASSERT_TEXT(sb && sb->GMaterial && sb->GMaterial->FVFFormat.D3DFlags == (D3DFVF_XYZRHW | D3DFVF_DIFFUSE),
              "D3DCore.StateBlocks.GetSB(D3DCore.LetterboxBlock)->GMaterial->FVFFormat.D3DFlags == "
              "(D3DFVF_XYZRHW | D3DFVF_DIFFUSE)");
  SetDefaultMaterial();
  D3DCore.ActiveStages = 0;
  D3DCore.LastPassStates = nullptr;
  D3DCore.LastStateBlock = nullptr;
  // Registered last, once the lights, defaults and material the callbacks deal with have been set
  // up. The stored Index values let ShutdownDevice remove them.
  D3DCore.AddCallback(&ReleaseCallback, D3DCORE_RELEASE, &MatCore::OnDeviceLost);
  D3DCore.AddCallback(&RestoreCallback, D3DCORE_RESTORE, &MatCore::OnDeviceRestored);
  return true;
}

// State blocks and callbacks go first and the device last. Each handle or index is set to -1 after
// its release, so a second call does not release it twice.
void MatCore::ShutdownDevice() {
  FreeOverlayPages();
  ReleaseHighlight();
  if (D3DCore.LetterboxBlock >= 0) D3DCore.StateBlocks.Release(static_cast<std::uint32_t>(D3DCore.LetterboxBlock));
  D3DCore.LetterboxBlock = -1;
  if (ReleaseCallback.Index >= 0) D3DCore.RemoveCallback(ReleaseCallback);
  if (RestoreCallback.Index >= 0) D3DCore.RemoveCallback(RestoreCallback);
  ReleaseCallback.Index = -1;
  RestoreCallback.Index = -1;
  if (D3DCore.FontBlock >= 0) D3DCore.StateBlocks.Release(static_cast<std::uint32_t>(D3DCore.FontBlock));
  D3DCore.FontBlock = -1;
  D3DCore.ReleaseDevice();
}

void MatCore::SetDefaultMaterial() {
  // Clearing the whole structure leaves Emissive at zero. The values stay in the member because
  // OnDeviceRestored sends them again; without a device they are only stored.
  DefaultMaterial = D3DMATERIAL8{};
  DefaultMaterial.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  DefaultMaterial.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  DefaultMaterial.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
  DefaultMaterial.Power = 10.0f;
  if (materialSystemDevice() == nullptr) return;
  const HRESULT Err = materialSystemDevice()->SetMaterial(&DefaultMaterial);
  ASSERT(Err == D3D_OK);
}

// Works on the global object, as a callback is registered as a plain function and not for a
// particular instance.
void MatCore::OnDeviceLost() {
  ::MatCore.Lights.DisableAll();
}

void MatCore::OnDeviceRestored() {
  ::MatCore.ApplyRenderDefaults();
  ::MatCore.Lights.Restore();
  // Resetting a Direct3D 8 device loses its current material, so the stored default is set again.
  if (materialSystemDevice() == nullptr) return;
  const HRESULT Err = materialSystemDevice()->SetMaterial(&::MatCore.DefaultMaterial);
  ASSERT(Err == D3D_OK);
}

// ---- highlight ----

void MatCore::LoadHighlight(const char* name) {
  TextureNames none;
  std::uint32_t handle = NO_STATEBLOCK_HANDLE;
  const bool OK = LoadMaterial(name, none, &handle);
  ASSERT(OK);
  D3DCore.HighlightBlock = handle;
  // The flag follows the handle, so EnableHighlight and ReleaseHighlight agree on whether there is
  // a block to use.
  HighlightSBLoaded = handle != NO_STATEBLOCK_HANDLE;
}

void MatCore::EnableHighlight(bool on) {
  // Only switching on requires a loaded material; switching off is allowed at any time.
  if (on) ASSERT(HighlightSBLoaded);
  // Nothing to draw with until it is loaded.
  D3DCore.HighlightEnabled = on && HighlightSBLoaded;
}

void MatCore::ReleaseHighlight() {
  // Returning early lets ShutdownDevice call this whether or not a highlight was ever loaded.
  if (!HighlightSBLoaded) return;
  D3DCore.StateBlocks.Release(D3DCore.HighlightBlock);
  D3DCore.HighlightBlock = NO_STATEBLOCK_HANDLE;
  HighlightSBLoaded = false;
}

// Works as LoadHighlight does, but the handle is kept in this class rather than in D3DCore.
void MatCore::LoadDamageMaterial(const char* name) {
  TextureNames none;
  std::uint32_t handle = NO_STATEBLOCK_HANDLE;
  const bool OK = LoadMaterial(name, none, &handle);
  ASSERT(OK);
  DamageBlock = handle;
  DamageSBLoaded = handle != NO_STATEBLOCK_HANDLE;
}

void MatCore::ReleaseDamageMaterial() {
  if (!DamageSBLoaded) return;
  D3DCore.StateBlocks.Release(DamageBlock);
  DamageBlock = NO_STATEBLOCK_HANDLE;
  // Clearing the flag turns a repeated release into a no-op.
  DamageSBLoaded = false;
}

// ---- lookups and per-material settings ----

std::uint32_t MatCore::FindStateBlock(const char* MatID) { return D3DCore.StateBlocks.FindByMatID(MatID); }

bool MatCore::FindMaterialsByMatID(const char* MatID, std::uint32_t* Handles, std::uint32_t ArraySize,
                                   std::uint32_t* NumFound) {
  return D3DCore.StateBlocks.FindMaterialsByMatID(MatID, Handles, ArraySize, NumFound);
}

std::uint32_t MatCore::GetMaterialIDHandle(std::uint32_t Handle, const char* StageID) {
  const StateBlock* sb = GetSB(Handle);
  // An unknown state block gives NO_IDHANDLE instead of failing.
  return sb ? sb->GetIDHandle(StageID) : NO_IDHANDLE;
}

void MatCore::SetMaterialTextureMatrix(std::uint32_t Handle, std::uint32_t IDHandle, const Matrix3x3& M) {
  if (StateBlock* sb = GetSB(Handle)) sb->SetTextureMatrix(IDHandle, M);
}

namespace {

// Null covers both a missing state block and one without a material, so the colour setters below
// skip either case with one test.
GMaterial* materialOf(std::uint32_t Handle) {
  StateBlock* sb = GetSB(Handle);
  return sb ? sb->GMaterial : nullptr;
}

// Keeps the low eight bits, so a value out of range cannot spill into the neighbouring channels:
// 256 becomes 0 and -1 becomes 255.
std::uint32_t byte(std::int32_t v) { return static_cast<std::uint32_t>(v) & 0xFF; }

}  // namespace

void MatCore::SetMaterialColour(std::uint32_t Handle, std::int32_t R, std::int32_t G, std::int32_t B,
                                std::int32_t A) {
  ASSERT(R >= 0 && R <= 255);
  ASSERT(G >= 0 && G <= 255);
  ASSERT(B >= 0 && B <= 255);
  ASSERT(A >= 0 && A <= 255);
  // Packed as alpha, red, green, blue from the top byte down: R 255, G 128, B 0, A 255 gives
  // 0xFFFF8000.
  if (GMaterial* gm = materialOf(Handle)) gm->TextureFactor = byte(A) << 24 | byte(R) << 16 | byte(G) << 8 | byte(B);
}

void MatCore::SetMaterialAlpha(std::uint32_t Handle, std::int32_t A) {
  ASSERT(A >= 0 && A <= 255);
  // Replaces the top byte only, so a colour set earlier survives.
  if (GMaterial* gm = materialOf(Handle)) gm->TextureFactor = (gm->TextureFactor & 0x00FFFFFF) | byte(A) << 24;
}

void MatCore::SetMaterialRGB(std::uint32_t Handle, std::int32_t R, std::int32_t G, std::int32_t B) {
  ASSERT(R >= 0 && R <= 255);
  ASSERT(G >= 0 && G <= 255);
  ASSERT(B >= 0 && B <= 255);
  // Keeps the alpha byte: 0x80FFFFFF with 16, 32, 48 becomes 0x80102030.
  if (GMaterial* gm = materialOf(Handle))
    gm->TextureFactor = (gm->TextureFactor & 0xFF000000) | byte(R) << 16 | byte(G) << 8 | byte(B);
}

// Only the switch; the alpha value itself is set through SetGlobalAlpha.
void MatCore::EnableGlobalAlpha(bool on) { D3DCore.GlobalAlphaEnabled = on; }

// ---- forwards ----

void MatCore::BeginScene(bool clear) { D3DCore.BeginScene(clear, false); }
void MatCore::EndScene() { D3DCore.EndScene(true); }
void MatCore::Present(bool overlays) { D3DCore.Present(overlays); }
void MatCore::RenderOverlays() { D3DCore.RenderOverlays(); }
void MatCore::SetCameraEuler(float a1, float a2, float a3, float x, float y, float z) {
  D3DCore.SetCameraEuler(a1, a2, a3, x, y, z);
}
void MatCore::SetCameraEulerZYX(float a1, float a2, float a3, float x, float y, float z) {
  D3DCore.SetCameraEulerZYX(a1, a2, a3, x, y, z);
}
void MatCore::SetViewMatrix(const Matrix4x4& camera) { D3DCore.SetViewMatrix(camera); }
void MatCore::SetProjection(float nearZ, float farZ, float width, float height) {
  D3DCore.SetProjection(nearZ, farZ, width, height);
}
void MatCore::SetBorderColour(bool enable, std::uint32_t r, std::uint32_t g, std::uint32_t b, bool atPresent) {
  D3DCore.SetBorderColour(enable, r, g, b, atPresent);
}
int MatCore::UpdateLoadingScreen(const char* text, bool force) { return D3DCore.UpdateLoadingScreen(text, force); }
void MatCore::SetLoadingScreen(bool enable, bool flag) { D3DCore.SetLoadingScreen(enable, flag); }
// Takes 0 to 255. The range is asserted, not clamped, before the value is passed on.
void MatCore::SetGlobalAlpha(std::int32_t alpha) {
  ASSERT(alpha >= 0);
  ASSERT(alpha <= 255);
  D3DCore.SetAlpha(alpha);
}
