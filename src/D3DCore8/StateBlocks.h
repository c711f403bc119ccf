#pragma once
// Materials as the program draws with them: a table of state blocks, each tying a shared,
// reference-counted compiled material (GMaterial) to the textures one user asked for,
// and the recording of a material's render and stage states into per-pass lists.
//
//   std::uint32_t h;
//   D3DCore.StateBlocks.Acquire("rock", names, ambient, diffuse, &h);
//   if (GetSB(h)->GMaterial == nullptr) { /* compile one and store it */ }
//   D3DCore.StateBlocks.Release(h);
#include "D3DCore8/FVFFormat.h"
#include "utility/vectormath.h"

#include <cstdint>

struct TextureFormat;
class StageAnimation;

constexpr std::uint32_t MAXSTATEBLOCKS = 768;
constexpr std::uint32_t NO_STATEBLOCK_HANDLE = 0xFFFFFFFFu;
constexpr std::uint32_t MAXPASSES = 3;
constexpr std::uint32_t MAXSTAGES = 8;
constexpr std::uint32_t MAXMATERIALTEXTURES = 8;
constexpr std::uint32_t MAXTEXTURENAME = 256;
constexpr std::uint32_t NO_IDHANDLE = 0xFFFFFFFFu;

// Sorting and bump-mapping kinds of a material.
constexpr std::uint32_t SORT_NONE = 0, SORT_MATERIAL = 1, SORT_POLY = 2, SORT_LAST = 3;
constexpr std::uint32_t SORTSCALE_NONE = 0, SORTSCALE_UNIFORM = 1, SORTSCALE_INDEPENDENT = 2;
constexpr std::uint32_t BUMP_DOT3TFACTOR = 0, BUMP_PIXELSHADER = 1, BUMP_NONE = 2;

// One recorded state: a render state (Type 0) or a texture-stage state (Type 1).
struct StateRecord {
  std::uint32_t Type = 0;
  std::uint32_t Stage = 0;
  std::uint32_t State = 0;
  std::uint32_t Value = 0;
  StateRecord* Prev = nullptr;
  StateRecord* Next = nullptr;
};

struct StateList {
  std::uint32_t Objects = 0;
  StateRecord* First = nullptr;
  StateRecord* Last = nullptr;

  void Append(StateRecord* record);
  void Free();  // deletes every record and empties the list
};

// The user's texture names of a material.
struct TextureNames {
  std::uint32_t TotalNames = 0;
  char Name[MAXMATERIALTEXTURES][MAXTEXTURENAME] = {};
};

// A compiled material, shared by every state block of the same name.
class GMaterial {
 public:
  GMaterial();
  ~GMaterial();
  GMaterial(const GMaterial&) = delete;
  GMaterial& operator=(const GMaterial&) = delete;

  void AddRef() { ++RefCount; }
  void Release();  // destroys the object at the last reference
  void FreeContents();
  void Reset();
  void NewAnimation(std::uint32_t Stage);
  // Most materials animate no stage: one test instead of one per slot.
  bool AnimatesAnyStage() const { return AnimatedStages != 0; }
  // Whether the material sets nothing of its own per drawn entry: one pass, no lighting
  // colours, black fog, fade, texture matrix, bump light or stage animation.
  bool HasNoEntrySettings() const {
    return Passes == 1 && (Lighting | BlackFog | AddFade | AddFadeModulate) == 0 && NumTexMatrices == 0 &&
           BumpMapType[0] == BUMP_NONE && !AnimatesAnyStage();
  }
  // Brings SetsNothingPerEntry up to date. Whoever writes Passes, Lighting, BlackFog,
  // AddFade, AddFadeModulate, NumTexMatrices or BumpMapType of a material that may be drawn
  // calls it afterwards (the methods here that write them do).
  void NoteEntrySettings() { SetsNothingPerEntry = HasNoEntrySettings() ? 1 : 0; }

  char* Name;
  char* MatID;
  std::int32_t VSMinRegister, VSMaxRegister, PSMinRegister, PSMaxRegister;
  std::uint8_t TextureFactorUsed;
  ::FVFFormat FVFFormat;
  std::uint32_t VertexShader;  // slot of the vertex-shader table, 0 fixed function
  std::uint32_t PixelShader;   // slot of the pixel-shader table, 0 none
  std::uint32_t Streams;
  std::uint32_t* StreamVertexSize;
  std::uint32_t ShaderUsed;
  std::uint8_t Lighting, Lit, VSLit;
  std::uint32_t Passes;
  std::uint32_t DelayedSort, SortScale;
  // Beside the sort kind: a drawn entry reads these three first.
  std::uint32_t TextureFactor;
  // HasNoEntrySettings as last noted: such an entry skips the per-entry step. 0 until
  // noted, which only costs that step.
  std::uint8_t SetsNothingPerEntry;
  float SortBias;
  std::uint32_t Stages[MAXPASSES];
  std::uint32_t BumpMapType[MAXPASSES];
  StateList PassStates[MAXPASSES];
  StateList EndStates;
  std::uint8_t UVSource[MAXSTAGES];
  // Red -1.0: the colour is taken from the vertex; otherwise from the model, and the
  // state block holds the user's colour.
  float Ambient[3], Diffuse[3];
  std::uint8_t BlackFog, AddFade, AddFadeModulate;
  std::int32_t WVPMatrixRegister, WMatrixRegister, VMatrixRegister, PMatrixRegister, WVMatrixRegister,
      VPMatrixRegister, WVIMatrixRegister, PSCubeMatrixRegister, CubeMatrixRegister;
  std::uint32_t NumTexMatrices;
  float StartTime;
  std::int32_t FEState;
  std::int32_t RefCount;
  char* StageID[MAXPASSES][MAXSTAGES];
  StageAnimation* Animation[MAXSTAGES];  // made and freed only by the methods above
  std::uint8_t AnimatedStages;           // bit s: Animation[s] is set
  std::int32_t TMatrixRegister[MAXSTAGES];
  Matrix4x4* TexMatrix[MAXPASSES][MAXSTAGES];
  std::int32_t TextureIndex[MAXPASSES][MAXSTAGES];
  std::uint32_t MinMipSize[MAXMATERIALTEXTURES];
  std::uint8_t UseMipMaps[MAXMATERIALTEXTURES], IgnoreAlpha[MAXMATERIALTEXTURES], CubeMap[MAXMATERIALTEXTURES];
  TextureFormat* TexFormat[MAXMATERIALTEXTURES];
};

struct IDirect3DBaseTexture8;

// Cache-line aligned: every drawn entry reads its block.
struct alignas(64) StateBlock {
  std::uint32_t NumDiskTextures = 0;
  std::uint32_t DiskTextures[MAXMATERIALTEXTURES];
  std::uint32_t TextureHandle[MAXPASSES][MAXSTAGES];
  std::uint32_t RefCount = 0;
  class GMaterial* GMaterial = nullptr;
  // Written through D3DCore::SetBlockTexture, which moves the binding serial.
  IDirect3DBaseTexture8* Texture[MAXPASSES][MAXSTAGES] = {};
  // The colour factors this user asked for. They live here, not in the shared material,
  // because one material serves users of different colours; a lit material that takes a
  // colour from the model puts these into the device material.
  float Ambient[3] = {}, Diffuse[3] = {};
  // Each pass as its last full application left it: the list it walked, the state serial
  // once its states were all in the caches, and how many records it counted. While the
  // serial stands, walking that list again sends nothing (see D3DCore::ApplyStateBlock).
  // Its last application of any kind also notes the binding serial once the format, the
  // shaders, the processing mode and the textures were all in place, with the format and
  // pixel-shader slot it bound: while that serial stands they are still bound.
  struct AppliedPass {
    const StateList* States = nullptr;
    std::uint64_t Serial = 0;
    std::uint32_t Records = 0;
    std::uint32_t FVF = 0;
    std::uint32_t PixelShader = 0;
    std::uint64_t Bindings = 0;
  };
  AppliedPass Applied[MAXPASSES];

  StateBlock();
  // Stores a texture matrix for the pass and stage of IDHandle (pass << 8 | stage); a
  // handle outside the material's passes and stages changes nothing.
  void SetTextureMatrix(std::uint32_t IDHandle, const Matrix3x3& M);
  // pass << 8 | stage of the first stage named `name`; NO_IDHANDLE when none.
  std::uint32_t GetIDHandle(const char* name) const;
};

class StateBlocks {
 public:
  StateBlocks();
  ~StateBlocks();
  StateBlocks(const StateBlocks&) = delete;
  StateBlocks& operator=(const StateBlocks&) = delete;

  bool Acquire(const char* Name, const TextureNames& TexNames, const float Ambient[3], const float Diffuse[3],
               std::uint32_t* Handle);
  bool Release(std::uint32_t Handle);
  // One more user of a live handle (a copied multi-material block); false for a free one.
  bool AddRef(std::uint32_t Handle);
  // Inline: every display-list entry looks its block up.
  StateBlock* Get(std::uint32_t Handle) {
    return Handle < MAXSTATEBLOCKS && Block[Handle].RefCount != 0 ? &Block[Handle] : nullptr;
  }
  bool FindGMaterial(const char* Name, class GMaterial** out);
  std::uint32_t FindByMatID(const char* MatID);
  bool FindMaterialsByMatID(const char* MatID, std::uint32_t* Handles, std::uint32_t ArraySize,
                            std::uint32_t* NumFound);
  // The material of the first live block in slot order that is not `material` and whose
  // texture names include `texture`; null when none.
  const char* OtherMaterialUsing(const char* texture, const char* material);

  bool BeginRecordEndStates(class GMaterial* GM);
  bool BeginRecordPass(class GMaterial* GM, std::uint32_t Pass);
  void RecordRenderState(std::uint32_t State, std::uint32_t Value);
  void RecordTextureStageState(std::uint32_t Stage, std::uint32_t Type, std::uint32_t Value);
  bool EndRecord();

  // Every record back to its construction value (records still held are forgotten).
  void Clear();

  StateBlock Block[MAXSTATEBLOCKS];
  std::uint32_t FirstUsed = MAXSTATEBLOCKS - 1;
  std::uint32_t LastUsed = 0;
  std::uint32_t FirstFree = 0;
  std::uint32_t SlotsUsed = 0;
  std::uint8_t RecordStarted = 0;
  class GMaterial* GM = nullptr;
  std::uint32_t Pass = 0;
  std::uint8_t RecordingEndStates = 0;
  StateList* RecRenderStates = nullptr;

 private:
  bool Matches(const StateBlock& sb, const TextureNames& TexNames) const;
};

// What the texture manager's mismatch reports ask (installed by the table): the material
// of the first live block of another name that uses the texture.
const char* OtherMaterialOfTexture(const char* texture, const char* material);

// The live record of a handle in the device wrapper's table; null when free or out of range.
StateBlock* GetSB(std::uint32_t Handle);
