#pragma once
// The material system: the keyword tables of render states, stage states and their
// values with the program-wide defaults and usage classes, the material compiler and
// the texture-animation compiler. One global instance, `MatCore`.
//
//   MatCore.BuildKeywordMaps();                         // also reads data\renderdefault.txt
//   MatCore.ApplyRenderDefaults();                      // after each device creation or reset
//   bool lit, vsLit; HRESULT err; GMaterial* gm = nullptr;
//   MatCore.CompileMaterial("data\\materials\\rock.mtl", &gm, &lit, &vsLit, &err, nullptr);
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/MultiBlock.h"
#include "MatCore8/Lights.h"
#include "MatCore8/LineTokens.h"
#include "MatCore8/OverlayPages.h"
#include "utility/vectormath.h"
#include "platform/d3d8/D3D8.h"

#include <cstdint>
#include <string>
#include <vector>

class CBaseFile;
class GMaterial;

// One sprite or text the overlay drew, in screen pixels: a text is one box round its glyph
// cells (sprite -1, the characters in text).
struct OverlayDrawnBox {
  std::int32_t page = -1, sprite = -1;
  std::string text;
  float left = 0, top = 0, right = 0, bottom = 0;
  std::uint32_t colour = 0;
};

// Usage classes of a state.
constexpr std::uint32_t ST_ALWAYS = 0, ST_ALWAYSW = 1, ST_RARE = 2, ST_NEVERW = 3, ST_NEVER = 4, ST_UNCHANGED = 5,
                        ST_UNDEFINED = 6;

// Map numbers: the two state-name maps, then the value maps.
constexpr std::uint32_t MapSRS = 1, MapSTSS = 2, MapBool = 3, MapFVF = 21, MapTexture = 22, MapReflection = 24,
                        MapBumpMapType = 25, MapSort = 26, MapSortScale = 27, MAXMAPS = 29;

// Error codes of refused shaders.
constexpr HRESULT MATCORE_E_ALWAYSFAIL = static_cast<HRESULT>(0xFEDC0004);
constexpr HRESULT MATCORE_E_NOPIXELSHADERS = static_cast<HRESULT>(0xFEDC0006);

struct KeywordMapping {
  char* Name = nullptr;  // lower-cased
  std::uint32_t Value = 0;
  std::uint32_t Default = 0xFFFFFFFF;
  std::uint32_t Usage = ST_UNDEFINED;
  std::uint32_t ValueMap = 0;
};

struct KeywordMap {
  std::int32_t Mappings = 0;
  std::int32_t AllocatedMappings = 0;
  KeywordMapping* Mapping = nullptr;

  void Allocate(std::int32_t count);
  void Add(const char* name, std::uint32_t value, std::uint32_t valueMap);
  bool Lookup(const char* word, std::uint32_t* value, std::uint32_t* valueMap) const;
  void Free();
};

// What a multi-material load found out about its materials.
struct RetMatInfo {
  bool Lit = false;          // some material is lit or bump-mapped and needs normals
  bool Transparent = false;  // a transparent alternative exists
  bool VSLit = false;        // lit by a vertex shader
};

class MatCore {
 public:
  MatCore() = default;
  ~MatCore() { FreeKeywordMaps(); }
  MatCore(const MatCore&) = delete;
  MatCore& operator=(const MatCore&) = delete;

  // ---- keyword tables and render defaults ----
  void BuildKeywordMaps();
  void LoadRenderDefaults();
  void FreeKeywordMaps();
  bool LookupKeyword(std::uint32_t map, const char* word, std::uint32_t* value, std::uint32_t* valueMap) const;
  void SetRenderStateDefault(std::uint32_t state, std::uint32_t value, std::uint32_t usage);
  void SetStageStateDefault(std::uint32_t type, std::uint32_t value, std::uint32_t usage);
  KeywordMapping* FindRenderState(std::uint32_t state);
  KeywordMapping* FindStageState(std::uint32_t type);
  void ApplyRenderDefaults();
  void BuildEndStates(GMaterial* GM);
  void ValidateStates(GMaterial* GM, std::uint32_t Pass);
  void ReplaceStageState(GMaterial* GM, std::uint32_t type, std::uint32_t value);

  // ---- argument readers (the next argument of the current line) ----
  bool ReadUInt(std::uint32_t* value);
  bool ReadFloat(float* value);
  const char* ReadString();
  bool ReadKeyword(std::uint32_t map, std::uint32_t* value, std::uint32_t* valueMap);
  bool ReadFlags(std::uint32_t map, std::uint32_t* value);
  bool ReadTextureFormat(D3DFORMAT* format);
  // Starts reading the arguments of a new line.
  void SetLine(const char* line) { Tokens.Set(line); }
  LineTokens& LineWords() { return Tokens; }

  // ---- compilers ----
  bool CompileMaterial(const char* name, GMaterial** slot, bool* Lit, bool* VSLit, HRESULT* errorCode,
                       CBaseFile* file);
  void CompileTextureAnimation(const char* fileName, GMaterial* GM);

  // ---- messages ----
  static void Warning(const char* text);
  // One line (1 to 160 characters) into the on-screen message ring of 8 lines; see ScreenMessages.h.
  static void AddScreenMessage(const char* text);
  // Fatal: shows and logs the text, then ends the program with exit code 1.
  [[noreturn]] static void Error(const char* text);


  // ---- hardware lights, fonts, overlay pages and sprites ----
  class Lights Lights;
  // The debug font ("data\font.mtl" with "data\font.tga") into D3DCore.FontBlock.
  void LoadFont();
  // The page index, or -1 when no page could be made.
  std::int32_t LoadOverlayPage(const char* textureName, const char* materialName, const char* spriteFile,
                               bool font, const char* secondTexture, float scale);
  void FreeOverlayPage(std::int32_t Id);
  void FreeOverlayPages();
  void BeginOverlay(std::int32_t page);
  void EndOverlay();
  void DrawSprite(std::int32_t SpriteNum, float x, float y, float scaleX, float scaleY, std::uint32_t colour);
  void DrawSpriteCentred(std::int32_t SpriteNum, float x, float y, float scaleX, float scaleY,
                         std::uint32_t colour);
  void DrawSpriteRotated(std::int32_t SpriteNum, float angle, float x, float y, float scaleX, float scaleY,
                         std::uint32_t colour);
  // Character 146 in text is replaced by an apostrophe.
  void DrawOverlayText(char* text, float x, float y, float scaleX, float scaleY, std::uint32_t colour);
  void SetOverlayTextureMatrix(std::int32_t Coord, const Matrix3x3& m);
  void ClearOverlayTextureMatrix(std::int32_t Coord);

  OverlayMaterialLoader PageMaterialLoader = nullptr;  // filled by the material system
  OverlayPageInfo OverlayPage[MAXOVERLAYPAGES];
  bool OverlayStarted = false;
  std::int32_t CurrentOverlayPage = -1;
  std::uint32_t NextOverlayVertex = 0, NextOverlayIndex = 0;
  std::uint8_t* OverlayVertices = nullptr;   // null: the batch's lock was refused
  std::uint16_t* OverlayIndices = nullptr;
  Matrix3x3 OverlayMatrix[2];
  bool OverlayMatrixUsed[2] = {};
  // While set, every sprite and text the overlay draws is noted in OverlayDrawn, so that a
  // screen's layout can be checked as it was drawn; whoever sets it clears the list.
  bool RecordOverlayBoxes = false;
  std::vector<OverlayDrawnBox> OverlayDrawn;

 private:
  // The text whose glyphs PutSprite is drawing (null between texts).
  OverlayDrawnBox* OpenTextBox = nullptr;

  // Appends one quad of the current page at four corner positions (x, y pairs).
  void PutSprite(const SpriteRect& r, const float corners[8], std::uint32_t colour);
  // After a quad: the full batch drawn and the next one locked.
  void NextBatchWhenFull();
  void TransformOverlayUV(std::int32_t Coord, float* u, float* v) const;
  void LockOverlayBatch();
  void FlushOverlayBatch();

 public:
  // ---- material system: start, material loads, per-material settings, forwards ----
  bool Init();
  void Shutdown();
  bool InitDevice(bool multithreaded, bool vsync, std::uint32_t interval);
  void ShutdownDevice();
  void SetDefaultMaterial();
  static void OnDeviceLost();
  static void OnDeviceRestored();
  // Always true: failures end in a fallback material, or a handle of -1 when no state
  // block could be had.
  bool BuildMaterial(const char* name, const TextureNames& TexNames, const float Ambient[3], const float Diffuse[3],
                     std::uint32_t* Handle, bool* Lit, bool* VSLit, HRESULT* errorCode, CBaseFile* file);
  bool LoadMaterial(const char* name, const TextureNames& TexNames, std::uint32_t* Handle,
                    CBaseFile* file = nullptr);
  bool LoadMultiMaterial(const char* name, const TextureNames& TexNames, MultiBlock* Block);
  bool LoadMultiMaterialEx(const char* name, const TextureNames& TexNames, const float Ambient[3],
                           const float Diffuse[3], MultiBlock* Block, RetMatInfo* Info);
  void LoadHighlight(const char* name);
  void EnableHighlight(bool on);
  void ReleaseHighlight();
  // The damage material: loaded once at start-up into its own slot, released at shut-down.
  void LoadDamageMaterial(const char* name);
  void ReleaseDamageMaterial();

  static std::uint32_t FindStateBlock(const char* MatID);
  static bool FindMaterialsByMatID(const char* MatID, std::uint32_t* Handles, std::uint32_t ArraySize,
                                   std::uint32_t* NumFound);
  static std::uint32_t GetMaterialIDHandle(std::uint32_t Handle, const char* StageID);
  static void SetMaterialTextureMatrix(std::uint32_t Handle, std::uint32_t IDHandle, const Matrix3x3& M);
  static void SetMaterialColour(std::uint32_t Handle, std::int32_t R, std::int32_t G, std::int32_t B,
                                std::int32_t A);
  static void SetMaterialAlpha(std::uint32_t Handle, std::int32_t A);
  static void SetMaterialRGB(std::uint32_t Handle, std::int32_t R, std::int32_t G, std::int32_t B);
  static void EnableGlobalAlpha(bool on);

  static void BeginScene(bool clear);
  static void EndScene();
  static void Present(bool overlays);
  static void RenderOverlays();
  static void SetCameraEuler(float a1, float a2, float a3, float x, float y, float z);
  static void SetCameraEulerZYX(float a1, float a2, float a3, float x, float y, float z);
  static void SetViewMatrix(const Matrix4x4& camera);
  static void SetProjection(float nearZ, float farZ, float width, float height);
  static void SetBorderColour(bool enable, std::uint32_t r, std::uint32_t g, std::uint32_t b, bool atPresent);
  static int UpdateLoadingScreen(const char* text, bool force);
  static void SetLoadingScreen(bool enable, bool flag);
  static void SetGlobalAlpha(std::int32_t alpha);

  bool HighlightSBLoaded = false;
  bool DamageSBLoaded = false;
  std::uint32_t DamageBlock = 0xFFFFFFFF;  // state block of the damage material when loaded
  // Start-up's ForceValidate setting: materials are to be validated against the device.
  bool ValidateFlag = false;
  bool Initialised = false;
  D3DMATERIAL8 DefaultMaterial{};
  D3DCoreHandle ReleaseCallback{D3DCORE_RELEASE, -1};
  D3DCoreHandle RestoreCallback{D3DCORE_RESTORE, -1};
  // ---- end of material system ----

  KeywordMap Map[MAXMAPS];

 private:
  LineTokens Tokens;
};

extern class MatCore MatCore;


// Every map emptied (defaults and classes with them), every overlay page freed and the
// light table emptied: for test fixtures.
void resetMatCore();

// How a fatal stop ends the process, once its text is shown: the program exits with
// code 1; a fuzz target installs a handler that unwinds instead. Null restores the exit.
using MatCoreFatalHandler = void (*)(const char* text);
void setMatCoreFatalHandler(MatCoreFatalHandler handler);
