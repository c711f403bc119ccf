#pragma once
// The device wrapper: the one object through which the program talks to Direct3D 8.
// It chooses and creates the device, survives its loss, keeps the transforms, the
// caches of render states, stage states and textures, the device callbacks, the search
// of data files along the game path, and the frame statistics.
//
//   D3DCore.Init();                                  // enumerates adapters and modes
//   D3DCore.SelectDevice(0, 0, mode, format, 0, 0, true, 0, 0, D3DMULTISAMPLE_NONE);
//   D3DCore.CreateDevice(true, false, 1);
//   D3DCoreHandle h; D3DCore.AddCallback(&h, D3DCORE_RESTORE, onRestore);
#include "D3DCore8/BufferConfig.h"
#include "D3DCore8/DisplayList.h"
#include "D3DCore8/DynamicBuffers.h"
#include "D3DCore8/LoadingScreen.h"
#include "D3DCore8/Shaders.h"
#include "D3DCore8/SortedObjects.h"
#include "D3DCore8/StateBlocks.h"
#include "D3DCore8/Textures.h"
#include "DXSetup8/DXSetup.h"
#include "WinCore/WinCore.h"
#include "platform/d3d8/D3D8.h"
#include "utility/Assert.h"
#include "utility/vectormath.h"

#include <cstdint>
#include <memory>

class CBaseFile;

// Callback kinds.
constexpr std::int32_t D3DCORE_RELEASE = 0;        // device resources released (loss, mode change)
constexpr std::int32_t D3DCORE_RESTORE = 1;        // device resources restored
constexpr std::int32_t D3DCORE_AFTERSORTED = 2;    // flushed end of scene, after the sorted objects
constexpr std::int32_t D3DCORE_BEFORESORTED = 3;   // flushed end of scene, before the sorted objects
constexpr std::int32_t D3DCORE_OVERLAY = 4;        // full-screen overlays, each in its own scene
constexpr std::int32_t D3DCORE_CALLBACK_KINDS = 5;
constexpr std::int32_t MAXD3DCOREFUNCS = 10;

using D3DCoreCallback = void (*)();

struct D3DCoreHandle {
  std::int32_t Type = 0;
  std::int32_t Index = -1;  // -1: no slot was given
};

constexpr int MAXOVERRIDEPATHS = 6;
constexpr int GAMEPATH_SIZE = 512;
constexpr int MAXMBLOCKS = 100;
constexpr int CACHED_RENDERSTATES = 256;
constexpr int CACHED_STAGES = 8;
constexpr int CACHED_STAGESTATES = 64;
constexpr int RANDOM_TABLE_SIZE = 512;
constexpr std::uint32_t INVALID_STATE_VALUE = 0xCE7CA21E;  // no real state holds it
constexpr HRESULT D3DCORE_E_DESKTOP = static_cast<HRESULT>(0xFEDC0005);  // "D3D not supported in current screen mode"

// One multi-material name block: the file name and its up to four material names.
struct MBlockEntry {
  char* Name = nullptr;
  char* Mat[4] = {};
  std::uint8_t MaterialCount = 0;
  std::uint8_t TransparentIndex = 0;
};

// What the drawing code counts per frame (zeroed at each scene start).
struct FrameCounters {
  std::uint32_t DrawCalls = 0;
  std::uint32_t Triangles = 0;
  std::uint32_t DegenerateTriangles = 0;
  std::uint32_t Vertices = 0;
  std::uint32_t FanTriangles = 0;
  std::uint32_t StripTriangles = 0;
  std::uint32_t ListTriangles = 0;
  std::uint32_t Blocks = 0;
  std::uint32_t FVFChanges = 0;
  std::uint32_t MaterialChanges = 0;  // materials and texture matrices
  std::uint32_t WorldMatrixChanges = 0;
  std::uint32_t StreamChanges = 0;
  std::uint32_t LastFVF = 0xFFFFFFFF;

  void Add(const FrameCounters& other);
};

// The rates of the last computed second.
struct FrameStats {
  float FPS = 0;
  float TPS = 0, TPSNonDegenerate = 0;
  float TPF = 0, DegeneratePF = 0, ListTPF = 0, StripTPF = 0, StripNonDegeneratePF = 0, FanTPF = 0;
  float BPF = 0, RPF = 0, FPF = 0, WPF = 0, SPF = 0;
  float TPC = 0, TPCNonDegenerate = 0;
  float VPT = 0;
};

// The viewport as the HUD sees it: the whole area, the used part inside its bars, and
// the margins of the screen's 99% safe area.
struct ViewportInfo {
  std::uint32_t X = 0, Y = 0, Width = 0, Height = 0;
  std::uint32_t InnerX = 0, InnerY = 0, InnerWidth = 0, InnerHeight = 0;
  std::uint32_t LetterboxSize = 0;  // height of each horizontal bar
  std::uint32_t WindowboxSize = 0;  // width of each vertical bar
  std::uint32_t SafeAreaX = 0, SafeAreaY = 0;
  std::uint8_t DisplayOption = 0;
};

// Rates from a second's sums: frames and draw calls count as at least 1.
FrameStats ComputeFrameStats(const FrameCounters& sums, std::uint32_t frames, std::uint32_t elapsedMs);
// Degenerate triangles as a percentage of the strip triangles; 0 without strip triangles.
int DegeneratePercent(const FrameStats& stats);

class D3DCore {
 public:
  D3DCore();
  ~D3DCore();
  D3DCore(const D3DCore&) = delete;
  D3DCore& operator=(const D3DCore&) = delete;

  // ---- start-up and device choice ----
  bool Init();
  void Shutdown();
  std::int32_t FindMode(std::int32_t adapter, std::int32_t device, std::uint32_t width, std::uint32_t height);
  std::int32_t FindModeDepth(std::int32_t adapter, std::int32_t device, std::int32_t mode, std::uint32_t depth);
  std::int32_t FindRefreshRate(std::int32_t adapter, std::int32_t device, std::int32_t mode, std::int32_t format,
                               std::uint32_t rate);
  std::int32_t GetModeCount(std::int32_t adapter, std::int32_t device, bool limit);
  void GetModeSize(std::int32_t adapter, std::int32_t device, std::int32_t index, std::uint32_t* width,
                   std::uint32_t* height);
  void SelectDevice(std::int32_t RAdapter, std::int32_t RDevice, std::int32_t RMode, std::int32_t RFormat,
                    std::int32_t RRefresh, std::int32_t RZBuf, bool RFullScreen, std::uint8_t option1,
                    std::uint8_t option2, D3DMULTISAMPLE_TYPE multisample);
  bool CreateDevice(bool multithreaded, bool vsync, std::uint32_t interval);
  void ReleaseDevice();
  D3DMULTISAMPLE_TYPE ChangeDisplayMode(std::int32_t adapter, std::int32_t device, std::int32_t mode,
                                        std::int32_t format, std::int32_t multisampleStep);
  void SetPresentInterval(bool vsync, std::uint32_t interval, std::uint8_t option1, std::uint8_t option2,
                          D3DMULTISAMPLE_TYPE multisample);
  void ResetDeviceOptions(D3DMULTISAMPLE_TYPE multisample);
  std::uint32_t GetScreenWidth() const;
  std::uint32_t GetScreenHeight() const;

  // ---- device loss ----
  // The cooperative-level check of a frame start or a loading-screen update: releases
  // the default-pool resources once on the first failure, marks the device lost, or
  // resets and restores it. True when the frame may be drawn.
  bool CheckDeviceState();
  void ReleaseDeviceResources();
  void RestoreDeviceResources();
  void ReleaseVertexListBuffers();
  void RestoreVertexListBuffers();
  // The default pool is given up (lost, or released for a reset): a default-pool
  // resource asked for now is only recorded, and made by the restore after the Reset.
  bool DefaultPoolUnavailable() const;

  // ---- dynamic buffers ----
  std::int32_t GetDynamicVB(std::uint32_t FVF);
  void CreateDebugPrintBuffer();
  void ResetDebugPrintBuffer() { DebugPrintVertexBuffer = -1; }
  void ReleaseDynamicBuffers();
  void FreeDynamicVertexBuffers();

  // The record of a dynamic vertex buffer handle; null (reported) for a handle that
  // names no buffer, so that callers skip their drawing.
  DynamicVB* DynamicVBFor(std::int32_t Handle);
  // Stream source through the stream cache; a change counts in the statistics.
  void BindStream(UINT Stream, IDirect3DVertexBuffer8* buffer, UINT stride);

  // ---- frames ----
  void BeginScene(bool clear, bool keepViewport);
  void EndScene(bool flush);
  void Present(bool overlays);
  void PresentWithOverlays() { Present(true); }
  void RenderOverlays();
  void ClearScreen(D3DCOLOR colour);
  void ClearTargetAndZ();
  // The depth buffer to 1.0 (and the stencil to 0 where the format has one), nothing else.
  void ClearDepth();
  void DrawRect(float x1, float y1, float x2, float y2, D3DCOLOR colour);
  void SetClearColour(bool enable, std::uint32_t r, std::uint32_t g, std::uint32_t b);
  void SetBorderColour(bool enable, std::uint32_t r, std::uint32_t g, std::uint32_t b, bool atPresent);
  void SetAlpha(std::int32_t Alpha);
  double GetAnimTime() const { return AnimTime; }
  void UpdateAnimTime();
  void SetTextMode(std::uint32_t mode);

  // ---- viewport ----
  void SetViewport(std::uint32_t X, std::uint32_t Y, std::uint32_t Width, std::uint32_t Height,
                   std::uint32_t UsedWidth, std::uint32_t UsedHeight);
  void SetLetterboxViewport(std::uint32_t X, std::uint32_t Y, std::uint32_t Width, std::uint32_t Height,
                            std::uint32_t UsedHeight);
  void SetFullViewport(bool useBorder);
  void ClearViewportBorders(D3DVIEWPORT8 vp);

  // ---- debug text ----
  void PrintText(const char* text, int x, int y);
  void PrintStatusText(const char* text, int x, int y);
  void PrintTextScaled(const char* text, int x, int y, int scale, bool forceScene, bool showInMode2);
  // "Time: %d": whole seconds since the first call (a pack build's running time).
  void PrintRunTime();

  // ---- loading screen ----
  void SetLoadingScreen(bool enable, bool flag);
  int UpdateLoadingScreen(const char* message, bool force);
  void AddLoadingLine(const char* text);
  void ShowLoadingLine(const char* text);
  void DrawLoadingTime();
  static void LogMessage(const char* text);

  // ---- transforms, gamma ----
  void SetProjection(float nearZ, float farZ, float width, float height);
  void SetOrthoProjection(float nearZ, float farZ, float width, float height);
  void SetViewMatrix(const Matrix4x4& camera);
  void SetWorldMatrix(const Matrix4x4& world);
  void ComputeCameraRotation();
  void SetGammaRamp(const std::uint8_t red[256], const std::uint8_t green[256], const std::uint8_t blue[256]);
  void ResetGammaRamp();
  void SetBrightness(std::int32_t delta);

  // ---- callbacks ----
  void AddCallback(D3DCoreHandle* handle, std::int32_t kind, D3DCoreCallback function);
  void RemoveCallback(const D3DCoreHandle& handle);
  void CheckCallbacksRemoved();
  void RunCallbacks(std::int32_t kind);

  // ---- game path ----
  bool FindOnGamePath(CBaseFile* file, const char* name, const char* root, const char* subFolder,
                      std::uint32_t mode, char* foundPath, bool quiet);
  void SetOverridePath(const char* path, std::int32_t Idx);
  void ClearOverridePaths();

  // ---- multi-material name blocks, debug names ----
  MBlockEntry* AddMBlock();
  bool FindMBlock(const char* name, MBlockEntry** out);
  void ClearMBlocks();
  void SetDebugRSMName(const char* text);
  void SetDebugMaterialName(const char* text);
  bool HasDebugRSMName() const { return DebugRSMName[0] != 0; }
  bool HasDebugMaterialName() const { return DebugMaterialName[0] != 0; }
  const char* GetDebugRSMText() const;
  const char* GetDebugMaterialText() const;

  // ---- diagnostics ----
  void ReportDXError(HRESULT code);

  // ---- state caches ----
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
  HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture8* texture);
  void ForceRenderState(D3DRENDERSTATETYPE state, DWORD value);
  void ForceTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
  void InvalidateStateCaches();
  void SaveRenderStates();
  void RestoreRenderStates();
  void ForceRestoreRenderStates();
  // The coordinate index a stage holds between materials (renderdefault.txt's default).
  DWORD DefaultTexCoordIndex(std::uint32_t stage) const;

  // ---- shader constants ----
  // Shadows of the shader constant registers; each write widens the range uploaded by
  // the next ApplyStateBlock. A register or component out of range writes nothing, and
  // a range out of bounds gives null (callers skip their writes).
  void SetVShaderConst(std::int32_t Register, float x, float y, float z, float w);
  void SetVShaderConstComponent(std::int32_t Register, std::int32_t Component, float value);
  float* GetVShaderConstRange(std::int32_t StartRegister, std::int32_t NumRegisters);
  void SetPShaderConst(std::int32_t Register, float x, float y, float z, float w);
  void SetPShaderConstComponent(std::int32_t Register, std::int32_t Component, float value);
  float* GetPShaderConstRange(std::int32_t StartRegister, std::int32_t NumRegisters);
  void EmptyShaderConstRanges();

  // ---- material application ----
  // Brings the device into the state of one pass of a live state block; FVF is the
  // vertex format about to be drawn, 0 for the material's own.
  void ApplyStateBlock(StateBlock* SB, std::uint32_t Pass, std::uint32_t FVF);
  void ApplyStateList(const StateRecord* record);
  // Whether applying the list now would leave every cache as it is (nothing sent).
  bool ListSendsNothing(const StateRecord* record) const;
  // Whether the pass is still in effect as its last application left it (applying it
  // again would send nothing and change no cache); if so, notes it applied (PassInEffect.h).
  inline bool TakePassInEffect(StateBlock& SB, const GMaterial& GM, std::uint32_t Pass, std::uint32_t FVF);
  // The end states of the material whose pass 0 was applied last, if any; afterwards
  // nothing is outstanding and the next application sends its states again.
  void ApplyOutstandingEndStates();

  // ---- display lists ----
  DisplayList* CreateDisplayList();
  // Adds one vertex list to the display list and leaves its buffers open for writing:
  // vertices through *Vertices (or the stream pointers of VBStreams), indices through
  // *IndexData. None, with a report, when the request cannot be built; nothing is left
  // half-built then.
  VertexList* AddTris(DisplayList* List, const MultiBlock& Block, AddTrisConfig& Config, void** Vertices,
                      std::uint16_t** IndexData, VertexStreams* VBStreams);
  void EndAddTris();
  void DeleteDisplayList(DisplayList* List);
  void DeleteAllDisplayLists();

  // ---- drawing ----
  // Draws every entry now, or keeps it for the end of the scene when its material sorts.
  void DrawDisplayList(DisplayList* List, std::uint32_t Unique);
  void DrawSortedObjects();
  void ApplyTextureMatrices(StateBlock* SB, std::uint32_t Pass);
  void SetPassTextureMatrices(const GMaterial& GM, std::uint32_t Pass);
  void ApplyStageAnimations(GMaterial* GM);  // every animated stage (pass 0)
  void ResetTextureMatrices(StateBlock* SB, std::uint32_t Pass);
  void ApplyStageAnimation(GMaterial* GM, std::uint32_t Stage);
  void SetMaterialColours(StateBlock* SB);
  void SetWorldTransform(float az, float ay, float x, float y, float z, float scale);
  // The camera from Euler angles (X, then Y negated, then Z; or Z, Y, X) and a position.
  void SetCameraEuler(float a1, float a2, float a3, float x, float y, float z);
  void SetCameraEulerZYX(float a1, float a2, float a3, float x, float y, float z);
  void SetFog(float start, float end, std::uint32_t r, std::uint32_t g, std::uint32_t b);
  void EnableFog(bool on);

  // ---- resource creation ----
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** buffer);
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** buffer);
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture);
  HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DCubeTexture8** texture);

  // ---- statistics ----
  void UpdateFrameStats(FrameStats* out);
  void DrawStatsOverlay();
  // The overlay's texts with their positions, for the current statistics.
  struct OverlayLine {
    int x, y;
    bool status;  // drawn as status text
    char text[96];
  };
  int BuildStatsOverlay(OverlayLine* lines, int capacity) const;

  // ---- fields ----
  class Textures Textures;  // texture tables and palettes
  std::uint8_t FullScreen = 0;
  std::uint8_t WBufferInUse = 0;
  Adapter* CurrentAdapter = nullptr;
  Device* CurrentDevice = nullptr;
  Mode* CurrentMode = nullptr;
  ModeType* CurrentModeType = nullptr;
  RefreshRate* CurrentRefreshRate = nullptr;
  ZBuffer* CurrentZBuffer = nullptr;
  ZBuffer* ZBufferSearchList = nullptr;
  std::uint8_t DeviceActive = 0;
  std::int32_t FontBlock = -1;
  std::int32_t LetterboxBlock = -1;
  Matrix4x4 IdentityMatrix;
  std::uint32_t ActiveStages = 0;
  std::uint8_t FontLoaded = 0;
  float FramesPerSecond = 0.0f;
  std::uint8_t GlobalAlphaEnabled = 0;
  std::uint32_t FrameCount = 0;
  D3DPRESENT_PARAMETERS PresentParams{};
  Matrix4x4 WorldMatrix, CameraRotation, ProjectionMatrix, ViewProjectionMatrix;
  IDirect3DVertexBuffer8* CurrentStreams[16] = {};
  // Written through NoteVertexShader and NotePixelShader (TextureCache through SetTexture),
  // which move BindingSerial.
  std::uint32_t CurrentVertexShader = 0;
  std::uint32_t CurrentPixelShader = 0;
  std::uint32_t RenderStateCache[CACHED_RENDERSTATES];
  IDirect3DBaseTexture8* TextureCache[CACHED_STAGES] = {};
  std::uint32_t StageStateCache[CACHED_STAGES][CACHED_STAGESTATES];
  std::uint32_t SavedRenderStates[CACHED_RENDERSTATES];
  std::uint32_t SavedStageStates[CACHED_STAGES][CACHED_STAGESTATES];
  std::uint8_t ForcedRenderStates[CACHED_RENDERSTATES] = {};
  std::uint8_t ForcedStageStates[CACHED_STAGES][CACHED_STAGESTATES] = {};
  std::uint16_t GammaRamp[3][256];
  std::uint32_t GenericMaterials = 0;
  std::int32_t NumBlocks = 0;
  MBlockEntry MBlock[MAXMBLOCKS];
  std::int32_t CurrentPalette = -1;
  char DebugRSMName[256] = {};
  char DebugMaterialName[256] = {};
  std::uint8_t UseWBuffer = 1;
  std::uint32_t TextMode = 0;
  Matrix4x4 ViewMatrix;
  Matrix4x4 CameraRotationFromView;
  std::uint8_t FogEnabled = 0;
  float CameraPosition[3] = {};
  std::uint32_t GlobalAlpha = 255;
  std::int32_t DebugPrintVertexBuffer = -1;
  bool RunTimeStarted = false;
  std::uint32_t RunTimeStart = 0;  // timeGetTime of the first PrintRunTime
  std::uint32_t ScreenWidth = 0, ScreenHeight = 0;
  std::uint32_t BehaviourFlags = 0;
  std::uint8_t FreezeAnimTime = 0;
  std::int32_t FactorLookup[256];
  double AnimTime = 0.0;
  float ProjectionScale = 1.0f;
  std::uint8_t ClearEnabled = 0, BorderClearEnabled = 0, BorderClearAtPresent = 0;
  std::uint32_t ClearColour = 0xFF000000, BorderColour = 0;
  std::uint8_t StatsOverlay = 1;
  std::uint8_t Initialised = 0;
  struct {
    std::uint8_t RFullScreen = 0;
    std::uint8_t PresentDone = 0;
    Adapter* SAdapter = nullptr;
    Device* SDevice = nullptr;
    Mode* SMode = nullptr;
    ModeType* SModeType = nullptr;
    RefreshRate* SRefreshRate = nullptr;
    ZBuffer* SZBuffer = nullptr;
  } Selection;
  ZBuffer* ActualZFormat = nullptr;
  std::uint64_t TimeStampStart = 0, TimeStampFrequency = 0;
  FrameCounters Counters;
  std::uint8_t BegunScene = 0;
  WinCoreHandle WinCoreHandles[2] = {{WINCORE_ACTIVATE, -1}, {WINCORE_DEACTIVATE, -1}};
  const StateList* LastPassStates = nullptr;  // the pass list applied last; null forces the next
  StateBlock* LastStateBlock = nullptr;       // pass 0 applied last: its end states are outstanding
  std::uint8_t ClearZ = 1;
  float ProjectionParams[4] = {};
  D3DVIEWPORT8 LastViewPort{}, SavedViewPort{};
  std::uint32_t FullViewPortHeight = 0, FullViewPortWidth = 0;
  std::uint8_t DeviceLost = 0;
  char GamePath[GAMEPATH_SIZE] = {};
  char OverridePaths[MAXOVERRIDEPATHS][GAMEPATH_SIZE] = {};
  BufferConfig BufferSizes;
  DynamicVB DynamicVertexBuffer8[MAXDYNAMICVERTEXBUFFERS];
  std::uint32_t TotalDynamicVertexBuffers8 = 0;
  DynamicIB DynamicIndexBuffer8;
  D3DCoreCallback D3DCoreFunc[D3DCORE_CALLBACK_KINDS][MAXD3DCOREFUNCS] = {};
  float RandomFloats[RANDOM_TABLE_SIZE] = {};
  std::uint8_t RandomBytes[4][RANDOM_TABLE_SIZE] = {};
  std::uint8_t ForceValidate = 0;
  std::uint8_t MixedVertexProcessing = 0;  // both written through NoteVertexProcessing
  std::uint8_t HardwareVertexProcessing = 0, ShaderTexCoordsSet = 0;
  std::uint8_t SuppressSceneCallbacks = 0;
  std::uint8_t VSync = 0;
  std::uint32_t Interval = 1;
  std::uint8_t Option1 = 0, Option2 = 0;
  D3DMULTISAMPLE_TYPE RequestedMultiSample = D3DMULTISAMPLE_NONE;
  std::uint8_t DisplayOption = 0;  // the display option copied for the viewport
  std::uint8_t ResetFailed = 0;    // the last cooperative-level check tried a Reset that failed
  std::uint8_t ResourcesReleased = 0;  // default-pool resources released and not yet restored

  // State blocks, shaders and their constants.
  class StateBlocks StateBlocks;
  class VertexShaderTable VertexShaderTable;
  class PixelShaderTable PixelShaderTable;
  float VShaderConst[96][4] = {};
  std::int32_t MinUpdatedVShaderConst = 1000, MaxUpdatedVShaderConst = -1000;
  float PShaderConst[8][4] = {};
  std::int32_t MinUpdatedPShaderConst = 1000, MaxUpdatedPShaderConst = -1000;
  std::uint32_t StateChangeCount = 0;
  // Moves on whenever a cached render or stage state changes value, the current palette
  // or a texture's palette changes, and a state list is recorded or freed: a pass whose
  // lists were found to send nothing at one value send nothing again while it stands, so
  // they are not walked (see ApplyStateBlock and PassInEffect).
  std::uint64_t StateSerial = 1;
  void NoteStateChange() { ++StateSerial; }
  // Moves on whenever what a pass binds besides its states may have changed: the bound
  // vertex format or shader, the pixel shader, the processing mode, the device, a bound
  // texture or a state block's texture. So every write of CurrentVertexShader,
  // CurrentPixelShader, the processing flags, TextureCache or StateBlock::Texture goes
  // through the setters below (or moves it itself): a pass whose bindings were in place at
  // one value still has them while it stands (see PassInEffect).
  std::uint64_t BindingSerial = 1;
  void NoteBindingChange() { ++BindingSerial; }
  // What drawing outside the wrapper bound on the device itself.
  void NoteVertexShader(std::uint32_t handle) {
    CurrentVertexShader = handle;
    NoteBindingChange();
  }
  void NotePixelShader(std::uint32_t handle) {
    CurrentPixelShader = handle;
    NoteBindingChange();
  }
  void NoteVertexProcessing(std::uint8_t mixed, std::uint8_t hardware) {
    MixedVertexProcessing = mixed;
    HardwareVertexProcessing = hardware;
    NoteBindingChange();
  }
  void SetBlockTexture(StateBlock& SB, std::uint32_t Pass, std::uint32_t Stage, IDirect3DBaseTexture8* texture) {
    if (Pass >= MAXPASSES || Stage >= MAXSTAGES) return;
    SB.Texture[Pass][Stage] = texture;
    NoteBindingChange();
  }
  // Whether the format, shaders, processing mode and textures the pass binds are bound
  // now, compared one by one.
  bool BindingsInPlace(const StateBlock& SB, const GMaterial& GM, std::uint32_t Pass, std::uint32_t FVF) const;
  // Cleared, every pass is applied in full, as if something had changed since (tests
  // compare the two).
  bool SkipPassesInEffect = true;
  // Of the object being drawn: its index into the random tables and its packed
  // prominent-light direction (bytes X, Y, Z), read by the stage programs.
  std::uint32_t UniqueIndex = 0;
  std::uint32_t PackedLight[3] = {};

  // Frames, viewport and loading screen.
  ViewportInfo CurrentViewportInfo;
  std::uint8_t SafeAreaVisible = 0;
  LoadingScreenState Loading;

  // Display lists and their building.
  DisplayListChain DisplayLists;
  bool AddingTris = false;
  VertexList* AddTri = nullptr;
  StateBlock* AddTriSB = nullptr;
  const MultiBlock* AddTriMM = nullptr;
  void* AddTriBuffer = nullptr;

  // Drawing.
  std::uint8_t HighlightEnabled = 0;
  std::uint32_t HighlightBlock = NO_STATEBLOCK_HANDLE;
  std::int32_t FogColour[3] = {};
  const float* ProminentLight = nullptr;  // nothing in the program sets it yet
  float ProminentIntensity = 1.0f;
  std::uint8_t ProminentFallbackReported = 0;  // the fallback was reported in this scene
  D3DMATERIAL8 DeviceMaterial{};
  std::uint8_t StageAnimationActive = 0;
  Matrix4x4 StageMatrix;  // the stage-animation matrix; cells not written keep earlier values
  std::unique_ptr<SortedObjectStore> Sorted;

  // Statistics between frames.
  FrameCounters StatSums;
  std::uint32_t StatFrames = 0;
  std::uint32_t StatLastTime = 0;
  FrameStats Stats;

 private:
  void FillRandomTables();
  void SetDeviceTransform(D3DTRANSFORMSTATETYPE state, const Matrix4x4& matrix);
  // The Euler camera setters' common steps: `turned` is the camera's axes turned by its
  // angles, `rotation` the same turn without the axis conversion.
  void PlaceEulerCamera(Matrix4x4 turned, const Matrix4x4& rotation, float x, float y, float z);
  D3DPRESENT_PARAMETERS SelectedPresentParams(bool vsync, std::uint32_t interval) const;
  // A requested antialiasing type the device refuses for this window or mode becomes none.
  void DropUnavailableMultiSample(D3DPRESENT_PARAMETERS& pp);
  void ChooseVertexProcessing(const Device& device);
  // Tries the selected depth format, then the rest of its list; sets ActualZFormat.
  HRESULT CreateWithDepthFallback(D3DPRESENT_PARAMETERS& pp, DWORD flags);
  void AdoptSelection();
  void ShowDeviceWindow();
  void ResetFrameState();
  // Makes the record's buffer, or uses again the one it still has.
  HRESULT CreateDynamicVBObject(std::uint32_t index);
  void ReleaseDynamicVB(std::uint32_t index);
  bool CreateDynamicIBObject();
  // Notes the whole-screen viewport and, unless told not to, sets it on the device.
  void SetFullScreenViewport(bool onDevice = true);
  void LoadDefaultPalette();
  bool ReadyDesktopForReset();
  HRESULT ResetWithMultiSampleFallback(std::int32_t multisampleStep);
  ZBuffer* FindDepthFormatFor(D3DFORMAT backBufferFormat) const;
  void ReapplyForcedStates(bool force);
  void ReleaseShaders();
  void RestoreShaders();
  void MarkDeviceLost();
  void DrawDebugText(const char* text, int x, int y, int scale);
  // False when a Reset failed while waiting: the loading screen is not drawn then.
  bool WaitOutLostDevice();
  void DrawLoadingScreen(const char* title);
  void ClearDepthFlags(DWORD* flags) const;
  // The general step of an entry drawn now: its pass loop with everything a material may
  // set per entry; DrawEntryInEffect the common case without it (false: not that case,
  // nothing done).
  void DrawEntryNow(DisplayListEntry* p, StateBlock* SB);
  bool DrawEntryInEffect(DisplayListEntry* p, StateBlock& SB, const GMaterial& GM);
  void DrawEntriesInPlaceOfTheirOwn(DisplayList* List);
  // An entry's lists (from its first) drawn and counted in the frame statistics.
  void DrawEntryLists(VertexList* first, const GMaterial& GM);
  // Binds and draws one list; false when it is not drawn (still locked, no buffers yet).
  bool DrawVertexList(VertexList* v, const GMaterial& GM);
  void SetTextureTransform(std::uint32_t stage, const Matrix4x4& m, DWORD flags);
  // The texture matrices a delayed object saved for a pass, switched on or off.
  void SetSavedTextureMatrices(const struct DelayedObject& o, std::uint32_t pass, bool on);
  void DelayEntry(DisplayListEntry* p, std::uint32_t handle);
  void MakeSortNodes();
  SortNode* DrawSortedNode(SortNode* node, const DelayedObject*& previous);
  void PackProminentLight(std::uint32_t BumpMapType);
};

extern class D3DCore D3DCore;

// Inline: every drawn pass asks, and most have no matrix, bump light or animation.
inline void D3DCore::ApplyTextureMatrices(StateBlock* SB, std::uint32_t Pass) {
  GMaterial* GM = SB->GMaterial;
  if (Pass >= MAXPASSES) return;
  if (GM->NumTexMatrices != 0) SetPassTextureMatrices(*GM, Pass);
  if (GM->BumpMapType[Pass] != BUMP_NONE) PackProminentLight(GM->BumpMapType[Pass]);
  StageAnimationActive = 0;
  if (Pass == 0 && GM->AnimatesAnyStage()) ApplyStageAnimations(GM);
}

// Inline: every drawn list binds its buffers through it.
inline void D3DCore::BindStream(UINT Stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  ASSERT(Stream <= 15);
  if (Stream > 15 || CurrentStreams[Stream] == buffer) return;
  CurrentStreams[Stream] = buffer;
  ++Counters.StreamChanges;
  if (DXInterface.ID3DDevice == nullptr) return;
  const HRESULT Err = DXInterface.ID3DDevice->SetStreamSource(Stream, buffer, stride);
  ASSERT(Err == D3D_OK);
}

// Whether every pass of a freshly compiled material can be drawn on the device (with
// ForceValidate set: yes, without asking it). Passes gets the material's pass count,
// DevicePassCount the device's total (only on success), Result the last pass's code.
bool ValidateMaterial(GMaterial* GM, std::uint32_t* Passes, std::uint32_t* DevicePassCount, HRESULT* Result);

// Releases and nulls an interface pointer that is not null.
template <class T>
void SafeRelease(T** pointer) {
  if (pointer && *pointer) {
    (*pointer)->Release();
    *pointer = nullptr;
  }
}

HRESULT LockVertexBuffer(IDirect3DVertexBuffer8* buffer, UINT offset, UINT size, BYTE** data, DWORD flags);
